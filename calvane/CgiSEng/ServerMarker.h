// The resident server's marker, and the retire request.
//
// The marker is a POSIX write lock that the server holds on the file
// prefix + "_M" for its whole life. The kernel drops it when the process
// ends, however it ends, and any process can test for it (F_GETLK) without
// taking or creating anything. Whoever holds it is the one resident server
// of its hand-off directory. The file itself records the holder's process id
// and the identity of the program file it runs, so that a stub started from
// a newer program file can tell that the server runs stale code.
//
// A stub asks such a server to retire by writing the server's process id
// into prefix + "_R". The server then stops claiming requests, finishes
// those it has claimed, and ends; the next stub starts a server from the
// new program file.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace calvane {

// What identifies a program file's content: device, inode, size and
// modification time. A new build copied or moved over the old one changes it.
struct TProgramIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t MTimeSec = 0;
    int64_t MTimeNsec = 0;
    bool operator==(const TProgramIdentity& O) const {
        return Device == O.Device && Inode == O.Inode && Size == O.Size && MTimeSec == O.MTimeSec &&
               MTimeNsec == O.MTimeNsec;
    }
    bool operator!=(const TProgramIdentity& O) const { return !(*this == O); }
};
// The identity of the file at Path (false when it cannot be read).
bool ProgramFileIdentity(const std::string& Path, TProgramIdentity& Id);
// The identity of the program file this process was started from, even
// after that file was replaced.
TProgramIdentity RunningProgramIdentity();

// The marker and its record, as a stub sees them.
struct TServerMarkerInfo {
    bool Present = false;
    pid_t Pid = 0;
    bool HasProgram = false;
    TProgramIdentity Program;
};

std::string ServerMarkerFileName();  // ServerFilePrefix() + "_M"
std::string RetireFileName();        // ServerFilePrefix() + "_R"

// Tests for the marker without creating anything.
TServerMarkerInfo ReadServerMarker();
bool ServerMarkerPresent();

// The server's side: takes the marker (false when another live server holds
// it) and records this process and its program; Release lets go of it.
bool AcquireServerMarker();
void ReleaseServerMarker();

// The record's text and its parsing (pure).
std::string FormatMarkerRecord(pid_t Pid, const TProgramIdentity& Program);
bool ParseMarkerRecord(const std::string& Text, pid_t& Pid, TProgramIdentity& Program);

// Asks the server with process id Pid to retire.
void RequestRetire(pid_t Pid);
// True when a retire request names this process.
bool RetireRequested();
// Deletes a retire request that names no live server (at server start).
void ClearRetireRequest();

}  // namespace calvane
