// Timers tick on the main thread inside Run and ProcessMessages and are never
// re-entered; queued calls arrive on the main thread; threads run and free
// themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <calvane/Framework/Framework.h>

using namespace calvane;

namespace {

// A tick handler that ends Run after a bounded number of ticks, so that a
// fault shows as a failed expectation instead of a hung test.
struct Watchdog {
    explicit Watchdog(int MaxTicks) : Timer(nullptr) {
        Timer.SetInterval(1);
        Timer.SetOnTimer([this, MaxTicks](TObject*) {
            if (++Ticks >= MaxTicks) {
                Expired = true;
                Application.Terminate();
            }
        });
    }
    TTimer Timer;
    int Ticks = 0;
    bool Expired = false;
};

TEST(TimerTest, TicksArriveOnTheMainThreadInsideRun) {
    const std::thread::id main = std::this_thread::get_id();
    TTimer timer(nullptr);
    timer.SetInterval(1);
    std::vector<std::thread::id> seen;
    timer.SetOnTimer([&](TObject* Sender) {
        EXPECT_EQ(Sender, &timer);
        seen.push_back(std::this_thread::get_id());
        if (seen.size() == 3) Application.Terminate();
    });
    Application.Run();
    ASSERT_EQ(seen.size(), 3u);
    for (auto id : seen) EXPECT_EQ(id, main);
}

TEST(TimerTest, ATickThatProcessesMessagesIsNotReentered) {
    TTimer slow(nullptr), other(nullptr);
    slow.SetInterval(1);
    other.SetInterval(1);
    int depth = 0, maxDepth = 0, slowTicks = 0, otherTicks = 0;
    other.SetOnTimer([&](TObject*) { ++otherTicks; });
    slow.SetOnTimer([&](TObject*) {
        ++slowTicks;
        maxDepth = std::max(maxDepth, ++depth);
        // Keep processing messages until the other timer has ticked three
        // times: by then this timer has been due again at least once.
        const int until = otherTicks + 3;
        while (otherTicks < until) Application.ProcessMessages();
        --depth;
        if (slowTicks == 2) Application.Terminate();
    });
    Application.Run();
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(slowTicks, 2);
}

TEST(TimerTest, FreeingATimerInsideANestedTickLeavesTheOthersRunning) {
    auto* doomed = new TTimer(nullptr);
    doomed->SetInterval(1);
    doomed->SetOnTimer([](TObject*) {});
    TTimer worker(nullptr), pacer(nullptr);
    worker.SetInterval(1);
    pacer.SetInterval(1);
    int workerTicks = 0, pacerTicks = 0;
    pacer.SetOnTimer([&](TObject*) { ++pacerTicks; });
    worker.SetOnTimer([&](TObject*) {
        if (++workerTicks == 1) {
            delete doomed;
            const int until = pacerTicks + 2;
            while (pacerTicks < until) Application.ProcessMessages();
        } else {
            Application.Terminate();
        }
    });
    Watchdog dog(200);
    Application.Run();
    EXPECT_FALSE(dog.Expired) << "the worker timer stopped ticking";
    EXPECT_EQ(workerTicks, 2);
}

TEST(TimerTest, DisabledTimersAndTimersWithoutHandlerDoNotTick) {
    int ticks = 0;
    TTimer off(nullptr);
    off.SetInterval(1);
    off.SetOnTimer([&](TObject*) { ++ticks; });
    off.SetEnabled(false);
    TTimer silent(nullptr);
    silent.SetInterval(1);
    Watchdog dog(5);
    Application.Run();
    EXPECT_TRUE(dog.Expired);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(TTimer::StaticClassInfo().FindProp("Interval")->Default, TPropValue(int64_t(1000)));
}

TEST(TimerTest, QueuedCallsFromOtherThreadsRunOnTheMainThread) {
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread::id> ran;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) Application.QueueCall([&] { ran.push_back(std::this_thread::get_id()); });
        Application.QueueCall([] { Application.Terminate(); });
    });
    Application.Run();
    worker.join();
    ASSERT_EQ(ran.size(), 3u);
    for (auto id : ran) EXPECT_EQ(id, main);
}

TEST(TimerTest, TerminateFromAnotherThreadEndsRun) {
    std::thread stopper;
    // Started from inside Run, so that Terminate surely comes while Run waits.
    Application.QueueCall([&] { stopper = std::thread([] { Application.Terminate(); }); });
    Application.Run();
    stopper.join();
    EXPECT_TRUE(Application.Terminated());
}

