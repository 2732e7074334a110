// Region boundary features on a modelled pocket: the faces its picked rim encloses around the
// floor, the options the host's region search receives, and the faces following the part through
// a change of the model, save and reload, undo and bad input.
#include "feature_sets/Cam_RegionBoundaryFeature.h"

#include "FeatureSetsTestSupport.h"
#include "cam/RegionSearch.h"
#include "cam/ScCollector.h"
#include "feature_sets/Cam_RegionBoundaryRule.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/SweepParms.h"
#include "om/Undo.h"
#include "part/PartFile.h"
#include "support/ModelFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace Vorn;
using Cam::RegionBoundaryFeature;
using Cam::RegionBoundaryFeatureFactory;
using Cam::RegionBoundaryRule;

namespace
{
using Pocket = Vorn::Test::PocketPicks;

// Picks the body, floor and rim edges of a modelled pocket, from which the tests build a region
// boundary feature with the rim as its collector and a seed face. Faces reach the feature through
// an update, while a test that calls the rule's Evaluate collects them in its own vector. The
// record of the host's last region search is shared by all features, so it has to be read before
// another search runs.
Pocket makePocket(const char* name, bool inch = false)
{
  return Vorn::Test::PickPocketedPlate(name, inch);
}

// The factory and Clone take the part as an object pointer, while the picks hold it as a tag.
OM::TaggedObject* owner(tag_t part)
{
  return OM::TagToTypedPointer<OM::TaggedObject>(part);
}

std::vector<tag_t> facesOf(const RegionBoundaryFeature* feature)
{
  std::vector<tag_t> faces;
  feature->GetEntities(faces);
  return faces;
}

class RegionBoundaryFeatureTest : public FeatureSetsTest::Session
{
protected:
  // The rule and feature classes are registered on top of the base session, before a test creates
  // or loads an object of either.
  void SetUp() override
  {
    FeatureSetsTest::Session::SetUp();
    Cam::RegisterRegionBoundaryRuleSchema();
    Cam::RegisterRegionBoundaryFeatureSchema();
  }

  RegionBoundaryFeature* make(const Pocket& p, tag_t seed)
  {
    // The rim goes in as a single edge rule. The seed is passed on unchecked, which lets the
    // bad-input test hand over an edge or a null tag.
    SC_collector* rim =
        SC_collectorFactory::from_rules(p.model.part, {{SC_rule_type_edges, p.rim}});
    return RegionBoundaryFeatureFactory::CreateFeature(owner(p.model.part),
                                                       UString("REGION_BOUNDARY"), rim, seed);
  }
};
} // namespace

TEST_F(RegionBoundaryFeatureTest, TheFactorysFeatureHoldsThePocketAfterItsOneUpdate)
{
  for (bool inch : {false, true})
  {
    SCOPED_TRACE(inch ? "inch part" : "millimetre part");
    const Pocket p = makePocket(inch ? "region_in" : "region_mm", inch);
    ASSERT_EQ(p.rim.size(), 8u);
    // The call count runs on from earlier searches, so the check is on its increase by one.
    const int              calls   = CAMGM_ask_last_region_search().calls;
    RegionBoundaryFeature* feature = make(p, p.floor);
    EXPECT_EQ(CAMGM_ask_last_region_search().calls, calls + 1) << "one update";
    EXPECT_EQ(feature->GetType(), UString("REGION_BOUNDARY"));
    EXPECT_EQ(PART_ask_part_of_object(feature->Tag()), p.model.part);
    const std::vector<tag_t> faces = facesOf(feature);
    // Nine is the floor and eight more faces, as many as the rim has edges.
    EXPECT_EQ(faces.size(), 9u);
    EXPECT_NE(std::find(faces.begin(), faces.end(), p.floor), faces.end());

    RegionBoundaryRule* rule = feature->GetRegionBoundaryRule();
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetSeed(), p.floor);
    EXPECT_EQ(rule->GetAngleTolerance(), 0.0);
    EXPECT_FALSE(rule->GetTraverseInteriorEdges());
    EXPECT_FALSE(rule->GetUseTangentEdgeAngles());
    EXPECT_EQ(feature->Clone(owner(p.model.part)), nullptr);

    rule->SetTraverseInteriorEdges(true);
    // The setter changes the rule; logging the feature makes the update search again with the new
    // option. The count then goes from 9 to 11.
    UPDATE_log_object_to_update(feature);
    UPDATE_do_update();
    EXPECT_EQ(facesOf(feature).size(), 11u) << "the hole in the floor taken in";
  }
}

