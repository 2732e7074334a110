/*
 * Checks the glob filter with a table of pattern, text and expected answer. A star stands for any
 * run of characters, even none, and a question mark for exactly one.
 */
#include "sys/KtString.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
  const char* pattern;
  const char* text;
  bool        matches;
};

TEST(KtStringStandardFilter, GlobOverTheWholeText)
{
  // In the row with many stars the text has no b, so a matcher that retries each star would try a
  // huge number of splits before failing.
  const Case cases[] = {
      {"FACE*", "FACE_MILLING", true},
      {"FACE*", "face_milling", false}, // case-sensitive
      {"FACE", "FACE_MILLING", false},  // the whole text, not a prefix
      {"*MILL*", "FACE_MILLING", true},
      {"*", "", true},
      {"", "", true},
      {"", "A", false},
      {"?", "", false},
      {"DRILL?NG", "DRILLING", true},
      {"DRILL?NG", "DRILLNG", false},
      {"H?le", "H\xC3\xB6le", true}, // one character, two bytes
      {"H??le", "H\xC3\xB6le", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbYcZ", false},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}, // must not take long
      {"[A]", "[A]", true},                                              // no classes
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(KT_STRING_standard_filter(c.pattern, c.text), c.matches);
  }
  // A null on either side is no match, even for the star that accepts empty text.
  EXPECT_FALSE(KT_STRING_standard_filter(nullptr, "A"));
  EXPECT_FALSE(KT_STRING_standard_filter("*", nullptr));
}
} // namespace
