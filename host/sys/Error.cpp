/*
 * Builds and throws host errors, turns foreign exceptions into them and finds message texts by
 * code. A raise without a format takes its text from the decoder registry, which keeps its code
 * ranges disjoint under a mutex. A caught exception passes through Convert, which stamps it with
 * the catcher's place, and can then be acknowledged or reported. Those two raise separate atomic
 * counters and call a sink if one is installed.
 */
#include "sys/Error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

namespace
{
struct Decoder
{
  int                count;
  ERROR_decoder_fn_t fn;
  void*              clientData;
};

struct DecoderRegistry
{
  std::mutex             lock;
  // Keyed by the first code of each range. The ranges never overlap, and ERROR_decode relies on
  // this to check a single candidate.
  std::map<int, Decoder> byFirst;
};

DecoderRegistry& registry()
{
  static DecoderRegistry r;
  return r;
}

std::atomic<int> g_acknowledged{0};
std::atomic<int> g_reported{0};
void (*g_reportSink)(int, const char*, int, const char*) = nullptr;

// Sink for acknowledged errors; the logging service replaces it at start-up so that the line lands
// in the system log. Kept as a plain function pointer so that this file does not depend on logs.
void (*g_acknowledgeSink)(int, const char*) = nullptr;
} // namespace

namespace Vorn::Error
{
Exception::Exception(int code, const char* file, int line, std::string message, bool severe)
    : m_code(code), m_file(file ? file : ""), m_line(line), m_message(std::move(message)),
      m_severe(severe)
{
  // Built once, because what() hands out a pointer into this string. Code 7 with text "bad" gives
  // "error 7: bad", without text just "error 7". The place is not part of it, so Stamp need not
  // rebuild it.
  m_what = "error " + std::to_string(m_code);
  if (!m_message.empty())
    m_what += ": " + m_message;
}

void Exception::Stamp(const char* file, int line)
{
  m_file = file ? file : "";
  m_line = line;
}

void Exception::Acknowledge() const
{
  // Counted before the sink is tested, so the count is right even when no sink is installed.
  ++g_acknowledged;
  if (g_acknowledgeSink)
    g_acknowledgeSink(m_code, m_message.c_str());
}

void Exception::Report() const
{
  ++g_reported;
  if (g_reportSink)
    g_reportSink(m_code, m_file.c_str(), m_line, m_message.c_str());
}

Exception Severe::Convert(const std::exception& error, const char* file, int line)
{
  if (const auto* host = dynamic_cast<const Exception*>(&error))
  {
    // The copy keeps code, text and severity; only the place changes, and the caught object stays
    // untouched.
    Exception copy = *host;
    copy.Stamp(file, line);
    return copy;
  }
  return Exception(kSevereErrorCode, file, line, error.what(), true);
}

Exception Severe::Convert(std::exception_ptr error, const char* file, int line)
{
  // A null argument means the exception now being handled. If there is none either, nothing is
  // rethrown and the last return answers "unknown exception".
  if (!error)
    error = std::current_exception();
  try
  {
    if (error)
      std::rethrow_exception(error);
  }
  catch (const Exception& e)
  {
    // This handler must stay ahead of the std::exception one, which would also match a host error
    // and replace its code with the severe one.
    Exception copy = e;
    copy.Stamp(file, line);
    return copy;
  }
  catch (const std::exception& e)
  {
    return Exception(kSevereErrorCode, file, line, e.what(), true);
  }
  catch (...)
  {
  }
  return Exception(kSevereErrorCode, file, line, "unknown exception", true);
}

int ReportedCount()
{
  return g_reported.load();
}

int AcknowledgedCount()
{
  return g_acknowledged.load();
}
} // namespace Vorn::Error

void ERROR_set_acknowledge_sink(void (*sink)(int, const char*))
{
  g_acknowledgeSink = sink;
}

void ERROR_set_report_sink(void (*sink)(int, const char*, int, const char*))
{
  g_reportSink = sink;
}

namespace
{
std::string formatMessage(int code, const char* format, va_list args)
{
  // A null or empty format selects the decoder's text, and a code without one gets an empty
  // message.
  if (format && *format)
    return Vorn::UString::FormatV(format, args).str();
  const char* text = ERROR_decode(code);
  return text ? text : "";
}
} // namespace

void ERROR_raise(const char* file, int line, int code, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string message = formatMessage(code, format, args);
  va_end(args);
  throw Vorn::Error::Exception(code, file, line, std::move(message));
}

void ERROR_internal(const char* file, int line, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string message = Vorn::UString::FormatV(format, args).str();
  va_end(args);
  throw Vorn::Error::Exception(Vorn::Error::kInternalErrorCode, file, line, std::move(message),
                               true);
}

void ERROR_register_decoder_fn(int first, int count, ERROR_decoder_fn_t fn, void* clientData)
{
  if (count <= 0 || !fn)
    return;
  DecoderRegistry&            r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Drop ranges that the new one overlaps.
  for (auto it = r.byFirst.begin(); it != r.byFirst.end();)
  {
    // Ends are exclusive and computed in long long, since first + count can exceed int. With 100
    // to 109 registered, a new range 105 to 114 tests 100 < 115 and 105 < 110, so the old range
    // goes entirely and 100 to 104 lose their decoder. A new range from 110 leaves it alone.
    const long long aFirst = it->first,
                    aLast  = it->first + static_cast<long long>(it->second.count);
    const long long bFirst = first, bLast = first + static_cast<long long>(count);
    if (aFirst < bLast && bFirst < aLast)
      it = r.byFirst.erase(it);
    else
      ++it;
  }
  r.byFirst[first] = Decoder{count, fn, clientData};
}

void ERROR_unregister_decoder_fn(int first)
{
  DecoderRegistry&            r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  // Only the exact first code of a registration removes it; a code from inside the range does
  // nothing.
  r.byFirst.erase(first);
}

const char* ERROR_decode(int code)
{
  Decoder found{0, nullptr, nullptr};
  {
    DecoderRegistry&            r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Finds the first range starting after code; the one before it is the only range that can hold
    // code. With ranges of ten codes at 100 and 200, code 105 steps back to 100 and passes, while
    // 110 also steps back to 100 but is past its end.
    auto                        it = r.byFirst.upper_bound(code);
    if (it == r.byFirst.begin())
      return nullptr;
    --it;
    if (static_cast<long long>(code) >= static_cast<long long>(it->first) + it->second.count)
      return nullptr;
    found = it->second;
  }
  // Called outside the lock: a decoder may itself localise or decode.
  return found.fn(code, found.clientData);
}

const char* ERROR_decode_in_table(int code, const ERROR_table_entry_s* table)
{
  if (!table)
    return nullptr;
  // Only a row with both code 0 and a null message ends the table, so code 0 can have a text of
  // its own.
  for (const ERROR_table_entry_s* row = table; row->code != 0 || row->message != nullptr; ++row)
    if (row->code == code)
      return row->message;
  return nullptr;
}
