// The package's class tables and palette registration: what refers to every
// class of the library. Apart from the unit table (Package.cpp), which every
// program links, so that only a program that looks classes up by name or
// fills the palette links them all.
#include <calvane/HttpReg/HttpReg.h>

#include <calvane/CgiSEng/CgiSEng.h>
#include <calvane/CgiWEng/CgiWEng.h>
#include <calvane/GenEng/GenEng.h>
#include <calvane/HDBUtils/HDBUtils.h>
#include <calvane/HUtils/HUtils.h>

namespace calvane {

// Only FindClass refers to this list: see Forms.h.
const TClassTable* const PackageClassTables[] = {
    &HUtilsUnit::Classes, &HDBUtilsUnit::Classes, &CgiWEngUnit::Classes,
    &CgiSEngUnit::Classes, &GenEngUnit::Classes, nullptr,
};

namespace HttpReg {

void RegisterAll() {
    HUtils::Register();
    HDBUtils::Register();
    GenEng::Register();
}

}  // namespace HttpReg
}  // namespace calvane
