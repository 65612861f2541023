#include "CgiIniFile.h"

#include <algorithm>

namespace calvane {

namespace {

// Longest remainder of a key that FormFieldNames tries as a number.
constexpr size_t kMaxSuffix = 1024;
// A key line's "=" must stand before this position.
constexpr size_t kMaxKeyEnd = 32;

bool KeyLess(const std::pair<std::string, std::string>& Entry, const std::string& Key) {
    return AnsiCompareText(Entry.first, Key) < 0;
}

}  // namespace

// NAME_1, NAME_2, ... carry the further values of the field NAME, where
// NAME is a listed field itself: A_1_2 continues nothing when A_1 is a
// continuation of A, so keys A, A_1, A_1_2 list A and A_1_2. Whether NAME
// is in the same section is asked directly rather than by looking at the
// key listed last in sorted order: under byte order a key such as NAME2
// sorts between NAME and NAME_1 and would hide the relation. Only the last
// "_" can start a numeric remainder; keys are short, so the recursion is.
bool TCGIIniFile::TKeyTable::IsContinuation(const std::string& Key) const {
    const size_t bar = Key.rfind('_');
    if (bar == std::string::npos || bar == 0) return false;
    int32_t number = 0;
    if (!TryStrToInt(Key.substr(bar + 1, kMaxSuffix), number)) return false;
    const std::string name = Key.substr(0, bar);
    return Find(name) != nullptr && !IsContinuation(name);
}

TCGIIniFile::TCGIIniFile(const std::string& FileName) {
    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    Parse(file.ReadAll());
}

TCGIIniFile TCGIIniFile::FromText(const std::string& Text) {
    TCGIIniFile reader;
    reader.Parse(Text);
    return reader;
}

void TCGIIniFile::Parse(const std::string& Text) {
    std::string line;
    for (const char c : Text) {
        if (c == '\r') {
            ParseLine(line);
            line.clear();
        } else if (!line.empty() || static_cast<unsigned char>(c) > 32) {
            // Leading blanks and the LF after a CR never enter a line.
            line += c;
        }
    }
    ParseLine(line);
    for (TKeyTable& section : FSections) section.SortKeys();
}

void TCGIIniFile::ParseLine(const std::string& Line) {
    if (!Line.empty() && Line[0] == '[') {
        size_t end = Line.size();
        while (end > 0 && (Line[end - 1] == ']' || Line[end - 1] == ' ')) --end;
        const std::string name = Trim(AnsiUpperCase(end > 1 ? Line.substr(1, end - 1) : std::string()));
        const auto known = FSectionIndex.emplace(name, static_cast<int>(FSections.size()));
        if (known.second) FSections.push_back(TKeyTable{name, {}});
        FCurrentSection = known.first->second;
        return;
    }
    const size_t eq = Line.find('=');
    if (eq == std::string::npos || eq >= kMaxKeyEnd) return;
    std::string key = Trim(AnsiUpperCase(Line.substr(0, eq)));
    if (key.empty() || FCurrentSection < 0) return;
    // Values are NUL-terminated texts: a NUL inside ends the value.
    std::string value = Trim(Line.substr(eq + 1));
    const size_t nul = value.find('\0');
    if (nul != std::string::npos) value.resize(nul);
    FSections[static_cast<size_t>(FCurrentSection)].Keys.emplace_back(std::move(key), std::move(value));
}

int TCGIIniFile::SectionIndex(const std::string& Section) const {
    const auto it = FSectionIndex.find(Trim(AnsiUpperCase(Section)));
    return it == FSectionIndex.end() ? -1 : it->second;
}

const std::string* TCGIIniFile::TKeyTable::Find(const std::string& Key) const {
    auto it = std::lower_bound(Keys.begin(), Keys.end(), Key, KeyLess);
    if (it == Keys.end() || AnsiCompareText(it->first, Key) != 0) return nullptr;
    return &it->second;
}

void TCGIIniFile::TKeyTable::SortKeys() {
    std::stable_sort(Keys.begin(), Keys.end(), [](const auto& A, const auto& B) {
        return AnsiCompareText(A.first, B.first) < 0;
    });
    // A stable sort leaves the value read last at the end of its key's run.
    size_t kept = 0;
    for (size_t i = 0; i < Keys.size(); ++i) {
        if (i + 1 < Keys.size() && AnsiCompareText(Keys[i].first, Keys[i + 1].first) == 0) continue;
        if (kept != i) Keys[kept] = std::move(Keys[i]);
        ++kept;
    }
    Keys.resize(kept);
}

std::string TCGIIniFile::ReadValue(const std::string& Section, const std::string& Key,
                                   const std::string& Default) const {
    const int index = SectionIndex(Section);
    if (index < 0) return Default;
    const std::string* value = FSections[static_cast<size_t>(index)].Find(Trim(AnsiUpperCase(Key)));
    return value ? *value : Default;
}

std::unique_ptr<TStringList> TCGIIniFile::FormFieldNames() const {
    auto names = std::make_unique<TStringList>();
    for (const TKeyTable& section : FSections) {
        if (section.Name.compare(0, 4, "FORM") != 0) continue;
        for (const auto& entry : section.Keys)
            if (!section.IsContinuation(entry.first)) names->Add(entry.first);
    }
    return names;
}

}  // namespace calvane
