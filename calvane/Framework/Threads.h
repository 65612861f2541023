// Threads and timers.
#pragma once

#include <atomic>
#include <thread>
#include <type_traits>
#include <utility>

#include "Forms.h"

namespace calvane {

// A thread whose body is Execute. Create one with TThread::Create<T>(args...)
// and Start it, or with TThread::Spawn<T>(FreeOnTerminate, args...), which
// returns it running (it cannot start from the base constructor, since
// Execute is not yet callable there). With FreeOnTerminate the object deletes
// itself when Execute ends and belongs to nobody once started; otherwise the
// owner deletes it.
//
// Deleting an owned thread is safe in every state: not started, running, or
// finished. The objects the factories build terminate the thread and wait for
// Execute to end before any part of T is destroyed, so Execute never runs on
// a destroyed object (a plain `new T` could not guarantee that: T's members
// would be gone while the base destructor waited). Start therefore refuses an
// object built without the factories. Execute should poll Terminated() so
// that deleting a running thread does not wait long.
class TThread {
    template <class T>
    class TFinal;

public:
    TThread() = default;
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    template <class T, class... A>
    static T* Create(A&&... Args) {
        static_assert(std::is_base_of<TThread, T>::value, "T must derive from TThread");
        return new TFinal<T>(std::forward<A>(Args)...);
    }
    template <class T, class... A>
    static T* Spawn(bool FreeOnTerminate, A&&... Args) {
        T* t = Create<T>(std::forward<A>(Args)...);
        t->SetFreeOnTerminate(FreeOnTerminate);
        t->Start();
        return t;
    }
    // Runs Execute on a new thread; a second call does nothing. Raises an
    // Exception for an object not built by Create or Spawn.
    void Start();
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
    // Terminates and joins the thread (detaches it when called on the thread
    // itself); the first step of destroying a thread object.
    void StopBeforeDestruction() noexcept;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FFreeOnTerminate{false};
    bool FFromFactory = false;
};

// The most derived class of every thread object the factories build: its
// destructor runs before T's and stops the thread first.
template <class T>
class TThread::TFinal final : public T {
public:
    template <class... A>
    explicit TFinal(A&&... Args) : T(std::forward<A>(Args)...) {
        static_cast<TThread*>(this)->FFromFactory = true;
    }
    ~TFinal() override { static_cast<TThread*>(this)->StopBeforeDestruction(); }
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
