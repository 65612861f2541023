// Forms, data modules, the application object and the class registries.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Component.h"

namespace calvane {

struct TFormImage;  // a compiled form file (FormFile.h)

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// A form: the usual owner of an application's components. Without a window
// system it only keeps its window state and visibility.
class TForm : public TComponent {
    CALVANE_CLASS_INFO()
public:
    // Freeing it only gives memory back (see TComponent).
    bool MustFreeAtProcessEnd() const override { return !OnlyItsOwnClass(*this); }
    explicit TForm(TComponent* AOwner) : TComponent(AOwner) {}
    bool IsForm() const override { return true; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value) { FWindowState = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    void Show() { FVisible = true; }
    void Hide() { FVisible = false; }

    // Reads components and properties from a JSON form file into this form
    // and calls Loaded on every component (see FormFile.h).
    void LoadFromFile(const std::string& FileName);

private:
    std::string FCaption;
    TWindowState FWindowState = wsNormal;
    bool FVisible = false;
};

class TDataModule : public TComponent {
    CALVANE_CLASS_INFO()
public:
    // Freeing it only gives memory back (see TComponent).
    bool MustFreeAtProcessEnd() const override { return !OnlyItsOwnClass(*this); }
    explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}
    bool IsDataModule() const override { return true; }
};

// Calls Loaded on Root and then on its components (depth first, in creation
// order), with the loading flag set on all of them until each one's Loaded
// clears it. Forms built in code and read from form files end with it.
void LoadedAll(TComponent& Root);

// One unit's start-up and finalization steps, in the package's order.
struct TUnitEntry {
    const char* Name;
    void (*Init)();
    void (*Fini)();
};
// The package's unit table (defined with the package entry points).
const std::vector<TUnitEntry>& PackageUnits();

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Stores the command line and runs the units' start-up steps in the
    // package's order, once per process; program end (exit or return from
    // main) runs their finalization in reverse order.
    void Initialize(int argc, char** argv);
    // The same with another unit table (which must outlive the program):
    // for hosts and tests that must not run the package's own units.
    void Initialize(int argc, char** argv, const std::vector<TUnitEntry>& Units);
    bool Initialized() const { return FInitialized; }
    // Frees the forms and data modules (last created first), then runs the
    // units' finalization in reverse order; idempotent. Program end calls it
    // from an exit handler that Initialize registers, which runs after the
    // main thread's thread_local objects and the function-local statics
    // first built after Initialize are destroyed: whatever component
    // destructors and finalization steps touch must be trivially destructible
    // or never destroyed (static T* p = new T).
    void Finalize();

    // Creates a form of class T owned by the application, calls Loaded on
    // all its components, and makes the first form the main form.
    template <class T>
    T* CreateForm() {
        T* f = new T(this);
        AddForm(f);
        LoadedAll(*f);
        return f;
    }
    // The same, but when FormFile names an existing JSON form file, its
    // values are read into the new form (components that the form made in
    // code are matched by name) in place of the plain Loaded calls. Lets an
    // operator change a built program's settings without rebuilding it.
    template <class T>
    T* CreateForm(const std::string& FormFile) {
        T* f = new T(this);
        AddForm(f);
        LoadFormFileOrLoaded(*f, FormFile);
        return f;
    }
    // Creates a TForm (or the class the file names) from a JSON form file.
    TForm* CreateFormFromFile(const std::string& FileName);
    // The same from a form image compiled into the program (FormFile.h).
    TForm* CreateFormFromImage(const TFormImage& Image);
    TComponent* MainForm() const { return FMainForm; }

    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool Value) { FShowMainForm = Value; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // A number unique to this process (its process id).
    long Handle() const;

    int ParamCount() const { return static_cast<int>(FParams.size()) - (FParams.empty() ? 0 : 1); }
    // ParamStr(0) is the program's path as started; out of range gives "".
    std::string ParamStr(int Index) const;
    void SetParams(const std::vector<std::string>& Params) { FParams = Params; }

    // Queues Call to run on the main thread (any thread may queue).
    void QueueCall(std::function<void()> Call);
    // Runs the timers and queued calls that are due, without waiting.
    void ProcessMessages();
    // Drives timers and queued calls on the calling (main) thread until
    // Terminate is called. Each Terminate ends one Run: the one going on, or
    // the next one if it comes before Run (that Run then returns at once).
    void Run();
    void Terminate();
    // True from a Terminate until the next Run begins anew.
    bool Terminated() const { return FTerminated; }
    // Forgets the main form when it is freed.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Wakes Run so that it recomputes the next timer deadline.
    void Wake();

private:
    friend class TTimer;
    void AddForm(TComponent* Form);
    static void LoadFormFileOrLoaded(TComponent& Form, const std::string& FormFile);
    void AddTimer(class TTimer* Timer);
    void RemoveTimer(class TTimer* Timer);
    // Runs due timers; returns ms until the next one is due (-1: none).
    long RunTimers();
    // Runs the handler of the due timer FTimers[Index].
    void Tick(size_t Index);
    std::vector<std::string> FParams;
    TComponent* FMainForm = nullptr;
    bool FShowMainForm = true;
    bool FInitialized = false;
    bool FFinalized = false;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FTerminatePending{false};  // a Terminate no Run has taken yet
    const std::vector<TUnitEntry>* FUnits = nullptr;  // the table Initialize ran
    int FTimerDepth = 0;  // nesting of RunTimers (ticks that process messages)
    std::string FTitle;
    std::vector<class TTimer*> FTimers;
    std::mutex FQueueLock;
    std::condition_variable FQueueCond;
    std::vector<std::function<void()>> FQueue;
    bool FWoken = false;
};

