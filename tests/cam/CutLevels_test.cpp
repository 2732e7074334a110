// Cut levels of a planar-milling operation: automatic levels from the planar faces of a modelled
// part that face the tool, which follow the part when it changes, user ranges kept through save
// and reload, and the edits the levels refuse.
#include "CamTestSession.h"
#include "cam/CutLevels.h"
#include "cam/Opr.h"
#include "modl/BlockParms.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/Undo.h"
#include "part/PartFile.h"

#include <filesystem>

using namespace Vorn;

namespace
{
// A block 100 x 60 x 40 standing on z = 0 with a pocket 30 x 30 from its top, 15 deep.
class CutLevelsTest : public Test::ThreeOperationSession
{
protected:
  // The base SetUp comes first because it makes the part and the setup used here. The features are
  // then built and updated before the body is handed to the operation, so the levels see the block
  // with its pocket.
  void SetUp() override
  {
    ThreeOperationSession::SetUp();
    base = MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 60, 40});
    // The first two values are the middle in x and y and the third is the bottom: x runs 20 - 15
    // to 20 + 15, so 5 to 35, and z from 25 to 55. The tool body rises above the block's top at
    // 40, so the pocket is open there with its floor at 25.
    tool = MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {20, 0, 25, 30, 30, 30});
    ModlFeature::CreateBooleanFeature(m_part, ModlFeature::BooleanParameters::kSubtract, base,
                                      {tool});
    ASSERT_EQ(MODL_update_part(m_part), 0);
    mill = dynamic_cast<PMOP*>(cam.Operation("FACE_MILLING"));
    ASSERT_NE(mill, nullptr);
    // The tag list under 3000 gives the update the part to measure. A later test empties it and
    // the update then fails.
    ASSERT_TRUE(mill->set_tag_vla(3000, {FREC_ask_body_of_frec(base)}));
    ASSERT_TRUE(PMOP_set_global_depth_per_cut(mill, 10.0));
  }
  // Reads the levels as they stand and updates nothing, so a test calls PMOP_update_cut_levels
  // first when the part or the axis has changed.
  std::vector<double> heights() { return CLV__ask_cut_heights(PMOP_ask_cut_levels(mill)); }

  tag_t base = NULL_TAG, tool = NULL_TAG;
  PMOP* mill = nullptr;
};

void expectHeights(const std::vector<double>& got, const std::vector<double>& want)
{
  // The sizes must agree before the loop, which indexes got by the length of want.
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-9) << "level " << i;
}
} // namespace

TEST_F(CutLevelsTest, AutomaticLevelsGoFromTheTopToTheLowestFloorAndFollowThePart)
{
  ASSERT_EQ(PMOP_ask_clv_range_type(mill), 0);
  ASSERT_TRUE(PMOP_update_cut_levels(mill));
  // From the top at 40 a step of 10 gives 30. The next step would reach 20, below the floor, so
  // the last cut is at 25.
  expectHeights(heights(), {40, 30, 25});
  const CLV_s* levels = PMOP_ask_cut_levels(mill);
  // Levels are the bounds of the ranges, here 40 and 25. The cut at 30 comes from the depth per
  // cut and is no level of its own.
  EXPECT_EQ(CLV__ask_num_levels(levels), 2) << "the top and the pocket floor";
  EXPECT_DOUBLE_EQ(CLV__ask_level_depth_per_cut(levels, 1), 10.0);

  // Changing the parameter is the first of three steps: the part update rebuilds the body, and the
  // level update then reads the new floor. At 20 the two steps of 10 come out even.
  FREC_ask_parms_of_frec(tool)->SetValue(BLOCK_feature_parms::kZ, 20);
  ASSERT_EQ(MODL_update_part(m_part), 0);
  ASSERT_TRUE(PMOP_update_cut_levels(mill));
  expectHeights(heights(), {40, 30, 20});

  // Along another tool axis other faces face the tool: along +x the block's end at x = 50 and
  // the pocket's wall at x = 5 (the pocket spans 5 .. 35).
  const double side[3] = {1, 0, 0};
  ASSERT_TRUE(mill->set_tool_axis(side));
  ASSERT_TRUE(PMOP_update_cut_levels(mill));
  // The last step is short: from 10 the next full step would be 0, beyond the wall at 5.
  expectHeights(heights(), {50, 40, 30, 20, 10, 5});
}

