// Thread tables: hole and boss data of metric coarse, fine and unified threads against the
// standards' values, engagements, forms, and damaged files.
#include "cam/CamErrors.h"
#include "cam/CamSession.h"
#include "cam/ThreadTable.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Vorn;
using Vorn::Cam::ThreadTable;
using Vorn::Cam::ThreadTableData;
using Vorn::Cam::ThreadTableFactory;

// Checks the thread tables that the factory hands out for holes and bosses, and the loader behind
// them. A lookup goes by standard and call-out, for holes also by radial engagement, and fills a
// ThreadTableData only when every key matches exactly. The expected minor diameters are worked out
// from major diameter and pitch, so the table is held against the thread geometry and not just
// against copied figures. Later tests cover the numbered thread forms and the files that must be
// refused.
TEST(ThreadTable, HoleAndBossThreadsOfTheStandards)
{
  const ThreadTable* hole = ThreadTableFactory::GetThreadTable(ThreadTable::kHoleTable);
  const ThreadTable* boss = ThreadTableFactory::GetThreadTable(ThreadTable::kBossTable);
  ASSERT_TRUE(hole && boss);
  EXPECT_EQ(ThreadTableFactory::GetThreadTable(2), nullptr);
  // Lengths are in the standard's own units: the UNC row is in inches, where 20 threads per inch
  // give a pitch of 1/20 = 0.05. Less engagement means a wider hole, so M8x1.25 goes from 6.8 at
  // 75% to 7.0 at 60%.
  const struct
  {
    const char* standard;
    const char* callOut;
    const char* radial;
    double      major, pitch, tapDrill;
  } cases[] = {
      {"Metric Coarse", "M8x1.25", "75%", 8.0, 1.25, 6.8},
      {"Metric Coarse", "M8x1.25", "60%", 8.0, 1.25, 7.0},
      {"Metric Coarse", "M4x0.7", "75%", 4.0, 0.7, 3.3},
      {"Metric Coarse", "M12x1.75", "75%", 12.0, 1.75, 10.2},
      {"Metric Fine", "M10x1.25", "75%", 10.0, 1.25, 8.8},
      {"UNC", "1/4-20", "75%", 0.25, 0.05, 0.201},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.callOut) + " " + c.radial);
    ThreadTableData d;
    ASSERT_TRUE(
        hole->AskHoleThreadData(UString(c.standard), UString(c.callOut), UString(c.radial), &d));
    EXPECT_DOUBLE_EQ(d.major, c.major);
    EXPECT_DOUBLE_EQ(d.pitch, c.pitch);
    EXPECT_DOUBLE_EQ(d.tapDrill, c.tapDrill);
    // For M8x1.25 this is 8 - 1.0825 * 1.25 = 6.646875. The external minor below is 8 - 1.2269 *
    // 1.25 = 6.466375, smaller, so the boss thread's root clears the hole thread's crest.
    EXPECT_NEAR(d.minor, c.major - 1.0825 * c.pitch, 1e-12); // basic internal minor diameter
    ThreadTableData b;
    ASSERT_TRUE(boss->AskBossThreadData(UString(c.standard), UString(c.callOut), &b));
    EXPECT_NEAR(b.minor, c.major - 1.2269 * c.pitch, 1e-12); // external minor diameter
    EXPECT_LT(b.minor, d.minor);
  }
  ThreadTableData m8;
  ASSERT_TRUE(
      hole->AskHoleThreadData(UString("Metric Coarse"), UString("M8x1.25"), UString("75%"), &m8));
  EXPECT_NEAR(m8.minor, 6.647, 5e-4);
  EXPECT_EQ(hole->AskUnits(UString("UNC")).str(), "inch");

  // Nothing guessed: unknown standard, call-out or engagement.
  ThreadTableData untouched{1, 2, 3, 4};
  EXPECT_FALSE(hole->AskHoleThreadData(UString("Metric Coarse"), UString("M8x1"), UString("75%"),
                                       &untouched));
  EXPECT_FALSE(hole->AskHoleThreadData(UString("Metric Coarse"), UString("M8x1.25"), UString("50%"),
                                       &untouched));
  EXPECT_FALSE(boss->AskBossThreadData(UString("BSW"), UString("M8x1.25"), &untouched));
  EXPECT_EQ(untouched.pitch, 1.0);
  EXPECT_EQ(hole->AskRadialEngagements(UString("Metric Coarse"), UString("M10x1.5")),
            (std::vector<UString>{UString("75%"), UString("60%")}));
  // Call-outs are matched as written: a capital X and an underscore find nothing, and the answer
  // is an empty list.
  EXPECT_TRUE(hole->AskRadialEngagements(UString("Metric Coarse"), UString("M10X1_5")).empty());
}

