/*
 * Wraps the POSIX regcomp, regexec and regfree calls so that the compiled pattern lives exactly as
 * long as the object holding it. REG_NOSUB is enough because only a yes or no answer is asked for.
 */
#include "sys/RegularExpression.h"

#include "sys/Error.h"

#include <regex.h>

namespace Vorn::System
{
struct RegularExpression::Compiled
{
  regex_t regex;
  bool    valid = false; // regcomp leaves nothing to free when it fails
  ~Compiled()
  {
    if (valid)
      regfree(&regex);
  }
};

RegularExpression::RegularExpression(const UString& pattern, Options options)
    : m_pattern(pattern), m_compiled(std::make_unique<Compiled>())
{
  int flags = REG_EXTENDED | REG_NOSUB;
  if (options.ignoreCase)
    flags |= REG_ICASE;
  const int status  = regcomp(&m_compiled->regex, pattern.utf8(), flags);
  // Set before any error is raised, so the destructor calls regfree only after a successful
  // compile.
  m_compiled->valid = status == 0;
  if (status != 0)
  {
    char reason[256];
    regerror(status, &m_compiled->regex, reason, sizeof reason);
    ERROR_RAISE(kRegexInvalidPattern, "Invalid regular expression \"%s\": %s", pattern.utf8(),
                reason);
  }
}

// Defaulted here, where Compiled is a complete type, as unique_ptr needs to delete it.
RegularExpression::~RegularExpression()                                       = default;
RegularExpression::RegularExpression(RegularExpression&&) noexcept            = default;
RegularExpression& RegularExpression::operator=(RegularExpression&&) noexcept = default;

bool RegularExpression::Matches(const UString& text) const
{
  // A moved-from object has no compiled pattern and matches nothing.
  return m_compiled && regexec(&m_compiled->regex, text.utf8(), 0, nullptr, 0) == 0;
}
} // namespace Vorn::System
