// Wake-ups from the hand-off directory. The stub and the server both poll
// at fixed intervals as their upper bound; a watch on the directory lets
// either side go on as soon as the other has done something there, instead
// of sleeping out the interval.
#pragma once

#include <functional>
#include <string>

namespace calvane {

class TDirWatch {
public:
    // Watches Dir for files written and closed, created, moved in or
    // deleted. A directory that cannot be watched gives a watch that never
    // fires, so the callers fall back to their polling intervals.
    explicit TDirWatch(const std::string& Dir);
    ~TDirWatch();
    TDirWatch(const TDirWatch&) = delete;
    TDirWatch& operator=(const TDirWatch&) = delete;

    // Waits up to TimeoutMs (-1: without limit) for an event about a file
    // for which Interesting returns true; true when one came. Returns early
    // (false) when a signal interrupts the wait.
    bool Wait(int TimeoutMs, const std::function<bool(const std::string& Name)>& Interesting);

private:
    int FFd = -1;
};

}  // namespace calvane
