// URL encoding and form-data parsing. None of these raise; each runs in
// time linear in its input.
#pragma once

#include <memory>
#include <string>

#include <calvane/Framework/Framework.h>

namespace calvane {

std::string URLDecode(const std::string& S);
std::string URLEncode(const std::string& S);
// All values of Name in Data joined by CR LF, or Default.
std::string URLParseString(const std::string& Name, const std::string& Data, const std::string& Default);
// The first value of Name, or NotAvailable.
std::string URLParseQueryString(const std::string& Name, const std::string& Data);
std::unique_ptr<TStringList> URLParseQueryStringMultiLine(const std::string& Name, const std::string& Data);
// The lines of S (CR or CR LF ends a line).
std::unique_ptr<TStringList> SplitString(const std::string& S);
// The variable names of Data, dropping direct repeats.
std::unique_ptr<TStringList> GetFormVarNames(const std::string& Data);

}  // namespace calvane
