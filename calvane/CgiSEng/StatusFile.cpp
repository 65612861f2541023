#include "StatusFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <calvane/HttpEng/Log.h>
#include <calvane/HttpEng/ProcessHelpers.h>

#include "ServerRole.h"
#include "StdContext.h"

extern char** environ;

namespace calvane {

namespace {

bool WriteAll(int Fd, const void* Data, size_t Size, off_t At) {
    const char* p = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t n = pwrite(Fd, p, Size, At);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        At += n;
        Size -= static_cast<size_t>(n);
    }
    return true;
}

bool SameFile(int Fd, const std::string& Path) {
    struct stat held {}, named {};
    return fstat(Fd, &held) == 0 && lstat(Path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

long long SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}


}  // namespace

// ---- TLockedStatusFile ----------------------------------------------------------------

TLockedStatusFile::~TLockedStatusFile() { Close(); }

void TLockedStatusFile::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

TLockedStatusFile::TOpenResult TLockedStatusFile::Open(const std::string& Path, bool Create) {
    Close();
    const int fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (Create ? O_CREAT : 0), 0600);
    // A file that cannot be opened at all (absent, a link, no permission)
    // will not open on a retry either.
    if (fd < 0) return orMissing;
    // Busy, or deleted (and perhaps made anew) while we waited for it: the
    // caller tries again.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, Path)) {
        ::close(fd);
        return orBusy;
    }
    FFd = fd;
    FPath = Path;
    return orOpened;
}

TLockedStatusFile::TOpenResult TLockedStatusFile::OpenWithin(const std::string& Path, bool Create, int BudgetMs) {
    // Every holder keeps the file for microseconds (request files are
    // written before the lock is taken), so short steps find it free soon
    // after it is released; the budget bounds the whole wait.
    const long long deadline = SteadyMs() + BudgetMs;
    int stepUs = 50;
    for (;;) {
        const TOpenResult r = Open(Path, Create);
        if (r != orBusy || SteadyMs() >= deadline) return r;
        std::this_thread::sleep_for(std::chrono::microseconds(stepUs));
        stepUs = std::min(stepUs * 2, 8000);
    }
}

std::vector<TServerRequestEntry> TLockedStatusFile::Records() {
    std::vector<TServerRequestEntry> records;
    struct stat st {};
    if (FFd < 0 || fstat(FFd, &st) != 0) return records;
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = pread(FFd, &data[got], data.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t at = 0; at + ServerRequestEntrySize <= got; at += ServerRequestEntrySize)
        records.push_back(DecodeServerRequestEntry(bytes + at));
    return records;
}

void TLockedStatusFile::Append(const TServerRequestEntry& Entry) {
    struct stat st {};
    if (fstat(FFd, &st) != 0) throw Exception("Can not read status file " + FPath);
    // A record cut off by a crash would shift every later record: the new
    // one goes where the cut-off record began.
    const off_t end = st.st_size - st.st_size % static_cast<off_t>(ServerRequestEntrySize);
    if (end != st.st_size && ftruncate(FFd, end) != 0) throw Exception("Can not write status file " + FPath);
    unsigned char buf[ServerRequestEntrySize];
    EncodeServerRequestEntry(Entry, buf);
    if (!WriteAll(FFd, buf, sizeof buf, end)) throw Exception("Can not write status file " + FPath);
}

void TLockedStatusFile::Rewrite(const std::vector<TServerRequestEntry>& Entries) {
    std::string data(Entries.size() * ServerRequestEntrySize, '\0');
    for (size_t i = 0; i < Entries.size(); ++i)
        EncodeServerRequestEntry(Entries[i], reinterpret_cast<unsigned char*>(&data[i * ServerRequestEntrySize]));
    if (ftruncate(FFd, 0) != 0 || !WriteAll(FFd, data.data(), data.size(), 0))
        throw Exception("Can not write status file " + FPath);
}

void TLockedStatusFile::WriteRecord(size_t Index, const TServerRequestEntry& Entry) {
    unsigned char buf[ServerRequestEntrySize];
    EncodeServerRequestEntry(Entry, buf);
    if (!WriteAll(FFd, buf, sizeof buf, static_cast<off_t>(Index * ServerRequestEntrySize)))
        throw Exception("Can not write status file " + FPath);
}

void TLockedStatusFile::Touch() {
    if (FFd >= 0) futimens(FFd, nullptr);
}

void TLockedStatusFile::Unlink() {
    if (FFd >= 0) ::unlink(FPath.c_str());
}

bool StatusFileStale(const std::string& Path) {
    const TDateTime age = FileAge(Path);
    return age >= 0 && (Now() - age) * 86400.0 > StaleStatusSeconds;
}

// ---- client files ---------------------------------------------------------------------------

