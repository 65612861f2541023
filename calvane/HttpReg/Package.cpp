/*
 * Lists the library's units with their start-up and finalization functions, and runs them when the
 * package loads and unloads. PackageUnits holds the library's seven units in initialization order.
 * PackageInfoUnits puts eleven framework and data-access names, which have no steps, in front of
 * them for a host. Initialize calls each Init in table order and Finalize each Fini in reverse,
 * skipping null entries such as HttpReg's own.
 */
#include <calvane/HttpReg/HttpReg.h>

#include <calvane/CgiSEng/CgiSEng.h>
#include <calvane/CgiWEng/CgiWEng.h>
#include <calvane/GenEng/GenEng.h>
#include <calvane/HDBUtils/HDBUtils.h>
#include <calvane/HUtils/HUtils.h>
#include <calvane/HttpEng/HttpEng.h>

namespace calvane {

const char* const PalettePage = "Calvane";
const char* const PackageDescription = "Calvane: CGI, Win-CGI, ISAPI and NSAPI extensions ";

// The order is the start-up order, so a unit's Init runs after those of the units above it, and
// its Fini runs before theirs.
const std::vector<TUnitEntry>& PackageUnits() {
    // The library's units in the package's initialization order; never
    // destroyed, so that program end has nothing to undo for it.
    static const auto* units = new std::vector<TUnitEntry>{
        {"HUtils", &HUtilsUnit::Initialization, &HUtilsUnit::Finalization},
        {"HttpEng", &HttpEngUnit::Initialization, &HttpEngUnit::Finalization},
        {"HDBUtils", &HDBUtilsUnit::Initialization, &HDBUtilsUnit::Finalization},
        {"CgiWEng", &CgiWEngUnit::Initialization, &CgiWEngUnit::Finalization},
        {"CgiSEng", &CgiSEngUnit::Initialization, &CgiSEngUnit::Finalization},
        {"GenEng", &GenEngUnit::Initialization, &GenEngUnit::Finalization},
        {"HttpReg", nullptr, nullptr},
    };
    return *units;
}

namespace HttpReg {

const std::vector<TUnitEntry>& PackageInfoUnits() {
    // Built once, on the first call, by the lambda; later calls return the same table.
    static const std::vector<TUnitEntry>* units = [] {
        auto* all = new std::vector<TUnitEntry>{
            {"SysUtils", nullptr, nullptr},  {"DateTime", nullptr, nullptr}, {"FloatFormat", nullptr, nullptr},
            {"StringList", nullptr, nullptr}, {"Classes", nullptr, nullptr},  {"Forms", nullptr, nullptr},
            {"FormFile", nullptr, nullptr},  {"Files", nullptr, nullptr},    {"Streams", nullptr, nullptr},
            {"Threads", nullptr, nullptr},   {"DB", nullptr, nullptr},
        };
        // Appends copies of the library's seven entries after the eleven fixed ones, giving
        // eighteen in all.
        all->insert(all->end(), PackageUnits().begin(), PackageUnits().end());
        return all;
    }();
    return *units;
}

void Initialize() {
    for (const TUnitEntry& u : PackageUnits())
        if (u.Init) u.Init();
}

// Walks backwards so that the units started last are finished first.
void Finalize() {
    const auto& units = PackageUnits();
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if (it->Fini) it->Fini();
}

}  // namespace HttpReg
}  // namespace calvane
