/*
 * Runs TEXT_is_utf8 over a table of valid and malformed byte sequences, then over a null pointer.
 */
#include "sys/Text.h"

#include <gtest/gtest.h>

TEST(Text, IsUtf8)
{
  struct Row
  {
    const char* name;
    const char* text;
    bool        expected;
  };
  // Several rows sit on a limit: F4 8F BF BF is U+10FFFF and passes, while F4 90 80 80 would be
  // U+110000 and fails. C0 AF would spell the one-byte slash 2F in two bytes.
  const Row rows[] = {
      {"empty", "", true},
      {"ascii", "ZQHOLE", true},
      {"two bytes", "Durchmesser \xC3\x98", true},
      {"three bytes", "\xE2\x82\xAC", true},
      {"four bytes", "\xF0\x9F\x94\xA9", true},
      {"highest code point", "\xF4\x8F\xBF\xBF", true},
      {"locale byte",
       "Gr\xF6\xDF"
       "e",
       false},
      {"lone continuation", "\x80", false},
      {"cut sequence", "\xE2\x82", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead F5", "\xF5\x80\x80\x80", false},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(TEXT_is_utf8(r.text), r.expected);
  }
  EXPECT_FALSE(TEXT_is_utf8(nullptr));
}
