// class_tables: the classes of the form example's components
// (bench/cost/form.json), found by name as the form reader finds them. cost.py counts the
// instructions of FindFirst alone (callgrind --toggle-collect): finding each
// class and building its property table on first use, with its bases' and
// the table of its sub-object; then of FindAgain alone: the same lookups once
// the tables are built, which is the cost of finding a class by name.
#include <cstdio>

#include <calvane/calvane.h>

namespace {

// The form's components in order (the form itself is created by its class).
const char* const kClasses[] = {"THttpInput",  "THttpInput",  "THttpInput",      "THttpInput",        "THttpSelect",
                                "THttpSelect", "THttpMaster", "THttpFileFilter", "TGeneralHttpEngine"};

__attribute__((noinline)) size_t Find() {
    size_t props = 0;
    for (const char* name : kClasses) {
        const calvane::TClassInfo* info = calvane::FindClass(name);
        if (!info) return 0;
        props += info->Props().size();
    }
    return props;
}

__attribute__((noinline)) size_t FindFirst() {
    // The form's own class, and THttpMaster's Colors, which the reader
    // describes when it reads the sub-object.
    return calvane::TForm::StaticClassInfo().Props().size() + Find() +
           calvane::TBodyColors::StaticClassInfo().Props().size();
}

__attribute__((noinline)) size_t FindAgain() { return Find(); }

}  // namespace

int main() {
    const size_t first = FindFirst();
    const size_t again = FindAgain();
    std::printf("%zu %zu\n", first, again);
    return first && again ? 0 : 1;
}
