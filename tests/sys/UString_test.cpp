/*
 * Checks UString formatting, comparison, truncation to a byte and character limit, and the
 * conversions to and from temporary name strings.
 */
#include "sys/Memory.h"
#include "sys/UString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

TEST(UString, FormatTakesUStringArguments)
{
  const UString name("POCKET_1");
  // %U takes the address of a UString, unlike %s, which takes plain characters; %5s pads "ab" with
  // three spaces.
  EXPECT_EQ(
      UString::Format("Feature %U filtered out (%d, %.2f, %s, %5s|%%)", &name, 3, 0.5, "x", "ab"),
      UString("Feature POCKET_1 filtered out (3, 0.50, x,    ab|%)"));
  EXPECT_EQ(UString::Format("%U", static_cast<const UString*>(nullptr)), UString("(null)"));
}

TEST(UString, CaseAndCollation)
{
  EXPECT_TRUE(UString("ZqHole").equal_i(UString("ZQHOLE")));
  EXPECT_FALSE(UString("ZqHole").equal_i(UString("ZQHOLES")));
  EXPECT_TRUE(UString("QJ_HOLE_12").starts_with(UString("QJ_HOLE")));
  EXPECT_FALSE(UString("QJ").starts_with(UString("QJ_HOLE")));
  EXPECT_EQ(UString("subtract").to_upper(), UString("SUBTRACT"));
  // With case ignored "A" and "a" are the same key, so the set keeps "b" and one of the two.
  std::set<UString, UString::CollatingComparatorNoCase> names{UString("b"), UString("A"),
                                                              UString("a")};
  EXPECT_EQ(names.size(), 2u);
  EXPECT_LT(UString("B").collate(UString("a")), 0);
  EXPECT_GT(UString("B").collate_i(UString("a")), 0);
}

TEST(UString, LocaleTruncationNeverSplitsACharacter)
{
  const UString text("\xC3\xA9t\xC3\xA9"); // "été": 5 bytes, 3 characters
  struct Row
  {
    std::size_t bufferSize, maxChars;
    const char* expected;
  };
  // A buffer of 5 leaves 4 bytes before the terminator: the first two characters take 3, and the
  // last needs 2, so it is dropped whole. A buffer of 2 leaves 1 byte, too few for the first
  // character.
  for (const Row& row : {Row{400, 133, "\xC3\xA9t\xC3\xA9"}, Row{400, 2, "\xC3\xA9t"},
                         Row{5, 133, "\xC3\xA9t"}, Row{2, 133, ""}, Row{1, 133, ""}})
  {
    SCOPED_TRACE(row.bufferSize);
    char buffer[400];
    // The fill holds no zero byte, so the comparison below can succeed only if the call writes the
    // terminator itself.
    std::memset(buffer, 'x', sizeof buffer);
    const std::size_t n = text.to_locale_truncated(buffer, row.bufferSize, row.maxChars);
    EXPECT_STREQ(buffer, row.expected);
    EXPECT_EQ(n, std::strlen(row.expected));
  }
  EXPECT_EQ(text.to_locale_truncated(3), "\xC3\xA9t");
}

TEST(UString, TemporaryNameCopiesAreHostBlocks)
{
  char* copy = TemporaryNameString(UString("HOLE"));
  EXPECT_STREQ(copy, "HOLE");
  // The caller owns the copy and gives it back with SM_free.
  SM_free(copy);
  EXPECT_EQ(TemporaryNameUString(nullptr), UString());
}
