// Design-by-contract reporting: what a failed check reports through the host assertion facility,
// and that nothing at all happens with checking off.
#include "engine/DBC.h"

#include "sys/Assert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Vorn::System::Assert::Report;

// The checking level and the recorded reports are shared by the whole process, so the level is
// saved and put back around each test and the reports are emptied on both sides. A test may
// therefore set the level freely without affecting the next one.
class DbcReporting : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_savedLevel = MACH__checking_level;
    Vorn::System::Assert::ClearReports();
  }
  void TearDown() override
  {
    MACH__checking_level = m_savedLevel;
    Vorn::System::Assert::ClearReports();
  }

  static std::vector<Report> Reports() { return Vorn::System::Assert::Reports(); }

private:
  int m_savedLevel = 0;
};

TEST_F(DbcReporting, EachKindReportsItsMessageConditionAndDescription)
{
  // One failing check with the text it must produce. The check is a plain function pointer, so its
  // lambda can't capture; siteLine is static so that the lambda can still write to it.
  struct Case
  {
    const char* kind;
    void (*check)();
    const char* text;
  };
  // Each check site fails on purpose; the line is taken where the check is written.
  static int              siteLine = 0;
  const std::vector<Case> cases    = {
         {"precondition",
          []
          {
         const void* pContext = nullptr;
         // The expected line is the one right after this assignment. Nothing may be put between
         // the two, or siteLine no longer names the line of the check.
         siteLine             = __LINE__ + 1;
         DBC_REQUIRE(pContext != nullptr);
       },
          "Precondition violation(pContext != nullptr): "},
         {"postcondition",
          []
          {
         const int count = 0;
         siteLine        = __LINE__ + 1;
         // The description follows the colon. A check without one, like the precondition above,
         // still ends its text with the colon and a space.
         DBC_ENSURE(count > 0, "no bodies made");
       },
          "Postcondition violation(count > 0): no bodies made"},
         {"invariant",
          []
          {
         const bool ordered = false;
         siteLine           = __LINE__ + 1;
         DBC_INVARIANT(ordered);
       },
          "Invariant violation(ordered): "},
         {"assertion",
          []
          {
         const int components = 2;
         siteLine             = __LINE__ + 1;
         DBC_ASSERT(components == 1, "Filter only supports operations with solid bodies from a "
                                           "single component as part geometry");
       },
          "Assertion failed(components == 1): Filter only supports operations with solid bodies "
             "from a single component as part geometry"},
  };
  // Levels 1 and 3 must report alike: a higher level neither adds a report nor changes the text.
  for (int level : {1, 3})
  {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(c.kind) + " at checking level " + std::to_string(level));
      MACH__checking_level = level;
      // Emptied before each check, so that the count of one below belongs to this check alone.
      Vorn::System::Assert::ClearReports();
      c.check();
      const std::vector<Report> reports = Reports();
      // Asserted rather than expected, because the lines below index the first report.
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].text, c.text);
      // The check site's place, not the reporting code's.
      EXPECT_EQ(reports[0].file, __FILE__);
      // Read after the check has run, since the check itself sets siteLine.
      EXPECT_EQ(reports[0].line, siteLine);
    }
  }
}

TEST_F(DbcReporting, CheckingOffReportsNothingAndEvaluatesNothing)
{
  int  evaluated = 0;
  // Counts its calls, so a check that evaluated its condition and merely kept quiet would still be
  // noticed.
  auto failing   = [&evaluated]
  {
    ++evaluated;
    return false;
  };
  // Zero and a negative level both mean off.
  for (int level : {0, -1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    const int* nothing   = nullptr;
    // Evaluating this condition would dereference null, so the test gets past this line only if
    // the macro skips it.
    DBC_REQUIRE(*nothing == 1);
    DBC_ASSERT(failing(), "never reported");
    DBC_ENSURE(failing());
    DBC_INVARIANT(failing());
    // The counter isn't reset between the levels, so zero here also covers the earlier pass.
    EXPECT_EQ(evaluated, 0);

    // Building a violation directly does not report either.
    ::DBC::PreconditionViolation violation("site.cpp", 7, "x", "");
    // Even an explicit call stays silent, so the level is looked at when reporting and not just in
    // the macros.
    violation.Report();
    EXPECT_TRUE(Reports().empty());
  }
}

TEST_F(DbcReporting, HoldingConditionMakesNoReport)
{
  MACH__checking_level = 1;
  int evaluated        = 0;
  // The increment shows how often the condition is evaluated. Once gives 1 == 1 and no report; a
  // second evaluation would give 2 == 1 and fail the count below too.
  DBC_REQUIRE(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
  EXPECT_TRUE(Reports().empty());
}

// A condition's text goes to the assertion facility as an argument: printf directives in it are
// reported as written, never expanded.
TEST_F(DbcReporting, PercentInConditionIsReportedLiterally)
{
  MACH__checking_level = 1;
  const int value      = 3;
  // 3 % 2 is 1, so this fails, and its text carries a percent sign from ordinary code.
  DBC_ASSERT(value % 2 == 0);
  ::DBC::Assertion("site.cpp", 12, "name != \"%s%n%p%d\"", "100% sure");
  const std::vector<Report> reports = Reports();
  // One report comes from the macro, the other from the temporary built directly, which reports on
  // construction while checking is on.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].text, "Assertion failed(value % 2 == 0): ");
  EXPECT_EQ(reports[1].text, "Assertion failed(name != \"%s%n%p%d\"): 100% sure");
  EXPECT_EQ(reports[1].file, "site.cpp");
  EXPECT_EQ(reports[1].line, 12);
}

TEST_F(DbcReporting, ViolationKeepsWhatItWasBuiltWith)
{
  // Off while the derived violations below are built, because with checking on their construction
  // would report and the later check for no reports would fail.
  MACH__checking_level = 0;
  const ::DBC::DBC base("base.cpp", 1, "a", "extra");
  EXPECT_EQ(base.GetMessage(), "DesignByContract failed");
  EXPECT_EQ(base.GetFile(), "base.cpp");
  EXPECT_EQ(base.GetDescription(), "extra");

  EXPECT_EQ(::DBC::Assertion("f", 1, "c", "").GetMessage(), "Assertion failed");
  EXPECT_EQ(::DBC::PreconditionViolation("f", 1, "c", "").GetMessage(), "Precondition violation");
  EXPECT_EQ(::DBC::PostconditionViolation("f", 1, "c", "").GetMessage(), "Postcondition violation");
  EXPECT_EQ(::DBC::InvariantViolation("f", 1, "c", "").GetMessage(), "Invariant violation");

  // The base itself never reports on construction; reporting it again is allowed and changes
  // nothing in the object.
  MACH__checking_level = 1;
  const ::DBC::DBC unreported("base.cpp", 2, "b", "");
  EXPECT_TRUE(Reports().empty());
  // Construction makes the first report and the explicit call the second, hence two with the same
  // text.
  const ::DBC::InvariantViolation invariant("inv.cpp", 5, "n >= 0", "");
  invariant.Report();
  const std::vector<Report> reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].text, "Invariant violation(n >= 0): ");
  EXPECT_EQ(invariant.GetMessage(), "Invariant violation");
}
} // namespace
