/*
 * Adapts one FastCGI request's FCGX input and output streams to the library's stream interface.
 * Reads pull body bytes with FCGX_GetStr, and writes push response bytes with FCGX_PutStr.
 * Response bytes go through the status-line filter until it is done, then straight to the stream.
 * Finish sends whatever the filter still holds. Both streams count the bytes they move, only to
 * answer position queries.
 */
#include "FcgiStreams.h"

#include <calvane/Framework/SysUtils.h>

namespace calvane {

int32_t TFcgxInStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    const int n = FCGX_GetStr(static_cast<char*>(Buffer), Count, FIn);
    // A failed read and the end of the body both give 0.
    if (n <= 0) return 0;
    FPosition += n;
    return n;
}

int32_t TFcgxInStream::Write(const void*, int32_t) { throw Exception("The request body cannot be written"); }

int64_t TFcgxInStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (Offset == 0 && Origin == soCurrent) return FPosition;
    throw Exception("The request body cannot be repositioned");
}

int32_t TFcgxOutStream::Read(void*, int32_t) { throw Exception("The response cannot be read"); }

int32_t TFcgxOutStream::Write(const void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    const char* bytes = static_cast<const char*>(Buffer);
    if (FFilter.Done()) {
        if (FCGX_PutStr(bytes, Count, FOut) != Count) return -1;
    } else if (!Send(FFilter.Feed(bytes, static_cast<size_t>(Count)))) {
        return -1;
    }
    // The position counts the caller's bytes, not those sent: a status line rewritten as a header
    // changes the count on the wire.
    FPosition += Count;
    return Count;
}

int64_t TFcgxOutStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (Offset == 0 && Origin == soCurrent) return FPosition;
    throw Exception("The response cannot be repositioned");
}

void TFcgxOutStream::Finish() {
    if (!FFilter.Done()) Send(FFilter.Finish());
}

bool TFcgxOutStream::Send(const std::string& Bytes) {
    if (Bytes.empty()) return true;
    const int n = static_cast<int>(Bytes.size());
    return FCGX_PutStr(Bytes.data(), n, FOut) == n;
}

}  // namespace calvane
