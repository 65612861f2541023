// The package entry points that a host calls after loading the shared
// library: exported with C linkage under their plain names. They are built
// into the shared library only, so that programs linking the static archive
// keep these common names free for themselves.
#include <calvane/HttpReg/HttpReg.h>
#include <calvane/HttpReg/PackageEntry.h>

extern "C" {

// Loading: the library now lives in a host's process, so no unit acts as a
// CGI process would; then the units' start-up steps run in table order.
__attribute__((visibility("default"))) void Initialize() {
    calvane::SetIsLibrary(true);
    calvane::HttpReg::Initialize();
}

// Unloading: the finalization steps in reverse order.
__attribute__((visibility("default"))) void Finalize() { calvane::HttpReg::Finalize(); }

__attribute__((visibility("default"))) const TPackageInfoTable* GetPackageInfoTable() {
    static const TPackageInfoTable* table = [] {
        const auto& units = calvane::HttpReg::PackageInfoUnits();
        auto* entries = new TPackageUnitEntry[units.size()];
        for (size_t i = 0; i < units.size(); ++i) entries[i] = {units[i].Name, units[i].Init, units[i].Fini};
        return new TPackageInfoTable{static_cast<int32_t>(units.size()), entries};
    }();
    return table;
}

}  // extern "C"
