// The solid in-process workpiece: a plate drilled by plunging operations, calculated into an IPW
// part whose input blank is the plate's block; the stock after each operation measured against
// the kernel's own Boolean of the sweeps so far.
#include "inprocess/Cam_SolidIpw.h"

#include "cam/PathEntity.h"
#include "cam/Setup.h"
#include "cam/ToolPath.h"
#include "inprocess/Cam_SIPW.h"
#include "inprocess/Cam_ToolPathVolume.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/ToolBodies.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "SolidIpwPlate.h"
#include "support/CamFixture.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Vorn
{
namespace
{
using Cam::SolidIpw;
using namespace IpwTest;

bool calculate(const Plate& p)
{
  return SolidIpw().Calculate(Part::GetPartOfObject(p.cam), Part::GetPartOfObject(p.ipw));
}

// The IPW part's browsable records in history order by name, each group followed by its members'
// kinds, indented.
std::vector<std::string> historyOf(tag_t part)
{
  std::vector<std::string> kinds;
  for (tag_t frec : FREC_ask_frecs_of_part(part))
  {
    if (FSET_frec_ask_group_of_member(frec) != NULL_TAG)
      continue;
    kinds.push_back(FREC_ask_displayed_legacy_name(frec).str());
    if (FSET_FrecIsFeatureGroup(frec))
      for (tag_t member : FSET_GetMembersOfFeatureSet(frec))
        kinds.push_back("  " + FREC_ask_type_text(member).str());
  }
  return kinds;
}

std::vector<tag_t> groupMembers(tag_t part, const char* name)
{
  const tag_t group = FREC_ask_frec_from_name(part, name);
  return group != NULL_TAG ? FSET_GetMembersOfFeatureSet(group) : std::vector<tag_t>();
}

double stock(const Plate& p)
{
  return volumeOf(FREC_ask_body_of_frec(p.input));
}

TEST(SolidIpw, EachOperationGetsItsGroupBehindThePreviousOneAndCutsTheStock)
{
  const Plate p = drilledPlate("ipw_plate", {{"DRILL_A", -30, 0}, {"DRILL_B", 0, 0},
                                             {"DRILL_C", 30, 10}});
  System::ListingWindow::Clear();
  ASSERT_TRUE(calculate(p));
  EXPECT_EQ(historyOf(p.ipw),
            (std::vector<std::string>{"BLOCK(1)", "Input Blank", "DRILL_A", "  TOOL_PATH_VOLUME",
                                      "  EXTRACT_BODY", "  BOOLEAN", "DRILL_B",
                                      "  TOOL_PATH_VOLUME", "  EXTRACT_BODY", "  BOOLEAN",
                                      "DRILL_C", "  TOOL_PATH_VOLUME", "  EXTRACT_BODY",
                                      "  BOOLEAN"}));
  const double hole = kPi * kRadius * kRadius * kPlate;
  const double full = kLength * kWidth * kPlate;
  EXPECT_NEAR(stock(p), full - 3 * hole, kAccuracy * hole);

  // The cut is the kernel's: the block less the union of the sweeps, measured on copies.
  tag_t reference = NULL_TAG;
  ASSERT_EQ(QB_ENTITY_copy_2(FREC_ask_body_of_frec(FREC_ask_frecs_of_part(p.ipw).front()), nullptr,
                             &reference, nullptr),
            0);
  for (const char* name : {"DRILL_A", "DRILL_B", "DRILL_C"})
  {
    const std::vector<tag_t> members = groupMembers(p.ipw, name);
    ASSERT_EQ(members.size(), 3u) << name;
    for (tag_t body : Cam::SIPW::GetBodiesOfFeature(FREC_ask_frec(members[0])))
    {
      tag_t tool = NULL_TAG;
      ASSERT_EQ(QB_ENTITY_copy_2(body, nullptr, &tool, nullptr), 0);
      std::string message;
      ASSERT_EQ(Modl::Combine(reference, {tool}, QB_boolean_subtract, message), 0) << message;
    }
    // The subtraction keeps its tool, the extract, and works on the input blank.
    const auto* boolean = dynamic_cast<ModlFeature::BooleanParameters*>(
        FREC_ask_parms_of_frec(members[2]));
    ASSERT_NE(boolean, nullptr);
    EXPECT_TRUE(boolean->GetKeepToolOption());
    EXPECT_EQ(boolean->GetOperationType(), ModlFeature::BooleanParameters::kSubtract);
    EXPECT_EQ(boolean->GetIndividualTools(), FREC_ask_brefs(members[1]));
    EXPECT_EQ(FREC_ask_parent(members[2]), p.input);
    EXPECT_TRUE(EXTRBDY_is_extracted_frec(members[1]));
  }
  EXPECT_NEAR(stock(p), volumeOf(reference), 1e-6 * full);

  const std::string listing = System::ListingWindow::Text();
  EXPECT_NE(listing.find("Start exporting operations for CAM part ipw_plate to Solid IPW"),
            std::string::npos);
  EXPECT_NE(listing.find("Finish exporting operation DRILL_C to Solid IPW"), std::string::npos);
  EXPECT_NE(listing.find("Finish exporting operations for CAM part ipw_plate to Solid IPW"),
            std::string::npos);

  // Replaying the saved history gives the same workpiece.
  const std::string file = ::testing::TempDir() + "ipw_plate_ipw.prt";
  PartFile::Save(p.ipw, file);
  const tag_t reloaded = PartFile::Load(file);
  MODL_update_part(reloaded, nullptr, true);
  tag_t input = NULL_TAG;
  for (tag_t frec : FREC_ask_frecs_of_part(reloaded))
    if (FREC_ask_custom_name(frec) == UString("Input Blank"))
      input = frec;
  ASSERT_NE(input, NULL_TAG);
  EXPECT_NEAR(volumeOf(FREC_ask_body_of_frec(input)), full - 3 * hole, kAccuracy * hole);
}

TEST(SolidIpw, AMissedStockAndAnOperationWithoutPathChangeNothingAndTheCalculationGoesOn)
{
  const Plate p =
      drilledPlate("ipw_missed", {{"OUTSIDE", 500, 0}, {"NO_PATH", 0, 0}, {"DRILL", 0, 0}});
  ASSERT_TRUE(calculate(p));
  // The sweep that misses the plate gets no subtraction; the pathless operation its sweep alone.
  EXPECT_EQ(groupMembers(p.ipw, "OUTSIDE").size(), 2u);
  const std::vector<tag_t> alone = groupMembers(p.ipw, "NO_PATH");
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_TRUE(Cam::SIPW::GetBodiesOfFeature(FREC_ask_frec(alone[0])).empty());
  EXPECT_EQ(groupMembers(p.ipw, "DRILL").size(), 3u);
  const double hole = kPi * kRadius * kRadius * kPlate;
  EXPECT_NEAR(stock(p), kLength * kWidth * kPlate - hole, kAccuracy * hole);
}

// An operation whose tool sweeps nothing (it has no tool) keeps its sweep alone and the operations
// after it still cut; the caller's part context comes back and the finish line is logged.
TEST(SolidIpw, AnOperationWithoutToolKeepsItsSweepAloneAndTheCallersContextComesBack)
{
  const Plate p = drilledPlate("ipw_no_tool", {{"DRILL", 0, 0}, {"NO_TOOL", 30, 0, ""},
                                                {"AFTER", -30, 0}});
  System::ListingWindow::Clear();
  Part::Context::SetWorkPart(p.cam);
  Part::Context::SetRootPart(p.cam);
  EXPECT_TRUE(calculate(p));
  EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), p.cam);
  EXPECT_EQ(Part::Context::GetCoreRootPartTag(), p.cam);
  EXPECT_EQ(groupMembers(p.ipw, "DRILL").size(), 3u);
  EXPECT_EQ(groupMembers(p.ipw, "NO_TOOL").size(), 1u);
  EXPECT_EQ(groupMembers(p.ipw, "AFTER").size(), 3u);
  const double hole = kPi * kRadius * kRadius * kPlate;
  EXPECT_NEAR(stock(p), kLength * kWidth * kPlate - 2 * hole, kAccuracy * hole);
  EXPECT_NE(System::ListingWindow::Text().find(
                "Finish exporting operations for CAM part ipw_no_tool to Solid IPW"),
            std::string::npos);
}

