// The class registry that form files look classes up in, and the component
// palette. Apart from Forms.cpp, so that only a program that looks classes
// up by name (the form-file reader does) links FindClass and with it the
// units' class tables, and through them every class of the library.
#include "Forms.h"

#include <algorithm>
#include <iterator>

#include "SysUtils.h"
#include "Threads.h"

namespace calvane {

namespace {

// A class registered in code: its description is built on first lookup.
struct ClassEntry {
    std::string_view Name;
    TClassInfoGetter Get;
    const TClassInfo* Info;
};

std::vector<ClassEntry>& ClassList() {
    static auto* l = new std::vector<ClassEntry>();  // never destroyed: see TApplication::Finalize
    return *l;
}

// Registering only appends, and a lookup takes the latest registration of
// a name (a class registered again under the same name replaces the
// earlier one).
void AddClass(const ClassEntry& Entry) { ClassList().push_back(Entry); }

// Class names compare without letter case and in place: most names differ
// in length, and a form file names a class as it is written, so the length
// or the bytes decide nearly every entry (AnsiSameText).
const TClassTableEntry* FindInTable(const TClassTable& Table, std::string_view Name) {
    for (const TClassTableEntry* e = Table.Begin; e != Table.End; ++e)
        if (AnsiSameText(e->Name, Name)) return e;
    return nullptr;
}

std::vector<std::pair<std::string, const TClassInfo*>>& Palette() {
    static auto* p = new std::vector<std::pair<std::string, const TClassInfo*>>();  // never destroyed
    return *p;
}

}  // namespace

void RegisterClass(const TClassInfo& Class) { AddClass({Class.Name(), nullptr, &Class}); }

void RegisterClass(const char* Name, TClassInfoGetter Get) { AddClass({Name, Get, nullptr}); }

namespace {
const TClassTableEntry kFrameworkClasses[] = {
    {"TComponent", &TComponent::StaticClassInfo},
    {"TForm", &TForm::StaticClassInfo},
    {"TDataModule", &TDataModule::StaticClassInfo},
    {"TTimer", &TTimer::StaticClassInfo},
};
const TClassTable kFrameworkTable = {"Forms", std::begin(kFrameworkClasses), std::end(kFrameworkClasses)};
}  // namespace

const TClassInfo* FindClass(std::string_view Name) {
    std::vector<ClassEntry>& list = ClassList();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const ClassEntry& e = *it;
        if (!AnsiSameText(e.Name, Name)) continue;
        // Not cached: threads of a resident server read forms at once, and
        // the getter's function-local static is cheap to reach again.
        return e.Info ? e.Info : &e.Get();
    }
    for (const TClassTable* const* t = PackageClassTables; *t; ++t)
        if (const TClassTableEntry* e = FindInTable(**t, Name)) return &e->Get();
    const TClassTableEntry* e = FindInTable(kFrameworkTable, Name);
    return e ? &e->Get() : nullptr;
}

void RegisterComponents(const std::string& Page, std::initializer_list<const TClassInfo*> Classes) {
    for (const TClassInfo* c : Classes) {
        RegisterClass(*c);
        // Registering a class twice on one page lists it once.
        const auto entry = std::make_pair(Page, c);
        if (std::find(Palette().begin(), Palette().end(), entry) == Palette().end()) Palette().push_back(entry);
    }
}

std::vector<const TClassInfo*> RegisteredComponents(const std::string& Page) {
    std::vector<const TClassInfo*> r;
    for (const auto& e : Palette())
        if (e.first == Page) r.push_back(e.second);
    return r;
}

std::vector<std::string> RegisteredPages() {
    std::vector<std::string> r;
    for (const auto& e : Palette())
        if (std::find(r.begin(), r.end(), e.first) == r.end()) r.push_back(e.first);
    return r;
}

}  // namespace calvane
