// Unit CgiWEng: the Windows CGI interface. The web server describes each
// request in a profile file named on the command line; TCGIIniFile reads it
// and TCGIWinEngine serves the request from it.
#pragma once

#include <calvane/Framework/Framework.h>

#include "CgiIniFile.h"
#include "WinEngine.h"

namespace calvane {
namespace CgiWEngUnit {
// The unit's start-up and finalization steps; the package runs them.
// Start-up runs StartUp once per process.
void Initialization();
void Finalization();
// The classes form files may name (see FindClass).
extern const TClassTable Classes;
}  // namespace CgiWEngUnit
}  // namespace calvane
