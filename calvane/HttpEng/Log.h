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
// exclusive flock on the file keeps the line out. The message is written
// through LogEscape, so each call stays one line whatever request data it
// holds. The file is never opened through a symbolic link at its name, and
// a log directory the call creates is not writable by group or others.
// Never raises.
void Log(const std::string& Message);

// Message with its control characters made visible: CR, LF and TAB as
// "\r", "\n", "\t", the other bytes 0-31 and 127 as "\xHH" (upper-case
// hex); every other byte unchanged.
std::string LogEscape(const std::string& Message);

// The log file that Log would write to now (for tools and tests); like Log,
// it creates the missing log directory.
std::string LogFileName();

}  // namespace calvane
