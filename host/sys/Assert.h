#pragma once
// The host assertion facility: contract checks that report and let the caller go on.
//
// The checking level is the host's integer MACH__checking_level. It is a plain variable, read
// afresh at every check and every report, so a test (or a debugger) can change it between two
// calls and the next check sees the new value. 0, the default, is a production host: checks of
// ERROR_ASSERT / ERROR_ASSERT_MSG do nothing and their condition is not evaluated. Any value above
// 0 enables them. MACH__performance_checking_level enables performance monitors the same way.
//
// ERROR_assertion_failed reports at every level: it never raises, it records the report (file,
// line, formatted text) where tests can read it back, writes one line to the system log and
// returns. What the caller does after a failed check is the caller's own business.
//
// The "Always" and "Never" reports are made at every checking level, with the host's texts
// "Always condition false: %s" and "Never condition true: %s"; the checked forms use "%s" (the
// condition alone) or "%s\n%s" (condition and message). The condition text is always passed as an
// argument, never as the format, so a condition containing '%' is reported as written.

#include <string>
#include <vector>

extern int MACH__checking_level;
extern int MACH__performance_checking_level;

void ERROR_assertion_failed(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

namespace Vorn::System::Assert
{
struct Report
{
  std::string file;
  int         line = 0;
  std::string text;
};

// Current value of MACH__checking_level (read now, not cached).
int CheckingLevel();
// True when MACH__checking_level > 0.
bool IsChecking();

// Reports recorded since the process started or since the last ClearReports.
std::vector<Report> Reports();
void                ClearReports();

// Building blocks of the macros below; each answers whether the checked expectation held.
bool Always(bool condition, const char* file, int line, const char* conditionText);
bool Never(bool condition, const char* file, int line, const char* conditionText);
bool Failed(const char* file, int line, const char* conditionText);
bool FailedWithMessage(const char* file, int line, const char* conditionText, const char* message);
} // namespace Vorn::System::Assert

// Reported at every checking level; the value of the expression is whether cond holds.
#define ERROR_ALWAYS(cond)                                                                         \
  ::Vorn::System::Assert::Always(static_cast<bool>(cond), __FILE__, __LINE__, #cond)
// Reported at every checking level; the value of the expression is whether cond is false.
#define ERROR_NEVER(cond)                                                                          \
  ::Vorn::System::Assert::Never(static_cast<bool>(cond), __FILE__, __LINE__, #cond)
// Checked only when MACH__checking_level > 0; cond is not evaluated otherwise. Value: true unless
// the check ran and failed.
#define ERROR_ASSERT(cond)                                                                         \
  (::MACH__checking_level < 1 || static_cast<bool>(cond) ||                                        \
   ::Vorn::System::Assert::Failed(__FILE__, __LINE__, #cond))
#define ERROR_ASSERT_MSG(cond, message)                                                            \
  (::MACH__checking_level < 1 || static_cast<bool>(cond) ||                                        \
   ::Vorn::System::Assert::FailedWithMessage(__FILE__, __LINE__, #cond, (message)))
