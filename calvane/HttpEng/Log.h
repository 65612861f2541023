// The request log.
#pragma once

#include <string>

namespace calvane {

// Appends one line "<date time>,  <request number> : <Message>" CR LF to
// <module dir>/Log/<module name>.Log (or the directory CGI_LOG_DIR names).
// Never raises.
void Log(const std::string& Message);

// The log file that Log would write to now (for tools and tests).
std::string LogFileName();

}  // namespace calvane
