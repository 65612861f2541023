// A PostgreSQL server of the test's own: a cluster made with initdb in a
// temporary directory, listening on a free port of 127.0.0.1 and on a
// socket directory of its own, stopped and removed afterwards. Run as root,
// the server runs as "nobody" (PostgreSQL refuses to run as root).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <glob.h>
#include <string>
#include <vector>

#include "Framework/TempDir.h"

namespace calvane_test {

class PgServer {
public:
    // Empty when no server binaries are installed.
    static std::string BinDir() {
        std::string best;
        glob_t g;
        if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) == 0) {
            for (size_t i = 0; i < g.gl_pathc; ++i) {
                const std::string p = g.gl_pathv[i];
                const std::string dir = p.substr(0, p.rfind('/'));
                // Highest version: longer, then later in order ("9" < "15").
                if (dir.size() > best.size() || (dir.size() == best.size() && dir > best)) best = dir;
            }
        }
        globfree(&g);
        return best;
    }

    // Starts the server; Error() tells why when it could not. Locales
    // ("de_DE.UTF-8") are compiled for the server with localedef, so that a
    // test can set lc_monetary and the like to them; the server is told
    // where they are through LOCPATH.
    explicit PgServer(const std::vector<std::string>& Locales = {}) {
        const std::string bin = BinDir();
        if (bin.empty()) {
            FError = "no PostgreSQL server binaries (/usr/lib/postgresql/*/bin)";
            return;
        }
        FPort = FreePort();
        std::string as;
        if (geteuid() == 0) {
            // The cluster belongs to the user the server runs as.
            const passwd* pw = getpwnam("nobody");
            if (!pw || chown(FDir.Path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                FError = "cannot hand the cluster directory to nobody";
                return;
            }
            as = "runuser -u nobody -- ";
        }
        const std::string data = FDir / "data";
        FSocketDir = FDir / "sock";
        FCtl = as + bin + "/pg_ctl -D " + data;
        std::string env;
        if (!Locales.empty()) {
            const std::string dir = FDir / "locales";
            env = "env LOCPATH=" + dir + " ";
            Run(as + "mkdir " + dir);
            for (const std::string& l : Locales) {
                const size_t dot = l.find('.');
                Run(as + "localedef -i " + l.substr(0, dot) + " -f " + l.substr(dot + 1) + " " + dir + "/" + l);
            }
        }
        if (Run(as + "mkdir " + FSocketDir) &&
            Run(as + bin + "/initdb -D " + data + " -A trust -U calvane -E UTF8 --locale=C --no-sync") &&
            Run(as + env + bin + "/pg_ctl -D " + data + " -w -t 60 -l " + (FDir / "server.log") + " -o \"-p " + std::to_string(FPort) + " -k " +
                FSocketDir + " -c listen_addresses=127.0.0.1 -c fsync=off\" start")) {
            FRunning = true;
        } else {
            FError = "the server did not start:\n" + TempDir::Read(FDir / "server.log");
        }
    }
    ~PgServer() {
        if (FRunning) Run(FCtl + " -w -m immediate stop");
    }
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    bool Running() const { return FRunning; }
    const std::string& Error() const { return FError; }
    // Through the socket directory, as the superuser of the cluster.
    std::string ConnectionString() const {
        return "host=" + FSocketDir + " port=" + std::to_string(FPort) + " dbname=postgres user=calvane";
    }
    std::string TcpConnectionString() const {
        return "host=127.0.0.1 port=" + std::to_string(FPort) + " dbname=postgres user=calvane";
    }

private:
    static bool Run(const std::string& Command) {
        return std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
    }
    static int FreePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }
    TempDir FDir;
    std::string FSocketDir;
    std::string FCtl;
    int FPort = 0;
    bool FRunning = false;
    std::string FError;
};

inline bool InCi() {
    const char* ci = std::getenv("CI");
    const std::string v = ci ? ci : "";
    return v == "1" || v == "true" || v == "yes";
}

}  // namespace calvane_test
