// The request log.
#pragma once

#include <string>

namespace calvane {

// Appends one line "<date time>,  <request number> : <Message>" CR LF to
// <module dir>/Log/<module name>.Log, or to the directory CGI_LOG_DIR names
// (absolute, or relative to the module's directory). A directory that is
// missing and cannot be created gives way to the module's own directory.
// The file is opened in append mode and the line written with one write, so
// concurrent writers never lose or split lines; a program holding an
// exclusive flock on the file keeps the line out. Never raises.
void Log(const std::string& Message);

// The log file that Log would write to now (for tools and tests); like Log,
// it creates the missing log directory.
std::string LogFileName();

}  // namespace calvane
