// The form data the benchmarks parse: URL-encoded fields named "f0", "f1",
// ... of about PerField bytes each, values of letters with blanks ("+")
// and escapes ("%E9", "%2C") at random, the same for every run.
#pragma once

#include <random>
#include <string>

namespace benchdata {

inline std::string FormBody(int Fields, size_t PerField) {
    std::mt19937 rng(1);
    std::string s;
    s.reserve(static_cast<size_t>(Fields) * (PerField + 4));
    for (int i = 0; i < Fields; ++i) {
        const size_t start = s.size();
        if (i) s += '&';
        s += "f" + std::to_string(i) + "=";
        while (s.size() - start < PerField) {
            switch (rng() % 12) {
                case 0: s += '+'; break;
                case 1: s += "%E9"; break;
                case 2: s += "%2C"; break;
                default: s += static_cast<char>('a' + rng() % 26);
            }
        }
    }
    return s;
}

}  // namespace benchdata
