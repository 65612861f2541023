/*
 * Wraps POSIX calls for file tests, deletion, directory creation, path splitting, file times and a
 * wildcard directory search. A search lives in a heap-allocated SearchState whose address
 * TSearchRec keeps in FindHandle. FindFirst creates it and fills the record with the first match,
 * FindNext reads on from the same open directory, and FindClose or the record's destructor closes
 * and frees it.
 */
#include "Files.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calvane {

namespace {

struct SearchState {
    // Null for a search by plain name, which has nothing further to read.
    DIR* Dir = nullptr;
    std::string Path;     // directory with trailing '/', or empty for "."
    std::string Pattern;  // last component
    int32_t Mask = 0;
};

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Fills F from the next entry of the search that matches; 0 or an errno.
int NextMatch(SearchState& st, TSearchRec& F) {
    while (dirent* e = readdir(st.Dir)) {
        const std::string name = e->d_name;
        // FNM_PERIOD lets a leading dot in a name match only a leading dot in the pattern, so "*"
        // skips ".", ".." and hidden entries.
        if (fnmatch(st.Pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        struct stat sb {};
        // stat follows symbolic links and reports on their targets; an entry that cannot be
        // stat'ed is skipped.
        if (stat((st.Path + name).c_str(), &sb) != 0) continue;
        const bool isDir = S_ISDIR(sb.st_mode);
        if (isDir && !(st.Mask & faDirectory)) continue;
        F.Name = name;
        F.Size = sb.st_size;
        F.Time = static_cast<int32_t>(sb.st_mtime);
        // Every entry that is not a directory is marked faArchive; faReadOnly is added when the
        // owner's write bit is clear.
        F.Attr = (isDir ? faDirectory : faArchive) | ((sb.st_mode & S_IWUSR) ? 0 : faReadOnly);
        return 0;
    }
    return ENOENT;
}

}  // namespace

bool FileExists(const std::string& FileName) {
    struct stat sb {};
    return stat(FileName.c_str(), &sb) == 0 && !S_ISDIR(sb.st_mode);
}

bool DirectoryExists(const std::string& Path) {
    struct stat sb {};
    return stat(Path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

bool DeleteFile(const std::string& FileName) { return unlink(FileName.c_str()) == 0; }

// Writable by its owner only, whatever the umask: the library's directories
// (the request log's) must not let others plant files or links in them.
bool CreateDir(const std::string& Dir) { return mkdir(Dir.c_str(), 0755) == 0; }

std::string ExtractFilePath(const std::string& FileName) {
    const size_t p = FileName.rfind('/');
    // Example: "a/b/c.txt" gives "a/b/", and a name without '/' gives "".
    return p == std::string::npos ? std::string() : FileName.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& FileName) {
    const size_t p = FileName.rfind('/');
    return p == std::string::npos ? FileName : FileName.substr(p + 1);
}

TSearchRec::TSearchRec(const TSearchRec& Other)
    : Name(Other.Name), Size(Other.Size), Time(Other.Time), Attr(Other.Attr) {}

TSearchRec& TSearchRec::operator=(const TSearchRec& Other) {
    if (this != &Other) {
        // FindClose leaves FindHandle null, and it stays null because a copy takes no search.
        FindClose(*this);
        Name = Other.Name;
        Size = Other.Size;
        Time = Other.Time;
        Attr = Other.Attr;
    }
    return *this;
}

TSearchRec::TSearchRec(TSearchRec&& Other) noexcept
    : Name(std::move(Other.Name)), Size(Other.Size), Time(Other.Time), Attr(Other.Attr),
      FindHandle(Other.FindHandle) {
    Other.FindHandle = nullptr;
}

TSearchRec& TSearchRec::operator=(TSearchRec&& Other) noexcept {
    if (this != &Other) {
        FindClose(*this);
        Name = std::move(Other.Name);
        Size = Other.Size;
        Time = Other.Time;
        Attr = Other.Attr;
        FindHandle = Other.FindHandle;
        Other.FindHandle = nullptr;
    }
    return *this;
}

TSearchRec::~TSearchRec() { FindClose(*this); }

int FindFirst(const std::string& Pattern, int32_t Attr, TSearchRec& F) {
    FindClose(F);  // a search still open in F ends here
    std::string dir = ExtractFilePath(Pattern);
    std::string last = ExtractFileName(Pattern);
    // Example: "logs/" becomes dir "" and last "logs", so the directory itself is looked up by its
    // name.
    if (last.empty()) {  // "dir/" searches for the directory itself
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        last = ExtractFileName(dir);
        dir = ExtractFilePath(dir);
    }
    if (!HasWildcards(last)) {
        // A plain name: one stat, no directory scan.
        struct stat sb {};
        if (stat((dir + last).c_str(), &sb) != 0) return errno ? errno : ENOENT;
        const bool isDir = S_ISDIR(sb.st_mode);
        if (isDir && !(Attr & faDirectory)) return ENOENT;
        F.Name = last;
        F.Size = sb.st_size;
        F.Time = static_cast<int32_t>(sb.st_mtime);
        F.Attr = (isDir ? faDirectory : faArchive) | ((sb.st_mode & S_IWUSR) ? 0 : faReadOnly);
        // An empty state with a null Dir: FindClose has something to free, and FindNext returns
        // ENOENT.
        F.FindHandle = new SearchState();  // FindNext finds nothing more
        return 0;
    }
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return errno ? errno : ENOENT;
    auto* st = new SearchState{d, dir, last, Attr};
    // On failure the directory and the state are released here, and F still holds the null handle
    // set by FindClose above. Every failing path of FindFirst therefore leaves nothing to close.
    const int r = NextMatch(*st, F);
    if (r != 0) {
        closedir(d);
        delete st;
        return r;
    }
    F.FindHandle = st;
    return 0;
}

int FindNext(TSearchRec& F) {
    auto* st = static_cast<SearchState*>(F.FindHandle);
    if (!st || !st->Dir) return ENOENT;
    return NextMatch(*st, F);
}

void FindClose(TSearchRec& F) {
    auto* st = static_cast<SearchState*>(F.FindHandle);
    if (!st) return;
    if (st->Dir) closedir(st->Dir);
    delete st;
    F.FindHandle = nullptr;
}

TDateTime FileAge(const std::string& FileName) {
    struct stat sb {};
    if (stat(FileName.c_str(), &sb) != 0) return -1;
    // The nanoseconds of the modification time are added as a fraction of a day on top of the
    // whole seconds.
    return UnixToDateTime(sb.st_mtime) + sb.st_mtim.tv_nsec / 1e9 / 86400.0;
}

bool FileSetDate(const std::string& FileName, TDateTime Age) {
    // Keep the milliseconds, so that FileAge gives back what was set.
    int h, n, s, ms;
    DecodeTime(Age, h, n, s, ms);
    // Example: an Age ending in .250 seconds gives tv_nsec 250000000, while DateTimeToUnix
    // supplies the whole seconds. The access time and the modification time are both set.
    const timespec ts{DateTimeToUnix(Age), static_cast<long>(ms) * 1000000L};
    const timespec times[2] = {ts, ts};
    return utimensat(AT_FDCWD, FileName.c_str(), times, 0) == 0;
}

int64_t FileSize(const std::string& FileName) {
    struct stat sb {};
    return stat(FileName.c_str(), &sb) == 0 ? static_cast<int64_t>(sb.st_size) : -1;
}

}  // namespace calvane
