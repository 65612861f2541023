// Wake-ups from the hand-off directory. The stub and the server both poll
// at fixed intervals as their upper bound; a watch on the directory lets
// either side go on as soon as the other has done something there, instead
// of sleeping out the interval.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace calvane {

class TDirWatch {
public:
    // Watches Dir for the inotify events in Mask (IN_MODIFY, IN_DELETE...).
    // A directory that cannot be watched gives a watch that never fires, so
    // the callers fall back to their polling intervals.
    TDirWatch(const std::string& Dir, uint32_t Mask);
    ~TDirWatch();
    TDirWatch(const TDirWatch&) = delete;
    TDirWatch& operator=(const TDirWatch&) = delete;

    // Waits up to TimeoutMs (-1: without limit) for an event (a file name
    // and the event's mask) for which Interesting returns true; true when
    // one came. Returns early (false) when a signal interrupts the wait.
    using TInteresting = std::function<bool(const std::string& Name, uint32_t Event)>;
    bool Wait(int TimeoutMs, const TInteresting& Interesting);

private:
    int FFd = -1;
};

}  // namespace calvane
