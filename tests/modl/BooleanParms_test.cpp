// Boolean records driven as the host drives them: an extracted stock cut by a tool body, the
// closed-form volume, the tool record updated, body references, tools kept, and the Boolean
// saved, reloaded and updated.
#include "modl/BooleanParms.h"

#include "HistoryTestUtils.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BlockParms.h"
#include "modl/CopyBody.h"
#include "modl/History.h"
#include "support/HistoryFixtures2.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vorn;
using namespace Vorn::Test;
using ModlFeature::BooleanParameters;

TEST(BooleanParms, ExtractMinusToolGivesTheClosedFormVolumeAndFollowsTheTool)
{
  // The fixture returns its records in build order: the extract, the tool block, then the
  // subtraction that joins them. The result is asked of the extract, not of the subtraction,
  // because the Boolean changes its target's body in place of owning one.
  const ModelFixture m       = MakeExtractAndSubtract("subtract");
  const tag_t        extract = m.features[0], tool = m.features[1], subtract = m.features[2];
  const tag_t        result = FREC_ask_body_of_frec(extract);
  ASSERT_NE(result, NULL_TAG);
  EXPECT_NEAR(BodyVolumeMm3(result), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(BodyFaceCount(result), m.faces);
  // The stock stands as it was; the tool was consumed.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 100 * 80 * 20, 1e-3);
  EXPECT_EQ(BREF_ask_kteid_of_bref(tool), NULL_TAG);
  // The two bodies are the base stock and the cut extract; a tool left behind would make three.
  EXPECT_EQ(MODL_ask_history_bodies(m.part).size(), 2u);

  // The pocket's faces are the tool's.
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(result, faces);
  // Five faces are the pocket's four walls and its floor. The tool's top stands above the stock
  // and so leaves no face in the result.
  EXPECT_EQ(std::count_if(faces.begin(), faces.end(),
                          [&](tag_t f) { return MODL_ask_feature_of_rm_entity(f) == tool; }),
            5);

  FREC_ask_parms_of_frec(tool)->SetValue(BLOCK_feature_parms::kLength, 30);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // Only the tool's record was edited, so this volume shows that the update carried the change
  // through the Boolean: 160000 - 30 * 20 * 10 = 154000.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(extract)), 100 * 80 * 20 - 30 * 20 * 10,
              1e-6 * m.volume);
  FREC_ask_parms_of_frec(tool)->SetValue(BLOCK_feature_parms::kZ, 15);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // The stock is 20 thick, so raising the tool's base to 15 leaves a pocket 5 deep. The length of
  // 30 from the first edit still holds: 160000 - 3000 = 157000.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(extract)), 100 * 80 * 20 - 30 * 20 * 5,
              1e-6 * m.volume);
  EXPECT_EQ(FEAT_ask_object_status(subtract), FEAT_status_ok);
}

TEST(BooleanParms, BodyReferencesFollowTheToolIntoItsTarget)
{
  const ModelFixture m       = MakeExtractAndSubtract("brefs");
  const tag_t        extract = m.features[0], tool = m.features[1], subtract = m.features[2];
  const auto* parms = static_cast<const BooleanParameters*>(FREC_ask_parms_of_frec(subtract));
  EXPECT_TRUE(IsBoolean(subtract));
  EXPECT_EQ(parms->GetOperationType(), BooleanParameters::kSubtract);
  EXPECT_FALSE(parms->HasToolBodyCollector());
  // The list is empty for a Boolean that consumes its tool; the unite test below, which keeps its
  // tool, finds one entry.
  EXPECT_TRUE(parms->GetIndividualToolsEID().empty());
  EXPECT_EQ(BREF_ask_bref_of_frec(subtract), extract);
  EXPECT_EQ(BREF_ask_bref_of_eidbody(FREC_ask_body_of_frec(extract)), extract);
  EXPECT_EQ(BREF_ask_frecs_of_bref(extract), (std::vector<tag_t>{extract, subtract}));
  // Unlike the query above, this one also lists the consumed tool's record, placed before the
  // Boolean that used it.
  EXPECT_EQ(BREF_ask_all_frecs_of_bref(extract), (std::vector<tag_t>{extract, tool, subtract}));
  EXPECT_EQ(BREF_ask_curr_top_bref_of_frec(tool), extract);
  EXPECT_EQ(BREF_ask_curr_top_bref_of_frec(m.base), m.base);
  // The Boolean still names the tool's own reference, although the tool's current top reference is
  // now the extract.
  EXPECT_EQ(BREF_ask_tool_bref_of_meta(subtract), tool);
  EXPECT_EQ(FREC_ask_brefs(subtract), std::vector<tag_t>{extract});

  // Suppressed, the Boolean gives its tool back.
  SUP_set_suppress_frec(subtract, true);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_EQ(BREF_ask_curr_top_bref_of_frec(tool), tool);
  // The whole 20 x 20 x 40 block comes back, not just the 10 mm of it that lay in the stock.
  EXPECT_NEAR(BodyVolumeMm3(BREF_ask_kteid_of_bref(tool)), 20 * 20 * 40, 1e-6);
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(extract)), 100 * 80 * 20, 1e-3);
}