TEST_F(CutLevelsTest, WithoutFacesFacingTheToolOrAStepTheLevelsStay)
{
  ASSERT_TRUE(PMOP_update_cut_levels(mill));
  const double down[3] = {0, 0, -1};
  ASSERT_TRUE(mill->set_tool_axis(down));
  EXPECT_TRUE(PMOP_update_cut_levels(mill)) << "the block's bottom faces -z";
  // One facing height gives a top with no range below it, so there is a single cut height.
  expectHeights(heights(), {0});
  EXPECT_FALSE(PMOP_set_global_depth_per_cut(mill, 0.0));
  EXPECT_FALSE(PMOP_set_global_depth_per_cut(mill, -1.0));
  // With no body left the update returns false and keeps the levels of the last good one, the
  // single height 0.
  ASSERT_TRUE(mill->set_tag_vla(3000, {}));
  EXPECT_FALSE(PMOP_update_cut_levels(mill));
  expectHeights(heights(), {0});
}

TEST_F(CutLevelsTest, UserRangesSurviveReloadAndUndo)
{
  ASSERT_TRUE(PMOP_update_cut_levels(mill));
  // The switch to user ranges follows an automatic update, so the edits below start from the
  // levels 40 and 25.
  ASSERT_TRUE(PMOP_set_clv_range_type(mill, 1));
  CLV_s*       levels = PMOP_ask_cut_levels(mill);
  const double p33[3] = {0, 0, 33}, p12[3] = {0, 0, 12}, p45[3] = {0, 0, 45};
  // Removes the automatic floor at 25 and leaves the top alone, ready for the user's ranges.
  ASSERT_TRUE(CLV__remove_level(levels, CLV__ask_bottom_level(levels)));
  ASSERT_TRUE(CLV__add_level(levels, 4, p12, 4.0));
  ASSERT_TRUE(CLV__add_level(levels, 4, p33, 5.0)) << "goes above 12";
  EXPECT_FALSE(CLV__add_level(levels, 4, p33, 5.0)) << "the height is taken";
  EXPECT_FALSE(CLV__add_level(levels, 4, p45, 5.0)) << "above the top";
  EXPECT_FALSE(CLV__remove_level(levels, 0)) << "the top stays";
  // Level 1 is at 33 and level 2 at 12. Moving level 1 to 12 would put both at one height, so the
  // edit is refused.
  EXPECT_FALSE(CLV__edit_level(levels, 1, 4, p12, 1.0)) << "out of height order";
  EXPECT_FALSE(CLV__set_level_depth_per_cut(levels, 1, -1.0));
  PMOP_write_cut_level_records(mill);
  // The range down to 33 steps by 5: 40, 35, then 33 because 30 would pass it. The range down to
  // 12 steps by 4: 29, 25, 21, 17, 13, then 12.
  expectHeights(heights(), {40, 35, 33, 29, 25, 21, 17, 13, 12});

  // An update keeps user ranges.
  ASSERT_TRUE(PMOP_update_cut_levels(mill));
  expectHeights(heights(), {40, 35, 33, 29, 25, 21, 17, 13, 12});

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "drop range", &mark), 0);
  // Index 2 is the level at 12, since the top is 0 and 33 is 1. Without it the cuts end at 33.
  ASSERT_TRUE(CLV__remove_level(levels, 2));
  PMOP_write_cut_level_records(mill);
  expectHeights(heights(), {40, 35, 33});
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  // Undo brings back the operation's records. The levels in use are separate from them and have to
  // be read again before the heights are right.
  PMOP_read_cut_level_records(mill);
  expectHeights(heights(), {40, 35, 33, 29, 25, 21, 17, 13, 12});

  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "clv.prt";
  PartFile::Save(m_part, path.string());
  // Empties the session, so mill and levels must not be used from here on. What is compared below
  // comes from the file alone.
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path.string());
  PMOP*       loaded = nullptr;
  for (const tag_t tag : PART_cycle_objects(part, PMOP::ThisClassId))
    loaded = OM::TagToTypedPointer<PMOP>(tag);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(PMOP_ask_clv_range_type(loaded), 1);
  expectHeights(CLV__ask_cut_heights(PMOP_ask_cut_levels(loaded)),
                {40, 35, 33, 29, 25, 21, 17, 13, 12});
}
