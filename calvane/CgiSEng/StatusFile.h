// The status file shared by the stubs and the resident server, and
// TServerData: one thread's operations on it.
//
// The only lock between the processes is the exclusive open of the status
// file: flock(LOCK_EX | LOCK_NB), after which the path must still name the
// locked inode (a file deleted and made anew under a waiting opener is never
// written). A busy file is retried until the operation's time budget is
// spent; then the operation gives up without raising.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "HandOff.h"

namespace calvane {

// The status file, held exclusively while the object lives.
class TLockedStatusFile {
public:
    enum TOpenResult { orOpened, orMissing, orBusy };
    TLockedStatusFile() = default;
    ~TLockedStatusFile();
    TLockedStatusFile(const TLockedStatusFile&) = delete;
    TLockedStatusFile& operator=(const TLockedStatusFile&) = delete;

    // One attempt. Create makes a missing file (mode 0600); links are never
    // followed.
    TOpenResult Open(const std::string& Path, bool Create);
    // Attempts until opened, missing, or BudgetMs have passed.
    TOpenResult OpenWithin(const std::string& Path, bool Create, int BudgetMs);
    bool IsOpen() const { return FFd >= 0; }

    // The whole records in file order; a cut-off record at the end (a
    // damaged file) is left out.
    std::vector<TServerRequestEntry> Records();
    // Appends after the last whole record (dropping a cut-off tail).
    void Append(const TServerRequestEntry& Entry);
    // Replaces the whole content.
    void Rewrite(const std::vector<TServerRequestEntry>& Entries);
    void WriteRecord(size_t Index, const TServerRequestEntry& Entry);
    // Sets the modification time to now: the server's heartbeat.
    void Touch();
    // Deletes the file while it is held, so nobody writes into a deleted file.
    void Unlink();
    void Close();

private:
    int FFd = -1;
    std::string FPath;
};

// Retry budgets of the status-file operations, in milliseconds: the time an
// operation keeps trying to get the status file before it gives up.
struct TStatusBudgets {
    static constexpr int Submit = 11 * 50;
    static constexpr int State = 11 * 100;
    static constexpr int Claim = 11 * 100;
    static constexpr int FinishRead = 11 * 50;
    static constexpr int FinishWrite = 11 * 100;
};

// A status file whose modification time is older than this is stale.
constexpr double StaleStatusSeconds = 30.0;
bool StatusFileStale(const std::string& Path);

// RequestState results.
enum : int { stWaiting = 0, stClaimed = 1, stFinished = 2, stNoStatusFile = 3, stStatusBusy = 4 };

// One thread's hand-off bookkeeping (a stub's main thread, the resident
// server's main thread, each request thread).
class TServerData {
public:
    TServerData() = default;
    // With Active (the server's start-up object), the status file is
    // deleted when no request waits in it any more.
    ~TServerData();
    TServerData(const TServerData&) = delete;
    TServerData& operator=(const TServerData&) = delete;

    bool Active = false;
    // The request file this stub submitted (as spelled, at most 255 characters).
    std::string RequestName;

    // ---- the stub's side ----
    // Writes the request file once (environment lines, the debug line, an
    // empty line, then the body from the thread's InStream); sets the
    // thread's ClientId and RequestFileName. False when no file could be
    // made or its name does not fit a record. The stub keeps a shared lock
    // on the file while it lives, so the server can tell a stub that died.
    bool WriteRequestFile();
    bool RequestWritten() const { return FRequestFd >= 0; }
    // Where the body starts in the request file.
    int64_t BodyOffset() const { return FBodyOffset; }
    // Appends a waiting record for the request file (writing it first when
    // needed). False without SERVER_SOFTWARE, under Windows CGI, without a
    // status file, or when the status file stayed busy.
    bool SubmitRequest();
    // Appends a waiting record named Name (a Windows CGI stub hands over its
    // profile path this way; it writes no request file). False without a
    // status file, when it stayed busy, or when Name does not fit a record.
    bool SubmitEntry(const std::string& Name);
    // Holds a shared lock on Path (never deleting it) while this object
    // lives: the server's sign that the stub still waits.
    void HoldClientFile(const std::string& Path);
    // stWaiting, stClaimed, stFinished (no record of ours), stNoStatusFile
    // or stStatusBusy.
    int RequestState();
    // The stub gives up: its record goes if nobody claimed it yet, and its
    // request file too unless a server works on it or KeepFile (the stub
    // serves the request itself). True when nobody had claimed it.
    bool WithdrawRequest(bool KeepFile);
    // Deletes the request file and lets go of it.
    void DropRequestFile();

    // ---- the server's side ----
    // Takes over the status file at server start: waiting requests of live
    // stubs stay; records that a dead server claimed, records of dead stubs
    // and leftover client files go.
    void StartServer();
    // Claims the first waiting entry that Accepts (by default: standard
    // CGI requests only; entries of a kind that no engine serves here stay
    // waiting). StopClaiming, asked while the status file is held, makes it
    // claim nothing. False when nothing was claimed.
    bool ClaimNextRequest(TServerRequestEntry& Entry, const std::function<bool()>& StopClaiming = {},
                          const std::function<bool(const std::string& Name)>& Accepts = {});
    // Removes every record of Name and releases the thread's
    // RequestVariables. For a standard CGI request it also deletes the
    // request file (and the answer file when its stub is gone); other kinds
    // of entries name the web server's files, which stay.
    void FinishRequest(const std::string& Name);
    // Deletes the status file when no record is left in it.
    bool RemoveStatusFileIfIdle();

private:
    int FRequestFd = -1;
    int FHeldFd = -1;  // HoldClientFile's lock
    std::string FRequestFile;  // the request file this stub wrote
    int64_t FBodyOffset = 0;
};

// True while a stub holds its request file (it is alive and waiting).
bool ClientHoldsRequestFile(const std::string& RequestFileName);
// Deletes the client files (prefix + "_C_*") whose name is not in Keep:
// request files that no live stub holds (and older than a few seconds),
// other files older than MinAgeSeconds.
void DeleteLeftoverClientFiles(const std::vector<std::string>& Keep, double MinAgeSeconds);

}  // namespace calvane
