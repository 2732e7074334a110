#pragma once
// The host error system.
//
// ERROR_raise throws a Vorn::Error::Exception carrying the code, the raising source file and line,
// and the formatted text. Text for a code comes from decoders registered per code range: a
// decoder answers a zero-terminated message for a code of its range or null. ERROR_decode answers
// null for a code whose range has no decoder or whose decoder has no text.
//
// Severe errors are exceptions of the host's own kind made from anything else that was thrown
// (Vorn::Error::Severe::Convert); they carry kSevereErrorCode unless the foreign object was
// already a host error. Internal errors (ERROR_internal) carry kInternalErrorCode.
//
// Acknowledging an error marks it handled: the system log gets one line with its code and text,
// and the count of acknowledged errors (readable in tests) goes up. Reporting an error hands it to
// the host's error handling without marking it handled (the catcher may still raise a copy
// again): the system log gets one line with its code, the place it was stamped with and its text,
// and the count of reported errors goes up.

#include "sys/UString.h"

#include <exception>
#include <string>

namespace Vorn::Error
{
inline constexpr int kSevereErrorCode   = 1;
inline constexpr int kInternalErrorCode = 2;

class Exception : public std::exception
{
public:
  Exception(int code, const char* file, int line, std::string message, bool severe = false);

  int                code() const noexcept { return m_code; }
  const char*        file() const noexcept { return m_file.c_str(); }
  int                line() const noexcept { return m_line; }
  const std::string& message() const noexcept { return m_message; }
  bool               IsSevere() const noexcept { return m_severe; }
  const char*        what() const noexcept override { return m_what.c_str(); }

  // Records the place where a caught error was last seen on its way up.
  void Stamp(const char* file, int line);
  // Marks the error handled (see the header comment); it is not thrown again.
  void              Acknowledge() const;
  void              Report() const;
  [[noreturn]] void Rethrow() const { throw *this; }

private:
  int         m_code;
  std::string m_file;
  int         m_line;
  std::string m_message;
  bool        m_severe;
  std::string m_what;
};

struct Severe
{
  // Turns the exception in flight (or the one given) into a host error. A host error stays what it
  // is; a std::exception keeps its what() text; anything else becomes "unknown exception".
  static Exception Convert(std::exception_ptr error, const char* file, int line);
  static Exception Convert(const std::exception& error, const char* file, int line);
};

// Number of errors acknowledged in this process; tests read it.
int AcknowledgedCount();
// Number of errors reported in this process; tests read it.
int ReportedCount();
} // namespace Vorn::Error

using ERROR_decoder_fn_t = const char* (*)(int code, void* clientData);

struct ERROR_table_entry_s
{
  int         code;
  const char* message;
};

[[noreturn]] void ERROR_raise(const char* file, int line, int code, const char* format = nullptr,
                              ...) __attribute__((format(printf, 4, 5)));
[[noreturn]] void ERROR_internal(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Registers fn for codes first .. first + count - 1. A later registration of an overlapping range
// replaces the earlier one for the whole of its own range.
void ERROR_register_decoder_fn(int first, int count, ERROR_decoder_fn_t fn, void* clientData);
void ERROR_unregister_decoder_fn(int first);

// Text for code, or null when no registered decoder has one.
const char* ERROR_decode(int code);
// Linear look-up in a table ended by the row {0, null}; null when the code is not in it.
const char* ERROR_decode_in_table(int code, const ERROR_table_entry_s* table);

// Where acknowledged errors are reported; the logging service installs the system log here.
void ERROR_set_acknowledge_sink(void (*sink)(int code, const char* message));
void ERROR_set_report_sink(void (*sink)(int code, const char* file, int line, const char* message));

#define ERROR_RAISE(code, ...) ::ERROR_raise(__FILE__, __LINE__, (code)__VA_OPT__(, ) __VA_ARGS__)
