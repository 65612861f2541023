// Runs a piece of a test in a forked child process, as a web server runs a
// CGI program: with an environment of its own, standard input from given
// bytes and standard output and error captured. Lets tests drive code that
// ends the process (TerminateCgi) or decides things from the environment
// once per process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace childproc {

// Exit code of a child whose body returned instead of ending the process.
constexpr int kBodyReturned = 77;

struct Result {
    int ExitCode = -1;  // -1: killed by a signal
    std::string Out;
    std::string Err;
    long StdinConsumed = 0;  // bytes the child took from its standard input
};

inline int MemFile(const char* Name, const std::string& Content) {
    const int fd = memfd_create(Name, 0);
    if (fd < 0) return -1;
    if (!Content.empty() && write(fd, Content.data(), Content.size()) != static_cast<ssize_t>(Content.size()))
        return -1;
    lseek(fd, 0, SEEK_SET);
    return fd;
}

inline std::string ReadAll(int Fd) {
    std::string s;
    lseek(Fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(Fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}

// Forks; the child clears its environment, sets Env ("NAME=VALUE" each),
// reads Stdin as its standard input and runs Body(argv) with argv made of
// Args (Args[0] is the program name). The parent waits for the child.
inline Result Run(const std::vector<std::string>& Env, const std::string& Stdin, const std::vector<std::string>& Args,
                  const std::function<void(int, char**)>& Body) {
    Result r;
    const int in = MemFile("stdin", Stdin), out = MemFile("stdout", ""), err = MemFile("stderr", "");
    // Buffered test output would otherwise be flushed a second time by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        clearenv();
        for (const std::string& e : Env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        Body(static_cast<int>(Args.size()), argv.data());
        std::fflush(nullptr);
        _exit(kBodyReturned);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadAll(out);
    r.Err = ReadAll(err);
    // The child shared the read offset of its standard input with us.
    r.StdinConsumed = static_cast<long>(lseek(in, 0, SEEK_CUR));
    close(in);
    close(out);
    close(err);
    return r;
}

// A fresh empty directory under the system's temporary directory.
inline std::string TempDir() {
    char tmpl[] = "/tmp/calvane-test-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? std::string(d) : std::string();
}

// The content of every regular file in Dir, concatenated ("" when none).
inline std::string FilesIn(const std::string& Dir) {
    std::string s;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) {
        if (!e.is_regular_file()) continue;
        const int fd = open(e.path().c_str(), O_RDONLY);
        if (fd < 0) continue;
        s += ReadAll(fd);
        close(fd);
    }
    return s;
}

// A temporary directory that is removed with the object.
struct ScopedDir {
    std::string Path = TempDir();
    ~ScopedDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

}  // namespace childproc
