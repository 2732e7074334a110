#pragma once
// The host's logs: the system log, notes (warnings that do not stop the work) and the developer
// log.
//
// All three are recorders: they keep what they are told, in order, and tests read it back and clear
// it. Nothing is written to a terminal unless an echo stream is set (SetSystemLogEcho).
// Acknowledged host errors land in the system log as one line
// "Error <code>: <text>", reported ones as "Error <code> at <file>:<line>: <text>" (this module
// installs itself as the error system's acknowledge and report sink).
//
// ERROR_lprintf appends its formatted text as it stands: callers supply their own line ends, as the
// host's system log does. ERROR_note appends "NOTE: <text>" and a line end to the system log and
// keeps the text in the list of notes. The developer log Vorn::devlog is a std::ostream; each
// message written to it is one line ended by a new line.

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

void ERROR_lprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ERROR_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Local time as "YYYY-MM-DD HH:MM:SS"; the text lives until the next call.
const char* ERROR_timestamp();

namespace Vorn
{
// The developer log: everything streamed here is kept for System::Log::DeveloperLogText().
extern std::ostream& devlog;
} // namespace Vorn

namespace Vorn::System::Log
{
std::string              SystemLogText();
void                     ClearSystemLog();
std::vector<std::string> Notes();
void                     ClearNotes();
std::string              DeveloperLogText();
void                     ClearDeveloperLog();
// Clears all three.
void ClearAll();
// Also writes the system log to stream (null: nowhere, the default).
void SetSystemLogEcho(std::FILE* stream);
} // namespace Vorn::System::Log