TEST(ThreadTable, FormsTaperAndPartialProfiles)
{
  const ThreadTable* t    = ThreadTableFactory::GetThreadTable(ThreadTable::kHoleTable);
  int                form = 0;
  EXPECT_TRUE(t->AskFormNumber(UString("NPT"), &form));
  EXPECT_EQ(form, 11);
  EXPECT_FALSE(t->AskFormNumber(UString("Whitworth"), &form));
  bool flag = false;
  EXPECT_TRUE(t->IsTaperedForm(UString("Pipe Taper Custom"), &flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(t->IsTaperedForm(UString("No Such Form"), &flag));
  // Form 3 is a partial profile and form 1 a full one whose partial counterpart is 3, as
  // AskPartialForm confirms below.
  EXPECT_TRUE(t->IsPartialProfile(3, UString(), &flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(t->IsPartialProfile(1, UString(), &flag));
  EXPECT_FALSE(flag);
  // A user-defined form shares its number with others of its kind, so the name has to say which
  // one is meant. For the numbered forms above the name stays empty.
  EXPECT_TRUE(
      t->IsPartialProfile(ThreadTable::kUserDefinedForm, UString("Metric 60 Custom"), &flag));
  EXPECT_FALSE(flag);
  int partial = 0;
  EXPECT_TRUE(t->AskPartialForm(1, UString(), &partial));
  EXPECT_EQ(partial, 3);
  EXPECT_TRUE(t->AskPartialForm(20, UString("Metric 60 Custom"), &partial));
  EXPECT_EQ(partial, 3);
  // Form 11, the number NPT gave above, has no partial counterpart, so the call answers false.
  EXPECT_FALSE(t->AskPartialForm(11, UString(), &partial));
}

TEST(ThreadTable, DamagedFilesAreRefused)
{
  // Apart from the truncated text, each row is well-formed XML that breaks one rule: pitch above
  // zero, tap drill no larger than the major diameter (9 against 8 here), known units, and a
  // call-out once per standard.
  const struct
  {
    const char* name;
    const char* text;
  } cases[] = {
      {"truncated", "<ThreadTables><Standard name=\"M\" units=\"mm\" form=\"1\"><Thread"},
      {"negative pitch", "<ThreadTables><Standard name=\"M\" units=\"mm\" form=\"1\">\n<Thread "
                         "callOut=\"M8\" major=\"8\" pitch=\"-1\"/></Standard></ThreadTables>"},
      {"tap drill above major",
       "<ThreadTables><Standard name=\"M\" units=\"mm\" form=\"1\">\n<Thread callOut=\"M8\" "
       "major=\"8\" pitch=\"1\"><Engagement radial=\"75%\" "
       "tapDrill=\"9\"/></Thread></Standard></ThreadTables>"},
      {"unknown units",
       "<ThreadTables><Standard name=\"M\" units=\"cm\" form=\"1\"/></ThreadTables>"},
      {"call-out twice",
       "<ThreadTables><Standard name=\"M\" units=\"mm\" form=\"1\"><Thread callOut=\"M8\" "
       "major=\"8\" pitch=\"1\"/><Thread callOut=\"M8\" major=\"8\" "
       "pitch=\"1\"/></Standard></ThreadTables>"},
  };
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "thread_tables.xml";
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::ofstream(path) << c.text;
    try
    {
      (void)ThreadTable::Load(path.string(), ThreadTable::kHoleTable);
      ADD_FAILURE() << "loaded";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), CamHost::kErrorThreadTable);
      // Searching backwards from position 0 can match only at the start, so this demands that the
      // message open with the file's path and a colon.
      EXPECT_EQ(e.message().rfind(path.string() + ":", 0), 0u) << e.message();
    }
  }
  std::filesystem::remove(path);
}
