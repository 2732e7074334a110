/*
 * Turns a failed check into a stored report and a log line, then gives control back to the caller.
 * The four check functions build a text and pass it to ERROR_assertion_failed, which appends to
 * one list behind a mutex; reading and clearing the list take the same lock. No function here
 * consults the checking level before reporting, so that choice stays with the macros.
 */
#include "sys/Assert.h"

#include "sys/Log.h"
#include "sys/UString.h"

#include <cstdarg>
#include <mutex>

int MACH__checking_level             = 0;
int MACH__performance_checking_level = 0;

namespace
{
struct ReportStore
{
  std::mutex                                lock;
  std::vector<Vorn::System::Assert::Report> reports;
};

// The function-local static is built on first use, so a check that fails during another file's
// static initialization still finds a working list.
ReportStore& store()
{
  static ReportStore s;
  return s;
}
} // namespace

void ERROR_assertion_failed(const char* file, int line, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  // Formatting is finished before the lock is taken; a null format gives an empty text.
  const std::string text = Vorn::UString::FormatV(format ? format : "", args).str();
  va_end(args);
  {
    ReportStore&                s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.reports.push_back({file ? file : "", line, text});
  }
  // The guard's scope has ended, so no lock is held while logging. A null file shows as "?" here
  // but is stored as "".
  ERROR_lprintf("Assertion failed at %s:%d: %s\n", file ? file : "?", line, text.c_str());
}

namespace Vorn::System::Assert
{
int CheckingLevel()
{
  return MACH__checking_level;
}

bool IsChecking()
{
  return MACH__checking_level > 0;
}

// Answers a copy made under the lock, so later reports or a clear do not disturb the caller's
// list.
std::vector<Report> Reports()
{
  ReportStore&                s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.reports;
}

void ClearReports()
{
  ReportStore&                s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  s.reports.clear();
}

bool Always(bool condition, const char* file, int line, const char* conditionText)
{
  if (!condition)
    ERROR_assertion_failed(file, line, "Always condition false: %s", conditionText);
  return condition;
}

bool Never(bool condition, const char* file, int line, const char* conditionText)
{
  if (condition)
    ERROR_assertion_failed(file, line, "Never condition true: %s", conditionText);
  return !condition;
}

bool Failed(const char* file, int line, const char* conditionText)
{
  ERROR_assertion_failed(file, line, "%s", conditionText);
  return false;
}

bool FailedWithMessage(const char* file, int line, const char* conditionText, const char* message)
{
  ERROR_assertion_failed(file, line, "%s\n%s", conditionText, message ? message : "");
  return false;
}
} // namespace Vorn::System::Assert
