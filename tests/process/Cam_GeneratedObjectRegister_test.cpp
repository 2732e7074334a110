// The register of what a generation made: records and their tree, message counts, and the listing
// of results with paths, labels, rules and messages as the user reads it.
#include "process/Cam_GeneratedObjectRegister.h"

#include "cam/CamSchema.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/ListingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Vorn;
using Vorn::Cam::GeneratedObjectRegister;

namespace
{
// Builds a small tree of registered objects and checks what the register counts and lists for it.
// SetUp registers HOLES, HOLE_GEOM below it, DRILLING_1 and SPOT_1 below that, and NCM below
// DRILLING_1. The tests then attach messages through reg and compare the counts, or the lines of
// the listing window, with exact expectations. The session, the window, the checking level and the
// assertion reports live outside the fixture, so they have to be cleared or put back around a
// test.
class GeneratedObjectRegisterTest : public ::testing::Test
{
protected:
  using R = GeneratedObjectRegister;

  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    System::ListingWindow::Clear();
    // The part is created after the session reset and before the first object, so that the objects
    // belong to this test's session.
    PART_create_part("register", PART_millimetres);
    group    = PARAM_create(Cam::HoleDrilling::ThisClassId, UString("HOLES"));
    geometry = PARAM_create(Cam::HoleDrilling::ThisClassId, UString("HOLE_GEOM"));
    drilling = PARAM_create(Cam::HoleDrilling::ThisClassId, UString("DRILLING_1"));
    spotting = PARAM_create(Cam::HoleDrilling::ThisClassId, UString("SPOT_1"));
    moves    = PARAM_create(Cam::HoleDrilling::ThisClassId, UString("NCM"));
    // Parents are registered before their children. The rule is given only for HOLES and
    // DRILLING_1, which lets the listing test see where the other objects take theirs from.
    add(group, R::kFeatureGroup, "HOLES", nullptr, "hole_group");
    add(geometry, R::kGeometryParent, "HOLE_GEOM", group, nullptr);
    add(drilling, R::kOperation, "DRILLING_1", geometry, "drill_rule");
    add(spotting, R::kOperation, "SPOT_1", geometry, "");
    add(moves, R::kNcm, "NCM", drilling, nullptr);
    reg.SetActive();
  }
  void TearDown() override
  {
    // A test that stops while the listing device is closed would leave it closed for the next one,
    // so it is opened again here.
    if (BASE_LISTWIN_is_listdev_closed())
      BASE_LISTWIN_open_device();
    OM::ResetSessionForTesting();
  }
  void add(const PARAM* object, const char* kind, const char* name, const PARAM* parent,
           const char* rule)
  {
    R::ObjectRecord record;
    R::FillObjectRecord(record, kind, name, parent, rule, nullptr);
    reg.RegisterObject(object, record);
  }

  GeneratedObjectRegister reg;
  PARAM *group = nullptr, *geometry = nullptr, *drilling = nullptr, *spotting = nullptr,
        *moves = nullptr;
};

TEST_F(GeneratedObjectRegisterTest, ListsPathsLabelsRulesAndMessagesOfTheListingLevel)
{
  // The third argument is the message's level. Levels 0, 1 and 2 all occur on DRILLING_1, so one
  // object shows which of them a listing lets through.
  reg.AddMessage(group, UString("2 features without a process"), 1);
  reg.AddMessage(drilling, UString("no tool of diameter 6.6"), 1);
  reg.AddMessage(drilling, UString("informational, level 0"), 0);
  reg.AddMessage(drilling, UString("detail, level 2"), 2);
  reg.AddMessage(spotting, UString("cycle not output"), 1);
  reg.AddMessage(moves, UString("engage reset to linear"), 1);

  reg.ListResults(group, true, false);
  // Only the level 1 messages are expected. HOLE_GEOM has none and gets no block of its own, but
  // it still appears in the paths of the objects below it.
  std::vector<std::string>       expected      = {"HOLES(FEATURE GROUP)[Rule: hole_group]",
                                                  "    2 features without a process"};
  const std::vector<std::string> drillingBlock = {
      "",
      "->HOLES(FEATURE GROUP)->HOLE_GEOM(GEOMETRY PARENT)->",
      "DRILLING_1(OPERATION)[Rule: drill_rule]",
      "    no tool of diameter 6.6",
      "",
      "->HOLES(FEATURE GROUP)->HOLE_GEOM(GEOMETRY PARENT)->DRILLING_1(OPERATION)->",
      "NCM(NCM)[Rule: drill_rule]",
      "    engage reset to linear"};
  // A child without a rule of its own is listed with the rule above it.
  const std::vector<std::string> spottingBlock = {
      "", "->HOLES(FEATURE GROUP)->HOLE_GEOM(GEOMETRY PARENT)->",
      "SPOT_1(OPERATION)[Rule: hole_group]", "    cycle not output"};
  // Children are listed in the order of their addresses.
  const bool drillingFirst =
      static_cast<const void*>(drilling) < static_cast<const void*>(spotting);
  // Addresses differ from run to run, so the two blocks are joined in whichever order holds now.
  // NCM stays inside the drilling block because a child is listed directly after its parent.
  for (const auto* block : drillingFirst ? std::vector{&drillingBlock, &spottingBlock}
                                         : std::vector{&spottingBlock, &drillingBlock})
    expected.insert(expected.end(), block->begin(), block->end());
  EXPECT_EQ(System::ListingWindow::Lines(), expected);

  // One object, with at-most: level 0 too; its path starts at its parent's label.
  System::ListingWindow::Clear();
  // Without the children NCM is left out, and the level 2 message stays out even with at-most.
  reg.ListResults(drilling, false, true);
  EXPECT_EQ(System::ListingWindow::Lines(),
            (std::vector<std::string>{
                "", "HOLE_GEOM(GEOMETRY PARENT)->", "DRILLING_1(OPERATION)[Rule: drill_rule]",
                "    no tool of diameter 6.6", "    informational, level 0"}));

  System::ListingWindow::Clear();
  // With the device closed the listing must leave no lines behind, although the same objects have
  // messages to show. The device is opened again before the lines are read.
  BASE_LISTWIN_close_device();
  reg.ListResults(group, true, true);
  BASE_LISTWIN_open_device();
  EXPECT_TRUE(System::ListingWindow::Lines().empty());
}

