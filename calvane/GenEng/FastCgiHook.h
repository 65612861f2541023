// The link between the general engine and the FastCGI engine. The FastCGI
// engine lives in a library of its own (Calvane::fcgi), so that a program
// that never serves FastCGI does not link the FastCGI protocol library; a
// program that links it registers the engine here before main runs, and the
// general engine creates it when a FastCGI server started the program.
#pragma once

#include <calvane/HttpEng/Engine.h>

namespace calvane {

class TGeneralHttpEngine;

struct TFastCgiEngineHook {
    // The engine's class: HttpInterface reports FastCgi for it.
    const TClassInfo& (*ClassInfo)() = nullptr;
    // Creates the engine with the general engine's settings and events and
    // serves the FastCGI server's requests until the process is told to
    // end; then the process ends.
    THttpEngine* (*Create)(TGeneralHttpEngine& Settings) = nullptr;
};

void RegisterFastCgiEngine(const TFastCgiEngineHook& Hook);
// The registered hook, or nullptr when the program lacks the engine.
const TFastCgiEngineHook* FastCgiEngineHook();

}  // namespace calvane
