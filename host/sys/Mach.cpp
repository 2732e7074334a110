/*
 * Sorts doubles into number classes and asks the system for the user and node names, with a
 * fallback for each answer it cannot get.
 */
#include "sys/Mach.h"

#include <cmath>
#include <cstdlib>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

int MACH_classify_double(const double* value)
{
  if (!value || std::isnan(*value))
    return MACH_REAL_NAN;
  if (std::isinf(*value))
    return MACH_REAL_INFINITE;
  return MACH_REAL_NUMBER;
}

UString MACH_ask_username()
{
  std::vector<char> buffer(16384);
  struct passwd     entry;
  struct passwd*    found = nullptr;
  // The strings looked up lie in buffer; an error, no entry or an empty name falls through to
  // USER.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name)
    return UString(found->pw_name);
  const char* user = std::getenv("USER");
  return UString(user && *user ? user : "unknown");
}

UString MACH_ask_nodename()
{
  struct utsname names;
  if (::uname(&names) == 0 && names.nodename[0])
    return UString(names.nodename);
  return UString("unknown");
}
