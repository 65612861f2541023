// Cookies: reading one from the request's Cookie header and writing the
// Set-Cookie line that sets one. Pure text functions; the request API
// (CookieVar, SetCookie) applies them to the running request.
#pragma once

#include <cstdint>
#include <string>

namespace calvane {

// The attributes of a cookie being set. An empty Path or Domain is left
// out (Domain empty: only the host that set the cookie gets it back).
// MaxAge below 0 leaves Max-Age out (the cookie ends with the browser
// session); 0 deletes the cookie. SameSite is "", "Strict", "Lax" or "None"
// ("None" needs Secure).
struct TCookieOptions {
    std::string Path = "/";
    std::string Domain;
    int32_t MaxAge = -1;
    bool HttpOnly = true;
    bool Secure = false;
    std::string SameSite = "Lax";
};

// The value of the cookie Name in a Cookie header ("a=1; b=2"), URL-decoded
// (as SetCookieLine encodes it); Default when the header has no such cookie.
// Names compare exactly; the first cookie of that name wins.
std::string CookieValue(const std::string& CookieHeader, const std::string& Name, const std::string& Default);

// The value of a Set-Cookie header line for Name and Value: the value is
// URL-encoded, so that no byte of it can end the cookie or the header line.
// Raises Exception for a name that is not an HTTP token, a path holding ";"
// or a control character, a domain of other than letters, digits, "." and
// "-", an unknown SameSite, or SameSite "None" without
// Secure (browsers drop such a cookie).
std::string SetCookieLine(const std::string& Name, const std::string& Value, const TCookieOptions& Options);

}  // namespace calvane