TEST(TimerTest, TerminateBeforeRunEndsTheNextRunOnly) {
    // Before the fix Run forgot the request and waited: this timer would end it.
    TTimer late(nullptr);
    bool lateFired = false;
    late.SetInterval(2000);
    late.SetOnTimer([&](TObject*) {
        lateFired = true;
        Application.Terminate();
    });
    Application.Terminate();
    EXPECT_TRUE(Application.Terminated());
    Application.Run();
    EXPECT_FALSE(lateFired);
    EXPECT_TRUE(Application.Terminated());
    // The request was taken: the next Run runs until its own Terminate.
    late.SetEnabled(false);
    bool queuedRan = false;
    Application.QueueCall([&] {
        queuedRan = true;
        EXPECT_FALSE(Application.Terminated());
        Application.Terminate();
    });
    Application.Run();
    EXPECT_TRUE(queuedRan);
}

class TSignalThread : public TThread {
public:
    TSignalThread(std::promise<std::thread::id>& Ran, std::promise<void>& Freed) : FRan(Ran), FFreed(Freed) {}
    ~TSignalThread() override { FFreed.set_value(); }

protected:
    void Execute() override { FRan.set_value(std::this_thread::get_id()); }

private:
    std::promise<std::thread::id>& FRan;
    std::promise<void>& FFreed;
};

TEST(ThreadTest, FreeOnTerminateThreadRunsAndFreesItself) {
    for (int i = 0; i < 20; ++i) {
        std::promise<std::thread::id> ran;
        std::promise<void> freed;
        TThread::Spawn<TSignalThread>(true, ran, freed);
        EXPECT_NE(ran.get_future().get(), std::this_thread::get_id());
        freed.get_future().get();  // returns only once the object deleted itself
    }
}

class TCountingThread : public TThread {
public:
    explicit TCountingThread(bool Throw) : FThrow(Throw) {}
    int Count = 0;

protected:
    void Execute() override {
        while (!Terminated() && Count < 1000) ++Count;
        if (FThrow) throw Exception("body failed");
    }

private:
    bool FThrow;
};

TEST(ThreadTest, OwnedThreadIsWaitedFor) {
    for (bool fails : {false, true}) {
        std::unique_ptr<TCountingThread> t(TThread::Spawn<TCountingThread>(false, fails));
        t->WaitFor();
        EXPECT_TRUE(t->Finished());
        EXPECT_EQ(t->Count, 1000);
    }
}

// A thread whose Execute works on a member until it is terminated, and whose
// destructor records whether Execute was still running when T's own part
// was being destroyed (the fault: the base destructor waited too late).
class TBusyThread : public TThread {
public:
    TBusyThread(std::atomic<int>& RunningAtDestruction, std::promise<void>* Entered)
        : FRunningAtDestruction(RunningAtDestruction), FEntered(Entered) {}
    ~TBusyThread() override {
        if (FRunning) ++FRunningAtDestruction;
        FWork.clear();
    }

protected:
    void Execute() override {
        FRunning = true;
        if (FEntered) FEntered->set_value();
        while (!Terminated()) {
            FWork.push_back(static_cast<int>(FWork.size()));
            if (FWork.size() > 64) FWork.clear();
            std::this_thread::yield();
        }
        FRunning = false;
    }

private:
    std::atomic<int>& FRunningAtDestruction;
    std::promise<void>* FEntered;
    std::atomic<bool> FRunning{false};
    std::vector<int> FWork;
};

TEST(ThreadTest, DeletingAnOwnedThreadIsSafeInEveryState) {
    std::atomic<int> runningAtDestruction{0};
    // Not started.
    delete TThread::Create<TBusyThread>(runningAtDestruction, nullptr);
    // Running: deleted once Execute is surely inside its loop.
    {
        std::promise<void> entered;
        TBusyThread* t = TThread::Spawn<TBusyThread>(false, runningAtDestruction, &entered);
        entered.get_future().wait();
        delete t;
    }
    // Just started: Execute may not have been entered yet.
    for (int i = 0; i < 50; ++i) delete TThread::Spawn<TBusyThread>(false, runningAtDestruction, nullptr);
    // Finished and waited for.
    {
        std::unique_ptr<TBusyThread> t(TThread::Spawn<TBusyThread>(false, runningAtDestruction, nullptr));
        t->Terminate();
        t->WaitFor();
        EXPECT_TRUE(t->Finished());
    }
    EXPECT_EQ(runningAtDestruction, 0);
}

TEST(ThreadTest, OnlyFactoryBuiltThreadsStart) {
    std::atomic<int> runningAtDestruction{0};
    std::unique_ptr<TBusyThread> plain(new TBusyThread(runningAtDestruction, nullptr));
    EXPECT_THROW(plain->Start(), Exception);
    EXPECT_FALSE(plain->Finished());
    // A second Start of a started thread does nothing.
    std::unique_ptr<TBusyThread> t(TThread::Create<TBusyThread>(runningAtDestruction, nullptr));
    t->Start();
    t->Start();
    t->Terminate();
    t->WaitFor();
    EXPECT_TRUE(t->Finished());
}

}  // namespace
