// Unit FcgiEng: the FastCGI engine, in a library of its own (Calvane::fcgi)
// so that programs that never serve FastCGI do not link libfcgi.
//
// A program that links the library serves FastCGI without a change to its
// code: the general engine creates TFastCgiEngine when a FastCGI server
// started the program (standard input is a listening socket). The link
// option that Calvane::fcgi brings (-Wl,--undefined=calvane_fcgi_engine)
// keeps the engine's registration in a statically linked program, and so do
// the flags of "pkg-config --libs calvane-fcgi":
//   -Wl,--undefined=calvane_fcgi_engine -lcalvane_fcgi -lcalvane -lfcgi -pthread
#pragma once

#include "FastCgiEngine.h"
#include "FcgiStreams.h"
#include "StatusLine.h"
