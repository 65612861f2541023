// TCGIIniFile: the reader of Windows CGI profile files.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <calvane/Framework/Framework.h>

namespace calvane {

// Reads a profile (section headers "[Name]" followed by "key=value" lines)
// completely, once, and answers lookups by section and key. Section names
// and keys are stored upper-cased and trimmed, so lookups ignore letter case
// and surrounding blanks; values keep their case and lose surrounding blanks.
//
// Parsing rules, relied on by the Windows CGI engine:
// - only CR ends a line (a file with LF line ends is one line); bytes of
//   code 32 or less are dropped while a line is still empty;
// - a line starting with "[" names a section; trailing "]" and blanks are
//   removed; a repeated name makes the earlier section current again;
// - any other line is a key line only if its first "=" stands among its
//   first 32 characters and the key is not empty; lines before the first
//   section header are ignored; there is no comment syntax;
// - the same key twice in one section: the later value wins.
// Lines of any length and any number of sections are kept.
class TCGIIniFile {
public:
    // Reads the file (opened read-only, shared with other readers and
    // writers). Raises EFOpenError when the file cannot be opened.
    explicit TCGIIniFile(const std::string& FileName);
    // A reader over profile text already in memory.
    static TCGIIniFile FromText(const std::string& Text);

    // The value stored under Section and Key, or Default when either is
    // missing. A key present with an empty value yields "".
    std::string ReadValue(const std::string& Section, const std::string& Key, const std::string& Default) const;
    // The form-field names of every section whose name begins with "FORM",
    // in section order and, within a section, in key order. A key NAME_n
    // (n an integer) whose NAME is in the same section carries a further
    // value of NAME and is left out. A name present in two form sections is
    // listed twice.
    std::unique_ptr<TStringList> FormFieldNames() const;

private:
    struct TKeyTable {
        std::string Name;  // upper-cased, trimmed
        // In file order while the text is parsed, then sorted by
        // AnsiCompareText with one entry per key.
        std::vector<std::pair<std::string, std::string>> Keys;
        // The value of an upper-cased, trimmed key, or nullptr.
        const std::string* Find(const std::string& Key) const;
        bool IsContinuation(const std::string& Key) const;
        // Sorts Keys once, keeping the value read last for a repeated key:
        // inserting each key in order would cost time quadratic in the
        // number of form fields a client sends.
        void SortKeys();
    };

    TCGIIniFile() = default;
    void Parse(const std::string& Text);
    void ParseLine(const std::string& Line);
    // The index of a section name in any case and with blanks; -1 if absent.
    int SectionIndex(const std::string& Section) const;

    std::vector<TKeyTable> FSections;                    // in order of first occurrence
    std::unordered_map<std::string, int> FSectionIndex;  // FSections' index by name
    int FCurrentSection = -1;                            // -1 until the first section header
};

}  // namespace calvane
