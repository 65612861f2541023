#include "ProcessHelpers.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vector>
#include <unistd.h>

namespace calvane {

// ---- environment and module ------------------------------------------------

std::string GetEnvVar(const std::string& Name) {
    // A name with an embedded NUL cannot name any variable.
    if (std::strlen(Name.c_str()) != Name.size()) return std::string();
    return GetEnvVar(Name.c_str());
}

std::string GetEnvVar(const char* Name) {
    const char* v = std::getenv(Name);
    if (!v) return std::string();
    // The engines detect a web server through SERVER_SOFTWARE; a server
    // whose software text contains "ZB" is meant to count as absent.
    if (std::strcmp(Name, "SERVER_SOFTWARE") == 0 && std::strstr(v, "ZB")) return std::string();
    return std::string(v);
}

namespace {

std::mutex gModuleLock;

// A function-local static, so that a program may set or read the module
// path from its own global initializers.
std::string& ModuleOverride() {
    static std::string path;
    return path;
}

// The kernel marks a mapped file that was replaced on disk; the module's
// name is the path without that mark.
std::string WithoutDeletedMark(std::string Path) {
    static constexpr char kDeleted[] = " (deleted)";
    constexpr size_t n = sizeof kDeleted - 1;
    if (Path.size() > n && Path.compare(Path.size() - n, n, kDeleted) == 0) Path.resize(Path.size() - n);
    return Path;
}

std::string ReadLink(const char* Path) {
    char buf[PATH_MAX];
    const ssize_t n = readlink(Path, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The file mapped at Address, from the kernel's map of this process: always
// an absolute path, however the module was loaded.
std::string MappedFile(uintptr_t Address) {
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return std::string();
    std::string result;
    char line[PATH_MAX + 256];
    while (result.empty() && std::fgets(line, sizeof line, maps)) {
        unsigned long long begin = 0, end = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &begin, &end, &pathAt) < 2 || pathAt == 0) continue;
        if (Address < begin || Address >= end || line[pathAt] != '/') continue;
        result = line + pathAt;
        while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
        result = WithoutDeletedMark(result);
    }
    std::fclose(maps);
    return result;
}

// The shared object (or program) that holds this function's code. It does
// not move while the process runs, so it is looked up once.
const std::string& ModuleOfThisCode() {
    static const std::string module = [] {
        const auto address = reinterpret_cast<uintptr_t>(&MappedFile);
        std::string name = MappedFile(address);
        if (!name.empty()) return name;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fname && info.dli_fname[0] == '/')
            name = info.dli_fname;
        return name;
    }();
    return module;
}

}  // namespace

std::string ExeOrDllPath() {
    {
        std::lock_guard<std::mutex> g(gModuleLock);
        if (!ModuleOverride().empty()) return ModuleOverride();
    }
    if (IsLibrary()) {
        const std::string& lib = ModuleOfThisCode();
        if (!lib.empty()) return lib;
    }
    std::string exe = WithoutDeletedMark(ReadLink("/proc/self/exe"));
    if (exe.empty()) exe = Application.ParamStr(0);
    return exe;
}

void SetExeOrDllPath(const std::string& Path) {
    std::lock_guard<std::mutex> g(gModuleLock);
    ModuleOverride() = Path;
}

std::string ProgramFormFile() { return ExeOrDllPath() + ".json"; }

// ---- file names ------------------------------------------------------------
//
// The rule was made for Windows paths ("C:\web\shop.exe"). Each string is
// read in its own style: one that starts with a drive ("X:\") or holds
// backslashes but no slash uses "\" as separator, every other one "/". A
// leading "/" counts as a drive, so absolute POSIX paths behave like
// drive-qualified Windows paths.

namespace {

bool HasDrive(const std::string& S) {
    if (!S.empty() && S[0] == '/') return true;
    return S.size() >= 3 && S[1] == ':' && S[2] == '\\';
}

char SeparatorOf(const std::string& S) {
    if (S.size() >= 3 && S[1] == ':' && S[2] == '\\') return '\\';
    if (S.find('\\') != std::string::npos && S.find('/') == std::string::npos) return '\\';
    return '/';
}

// Position just after the last separator of S in its own style (0: none).
size_t NameStart(const std::string& S) {
    const size_t p = S.rfind(SeparatorOf(S));
    return p == std::string::npos ? 0 : p + 1;
}

// Replaces "<sep>.<sep>" by "<sep>" until none is left, then "<sep><sep>"
// by "<sep>" until none is left. Both rewrites reach the same result in
// whatever order they are applied, so one left-to-right pass each does.
std::string CleanSeparators(const std::string& S, char Sep) {
    std::string a;
    a.reserve(S.size());
    for (char c : S) {
        a += c;
        const size_t n = a.size();
        if (c == Sep && n >= 3 && a[n - 2] == '.' && a[n - 3] == Sep) a.resize(n - 2);
    }
    std::string b;
    b.reserve(a.size());
    for (char c : a)
        if (!(c == Sep && !b.empty() && b.back() == Sep)) b += c;
    return b;
}

}  // namespace