TEST_F(RegionBoundaryFeatureTest, TheHostReceivesTheAngleInRadiansOnlyWithTangentAnglesOn)
{
  const Pocket           p       = makePocket("region_angle");
  RegionBoundaryFeature* feature = make(p, p.floor);
  RegionBoundaryRule*    rule    = feature->GetRegionBoundaryRule();

  // The vector is appended to, not cleared.
  std::vector<tag_t> faces = {p.body};
  rule->SetAngleTolerance(90);
  rule->Evaluate(faces);
  EXPECT_EQ(CAMGM_ask_last_region_search().angle, 0.0) << "tangent angles off";
  EXPECT_FALSE(CAMGM_ask_last_region_search().second);
  // The body put in beforehand and the nine faces found make ten.
  ASSERT_EQ(faces.size(), 10u);
  EXPECT_EQ(faces.front(), p.body);

  rule->SetUseTangentEdgeAngles(true);
  // Without this the second call would append to the ten entries already there and give nineteen.
  faces.clear();
  rule->Evaluate(faces);
  // The comparison is exact, and the value differs in its last digits from the double nearest to
  // half of pi, 1.5707963267948966. A more precise conversion factor in the rule would therefore
  // fail here.
  EXPECT_EQ(CAMGM_ask_last_region_search().angle, 1.5707963267948954);
  EXPECT_EQ(faces.size(), 9u);
}

TEST_F(RegionBoundaryFeatureTest, TheFacesFollowThePocketWhenTheModelDeepensIt)
{
  const Pocket           p       = makePocket("region_deepen");
  RegionBoundaryFeature* feature = make(p, p.floor);
  ASSERT_EQ(facesOf(feature).size(), 9u);

  // The feature is not logged for update in this test: the change of the model has to reach it by
  // itself.
  FREC_ask_parms_of_frec(p.model.features[1])->SetValue(SWEEP_extruded_parms::kStart, -15);
  Vorn::Test::UpdateOrThrow(p.model.part);
  UPDATE_do_update();

  const std::vector<tag_t> faces = facesOf(feature);
  ASSERT_EQ(faces.size(), 9u);
  // The deepened floor is a new face with another tag, so a feature that kept its old list would
  // fail here.
  EXPECT_EQ(std::find(faces.begin(), faces.end(), p.floor), faces.end()) << "built anew";
  double lowest = 1e9;
  for (tag_t f : faces)
    lowest = std::min(lowest, Vorn::Test::FaceLowZ(f));
  // The height is given in part units and scaled to the kernel's: the floor was at 15 and is now
  // at 10.
  EXPECT_NEAR(lowest, 10 * p.partToKernel, 1e-12) << "the floor 5 lower";
  EXPECT_NE(feature->GetStatus(), NCFEAT::kNotValid);
}

