/*
 * Reads the system clock and turns UTC seconds into calendar fields and then into text. The
 * reentrant gmtime_r and localtime_r fill local structures, so no static buffer is shared between
 * threads.
 */
#include "sys/Clock.h"

#include <cstdio>
#include <ctime>

long long CLOCK_gmt()
{
  return static_cast<long long>(std::time(nullptr));
}

int CLOCK_local_offset()
{
  // Both conversions use this one reading, so a passing second cannot skew the offset. Local 19:07
  // against UTC 18:07 differs by 3600 seconds, giving 60.
  const std::time_t now = std::time(nullptr);
  std::tm           local{}, utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  // timegm of both gives their difference whatever the daylight-saving rules.
  return static_cast<int>((timegm(&local) - timegm(&utc)) / 60);
}

CLOCK_date_s CLOCK_time_to_date(long long seconds)
{
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm           d{};
  gmtime_r(&t, &d);
  // tm counts years from 1900 and months from 0.
  return {d.tm_year + 1900, d.tm_mon + 1, d.tm_mday, d.tm_hour, d.tm_min, d.tm_sec};
}

std::string CLOCK_get_date_string(const CLOCK_date_s& date, bool seconds)
{
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1 to 12 is shown as "Jan" rather than indexing past the table.
  const int                month     = date.month >= 1 && date.month <= 12 ? date.month - 1 : 0;
  char                     text[64];
  if (seconds)
    std::snprintf(text, sizeof text, "%02d-%s-%04d %02d:%02d:%02d", date.day, kMonths[month],
                  date.year, date.hour, date.minute, date.second);
  else
    std::snprintf(text, sizeof text, "%02d-%s-%04d %02d:%02d", date.day, kMonths[month], date.year,
                  date.hour, date.minute);
  return text;
}

std::string Vorn::System::VersionInformation::GetProductBuildDisplayName()
{
  return "Machining Features Host 1.0 (stand-in build)";
}
