#pragma once
// Vorn::System::RegularExpression: the host's regular-expression service.
//
// Patterns are POSIX extended regular expressions (egrep syntax: [0-9], +, ?, |, groups, ^ and $
// anchors), matched byte-wise on UTF-8 text. A pattern is compiled once, when the object is made,
// and can then be matched any number of times; matching does not change the object, so one
// compiled expression kept in a function-local static serves every later call, from any thread.
//
// A pattern that does not compile raises kRegexInvalidPattern with the pattern and the reason.

#include "sys/UString.h"

#include <memory>

namespace Vorn::System
{
inline constexpr int kRegexInvalidPattern = 710321;

class RegularExpression
{
public:
  struct Options
  {
    bool ignoreCase = false; // ASCII letters match either case
  };

  explicit RegularExpression(const UString& pattern) : RegularExpression(pattern, Options{}) {}
  RegularExpression(const UString& pattern, Options options);
  ~RegularExpression();
  RegularExpression(RegularExpression&&) noexcept;
  RegularExpression& operator=(RegularExpression&&) noexcept;
  RegularExpression(const RegularExpression&)            = delete;
  RegularExpression& operator=(const RegularExpression&) = delete;

  // True when the pattern matches somewhere in text; anchor it with ^ and $ to match the whole.
  bool           Matches(const UString& text) const;
  const UString& Pattern() const { return m_pattern; }

private:
  struct Compiled;
  UString                   m_pattern;
  std::unique_ptr<Compiled> m_compiled;
};
} // namespace Vorn::System
