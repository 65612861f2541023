// The library's stream interface over one FastCGI request's input and output
// streams (libfcgi's FCGX_Stream). Neither owns the FCGX stream: the request
// that holds it releases it.
#pragma once

#include <fcgiapp.h>

#include <calvane/Framework/Streams.h>

#include "StatusLine.h"

namespace calvane {

// The request body (the FastCGI server's stdin records).
class TFcgxInStream : public TStream {
public:
    explicit TFcgxInStream(FCGX_Stream* In) : FIn(In) {}
    int32_t Read(void* Buffer, int32_t Count) override;
    // Raises Exception: the body is read-only.
    int32_t Write(const void* Buffer, int32_t Count) override;
    // Only the position can be asked (Offset 0 from soCurrent).
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

private:
    FCGX_Stream* FIn;
    int64_t FPosition = 0;
};

// The response (the FastCGI server's stdout records). A status line at the
// head of the response becomes a "Status:" header line (TStatusLineFilter).
class TFcgxOutStream : public TStream {
public:
    explicit TFcgxOutStream(FCGX_Stream* Out) : FOut(Out) {}
    // Raises Exception: the response is write-only.
    int32_t Read(void* Buffer, int32_t Count) override;
    // Returns Count, or -1 when the connection to the server failed (the
    // client went away), which makes WriteBuffer raise.
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Writes what the status-line filter still holds; call before the
    // request is finished.
    void Finish();

private:
    bool Send(const std::string& Bytes);
    FCGX_Stream* FOut;
    TStatusLineFilter FFilter;
    int64_t FPosition = 0;
};

}  // namespace calvane