TEST_F(RegionBoundaryFeatureTest, RuleAndFacesComeBackAfterSaveAndReloadAndUndoRestoresTheAngle)
{
  const Pocket           p       = makePocket("region_saved");
  RegionBoundaryFeature* feature = make(p, p.floor);
  RegionBoundaryRule*    rule    = feature->GetRegionBoundaryRule();

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "angle", &mark), 0);
  rule->SetAngleTolerance(2.5);
  rule->SetUseTangentEdgeAngles(true);
  rule->SetTraverseInteriorEdges(true);
  // One mark covers the three setters, so a single undo takes them all back.
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(rule->GetAngleTolerance(), 0.0);
  EXPECT_FALSE(rule->GetUseTangentEdgeAngles());

  // Tangent angles stay off after the undo, so the 11 faces come from the interior edges alone.
  // The angle is set only to see that it is saved.
  rule->SetAngleTolerance(2.5);
  rule->SetTraverseInteriorEdges(true);
  UPDATE_log_object_to_update(feature);
  UPDATE_do_update();
  ASSERT_EQ(facesOf(feature).size(), 11u);

  const std::string path = ::testing::TempDir() + "region_boundary_reload.prt";
  // Removes a file left by an earlier run, so that Load can only read what this test saves.
  std::remove(path.c_str());
  PartFile::Save(p.model.part, path);
  const tag_t              loaded = PartFile::Load(path);
  const std::vector<tag_t> found  = PART_cycle_objects(loaded, RegionBoundaryFeature::ThisClassId);
  ASSERT_EQ(found.size(), 1u);
  const auto* back = OM::TagToTypedPointer<RegionBoundaryFeature>(found.front());
  ASSERT_NE(back, nullptr);
  const RegionBoundaryRule* backRule = back->GetRegionBoundaryRule();
  ASSERT_NE(backRule, nullptr);
  EXPECT_EQ(backRule->GetAngleTolerance(), 2.5);
  EXPECT_TRUE(backRule->GetTraverseInteriorEdges());
  EXPECT_FALSE(backRule->GetUseTangentEdgeAngles());
  // The loaded part has tags of its own, so the seed can be checked for being set but not compared
  // with p.floor.
  EXPECT_NE(backRule->GetSeed(), 0u);
  // No update is called between Load and this check.
  EXPECT_EQ(facesOf(back).size(), 11u);
  std::remove(path.c_str());
}

TEST_F(RegionBoundaryFeatureTest, BadInputLeavesTheFeatureWithNoFacesAndRaisesNothing)
{
  const Pocket p     = makePocket("region_bad");
  // The second plate is there only to supply a floor that does not lie on the first plate's body.
  const Pocket other = makePocket("region_other");
  struct Case
  {
    const char* name;
    tag_t       seed;
  };
  for (const Case& c : {Case{"a seed on another body", other.floor},
                        Case{"a seed that is an edge", p.rim.front()}, Case{"no seed", NULL_TAG}})
  {
    SCOPED_TRACE(c.name);
    RegionBoundaryFeature* feature = nullptr;
    EXPECT_NO_THROW(feature = make(p, c.seed));
    ASSERT_NE(feature, nullptr);
    EXPECT_TRUE(facesOf(feature).empty());
  }

  RegionBoundaryFeature* feature = make(p, p.floor);
  RegionBoundaryRule*    rule    = feature->GetRegionBoundaryRule();
  // Needed for the loop below: with tangent angles off the host is sent 0.0 in place of the angle,
  // and the bad values would never reach it.
  rule->SetUseTangentEdgeAngles(true);
  for (double degrees :
       {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
  {
    SCOPED_TRACE(degrees);
    rule->SetAngleTolerance(degrees);
    UPDATE_log_object_to_update(feature);
    EXPECT_NO_THROW(UPDATE_do_update());
    EXPECT_TRUE(facesOf(feature).empty()) << "the host refuses the angle";
    EXPECT_NE(CAMGM_ask_last_region_search().code, 0);
  }

  // The pocket suppressed: its rim and floor leave the model, the collector's elements are
  // emptied in place and the feature stays, with no faces.
  rule->SetAngleTolerance(0.0);
  SUP_set_suppress_frec(p.model.features[1], true);
  EXPECT_NO_THROW(Vorn::Test::UpdateOrThrow(p.model.part));
  UPDATE_do_update();
  EXPECT_TRUE(facesOf(feature).empty());
  EXPECT_NE(TAG_ask_pointer_of_tag(feature->Tag()), nullptr);
  const std::vector<SC_rule_t> rules = rule->GetCollector()->AskRules();
  ASSERT_EQ(rules.size(), 1u);
  // All eight rim inputs keep their places as null tags; none is dropped from the rule.
  EXPECT_EQ(std::count(rules[0].inputs.begin(), rules[0].inputs.end(), NULL_TAG), 8);
}