TEST(BooleanParms, UniteKeepingTheToolLeavesTheToolBody)
{
  const ModelFixture m = MakeExtractAndSubtract("unite");
  // The pin is a 10 mm cube standing on the stock's top at z = 20. The two touch without
  // overlapping, so the union gains the full 1000.
  const tag_t        pin =
      MODL_create_feature(m.part, BLOCK_feature_parms::ThisClassId, {0, 0, 20, 10, 10, 10});
  // The final true keeps the tool, so the pin must have its own body and remain its own top
  // reference after the update.
  const tag_t join =
      ModlFeature::CreateBooleanFeature(m.part, BooleanParameters::kUnite, m.base, {pin}, true);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 100 * 80 * 20 + 1000, 1e-3);
  EXPECT_NEAR(BodyVolumeMm3(BREF_ask_kteid_of_bref(pin)), 1000, 1e-6);
  EXPECT_EQ(BREF_ask_curr_top_bref_of_frec(pin), pin);
  EXPECT_EQ(static_cast<const BooleanParameters*>(FREC_ask_parms_of_frec(join))
                ->GetIndividualToolsEID()
                .size(),
            1u);
}

TEST(BooleanParms, BadBooleansAreRefused)
{
  const ModelFixture m      = MakeExtractAndSubtract("refused_boolean");
  // Returning normally is a failure here, and so is an error with another code. An exception of
  // another type is not caught and fails the test through the framework.
  const auto         raises = [](auto f)
  {
    try
    {
      f();
      ADD_FAILURE() << "no error";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), Modl::kErrorBadParameter);
    }
  };
  // The count is taken before the calls so that a refused Boolean can be shown to leave no record
  // in the part.
  const std::size_t before = FREC_ask_frecs_of_part(m.part).size();
  // Here the operation number 4 is what gets refused. The next three calls keep operation 2 and
  // vary the bodies: no tools, the target as its own tool, and a Boolean's record as the target.
  raises([&] { ModlFeature::CreateBooleanFeature(m.part, 4, m.base, {m.features[0]}); });
  raises([&] { ModlFeature::CreateBooleanFeature(m.part, 2, m.base, {}); });
  raises([&] { ModlFeature::CreateBooleanFeature(m.part, 2, m.base, {m.base}); });
  raises([&] { ModlFeature::CreateBooleanFeature(m.part, 2, m.features[2], {m.base}); });
  EXPECT_EQ(FREC_ask_frecs_of_part(m.part).size(), before);
}

TEST(BooleanParms, TheSubtractionSurvivesSaveReloadAndUpdate)
{
  const ModelFixture m       = MakeExtractAndSubtract("subtract_saved");
  const tag_t        part    = SaveAndReload(m.part, "subtract_saved");
  // Records are looked up again in the reloaded part, since the fixture's tags belong to the part
  // that was saved.
  const tag_t        extract = SameRecordIn(part, m.features[0]);
  const tag_t        tool    = SameRecordIn(part, m.features[1]);
  // Checked before any update, so the volume comes from what was saved and reloaded, not from a
  // rebuild.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(extract)), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(BREF_ask_tool_bref_of_meta(SameRecordIn(part, m.features[2])), tool);
  EXPECT_EQ(BREF_ask_curr_top_bref_of_frec(tool), extract);
  ASSERT_EQ(MODL_update_part(part), 0);
  FREC_ask_parms_of_frec(tool)->SetValue(BLOCK_feature_parms::kWidth, 40);
  ASSERT_EQ(MODL_update_part(part), 0);
  // Doubling the tool's width to 40 doubles the pocket: 160000 - 20 * 40 * 10 = 152000. The
  // reloaded records must still be linked for the edit to reach the extract.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(extract)), 100 * 80 * 20 - 20 * 40 * 10,
              1e-6 * m.volume);
  EXPECT_EQ(MODL_ask_history_bodies(part).size(), 2u);
}

// A Boolean the kernel refuses is told as a refusal with the kernel's report, never as a result
// without material: the user looks for the faulty input, not for a tool that swallows the stock.
TEST(BooleanParms, ARefusedBooleanSaysItWasRefused)
{
  const ModelFixture m    = MakeExtractAndSubtract("refused");
  const tag_t        tool = m.features[1];
  // The edit gives the update a reason to run the Boolean again, so that it meets the forced
  // outcome.
  FREC_ask_parms_of_frec(tool)->SetValue(BLOCK_feature_parms::kLength, 30);
  const int report[] = {QB_boolean_report_faulty_input};
  QB_TEST_force_boolean_outcome(1, QB_boolean_result_failed, 1, report);
  std::vector<MODL_update_failure_t> failures;
  const int                          code = MODL_update_part(m.part, &failures);
  // The forced outcome is cleared before the first assertion, because a failing ASSERT leaves the
  // test at once and would carry the setting into later tests.
  QB_TEST_force_boolean_outcome(0, 0, 0, nullptr);
  EXPECT_NE(code, 0);
  ASSERT_FALSE(failures.empty());
  EXPECT_EQ(failures.front().message.find("leaves no material"), std::string::npos)
      << failures.front().message;
  EXPECT_NE(failures.front().message.find("refused"), std::string::npos)
      << failures.front().message;
}
