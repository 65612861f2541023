// Uses the installed library through its umbrella header and prints a line
// that run.sh checks: a sorted string list, upper-cased the library's way.
#include <calvane/calvane.h>

#include <cstdio>

int main() {
    calvane::TStringList names;
    names.SetSorted(true);
    for (const char* s : {"caf\xE9", "Beta", "alpha"}) names.Add(calvane::AnsiUpperCase(s));
    std::string line;
    for (int i = 0; i < names.Count(); ++i) {
        for (unsigned char c : names[i]) {
            char hex[8];
            std::snprintf(hex, sizeof hex, c < 0x80 ? "%c" : "<%02X>", c);
            line += hex;
        }
        line += i + 1 < names.Count() ? "," : "";
    }
    std::printf("%s\n", line.c_str());
    return 0;
}
