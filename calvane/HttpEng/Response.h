// The response beyond HTML pages: status codes, content types of non-HTML
// answers. Pure text helpers; the engine applies them (Engine.h).
#pragma once

#include <cstdint>
#include <string>

namespace calvane {

struct RequestContext;

// The usual reason phrase of an HTTP status code ("Not Found" for 404);
// "" for a code it does not know.
std::string HttpStatusReason(int32_t Code);

// The content type for a file name's extension (letter case ignored):
// text types name their charset only where the type defines it; an unknown
// extension gives "application/octet-stream".
std::string ContentTypeForFile(const std::string& FileName);

// True when a file name (a path's last part counts) marks a non-parsed-header
// program: it begins with "nph-".
bool IsNphFileName(const std::string& FileName);

// Clears what the previous request on this thread chose for its response.
void ResetResponseState(RequestContext& Context);

}  // namespace calvane
