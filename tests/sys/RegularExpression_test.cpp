/*
 * Checks compiling, matching, moving and failing of regular expressions. A pattern is compiled in
 * the constructor and can then be matched any number of times.
 */
#include "sys/RegularExpression.h"

#include "sys/Error.h"

#include <gtest/gtest.h>

using Vorn::System::RegularExpression;

TEST(RegularExpression, CompiledOnceMatchedOften)
{
  static const RegularExpression stepHole("^STEP[0-9]+HOLE[0-9]$");
  struct Row
  {
    const char* text;
    bool        expected;
  };
  // One digit is allowed after HOLE, so "STEP2HOLE12" fails, while the digits after STEP may be
  // one or more.
  const Row rows[] = {
      {"STEP2HOLE1", true},   {"STEP12HOLE0", true},  {"STEPHOLE1", false},  {"STEP2HOLE", false},
      {"STEP2HOLE12", false}, {"XSTEP2HOLE1", false}, {"step2hole1", false}, {"", false}};
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(stepHole.Matches(UString(r.text)), r.expected);
  }
  EXPECT_EQ(stepHole.Pattern().str(), "^STEP[0-9]+HOLE[0-9]$");

  // The true option ignores case, so a pattern in small letters accepts capitals.
  const RegularExpression anyCase("^step[0-9]+hole[0-9]$", RegularExpression::Options{true});
  EXPECT_TRUE(anyCase.Matches(UString("STEP3HOLE2")));
  // Unanchored patterns find a match anywhere.
  EXPECT_TRUE(RegularExpression("HOLE").Matches(UString("ZQBACKBOREHOLE")));
}

TEST(RegularExpression, InvalidPatternRaisesWithItsCode)
{
  try
  {
    // The bracket is never closed, so the constructor raises and FAIL is not reached.
    RegularExpression bad("STEP[0-9");
    FAIL() << "no error raised";
  }
  catch (const Vorn::Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Vorn::System::kRegexInvalidPattern);
    EXPECT_NE(e.message().find("STEP[0-9"), std::string::npos);
  }
}

TEST(RegularExpression, MovedExpressionStillMatches)
{
  RegularExpression a("^A+$");
  RegularExpression b(std::move(a));
  EXPECT_TRUE(b.Matches(UString("AAA")));
}
