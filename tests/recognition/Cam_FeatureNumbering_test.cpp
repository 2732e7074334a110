// Numbering of new features from the names already used in the session's root part.
#include "recognition/Cam_FeatureNumbering.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Vorn::Cam::FeatureNumbering::GetMaxUsedFeatureID;

struct NumberingCase
{
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  int         counter;
  // No value: there is no CAM session.
  std::optional<std::vector<UString>> sessionNames;
  // One entry for each call made in a row on the same counter, so its length also sets how many
  // calls the test makes.
  std::vector<int>                    expected;
};

// Lets GoogleTest print a failing row by its name instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const NumberingCase& c)
{
  return out << c.name;
}

class FeatureNumbering : public ::testing::TestWithParam<NumberingCase>
{
};

TEST_P(FeatureNumbering, HandsOutNumbersAfterTheLargestUsedOne)
{
  const NumberingCase& c       = GetParam();
  int                  counter = c.counter;
  int                  asked   = 0;
  // Stands in for the scan of the part and counts how often it is asked; returning false says that
  // there is no session.
  auto                 source  = [&](std::vector<UString>& names)
  {
    ++asked;
    if (!c.sessionNames)
      return false;
    names = *c.sessionNames;
    return true;
  };
  for (std::size_t i = 0; i < c.expected.size(); ++i)
  {
    SCOPED_TRACE(i);
    const int number = GetMaxUsedFeatureID(counter, source);
    EXPECT_EQ(number, c.expected[i]);
    // The number handed out is also stored in the counter, which is why the second call can go on
    // without a scan.
    EXPECT_EQ(counter, number);
  }
  // The part is scanned only while the counter is unknown.
  EXPECT_EQ(asked, c.counter < 0 ? 1 : 0);
}

// Gives a session that has no names; an empty pair of braces would give an optional without a
// value, which means no session.
const std::vector<UString> kNoNames;

// In the first row HOLE_7 counts as 7, while POCKET_12A and STEP have no number after an
// underscore, so 8 and then 9 are handed out. SLOT_3_10 counts as 10, because the text after the
// last underscore is what is read. HOLE_2147483646 leads to INT_MAX, and the counter then stays
// there.
INSTANTIATE_TEST_SUITE_P(
    Names, FeatureNumbering,
    ::testing::Values(
        NumberingCase{
            "PartExample", -1, std::vector<UString>{"HOLE_7", "POCKET_12A", "STEP"}, {8, 9}},
        NumberingCase{"NoSession", -1, std::nullopt, {1, 2}},
        NumberingCase{"SessionWithoutFeatures", -1, kNoNames, {1}},
        NumberingCase{"AnyNegativeCounterScans", -7, std::vector<UString>{"HOLE_3"}, {4}},
        NumberingCase{"KnownCounterIsNotRescanned", 5, std::vector<UString>{"HOLE_40"}, {6, 7}},
        NumberingCase{
            "AfterLastUnderscore", -1, std::vector<UString>{"SLOT_3_10", "A_5_B", "BOSS_2"}, {11}},
        NumberingCase{"LeadingZerosAndSign", -1, std::vector<UString>{"HOLE_007", "HOLE_+9"}, {10}},
        NumberingCase{"NotNumbers",
                      -1,
                      std::vector<UString>{"", "HOLE_", "HOLE_ 7", "HOLE_7 ", "HOLE_0x1F",
                                           "HOLE_1e3", "HOLE_-", "HOLE_-4"},
                      {1}},
        NumberingCase{"LargestFitsTheCounter",
                      -1,
                      std::vector<UString>{"HOLE_2147483646"},
                      {INT_MAX, INT_MAX}},
        // Numbers that leave no next number in a signed 32-bit counter are skipped, so the counter
        // can neither wrap to a negative value nor take the value after them.
        NumberingCase{"TooLargeForTheCounter",
                      -1,
                      std::vector<UString>{"HOLE_2147483647", "HOLE_2147483648",
                                           "HOLE_99999999999999999999999", "HOLE_12"},
                      {13}},
        NumberingCase{"ExhaustedCounterStays", INT_MAX, kNoNames, {INT_MAX, INT_MAX}}),
    [](const ::testing::TestParamInfo<NumberingCase>& row) { return row.param.name; });

// The smallest int is still read and one below it is refused, as is a name without an underscore.
// The last check shows that a refused name leaves the output as it was.
TEST(FeatureNumberReading, ReadsTheEndingAsAWholeNumber)
{
  int number = -1;
  EXPECT_TRUE(Vorn::Cam::FeatureNumbering::ReadFeatureNumber("HOLE_-2147483648", number));
  EXPECT_EQ(number, INT_MIN);
  EXPECT_FALSE(Vorn::Cam::FeatureNumbering::ReadFeatureNumber("HOLE_-2147483649", number));
  EXPECT_FALSE(Vorn::Cam::FeatureNumbering::ReadFeatureNumber("HOLE7", number));
  EXPECT_EQ(number, INT_MIN);
}
} // namespace
