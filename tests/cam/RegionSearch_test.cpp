// The host's region search on a modelled pocket: which faces a boundary of picked edges encloses
// around a seed face, how tangent edges and hole loops change that, and what it refuses.
#include "cam/RegionSearch.h"

#include "CamTestSession.h"
#include "cam/ScCollector.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/SweepParms.h"
#include "om/Update.h"
#include "support/ModelFixtures.h"
#include "sys/Memory.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <vector>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
using Pocket = PocketPicks;

Pocket makePocket(bool inch)
{
  return PickPocketedPlate(inch ? "pocket_in" : "pocket_mm", inch);
}

tag_t firstLine(const std::vector<tag_t>& edges)
{
  for (tag_t e : edges)
    if (VK_edge_ask_type(e) == 3001)
      return e;
  return NULL_TAG;
}

std::vector<tag_t> search(SC_collector* collector, tag_t seed, double angle, bool interior)
{
  tag_t*    faces = nullptr;
  const int n = CAMGM_GetFacesFromEdgeSelection(collector, seed, angle, interior, false, &faces);
  std::vector<tag_t> result(faces, faces + n);
  SM_free(faces);
  return result;
}

class RegionSearchTest : public CamSession, public ::testing::WithParamInterface<bool>
{
};
} // namespace

TEST_P(RegionSearchTest, ThePocketRimEnclosesItsWallsCornersAndFloor)
{
  const Pocket p = makePocket(GetParam());
  ASSERT_NE(p.floor, NULL_TAG);
  ASSERT_EQ(p.rim.size(), 8u) << "four sides and four corners";
  ASSERT_EQ(BodyFaceCount(p.body), p.model.faces);
  SC_collector* rim = SC_collectorFactory::from_rules(p.model.part, {{SC_rule_type_edges, p.rim}});

  const std::vector<tag_t> region = search(rim, p.floor, 0.0, false);
  ASSERT_EQ(region.size(), 9u) << "floor, four walls, four corners";
  EXPECT_EQ(region.front(), p.floor) << "breadth first from the seed";
  EXPECT_EQ(std::set<tag_t>(region.begin(), region.end()).size(), region.size()) << "each once";
  for (tag_t f : region)
    EXPECT_NE(f, p.top);
  EXPECT_EQ(search(rim, p.floor, 0.0, true).size(), 11u) << "and the hole's wall and drill point";

  // One picked side of the rim bounds nothing: the region runs out over the whole body, the hole
  // included only when hole loops are crossed.
  const tag_t   side = firstLine(p.rim);
  SC_collector* one = SC_collectorFactory::from_rules(p.model.part, {{SC_rule_type_edges, {side}}});
  EXPECT_EQ(search(one, p.floor, 0.0, true).size(), static_cast<std::size_t>(p.model.faces));
  EXPECT_EQ(search(one, p.floor, 0.0, false).size(), static_cast<std::size_t>(p.model.faces - 2));
  // Followed along tangent edges within a degree it is the whole rim again; the walls' vertical
  // edges meet it square and stay out.
  EXPECT_EQ(search(one, p.floor, M_PI / 180, false).size(), 9u);
  EXPECT_EQ(search(one, p.floor, M_PI / 180, true).size(), 11u);
  const CAMGM_region_search_call_t& call = CAMGM_ask_last_region_search();
  EXPECT_EQ(call.collector, one->Tag());
  EXPECT_EQ(call.seed, p.floor);
  EXPECT_DOUBLE_EQ(call.angle, M_PI / 180);
  EXPECT_TRUE(call.interior);
  EXPECT_FALSE(call.second);
  EXPECT_EQ(call.nFaces, 11);
}

INSTANTIATE_TEST_SUITE_P(Units, RegionSearchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row)
                         { return row.param ? "Inch" : "Millimetre"; });

TEST_F(CamSession, RegionSearchRefusesWhatIsNoRegion)
{
  const Pocket  p   = makePocket(false);
  SC_collector* rim = SC_collectorFactory::from_rules(p.model.part, {{SC_rule_type_edges, p.rim}});
  const ModelFixture other = MakePocketedPlate("other_pocket");
  const tag_t        elsewhere =
      UpFaceAt(FREC_ask_body_of_frec(other.base), 15 * 0.001); // a floor of another body
  struct Case
  {
    const char* name;
    tag_t       seed;
    double      angle;
  };
  const Case cases[] = {
      {"a seed on another body", elsewhere, 0.0},
      {"a seed that is an edge", p.rim.front(), 0.0},
      {"no seed", NULL_TAG, 0.0},
      {"a negative angle", p.floor, -0.1},
      {"an angle that is not a number", p.floor, std::numeric_limits<double>::quiet_NaN()},
      {"an infinite angle", p.floor, std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    tag_t* faces = reinterpret_cast<tag_t*>(&faces);
    EXPECT_EQ(CAMGM_GetFacesFromEdgeSelection(rim, c.seed, c.angle, true, false, &faces), 0);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(CAMGM_ask_last_region_search().searched, NULL_TAG);
    // An angle is the kernel's to refuse, with its code; a seed that fits no region is no error.
    EXPECT_EQ(CAMGM_ask_last_region_search().code != 0, !(std::isfinite(c.angle) && c.angle >= 0));
  }
  EXPECT_EQ(search(nullptr, p.floor, 0.0, false).size(), 0u);
}

TEST_F(CamSession, APickedBoundaryAndSeedSurviveTheModelBeingRebuilt)
{
  const Pocket  p   = makePocket(false);
  SC_collector* rim = SC_collectorFactory::from_rules(p.model.part, {{SC_rule_type_edges, p.rim}});
  ASSERT_EQ(search(rim, p.floor, 0.0, false).size(), 9u);

  // The pocket 15 deep: the history builds its walls, floor and rim anew, under new tags.
  FREC_ask_parms_of_frec(p.model.features[1])->SetValue(SWEEP_extruded_parms::kStart, -15);
  UpdateOrThrow(p.model.part);
  UPDATE_do_update();
  const tag_t floor = UpFaceAt(p.body, 10 * 0.001);
  ASSERT_NE(floor, NULL_TAG);
  ASSERT_NE(floor, p.floor);
  const std::vector<tag_t> edges = rim->AskBoundaryEdges();
  ASSERT_EQ(edges.size(), 8u);
  for (tag_t e : edges)
    EXPECT_EQ(std::find(p.rim.begin(), p.rim.end(), e), p.rim.end()) << "the rebuilt rim";

  // The old seed is gone (its reference emptied): the search starts from the face with its label.
  const std::vector<tag_t> region = search(rim, NULL_TAG, 0.0, false);
  ASSERT_EQ(region.size(), 9u);
  EXPECT_EQ(region.front(), floor);
  EXPECT_EQ(search(rim, floor, 0.0, true).size(), 11u);
}
