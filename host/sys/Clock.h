#pragma once
// The host's clock and release: the time now (seconds since 1970, UTC), the local offset from
// UTC in minutes, a time as a date, the date's text, and the display name of the product build
// that runs.
#include <string>

struct CLOCK_date_s
{
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

long long    CLOCK_gmt();
int          CLOCK_local_offset(); // minutes east of UTC
CLOCK_date_s CLOCK_time_to_date(long long seconds);
// "28-Dec-2026 19:07"; with seconds true "28-Dec-2026 19:07:01".
std::string CLOCK_get_date_string(const CLOCK_date_s& date, bool seconds);

namespace Vorn::System
{
struct VersionInformation
{
  // The name under which the running build shows itself to the user.
  static std::string GetProductBuildDisplayName();
};
} // namespace Vorn::System
