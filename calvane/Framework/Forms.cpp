#include "Forms.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <new>
#include <unistd.h>

#include "SysUtils.h"
#include "Threads.h"

namespace calvane {

int ExitCode = 0;

namespace {

bool gIsLibrary = false;

long long MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void FinalizeAtExit() { Application.Finalize(); }

}  // namespace

// ---- TForm / TDataModule ---------------------------------------------------

const TClassInfo& TForm::StaticClassInfo() {
    static constexpr std::string_view kWindowStateNames[] = {"wsNormal", "wsMinimized", "wsMaximized"};
    static constexpr auto info =
        TClassBuilder<TForm>("TForm", &TComponent::StaticClassInfo)
            .String<&TForm::Caption, &TForm::SetCaption>("Caption", "")
            .Enum<&TForm::WindowState, &TForm::SetWindowState>("WindowState", kWindowStateNames, int64_t(wsNormal))
            .Bool<&TForm::Visible, &TForm::SetVisible>("Visible", false)
            .Creatable()
            .Build();
    return info;
}

const TClassInfo& TDataModule::StaticClassInfo() {
    static constexpr auto info =
        TClassBuilder<TDataModule>("TDataModule", &TComponent::StaticClassInfo).Creatable().Build();
    return info;
}

namespace {

bool StillOwnedBy(TComponent& Root, const TComponent* C) {
    bool found = false;
    ForEachComponent(Root, [&](TComponent& c) { found = found || &c == C; });
    return found;
}

}  // namespace

void LoadedAll(TComponent& Root) {
    std::vector<TComponent*> all;
    all.reserve(16);  // a form's components without regrowing, in most forms
    ForEachComponent(Root, [&](TComponent& c) { all.push_back(&c); });
    Root.SetLoading(true);
    for (TComponent* c : all) c->SetLoading(true);
    const uint64_t removals = detail::ComponentRemovals();
    // The root first, then its components in the order they were created, so
    // that a component's Loaded finds its form already loaded. A Loaded may
    // free other components: those are passed over.
    Root.Loaded();
    for (TComponent* c : all) {
        // Nothing taken out of any owner since the list was made: c is
        // still where it was, and the walk is spared.
        if (detail::ComponentRemovals() == removals || StillOwnedBy(Root, c)) c->Loaded();
    }
}

// ---- TApplication ----------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) { SetName("Application"); }

TApplication::~TApplication() = default;

void TApplication::Initialize(int argc, char** argv) { Initialize(argc, argv, PackageUnits()); }

void TApplication::Initialize(int argc, char** argv, const std::vector<TUnitEntry>& Units) {
    if (FInitialized) return;
    FInitialized = true;
    FUnits = &Units;
    FParams.clear();
    FParams.reserve(static_cast<size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) FParams.emplace_back(argv[i] ? argv[i] : "");
    std::atexit(FinalizeAtExit);
    for (const TUnitEntry& u : Units)
        if (u.Init) u.Init();
}

void TApplication::Finalize() {
    if (!FInitialized || FFinalized) return;
    FFinalized = true;
    // Forms and data modules go first, last created first, as at shutdown
    // of a windowed program; then the units, in reverse order.
    while (ComponentCount() > 0) {
        try {
            delete Components(ComponentCount() - 1);
        } catch (...) {
        }
    }
    for (auto it = FUnits->rbegin(); it != FUnits->rend(); ++it)
        if (it->Fini) it->Fini();
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::AddForm(TComponent* Form) {
    if (!FMainForm) FMainForm = Form;
}

long TApplication::Handle() const { return static_cast<long>(getpid()); }

std::string TApplication::ParamStr(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FParams.size())) return std::string();
    return FParams[static_cast<size_t>(Index)];
}

void TApplication::QueueCall(std::function<void()> Call) {
    {
        std::lock_guard<std::mutex> g(FQueueLock);
        FQueue.push_back(std::move(Call));
    }
    FQueueCond.notify_all();
}

void TApplication::Wake() {
    {
        std::lock_guard<std::mutex> g(FQueueLock);
        FWoken = true;
    }
    FQueueCond.notify_all();
}

void TApplication::AddTimer(TTimer* Timer) { FTimers.push_back(Timer); }

void TApplication::RemoveTimer(TTimer* Timer) {
    std::replace(FTimers.begin(), FTimers.end(), Timer, static_cast<TTimer*>(nullptr));
}

long TApplication::RunTimers() {
    // Handlers may create or free timers, also inside a nested
    // ProcessMessages: while any walk is in progress freed entries are only
    // nulled, so that every walk's index stays valid and a slot holds its
    // timer until that timer is freed. The outermost walk compacts the list.
    struct Walk {
        TApplication& App;
        explicit Walk(TApplication& A) : App(A) { ++App.FTimerDepth; }
        ~Walk() {
            if (--App.FTimerDepth == 0)
                App.FTimers.erase(std::remove(App.FTimers.begin(), App.FTimers.end(), nullptr), App.FTimers.end());
        }
    } walk(*this);
    long long next = -1;
    for (size_t i = 0; i < FTimers.size(); ++i) {
        TTimer* t = FTimers[i];
        if (!t || !t->FEnabled || t->FInterval <= 0 || !t->FOnTimer) continue;
        long long now = MonotonicMs();
        if (now >= t->FDueMs && !t->FInTick) {
            Tick(i);
            now = MonotonicMs();
        }
        t = FTimers[i];
        if (t && t->FEnabled && t->FInterval > 0) {
            const long long wait = std::max(0LL, t->FDueMs - now);
            if (next < 0 || wait < next) next = wait;
        }
    }
    return static_cast<long>(next);
}

