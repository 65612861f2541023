/*
 * Parses and builds cookie header text: CookieValue scans a Cookie header segment by segment, and
 * SetCookieLine checks every option before it builds a Set-Cookie line, so a refused cookie raises
 * before any text is made.
 */
#include "Cookies.h"

#include <cstring>

#include <calvane/Framework/Framework.h>

#include "UrlCodec.h"

namespace calvane {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Trims spaces and tabs from the half-open range [B, E) of S; for example, "  a=1" with B=0 and
// E=3 gives "a".
std::string TrimBlanks(const std::string& S, size_t B, size_t E) {
    while (B < E && IsBlank(S[B])) ++B;
    while (E > B && IsBlank(S[E - 1])) --E;
    return S.substr(B, E - B);
}

// A token of HTTP: visible ASCII without separators.
bool IsToken(const std::string& S) {
    if (S.empty()) return false;
    for (char ch : S) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The c <= 32 test runs before strchr, so a zero byte never reaches strchr, which would
        // match the string's terminator.
        if (c <= 32 || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
    }
    return true;
}

bool SafeAttributeValue(const std::string& S) {
    for (char ch : S) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Spaces are allowed here, but ';' is refused because it would start a new attribute.
        if (c < 32 || c == 127 || c == ';') return false;
    }
    return true;
}

// An empty domain passes, and SetCookieLine then leaves Domain out.
bool IsDomain(const std::string& S) {
    for (char c : S)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

}  // namespace

std::string CookieValue(const std::string& CookieHeader, const std::string& Name, const std::string& Default) {
    size_t pos = 0;
    // The loop uses <= so that the last segment is still scanned. For "a=1; b=2" with Name "b",
    // the first segment gives "a" and pos moves to 4; the second trims " b" to "b" and returns
    // "2".
    while (pos <= CookieHeader.size()) {
        size_t end = CookieHeader.find(';', pos);
        if (end == std::string::npos) end = CookieHeader.size();
        // An '=' found in a later segment fails the eq < end test, so a segment without '=' is
        // skipped.
        const size_t eq = CookieHeader.find('=', pos);
        if (eq != std::string::npos && eq < end && TrimBlanks(CookieHeader, pos, eq) == Name) {
            std::string value = TrimBlanks(CookieHeader, eq + 1, end);
            // The quotes are removed before URL decoding; a value made of a single '"' is kept as
            // it is.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return URLDecode(value);
        }
        pos = end + 1;
    }
    return Default;
}

std::string SetCookieLine(const std::string& Name, const std::string& Value, const TCookieOptions& Options) {
    if (!IsToken(Name)) throw Exception("Cookie refused: the name \"" + Name + "\" is not a token");
    if (!SafeAttributeValue(Options.Path))
        throw Exception("Cookie refused: the path of \"" + Name + "\" holds \";\" or a control character");
    if (!IsDomain(Options.Domain))
        throw Exception("Cookie refused: the domain of \"" + Name + "\" is no host name");
    const std::string& same = Options.SameSite;
    if (!same.empty() && same != "Strict" && same != "Lax" && same != "None")
        throw Exception("Cookie refused: SameSite of \"" + Name + "\" must be Strict, Lax or None");
    if (same == "None" && !Options.Secure)
        throw Exception("Cookie refused: SameSite=None of \"" + Name + "\" needs Secure");
    std::string line = Name + "=" + URLEncode(Value);
    if (!Options.Path.empty()) line += "; Path=" + Options.Path;
    if (!Options.Domain.empty()) line += "; Domain=" + Options.Domain;
    // A MaxAge of 0 is still written, which deletes the cookie.
    if (Options.MaxAge >= 0) line += "; Max-Age=" + std::to_string(Options.MaxAge);
    if (Options.HttpOnly) line += "; HttpOnly";
    if (Options.Secure) line += "; Secure";
    if (!same.empty()) line += "; SameSite=" + same;
    return line;
}

}  // namespace calvane
