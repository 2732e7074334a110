/*
 * Checks which assertion macros report at which checking level, what they answer, and how a report
 * reads in the report list and the system log. Reports, log and level are process-wide, so the
 * fixture clears the first two before each test and sets the level back to 0 afterwards.
 */
#include "sys/Assert.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

namespace
{
struct Assertions : ::testing::Test
{
  void SetUp() override
  {
    Vorn::System::Assert::ClearReports();
    Vorn::System::Log::ClearSystemLog();
  }
  void TearDown() override { MACH__checking_level = 0; }

  static std::vector<std::string> texts()
  {
    std::vector<std::string> out;
    for (const auto& r : Vorn::System::Assert::Reports())
      out.push_back(r.text);
    return out;
  }
};
} // namespace

// Each macro answers whether its check held, so ERROR_NEVER gives false when its condition is
// true. The third call holds and must add no report.
TEST_F(Assertions, AlwaysAndNeverReportAtEveryLevel)
{
  for (int level : {0, 1})
  {
    SCOPED_TRACE(level);
    Vorn::System::Assert::ClearReports();
    MACH__checking_level = level;
    const int* pLink     = nullptr;
    EXPECT_FALSE(ERROR_ALWAYS(pLink != nullptr));
    EXPECT_FALSE(ERROR_NEVER(pLink == nullptr));
    EXPECT_TRUE(ERROR_ALWAYS(pLink == nullptr));
    EXPECT_EQ(texts(), (std::vector<std::string>{"Always condition false: pLink != nullptr",
                                                 "Never condition true: pLink == nullptr"}));
  }
}

TEST_F(Assertions, CheckedAssertionsFollowTheLevelReadAtEachCheck)
{
  int  evaluated = 0;
  // Answers false and counts its calls, which shows whether the macro evaluated its condition.
  auto failing   = [&] { return ++evaluated < 0; };

  MACH__checking_level = 0;
  EXPECT_TRUE(ERROR_ASSERT(failing()));
  EXPECT_EQ(evaluated, 0) << "at level 0 the condition is not evaluated";
  EXPECT_TRUE(texts().empty());

  MACH__checking_level = 2;
  EXPECT_FALSE(ERROR_ASSERT(failing()));
  // One evaluation has happened by now, so evaluated == 0 is false; the message follows the
  // condition text on a new line.
  EXPECT_FALSE(ERROR_ASSERT_MSG(evaluated == 0, "Manufacturing feature has no items in it"));
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "failing()", "evaluated == 0\nManufacturing feature has no items in it"}));
}

TEST_F(Assertions, ReportCarriesTheSiteAndGoesToTheSystemLog)
{
  // The text holds a percent sign, so it must not be taken as a format again on its way to the
  // report or the log.
  ERROR_assertion_failed("Cam_Feature.cpp", 42, "%s", "a % b == 0");
  const auto reports = Vorn::System::Assert::Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].file, "Cam_Feature.cpp");
  EXPECT_EQ(reports[0].line, 42);
  EXPECT_EQ(reports[0].text, "a % b == 0");
  EXPECT_EQ(Vorn::System::Log::SystemLogText(),
            "Assertion failed at Cam_Feature.cpp:42: a % b == 0\n");
}
