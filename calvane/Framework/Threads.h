// Threads and timers.
#pragma once

#include <atomic>
#include <thread>

#include "Forms.h"

namespace calvane {

// A thread whose body is Execute. Construct it, then Start it; use
// TThread::Spawn<T>(args...) to get a thread that is running on return (it
// cannot start from the base constructor, since Execute is not yet callable
// there). With FreeOnTerminate the object deletes itself when Execute ends;
// otherwise the owner deletes it, which waits for the body to finish.
class TThread {
public:
    TThread() = default;
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();
    template <class T, class... A>
    static T* Spawn(bool FreeOnTerminate, A&&... Args) {
        T* t = new T(std::forward<A>(Args)...);
        t->SetFreeOnTerminate(FreeOnTerminate);
        t->Start();
        return t;
    }
    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    // Asks Execute to stop; Execute polls Terminated().
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Waits for Execute to end (not for FreeOnTerminate threads).
    void WaitFor();
    bool Finished() const { return FFinished; }

protected:
    virtual void Execute() = 0;

private:
    void Body();
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    bool FFreeOnTerminate = false;
};

// Calls OnTimer every Interval ms while Enabled, on the main thread inside
// Application.Run or ProcessMessages. A tick that is still running is never
// entered again; ticks missed meanwhile are dropped, not queued. Timers are
// created, changed and freed on the main thread only.
class TTimer : public TComponent {
    CALVANE_CLASS_INFO()
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    int32_t Interval() const { return FInterval; }
    void SetInterval(int32_t Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Makes the next tick due now instead of an interval from its last one
    // (something happened that the tick should see at once).
    void Trigger();
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value) { FOnTimer = std::move(Value); }

private:
    friend class TApplication;
    void Restart();
    int32_t FInterval = 1000;
    bool FEnabled = true;
    bool FInTick = false;
    TNotifyEvent FOnTimer;
    long long FDueMs = 0;  // monotonic ms of the next tick
};

}  // namespace calvane
