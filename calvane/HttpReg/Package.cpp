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

const std::vector<TUnitEntry>& PackageUnits() {
    // The library's units in the package's initialization order.
    static const std::vector<TUnitEntry> units = {
        {"HUtils", &HUtilsUnit::Initialization, &HUtilsUnit::Finalization},
        {"HttpEng", &HttpEngUnit::Initialization, &HttpEngUnit::Finalization},
        {"HDBUtils", &HDBUtilsUnit::Initialization, &HDBUtilsUnit::Finalization},
        {"CgiWEng", &CgiWEngUnit::Initialization, &CgiWEngUnit::Finalization},
        {"CgiSEng", &CgiSEngUnit::Initialization, &CgiSEngUnit::Finalization},
        {"GenEng", &GenEngUnit::Initialization, &GenEngUnit::Finalization},
        {"HttpReg", nullptr, nullptr},
    };
    return units;
}

namespace HttpReg {

void RegisterAll() {
    HUtils::Register();
    HDBUtils::Register();
    GenEng::Register();
}

void Initialize() {
    for (const TUnitEntry& u : PackageUnits())
        if (u.Init) u.Init();
}

void Finalize() {
    const auto& units = PackageUnits();
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if (it->Fini) it->Fini();
}

}  // namespace HttpReg
}  // namespace calvane
