// A minimal FastCGI client for the tests: one responder request over a new
// connection, as a web server sends it, and the stdout bytes of the answer.
#pragma once

#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fcgiclient {

enum : uint8_t { kBeginRequest = 1, kEndRequest = 3, kParams = 4, kStdin = 5, kStdout = 6 };

inline std::string Record(uint8_t Type, const std::string& Content) {
    const auto n = static_cast<uint16_t>(Content.size());
    std::string r = {1, static_cast<char>(Type), 0, 1, static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), 0, 0};
    return r + Content;
}

inline void AppendLength(std::string& Out, size_t N) {
    if (N < 128) {
        Out += static_cast<char>(N);
        return;
    }
    Out += static_cast<char>(0x80 | (N >> 24));
    Out += static_cast<char>(N >> 16);
    Out += static_cast<char>(N >> 8);
    Out += static_cast<char>(N);
}

// The request's records: begin, the parameters, the body.
inline std::string Request(const std::vector<std::pair<std::string, std::string>>& Params, const std::string& Body) {
    std::string bytes = Record(kBeginRequest, std::string("\0\1\0\0\0\0\0\0", 8));
    std::string params;
    for (const auto& p : Params) {
        AppendLength(params, p.first.size());
        AppendLength(params, p.second.size());
        params += p.first + p.second;
    }
    if (!params.empty()) bytes += Record(kParams, params);
    bytes += Record(kParams, "");
    if (!Body.empty()) bytes += Record(kStdin, Body);
    return bytes + Record(kStdin, "");
}

inline bool ReadExactly(int Fd, void* Buffer, size_t Count) {
    auto* p = static_cast<char*>(Buffer);
    while (Count > 0) {
        const ssize_t n = read(Fd, p, Count);
        if (n <= 0) return false;
        p += n;
        Count -= static_cast<size_t>(n);
    }
    return true;
}

// Sends the request to the UNIX socket Path; returns the stdout bytes of
// the answer, or "<no answer>" when the connection failed or ended before
// the end-request record.
inline std::string Ask(const std::string& Path, const std::vector<std::pair<std::string, std::string>>& Params,
                       const std::string& Body = "") {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    Path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const std::string request = Request(Params, Body);
    std::string out = "<no answer>";
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        std::string stdoutBytes;
        unsigned char header[8];
        while (ReadExactly(fd, header, sizeof header)) {
            const size_t length = (header[4] << 8) | header[5];
            std::string content(length + header[6], '\0');
            if (!content.empty() && !ReadExactly(fd, &content[0], content.size())) break;
            if (header[1] == kStdout) stdoutBytes += content.substr(0, length);
            if (header[1] == kEndRequest) {
                out = stdoutBytes;
                break;
            }
        }
    }
    close(fd);
    return out;
}

}  // namespace fcgiclient
