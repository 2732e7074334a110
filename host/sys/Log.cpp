/*
 * Keeps the system log, the notes and the developer log as text in memory. Messages from
 * ERROR_lprintf, ERROR_note and the two error sinks all pass through appendSystemLog, which adds
 * to the text and copies it to the echo stream under one mutex. The developer log is a separate
 * string stream which that mutex does not cover. The sinks are registered during static
 * initialisation, so the shared state sits in function-local statics that exist from their first
 * use.
 */
#include "sys/Log.h"

#include "sys/Error.h"
#include "sys/UString.h"

#include <cstdarg>
#include <ctime>
#include <mutex>
#include <sstream>

namespace
{
struct LogState
{
  std::mutex               lock;
  std::string              systemLog;
  std::vector<std::string> notes;
  std::FILE*               echo = nullptr;
};

LogState& state()
{
  static LogState s;
  return s;
}

void appendSystemLog(const std::string& text)
{
  LogState&                   s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.systemLog += text;
  if (s.echo)
  {
    std::fputs(text.c_str(), s.echo);
    // The flush hands the text to the system at once, so it is not left in the buffer if the
    // process dies.
    std::fflush(s.echo);
  }
}

void acknowledgeToSystemLog(int code, const char* message)
{
  appendSystemLog("Error " + std::to_string(code) + ": " + (message ? message : "") + "\n");
}

void reportToSystemLog(int code, const char* file, int line, const char* message)
{
  appendSystemLog("Error " + std::to_string(code) + " at " + (file && *file ? file : "?") + ":" +
                  std::to_string(line) + ": " + (message ? message : "") + "\n");
}

// The developer log keeps its text in a string buffer that tests read back.
std::ostringstream& developerStream()
{
  static std::ostringstream s;
  return s;
}

// Installed while the library loads, before anything can be acknowledged.
[[maybe_unused]] const bool g_sinkInstalled = []
{
  ERROR_set_acknowledge_sink(&acknowledgeToSystemLog);
  ERROR_set_report_sink(&reportToSystemLog);
  return true;
}();
} // namespace

namespace Vorn
{
std::ostream& devlog = developerStream();
} // namespace Vorn

void ERROR_lprintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string text = Vorn::UString::FormatV(format, args).str();
  va_end(args);
  appendSystemLog(text);
}

void ERROR_note(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const std::string text = Vorn::UString::FormatV(format, args).str();
  va_end(args);
  {
    // This scope ends before appendSystemLog takes the same lock; the mutex is not recursive, so
    // holding it across that call would deadlock.
    LogState&                   s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.notes.push_back(text);
  }
  appendSystemLog("NOTE: " + text + "\n");
}

const char* ERROR_timestamp()
{
  // One buffer per thread, so threads do not overwrite each other's text.
  static thread_local char buffer[32];
  const std::time_t        now = std::time(nullptr);
  std::tm                  local{};
  localtime_r(&now, &local);
  // strftime answers 0 when the text does not fit and leaves the buffer unspecified, hence the
  // empty string.
  if (std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) == 0)
    buffer[0] = '\0';
  return buffer;
}

namespace Vorn::System::Log
{
std::string SystemLogText()
{
  LogState&                   s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.systemLog;
}

void ClearSystemLog()
{
  LogState&                   s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.systemLog.clear();
}

std::vector<std::string> Notes()
{
  LogState&                   s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.notes;
}

void ClearNotes()
{
  LogState&                   s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.notes.clear();
}

std::string DeveloperLogText()
{
  devlog.flush();
  return developerStream().str();
}

void ClearDeveloperLog()
{
  developerStream().str(std::string());
  // str() empties the text but keeps the error flags; clear() resets them, as a failed stream
  // would drop later output.
  developerStream().clear();
}

void ClearAll()
{
  ClearSystemLog();
  ClearNotes();
  ClearDeveloperLog();
}

void SetSystemLogEcho(std::FILE* stream)
{
  LogState&                   s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // The stream stays the caller's: set null here before closing it.
  s.echo = stream;
}
} // namespace Vorn::System::Log
