// The package entry points of the shared library, as a host that loads it
// declares them: plain C names, called through dlsym.
#pragma once

#include <cstdint>

extern "C" {

struct TPackageUnitEntry {
    const char* Name;
    void (*Init)();
    void (*Fini)();
};

// The package's units, the framework's first, then the library's in the
// package's order.
struct TPackageInfoTable {
    int32_t UnitCount;
    const TPackageUnitEntry* Units;
};

// The types of "Initialize", "Finalize" and "GetPackageInfoTable".
using TPackageInitialize = void (*)();
using TPackageFinalize = void (*)();
using TGetPackageInfoTable = const TPackageInfoTable* (*)();

}  // extern "C"
