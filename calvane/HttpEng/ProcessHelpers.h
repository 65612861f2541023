// Process, file and scrambling helpers.
#pragma once

#include <cstdint>
#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {

// The environment variable Name, or "" when unset. SERVER_SOFTWARE whose
// value contains "ZB" counts as unset.
std::string GetEnvVar(const std::string& Name);
// The same for a name given as C text (no string is built for it).
std::string GetEnvVar(const char* Name);
// The absolute path of the running program, symbolic links resolved
// (/proc/self/exe); when loaded as a library (IsLibrary()), the shared
// object that holds this code.
std::string ExeOrDllPath();
// The program's own form file: ExeOrDllPath() + ".json". The examples read
// their form from it when it exists (see TApplication::CreateForm).
std::string ProgramFormFile();
// Tests and hosts may fix the module path; "" restores the default.
void SetExeOrDllPath(const std::string& Path);
// Builds a file name next to BasePath (POSIX paths and Windows-form strings).
std::string CreateFileName(const std::string& BasePath, const std::string& Dir, bool AddBaseName,
                           const std::string& FileName, bool AddBaseExt, const std::string& Ext);
// FindFirst + FindClose: 0 when something matches Path under Attr.
int FindFirstFree(const std::string& Path, int32_t Attr, TSearchRec& F);
// Frees the application's forms and data modules and ends the process
// (does nothing when loaded as a library).
void TerminateCgi();
std::string Scramble(const std::string& S, int32_t Key);
std::string UnScramble(const std::string& S, int32_t Key);

}  // namespace calvane
