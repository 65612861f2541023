// Unit CgiSEng: the standard CGI engine and the role of the process.
#pragma once

#include <calvane/Framework/Framework.h>

#include "HandOff.h"
#include "Multipart.h"
#include "MultipartForm.h"
#include "ResidentServer.h"
#include "ServerMarker.h"
#include "ServerProcess.h"
#include "ServerRole.h"
#include "StatusFile.h"
#include "Stub.h"
#include "StdContext.h"
#include "StdEngine.h"

namespace calvane {
namespace CgiSEngUnit {
// The unit's start-up step: decides the role of the process
// (InitializeServerRole). The package runs it from TApplication::Initialize,
// before the application creates its forms.
void Initialization();
void Finalization();
// The classes form files may name (see FindClass).
extern const TClassTable Classes;
}  // namespace CgiSEngUnit
}  // namespace calvane