void TApplication::Tick(size_t Index) {
    TTimer* t = FTimers[Index];
    t->FInTick = true;
    t->FDueMs = MonotonicMs() + t->FInterval;
    // The handler may free the timer (its slot is then null) or replace its
    // own handler: keep a copy and look the timer up again afterwards.
    struct Done {
        TApplication& App;
        size_t Index;
        TTimer* Timer;
        ~Done() {
            if (App.FTimers[Index] == Timer) Timer->FInTick = false;
        }
    } done{*this, Index, t};
    const TNotifyEvent handler = t->FOnTimer;
    handler(t);
}

void TApplication::ProcessMessages() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> g(FQueueLock);
        calls.swap(FQueue);
        FWoken = false;
    }
    for (auto& c : calls) c();
    RunTimers();
}

void TApplication::Run() {
    // A Terminate that came before Run ends this Run at once: it is not lost.
    if (!FTerminatePending) FTerminated = false;
    while (!FTerminatePending) {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> g(FQueueLock);
            calls.swap(FQueue);
            FWoken = false;
        }
        for (auto& c : calls) c();
        if (FTerminatePending) break;
        const long wait = RunTimers();
        if (FTerminatePending) break;
        std::unique_lock<std::mutex> lk(FQueueLock);
        auto ready = [&] { return !FQueue.empty() || FWoken || FTerminatePending; };
        if (wait < 0) FQueueCond.wait_for(lk, std::chrono::milliseconds(1000), ready);
        else FQueueCond.wait_for(lk, std::chrono::milliseconds(wait), ready);
    }
    FTerminatePending = false;  // taken by this Run; Terminated() stays true
}

void TApplication::Terminate() {
    FTerminated = true;
    FTerminatePending = true;
    Wake();
}

namespace {

// Application's storage is initialised at compile time (constant
// initialisation runs before any constructor of any file), so the reference
// below is valid from the start; TApplicationInit builds the object in it.
union TApplicationStorage {
    constexpr TApplicationStorage() : None() {}
    ~TApplicationStorage() {}  // never destroyed: see Finalize
    char None;
    TApplication App;
};
TApplicationStorage gApplicationStorage;
bool gApplicationBuilt = false;  // static initialisation runs on one thread

}  // namespace

TApplication& Application = gApplicationStorage.App;

detail::TApplicationInit::TApplicationInit() {
    if (gApplicationBuilt) return;
    gApplicationBuilt = true;
    new (&gApplicationStorage.App) TApplication();
}

bool IsLibrary() { return gIsLibrary; }
void SetIsLibrary(bool Value) { gIsLibrary = Value; }

// ---- TTimer / TThread --------------------------------------------------------

const TClassInfo& TTimer::StaticClassInfo() {
    static constexpr auto info =
        TClassBuilder<TTimer>("TTimer", &TComponent::StaticClassInfo)
            .Bool<&TTimer::Enabled, &TTimer::SetEnabled>("Enabled", true)
            .Int<&TTimer::Interval, &TTimer::SetInterval>("Interval", int64_t(1000))
            .Event<TNotifyEvent, &TTimer::OnTimer, &TTimer::SetOnTimer>("OnTimer", "TNotifyEvent")
            .Creatable()
            .Build();
    return info;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    Application.AddTimer(this);
    Restart();
}

TTimer::~TTimer() { Application.RemoveTimer(this); }

void TTimer::Restart() {
    FDueMs = MonotonicMs() + FInterval;
    Application.Wake();
}

void TTimer::Trigger() {
    FDueMs = MonotonicMs();
    Application.Wake();
}

void TTimer::SetInterval(int32_t Value) {
    FInterval = Value;
    Restart();
}

void TTimer::SetEnabled(bool Value) {
    FEnabled = Value;
    if (Value) Restart();
}

TThread::~TThread() { StopBeforeDestruction(); }

void TThread::StopBeforeDestruction() noexcept {
    if (!FThread.joinable()) return;
    if (FThread.get_id() == std::this_thread::get_id()) {
        FThread.detach();  // deleted by its own body: nothing to wait for
        return;
    }
    Terminate();
    FThread.join();
}

void TThread::Start() {
    if (!FFromFactory)
        throw Exception("A thread object must be created with TThread::Create or TThread::Spawn to be started");
    if (FThread.joinable() || FFinished) return;
    // A self-freeing thread may be gone before this returns: never touch the
    // object after its thread started in that case, not even to read the flag.
    const bool selfFreeing = FFreeOnTerminate;
    std::thread t([this] { Body(); });
    if (selfFreeing) t.detach();
    else FThread = std::move(t);
}

void TThread::Body() {
    try {
        Execute();
    } catch (...) {
        // An exception must not leave a thread's body: it would end the process.
    }
    FFinished = true;
    if (FFreeOnTerminate) delete this;
}

void TThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

}  // namespace calvane
