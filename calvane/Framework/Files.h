// File system services: existence, deletion, directory creation, directory
// search and file dates.
#pragma once

#include <cstdint>
#include <string>

#include "DateTime.h"

namespace calvane {

enum : int32_t { faReadOnly = 1, faHidden = 2, faSysFile = 4, faDirectory = 16, faArchive = 32, faAnyFile = 63 };

bool FileExists(const std::string& FileName);      // a plain file (not a directory)
bool DirectoryExists(const std::string& Path);
bool DeleteFile(const std::string& FileName);     // true when it was deleted
bool CreateDir(const std::string& Dir);           // one level, mode 0755; true when created
std::string ExtractFilePath(const std::string& FileName);  // up to and including the last '/'
std::string ExtractFileName(const std::string& FileName);

// One found entry and the open search behind it. A copy has the entry but
// no search (its FindHandle is null, so FindNext on it finds nothing and
// FindClose does nothing); a move takes the search along. A record still
// holding a search closes it when it is destroyed.
struct TSearchRec {
    std::string Name;  // the entry's name without its directory
    int64_t Size = 0;
    int32_t Time = 0;  // modification time (POSIX seconds, low 32 bits)
    int32_t Attr = 0;
    void* FindHandle = nullptr;

    TSearchRec() = default;
    TSearchRec(const TSearchRec& Other);
    TSearchRec& operator=(const TSearchRec& Other);
    TSearchRec(TSearchRec&& Other) noexcept;
    TSearchRec& operator=(TSearchRec&& Other) noexcept;
    ~TSearchRec();
};

// Directory search over a pattern whose last component may hold the wildcards
// "*" and "?". Plain files always match; directories match only when the
// mask holds faDirectory (16). The result is 0 when an entry was found and
// an errno value otherwise; FindClose must follow a successful FindFirst.
int FindFirst(const std::string& Pattern, int32_t Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// Modification time as TDateTime (local); -1 when the file does not exist.
TDateTime FileAge(const std::string& FileName);
bool FileSetDate(const std::string& FileName, TDateTime Age);
int64_t FileSize(const std::string& FileName);  // -1 when absent

}  // namespace calvane