std::string CreateFileName(const std::string& BasePath, const std::string& Dir, bool AddBaseName,
                           const std::string& FileName, bool AddBaseExt, const std::string& Ext) {
    if (HasDrive(FileName)) return FileName;

    std::string dirPart;
    char sep;
    if (HasDrive(Dir)) {
        sep = SeparatorOf(Dir);
        dirPart = Dir + sep;
    } else {
        // A base without a directory keeps the result relative instead of
        // putting it at the root.
        sep = SeparatorOf(BasePath);
        const std::string baseDir = BasePath.substr(0, NameStart(BasePath));
        if (!baseDir.empty()) dirPart = baseDir + sep + Dir + sep;
        else if (!Dir.empty()) dirPart = Dir + sep;
    }

    std::string namePart, extPart;
    if (AddBaseName || AddBaseExt) {
        const std::string baseName = BasePath.substr(NameStart(BasePath));
        const size_t dot = baseName.find('.');
        if (dot != std::string::npos) {
            if (AddBaseExt) extPart = baseName.substr(dot + 1);
            if (AddBaseName) namePart = baseName.substr(0, dot);
        }
    }

    // A directory in FileName stays in the name part; only its last
    // component's first full stop splits name and extension.
    const size_t dot = FileName.find('.', NameStart(FileName));
    if (dot != std::string::npos) {
        namePart += FileName.substr(0, dot);
        if (Ext.empty()) extPart += FileName.substr(dot + 1);
    } else {
        namePart += FileName;
    }
    extPart += Ext;

    return CleanSeparators(dirPart + namePart + "." + extPart, sep);
}

int FindFirstFree(const std::string& Path, int32_t Attr, TSearchRec& F) {
    TSearchRec rec;
    const int result = FindFirst(Path, Attr, rec);
    if (result == 0) {
        FindClose(rec);
        F = rec;
    }
    return result;
}

// ---- process end -----------------------------------------------------------

namespace {

// True when freeing C and every component it owns would only give memory
// back (TComponent::MustFreeAtProcessEnd).
bool FreeingOnlyReleasesMemory(const TComponent& C) {
    if (C.MustFreeAtProcessEnd()) return false;
    for (int i = 0; i < C.ComponentCount(); ++i)
        if (!FreeingOnlyReleasesMemory(*C.Components(i))) return false;
    return true;
}

// Takes Form from the application, so that program end does not free it
// either, and keeps it reachable until the process is gone.
void LeaveToProcessEnd(TComponent* Form) {
    static auto* left = new std::vector<TComponent*>();  // never destroyed
    left->push_back(Form);
    Application.RemoveComponent(Form);
}

}  // namespace

void TerminateCgi() {
    // Inside a host process the host owns the process's life.
    if (IsLibrary()) return;
    // Forms and data modules go last created first; freeing one may free
    // others, so the index is re-checked against the shrinking list. A form
    // whose freeing would only give memory back is left to the system, which
    // takes the memory back at once: a plain CGI process ends here, and
    // freeing the form component by component (each removal noticed by the
    // rest) cost more than the rest of its request.
    for (int i = Application.ComponentCount() - 1; i >= 0; --i) {
        if (i >= Application.ComponentCount()) {
            i = Application.ComponentCount();
            continue;
        }
        TComponent* c = Application.Components(i);
        if (!c->IsForm() && !c->IsDataModule()) continue;
        if (FreeingOnlyReleasesMemory(*c)) {
            LeaveToProcessEnd(c);
            continue;
        }
        try {
            delete c;
        } catch (...) {
        }
    }
    std::exit(ExitCode);
}

// ---- scrambling --------------------------------------------------------------
//
// Positions are counted from 1. The key enters as the low byte of Key + i
// (XOR) and through (|Key| mod 8398 + i) mod 8 (rotation). 64-bit arithmetic
// keeps Key + i and |Key| defined for every 32-bit key.

namespace {

unsigned char XorByte(int32_t Key, size_t I) {
    return static_cast<unsigned char>(static_cast<int64_t>(Key) + static_cast<int64_t>(I));
}

unsigned Rotation(int32_t Key, size_t I) {
    const int64_t k = static_cast<int64_t>(Key);
    return static_cast<unsigned>(((k < 0 ? -k : k) % 8398 + static_cast<int64_t>(I % 8)) % 8);
}

unsigned char RotateRight(unsigned char C, unsigned R) {
    return R == 0 ? C : static_cast<unsigned char>((C >> R) | (C << (8 - R)));
}

unsigned char RotateLeft(unsigned char C, unsigned R) {
    return R == 0 ? C : static_cast<unsigned char>((C << R) | (C >> (8 - R)));
}

// Exchanges the pairs counted from the end; its own inverse.
void SwapPairsFromEnd(std::string& S) {
    const size_t L = S.size();
    for (size_t k = 0; k < L / 2; ++k) std::swap(S[L - 2 * k - 1], S[L - 2 * k - 2]);
}

}  // namespace

std::string Scramble(const std::string& S, int32_t Key) {
    std::string r = S;
    SwapPairsFromEnd(r);
    for (size_t i = 1; i <= r.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(r[i - 1]) ^ XorByte(Key, i);
        r[i - 1] = static_cast<char>(RotateRight(c, Rotation(Key, i)));
    }
    return r;
}

std::string UnScramble(const std::string& S, int32_t Key) {
    std::string r = S;
    for (size_t i = 1; i <= r.size(); ++i) {
        const unsigned char c = RotateLeft(static_cast<unsigned char>(r[i - 1]), Rotation(Key, i));
        r[i - 1] = static_cast<char>(c ^ XorByte(Key, i));
    }
    SwapPairsFromEnd(r);
    return r;
}

}  // namespace calvane
