// Unit HttpEng: the request engine core.
#pragma once

#include <calvane/Framework/Framework.h>

#include "Cookies.h"
#include "Engine.h"
#include "FormFileValue.h"
#include "FormIndex.h"
#include "HtmlHelpers.h"
#include "Json.h"
#include "ListenSocket.h"
#include "Log.h"
#include "ProcessHelpers.h"
#include "RequestApi.h"
#include "Response.h"
#include "UrlCodec.h"

namespace calvane {
namespace HttpEngUnit {
// The unit's start-up step: seeds the request-number generator.
void Initialization();
void Finalization();
}  // namespace HttpEngUnit
// A random request number 0..999, safe to draw from several threads.
int32_t RandomRequestNumber();
}  // namespace calvane
