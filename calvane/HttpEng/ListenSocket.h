// How a FastCGI server starts a program: with a listening socket as the
// program's standard input, on which it then accepts the server's
// connections.
#pragma once

namespace calvane {

// True when standard input is a socket in the listening state. Asked once
// per process (the answer is kept); a plain CGI process, whose standard
// input is a pipe or /dev/null, pays one failing system call for it.
bool StdInputIsListeningSocket();

}  // namespace calvane
