// The standard CGI engine's per-thread request state.
#pragma once

#include <memory>
#include <string>

#include <calvane/Framework/Framework.h>
#include <calvane/HttpEng/FormIndex.h>

#include "OutputBuffer.h"

namespace calvane {

class TServerData;  // the hand-off bookkeeping of a stub or resident server

// One block per thread, empty when the thread first touches it. Everything
// that belongs to one request lives here, so that one engine object can
// serve requests on several threads at once.
struct TCgiStdContext {
    // The hand-off request file of the running request; empty in a plain
    // CGI process, which has none.
    std::string RequestFileName;
    // Where the response bytes go: standard output in a plain CGI process.
    std::unique_ptr<TStream> OutStream;
    // Gathers a request's output for OutStream (declared after it, so it
    // is released first and can still write what it holds).
    TOutputBuffer Output{OutStream};
    // Where the request body comes from: standard input in a plain CGI process.
    std::unique_ptr<TStream> InStream;
    // NAME=VALUE lines of a handed-over request; none in a plain CGI
    // process, where the variables are the process environment.
    std::unique_ptr<TStringList> RequestVariables;
    // The raw form data of the running request (query string or body).
    std::string FormData;
    // Answers the form-variable lookups over FormData; reset with it.
    TFormLookup FormLookup;
    // Body bytes taken from InStream so far in the running request.
    int64_t InputRead = 0;
    // The body length the running request announced, as ReadStdin found it
    // (negative lengths as 0); -1 until then.
    int64_t AnnouncedLength = -1;
    std::string ClientId;
    // The request thread that runs the current request; none outside
    // request threads.
    TObject* CurrentCgiThread = nullptr;
    // Not owned here: the hand-off code creates and releases it.
    TServerData* ServerData = nullptr;
};

// The calling thread's block.
TCgiStdContext& CgiStdContext();

}  // namespace calvane