bool ClientHoldsRequestFile(const std::string& RequestFileName) {
    const int fd = ::open(RequestFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // The waiting stub holds a shared lock; if ours is granted, nobody does.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

namespace {
constexpr double LeftoverRequestSeconds = 10.0;
}

void DeleteLeftoverClientFiles(const std::vector<std::string>& Keep, double MinAgeSeconds) {
    const std::string prefix = ServerFilePrefix();
    const std::string dir = ExtractFilePath(prefix);
    std::vector<std::string> names;
    TSearchRec f;
    if (FindFirst(prefix + "_C_*", faAnyFile, f) == 0) {
        do names.push_back(dir + f.Name);
        while (FindNext(f) == 0);
        FindClose(f);
    }
    for (const std::string& name : names) {
        if (std::find(Keep.begin(), Keep.end(), name) != Keep.end()) continue;
        // A stub creates its request file a moment before it locks it, and
        // may run the request itself after a failed hand-over: only old
        // files are leftovers.
        const TDateTime age = FileAge(name);
        const double seconds = age < 0 ? 0 : (Now() - age) * 86400.0;
        if (IsStdRequestName(name) ? seconds > LeftoverRequestSeconds && !ClientHoldsRequestFile(name)
                                   : seconds > MinAgeSeconds)
            DeleteFile(name);
    }
}

// ---- TServerData: the stub's side ----------------------------------------------------------

TServerData::~TServerData() {
    if (Active) {
        try {
            RemoveStatusFileIfIdle();
        } catch (...) {
        }
    }
    if (FRequestFd >= 0) ::close(FRequestFd);
    if (FHeldFd >= 0) ::close(FHeldFd);
}

namespace {

std::string RequestVariableBlock() {
    std::string block;
    for (char** e = environ; e && *e; ++e) {
        block += *e;
        block += "\r\n";
    }
    return block + "CALVANE_CGI_DEBUG=true\r\n\r\n";
}

// Creates a request file of a name no other stub uses. The id formula
// repeats across processes now and then; an existing file is another
// stub's, so the next id is tried instead of replacing it.
int CreateRequestFile(const std::string& Prefix, std::string& Id, std::string& Name) {
    const auto handle = static_cast<int32_t>(Application.Handle());
    const TDateTime now = Now();
    for (int32_t attempt = 0; attempt < 64; ++attempt) {
        Id = MakeClientId(now, handle + attempt);
        Name = Prefix + "_C_" + Id + "_REQ";
        const int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool TServerData::WriteRequestFile() {
    if (FRequestFd >= 0) return true;
    TCgiStdContext& ctx = CgiStdContext();
    std::string id, name;
    const std::string prefix = ServerFilePrefix();
    // A name too long for a record is not handed over at all.
    if (prefix.size() + 3 + 8 + 4 > MaxRequestNameLength) return false;
    const int fd = CreateRequestFile(prefix, id, name);
    if (fd < 0) {
        Log(std::string("Can not create file ") + name + ": " + std::strerror(errno));
        return false;
    }
    // Held until the stub ends: the server's sign that the stub still waits.
    flock(fd, LOCK_SH);
    const std::string block = RequestVariableBlock();
    bool ok = WriteAll(fd, block.data(), block.size(), 0);
    int64_t left = StrToIntDef(GetEnvVar("CONTENT_LENGTH"), 0);
    off_t at = static_cast<off_t>(block.size());
    char buf[65536];
    while (ok && left > 0 && ctx.InStream) {
        const int32_t n = ctx.InStream->Read(buf, static_cast<int32_t>(std::min<int64_t>(left, sizeof buf)));
        if (n <= 0) break;
        ok = WriteAll(fd, buf, static_cast<size_t>(n), at);
        at += n;
        left -= n;
    }
    if (!ok) {
        Log("Can not write file " + name + ": " + std::strerror(errno));
        ::unlink(name.c_str());
        ::close(fd);
        return false;
    }
    FRequestFd = fd;
    FRequestFile = name;
    FBodyOffset = static_cast<int64_t>(block.size());
    ctx.ClientId = id;
    ctx.RequestFileName = name;
    return true;
}

bool TServerData::SubmitRequest() {
    if (GetEnvVar("SERVER_SOFTWARE").empty() || NamesWindowsCgi(GetEnvVar("CGI_VERSION"))) return false;
    if (!FileExists(StatusFileName()) || !WriteRequestFile()) return false;
    return SubmitEntry(FRequestFile);
}

bool TServerData::SubmitEntry(const std::string& Name) {
    const std::string status = StatusFileName();
    if (Name.size() > MaxRequestNameLength || !FileExists(status)) return false;
    TServerRequestEntry entry;
    entry.State = rsWaiting;
    entry.Time = Now();
    SetEntryName(entry, Name);
    TLockedStatusFile file;
    if (file.OpenWithin(status, false, TStatusBudgets::Submit) != TLockedStatusFile::orOpened) return false;
    file.Append(entry);
    file.Touch();
    RequestName = Name;
    return true;
}

void TServerData::HoldClientFile(const std::string& Path) {
    if (FHeldFd >= 0) return;
    FHeldFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (FHeldFd >= 0) flock(FHeldFd, LOCK_SH);
}

int TServerData::RequestState() {
    TLockedStatusFile file;
    switch (file.OpenWithin(StatusFileName(), false, TStatusBudgets::State)) {
        case TLockedStatusFile::orMissing: return stNoStatusFile;
        case TLockedStatusFile::orBusy: return stStatusBusy;
        case TLockedStatusFile::orOpened: break;
    }
    for (const TServerRequestEntry& e : file.Records())
        if (EntryName(e) == RequestName) return e.State;
    return stFinished;
}

bool TServerData::WithdrawRequest(bool KeepFile) {
    bool claimed = false;
    if (!RequestName.empty()) {
        TLockedStatusFile file;
        if (file.OpenWithin(StatusFileName(), false, TStatusBudgets::FinishWrite) == TLockedStatusFile::orOpened) {
            std::vector<TServerRequestEntry> records = file.Records();
            const auto ours = [&](const TServerRequestEntry& e) { return EntryName(e) == RequestName; };
            const auto it = std::find_if(records.begin(), records.end(), ours);
            claimed = it != records.end() && it->State == rsClaimed;
            if (it != records.end() && !claimed) {
                records.erase(std::remove_if(records.begin(), records.end(), ours), records.end());
                file.Rewrite(records);
            }
        }
    }
    // A claimed request's file belongs to the server now; it drops the
    // answer itself once it sees that this stub is gone.
    if (!claimed && !KeepFile) DropRequestFile();
    RequestName.clear();
    return !claimed;
}

void TServerData::DropRequestFile() {
    if (FRequestFd < 0) return;
    ::unlink(FRequestFile.c_str());
    ::close(FRequestFd);
    FRequestFd = -1;
}

// ---- TServerData: the server's side ---------------------------------------------------------

void TServerData::StartServer() {
    const std::string status = StatusFileName();
    std::vector<std::string> keep;
    TLockedStatusFile file;
    if (file.OpenWithin(status, true, TStatusBudgets::Claim) != TLockedStatusFile::orOpened) {
        Log("Can not create file " + status);
    } else {
        // Only one server lives per hand-off directory, so a claimed record
        // is a dead server's; its stub has given up. Waiting requests of
        // live stubs (say, handed over while the last server retired) are
        // this server's first work.
        std::vector<TServerRequestEntry> kept;
        for (const TServerRequestEntry& e : file.Records()) {
            const std::string name = EntryName(e);
            const bool std = IsStdRequestName(name);
            if (e.State == rsWaiting && ClientHoldsRequestFile(name)) {
                kept.push_back(e);
                keep.push_back(name);
            } else if (std) {
                // A dead stub's request, or one half run by a dead server,
                // which must never run a second time: its stub finds
                // neither record nor request file and ends.
                DeleteFile(name);
                DeleteFile(AnswerFileName(name));
            }
        }
        file.Rewrite(kept);
        file.Touch();
        Active = true;
    }
    file.Close();
    // A stub waits three minutes at most; older answer files are leftovers.
    DeleteLeftoverClientFiles(keep, 180.0);
}

bool TServerData::ClaimNextRequest(TServerRequestEntry& Entry, const std::function<bool()>& StopClaiming,
                                   const std::function<bool(const std::string& Name)>& Accepts) {
    TLockedStatusFile file;
    if (file.OpenWithin(StatusFileName(), false, TStatusBudgets::Claim) != TLockedStatusFile::orOpened) return false;
    // Asked while the file is held: a stub that asks the server to retire
    // does so before it appends its record, so that record is never claimed.
    if (StopClaiming && StopClaiming()) return false;
    std::vector<TServerRequestEntry> records = file.Records();
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string name = EntryName(records[i]);
        if (records[i].State != rsWaiting || !(Accepts ? Accepts(name) : IsStdRequestName(name))) continue;
        Entry = records[i];
        records[i].State = rsClaimed;
        file.WriteRecord(i, records[i]);
        return true;
    }
    file.Touch();
    return false;
}

void TServerData::FinishRequest(const std::string& Name) {
    CgiStdContext().RequestVariables.reset();
    const std::string status = StatusFileName();
    TLockedStatusFile file;
    if (file.OpenWithin(status, false, TStatusBudgets::FinishRead + TStatusBudgets::FinishWrite) ==
        TLockedStatusFile::orOpened) {
        std::vector<TServerRequestEntry> records = file.Records();
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&](const TServerRequestEntry& e) { return EntryName(e) == Name; }),
                      records.end());
        file.Rewrite(records);
        file.Touch();
    }
    file.Close();
    if (!IsStdRequestName(Name)) return;
    // Nobody would relay or delete the answer of a stub that has gone.
    if (!ClientHoldsRequestFile(Name)) DeleteFile(AnswerFileName(Name));
    DeleteFile(Name);
}

bool TServerData::RemoveStatusFileIfIdle() {
    TLockedStatusFile file;
    if (file.OpenWithin(StatusFileName(), false, TStatusBudgets::FinishWrite) != TLockedStatusFile::orOpened)
        return false;
    if (!file.Records().empty()) return false;
    file.Unlink();
    return true;
}

}  // namespace calvane