TEST_F(GeneratedObjectRegisterTest, CountsMessagesOfRegisteredObjectsOnly)
{
  reg.AddMessage(drilling, UString("a"), 1);
  reg.AddMessage(drilling, UString("b"), 0);
  reg.AddMessage(moves, UString("c"), 1);
  const PARAM* loose = PARAM_create(Cam::HoleDrilling::ThisClassId, UString("LOOSE"));
  reg.AddMessage(loose, UString("no record"), 1);
  // Messages count whatever their level: "a" and "b" make 2 for DRILLING_1 alone, and "c" on NCM
  // makes it 3 with the children. HOLES has none itself and reaches the same 3 through the tree.
  EXPECT_EQ(reg.CountMessages(drilling, false), 2);
  EXPECT_EQ(reg.CountMessages(drilling, true), 3);
  EXPECT_EQ(reg.CountMessages(group, true), 3);
  // LOOSE exists as an object but was never registered, so its message is not counted.
  EXPECT_EQ(reg.CountMessages(loose, true), 0);

  // Reset drops the records and the active state, while the objects themselves still exist in the
  // session.
  reg.Reset();
  EXPECT_FALSE(reg.IsActive());
  EXPECT_EQ(reg.CountMessages(group, true), 0);
}

// A second registration keeps the second record and files the object under its new parent only
// (before, it stayed under its former parent too and was listed there with its new record).
TEST_F(GeneratedObjectRegisterTest, SecondRegistrationMovesTheObject)
{
  // SetUp filed SPOT_1 under HOLE_GEOM. The first call moves it under DRILLING_1, and the repeated
  // call with the same parent must not file it there twice.
  add(spotting, R::kOperation, "SPOT_2", drilling, "spot_rule");
  add(spotting, R::kOperation, "SPOT_2", drilling, "spot_rule");
  EXPECT_EQ(reg.FindRecord(spotting)->name.str(), "SPOT_2");
  reg.AddMessage(spotting, UString("moved"), 1);
  EXPECT_EQ(reg.CountMessages(geometry, false), 0);
  EXPECT_EQ(reg.CountMessages(drilling, true), 1);
  reg.ListResults(group, true, false);
  const std::vector<std::string> lines = System::ListingWindow::Lines();
  // A leftover entry under HOLE_GEOM or a double one under DRILLING_1 would print the message more
  // than once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "    moved"), 1);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "->HOLES(FEATURE GROUP)->HOLE_GEOM(GEOMETRY PARENT)->DRILLING_1(OPERATION)->"),
      lines.end());
}

TEST_F(GeneratedObjectRegisterTest, NoObjectIsAContractFault)
{
  // The checking level is global. It is put back before the first ASSERT, since a failing ASSERT
  // leaves the test at once and would skip the restoring line.
  const int checking   = MACH__checking_level;
  MACH__checking_level = 1;
  System::Assert::ClearReports();
  reg.AddMessage(nullptr, UString("lost"), 1);
  R::ObjectRecord record;
  reg.RegisterObject(nullptr, record);
  MACH__checking_level                              = checking;
  const std::vector<System::Assert::Report> reports = System::Assert::Reports();
  // One report for each of the two calls with a null object. Both calls return, so the test can go
  // on and find that nothing was counted.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].text, "pObject != NULL");
  EXPECT_EQ(reg.CountMessages(nullptr, true), 0);
}
} // namespace
