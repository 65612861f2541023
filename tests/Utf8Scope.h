// Turns the process-wide UTF-8 switch on for one scope and back off after,
// so that a test that needs UTF-8 text leaves the default for the others.
#pragma once

#include <calvane/Framework/TextEncoding.h>

namespace calvane_test {

class TUtf8Scope {
public:
    TUtf8Scope() { calvane::SetUtf8Text(true); }
    ~TUtf8Scope() { calvane::SetUtf8Text(false); }
    TUtf8Scope(const TUtf8Scope&) = delete;
    TUtf8Scope& operator=(const TUtf8Scope&) = delete;
};

}  // namespace calvane_test
