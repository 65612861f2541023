/*
 * Tells whether standard input is a listening socket by asking the kernel once through
 * SO_ACCEPTCONN, then keeping that answer for the process's life.
 */
#include "ListenSocket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace calvane {

bool StdInputIsListeningSocket() {
    static const bool listening = [] {
        int accepting = 0;
        socklen_t size = sizeof accepting;
        // ENOTSOCK for pipes, files and terminals.
        return getsockopt(STDIN_FILENO, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) == 0 && accepting != 0;
    }();
    return listening;
}

}  // namespace calvane
