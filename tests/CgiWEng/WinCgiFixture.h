// A Windows CGI request laid out in files as a 1.3a server would write it:
// profile, content file and output file in a fresh temporary directory.
#pragma once

#include <calvane/CgiWEng/CgiWEng.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace wincgi_test {

inline std::string ReadFile(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& Path, const std::string& Data) {
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    f << Data;
}

// Profile text with "@DIR@" standing for the request's directory; lines
// given with "\n" are written with CR LF, as servers write them.
inline std::string ProfileText(const std::string& Template, const std::string& Dir) {
    std::string out;
    for (size_t i = 0; i < Template.size(); ++i) {
        if (Template.compare(i, 5, "@DIR@") == 0) {
            out += Dir;
            i += 4;
        } else if (Template[i] == '\n') {
            out += "\r\n";
        } else {
            out += Template[i];
        }
    }
    return out;
}

// Puts the unit into the state of a process that a Windows CGI server
// started with a profile path (and no standard CGI variables).
inline void ActAsWinCgiProcess(const std::string& ProfilePath) {
    unsetenv("SERVER_SOFTWARE");
    unsetenv("CGI_VERSION");
    calvane::SetIsLibrary(false);
    calvane::Application.SetParams({"/usr/lib/cgi-win/echo", ProfilePath});
    calvane::CgiWEngUnit::StartUp();
}

class WinCgiTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "cgiweng-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        Dir = tmpl;
        ProfilePath = Dir + "/request.ini";
        OutputPath = Dir + "/request.out";
        ContentPath = Dir + "/request.inp";
        ActAsWinCgiProcess(ProfilePath);
        Engine = new calvane::TCGIWinEngine(&Owner);
        Engine->SetAutoTerminate(false);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    void WriteProfile(const std::string& Template) { WriteFile(ProfilePath, ProfileText(Template, Dir)); }
    std::string Output() const { return ReadFile(OutputPath); }
    // Runs the request with Handler as OnExecRequest.
    void Run(calvane::TExecRequestEvent Handler) {
        Engine->SetOnExecRequest(std::move(Handler));
        Engine->ProcessClientRequest(ProfilePath);
    }

    calvane::TComponent Owner{nullptr};
    calvane::TCGIWinEngine* Engine = nullptr;  // freed with Owner
    std::string Dir, ProfilePath, OutputPath, ContentPath;
};

}  // namespace wincgi_test
