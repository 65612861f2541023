// A fresh directory under /tmp for one test, removed with everything in it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <stdexcept>
#include <string>

namespace calvane_test {

class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/calvane-testXXXXXX";
        if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
        FPath = name;
    }
    ~TempDir() {
        nftw(
            FPath.c_str(), [](const char* p, const struct stat*, int, FTW*) { return std::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

    // Creates (or replaces) a file holding Content; returns its path.
    std::string Write(const std::string& Name, const std::string& Content) const {
        const std::string p = *this / Name;
        std::ofstream(p, std::ios::binary | std::ios::trunc) << Content;
        return p;
    }
    static std::string Read(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string FPath;
};

}  // namespace calvane_test
