#include "sys/KtString.h"

#include <cstddef>
#include <string_view>

namespace
{
// Length of the UTF-8 sequence that starts at text[at]; a stray continuation or lead byte counts
// as one character of its own, so damaged text still matches byte by byte.
std::size_t sequenceLength(std::string_view text, std::size_t at)
{
  const auto        lead   = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 1;
  if (at + length > text.size())
    return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
      return 1;
  return length;
}

// Greedy matching with one backtrack point (the last "*"): linear in the text for each star, so a
// long name with many stars cannot make the filter slow.
bool globMatch(std::string_view pattern, std::string_view text)
{
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size())
  {
    if (p < pattern.size() && pattern[p] == '*')
    {
      starP = ++p;
      starT = t;
      continue;
    }
    if (p < pattern.size())
    {
      const std::size_t textLength = sequenceLength(text, t);
      if (pattern[p] == '?')
      {
        ++p;
        t += textLength;
        continue;
      }
      const std::size_t patternLength = sequenceLength(pattern, p);
      if (patternLength == textLength &&
          pattern.substr(p, patternLength) == text.substr(t, textLength))
      {
        p += patternLength;
        t += textLength;
        continue;
      }
    }
    if (starP == std::string_view::npos)
      return false;
    p = starP;
    starT += sequenceLength(text, starT);
    t = starT;
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}
} // namespace

bool KT_STRING_standard_filter(const char* pattern, const char* text)
{
  if (!pattern || !text)
    return false;
  return globMatch(pattern, text);
}

bool KT_STRING_standard_filter(const Vorn::UString& pattern, const Vorn::UString& text)
{
  return globMatch(pattern.str(), text.str());
}
