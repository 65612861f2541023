/*
 * Starts the resident server as a detached grandchild of the stub. StartServerProcess filters this
 * process's environment through Kept and builds the envp array before forking, so the grandchild
 * makes only async-signal-safe calls. ExecServer then starts a new session, points descriptors 0
 * to 2 at /dev/null, closes the rest and execs Program with START_SERVER.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace calvane {

namespace {

bool Kept(const std::string& Entry) {
    static const char* const kNames[] = {"PATH", "HOME", "USER", "LOGNAME", "TMPDIR", "TZ",
                                         "LANG", "LANGUAGE", "LD_LIBRARY_PATH", "CGI_LOG_DIR"};
    // An entry without '=' is never kept; names match exactly or by prefix, so LC_ALL=C is kept
    // and LANGX=1 is not.
    const size_t eq = Entry.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = Entry.substr(0, eq);
    for (const char* k : kNames)
        if (name == k) return true;
    return name.rfind("LC_", 0) == 0 || name.rfind("CALVANE_", 0) == 0;
}

void CloseInheritedDescriptors() {
#ifdef SYS_close_range
    // When this call fails, each descriptor below the open-file limit is closed instead, or below
    // 1024 when sysconf reports no limit.
    if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
#endif
    const long max = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (max > 0 ? max : 1024); ++fd) close(static_cast<int>(fd));
}

// Runs in the grandchild: only async-signal-safe calls until exec.
[[noreturn]] void ExecServer(const char* Program, char* const* Env) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    CloseInheritedDescriptors();
    char* const argv[] = {const_cast<char*>(Program), const_cast<char*>("START_SERVER"), nullptr};
    execve(Program, argv, Env);
    _exit(127);
}

}  // namespace

std::vector<std::string> ServerEnvironment(const std::vector<std::string>& Env) {
    std::vector<std::string> kept;
    for (const std::string& e : Env)
        if (Kept(e)) kept.push_back(e);
    return kept;
}

bool StartServerProcess(const std::string& Program) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    env = ServerEnvironment(env);
    // The pointers refer into env's strings, which each forked copy keeps, so nothing is allocated
    // after fork.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    // Two forks: the middle process ends at once, so the server is nobody's
    // child here and the stub leaves no zombie behind.
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const pid_t server = fork();
        if (server == 0) ExecServer(Program.c_str(), envp.data());
        // The middle process reports only whether the second fork worked; an exec failure (127) is
        // never seen by the stub.
        _exit(server < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace calvane