// Only an extract-body record named exactly "Input Blank" or "Input IPW" is the input.
TEST(SolidIpw, WithoutItsInputFeatureTheCalculationRaisesAndChangesNothing)
{
  struct Case
  {
    const char* name;
    bool        extract;
  };
  for (const Case c : {Case{"", false}, Case{"Input Blank", false}, Case{"input blank", true},
                       Case{"Input IPW ", true}})
  {
    SCOPED_TRACE(c.name);
    const Plate p = drilledPlate("ipw_no_input", {{"DRILL", 0, 0}}, false);
    if (*c.name)
    {
      const tag_t block = blockRecord(p.ipw);
      tag_t       named = block;
      if (c.extract)
      {
        ASSERT_EQ(EXTRBDY_create_frec(p.ipw, {FREC_ask_body_of_frec(block)}, &named), 0);
      }
      FREC_set_custom_name(named, UString(c.name));
      MODL_update_part(p.ipw);
    }
    const std::size_t records = FREC_ask_frecs_of_part(p.ipw).size();
    try
    {
      calculate(p);
      ADD_FAILURE() << "no error";
    }
    catch (const Error::Exception& error)
    {
      EXPECT_EQ(error.code(), 3935130);
      EXPECT_EQ(error.message(), "Solid IPW feature not found. Was it deleted or renamed?");
    }
    EXPECT_EQ(FREC_ask_frecs_of_part(p.ipw).size(), records);
  }
}
} // namespace
} // namespace Vorn
