/*
 * Wraps one non-blocking inotify descriptor that watches a single directory. Wait polls it until
 * an event arrives whose file name the caller's predicate accepts, the deadline passes, or poll
 * fails. A failed setup leaves the descriptor at -1, and Wait then only sleeps out the timeout.
 */
#include "DirWatch.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace calvane {

TDirWatch::TDirWatch(const std::string& Dir, uint32_t Mask) {
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd < 0) return;
    // Closing the descriptor here leaves the object in the -1, never-firing state.
    if (inotify_add_watch(FFd, Dir.c_str(), Mask) < 0) {
        ::close(FFd);
        FFd = -1;
    }
}

TDirWatch::~TDirWatch() {
    if (FFd >= 0) ::close(FFd);
}

bool TDirWatch::Wait(int TimeoutMs, const TInteresting& Interesting) {
    using Clock = std::chrono::steady_clock;
    if (FFd < 0) {
        if (TimeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(TimeoutMs));
        return false;
    }
    // The deadline is fixed once, so wake-ups for uninteresting events do not extend the total
    // wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs < 0 ? 0 : TimeoutMs);
    for (;;) {
        int wait = -1;
        if (TimeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            wait = static_cast<int>(left);
        }
        pollfd p{FFd, POLLIN, 0};
        const int r = poll(&p, 1, wait);
        if (r < 0) return false;  // a signal: the caller looks at why
        if (r == 0) return false;
        alignas(inotify_event) char buf[8192];
        bool hit = false;
        for (;;) {
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            // The descriptor is non-blocking, so read fails once the queue is empty, ending the
            // drain.
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                if (ev->len > 0 && Interesting(ev->name, ev->mask)) hit = true;
                // Each record is its header plus ev->len name bytes; events without a name are
                // skipped.
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
        if (hit) return true;
    }
}

}  // namespace calvane
