/*
 * Finds the ':Name' parameters in an SQL text and keeps a query's parameter list in step with its
 * text. FindParams scans character by character, skipping quoted parts, comments and '::' casts.
 * SetSQL closes the query, stores the text, and builds one TParam per distinct name found,
 * carrying over values from the previous list. FindParam and ParamByName look names up
 * case-insensitively.
 */
#include "Query.h"

namespace calvane {

namespace {

bool NameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9'); }

// The position after the quoted part that starts at S[I] (quotes doubled inside).
size_t SkipQuoted(const std::string& S, size_t I) {
    // The opening character decides the closing one, so 'it''s' and "a""b" are each skipped whole;
    // an unclosed quote skips to the end of the text.
    const char q = S[I];
    for (size_t j = I + 1; j < S.size(); ++j) {
        if (S[j] != q) continue;
        if (j + 1 < S.size() && S[j + 1] == q) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return S.size();
}

}  // namespace

std::vector<TParamPlace> FindParams(const std::string& SQL) {
    std::vector<TParamPlace> out;
    size_t i = 0;
    const size_t n = SQL.size();
    while (i < n) {
        const char c = SQL[i];
        if (c == '\'' || c == '"') {
            i = SkipQuoted(SQL, i);
        } else if (c == '-' && i + 1 < n && SQL[i + 1] == '-') {
            const size_t end = SQL.find('\n', i);
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '/' && i + 1 < n && SQL[i + 1] == '*') {
            const size_t end = SQL.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == ':' && i + 1 < n && SQL[i + 1] == ':') {
            i += 2;
        } else if (c == ':' && i + 1 < n && NameStart(SQL[i + 1])) {
            size_t j = i + 1;
            while (j < n && NameChar(SQL[j])) ++j;
            out.push_back({SQL.substr(i + 1, j - i - 1), i, j - i});
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

const TClassInfo& TCustomQuery::StaticClassInfo() {
    static constexpr auto info = TClassBuilder<TCustomQuery>("TCustomQuery", &TDataSet::StaticClassInfo)
                                     .String<&TCustomQuery::SQL, &TCustomQuery::SetSQL>("SQL", "")
                                     .Build();
    return info;
}

void TCustomQuery::SetSQL(const std::string& Value) {
    Close();
    FSQL = Value;
    std::vector<TParam> params;
    for (const TParamPlace& p : FindParams(Value)) {
        bool seen = false;
        // ':Id' and ':id' make one parameter, named as first written.
        for (const TParam& q : params) seen = seen || AnsiSameText(q.Name(), p.Name);
        if (seen) continue;
        params.emplace_back(p.Name);
        // FindParam still searches the old list, since FParams is replaced only below, so a name
        // that stays keeps its value.
        if (TParam* old = FindParam(p.Name)) params.back().SetValue(old->Value());
    }
    FParams = std::move(params);
}

TParam* TCustomQuery::FindParam(const std::string& ParamName) {
    for (TParam& p : FParams)
        if (AnsiSameText(p.Name(), ParamName)) return &p;
    return nullptr;
}

TParam& TCustomQuery::ParamByName(const std::string& ParamName) {
    TParam* p = FindParam(ParamName);
    if (!p) Error("Parameter '" + ParamName + "' not found");
    return *p;
}

}  // namespace calvane