// The process's application object. It is built before the first global
// object of any file that includes this header, so the global objects of a
// program (engines, timers, forms) may use it from their constructors
// whatever the order in which files are initialised; it is never destroyed.
extern TApplication& Application;

namespace detail {
// Builds Application on its first construction (one object per file that
// includes this header, initialised before that file's own globals).
struct TApplicationInit {
    TApplicationInit();
};
static const TApplicationInit ApplicationInit;
}  // namespace detail

// True when the library runs inside a host process as a plug-in rather than
// in a program of its own; a host that loads it that way sets it.
bool IsLibrary();
void SetIsLibrary(bool Value);

// The exit code that program end (TerminateCgi, Application.Terminate) uses.
extern int ExitCode;

// Classes that form files may name. A unit lists its classes in a static
// table named by the unit (HUtilsUnit::Classes, ...): nothing runs at
// start-up, and the table is referenced only from FindClass through
// PackageClassTables, so that a program that never looks a class up by name
// (one that builds its forms in code) links only the classes it uses, while
// one that reads form files links them all.
using TClassInfoGetter = const TClassInfo& (*)();
struct TClassTableEntry {
    // From a literal, so that the table stays constant data made by the
    // compiler (with its names' lengths), not set up when the program starts.
    template <size_t N>
    constexpr TClassTableEntry(const char (&AName)[N], TClassInfoGetter AGet) : Name(AName, N - 1), Get(AGet) {}
    std::string_view Name;
    TClassInfoGetter Get;  // builds the class's description on first use
};
struct TClassTable {
    const char* Unit;
    const TClassTableEntry* Begin;
    const TClassTableEntry* End;
};
// The library units' tables, ended by a null (defined with the package's
// unit table).
extern const TClassTable* const PackageClassTables[];
// Classes registered in code: RegisterClass("TFoo", &TFoo::StaticClassInfo)
// leaves the table unbuilt until a lookup finds it.
void RegisterClass(const TClassInfo& Class);
void RegisterClass(const char* Name, TClassInfoGetter Get);
// Letter case is ignored. The classes registered in code come first (the
// latest registration of a name wins), then the units' tables, then the
// framework's own (TComponent, TForm, TDataModule, TTimer).
const TClassInfo* FindClass(std::string_view Name);

// The component palette: classes registered by page, in registration order
// (a class registered again on the same page keeps its first place).
void RegisterComponents(const std::string& Page, std::initializer_list<const TClassInfo*> Classes);
std::vector<const TClassInfo*> RegisteredComponents(const std::string& Page);
std::vector<std::string> RegisteredPages();

}  // namespace calvane
