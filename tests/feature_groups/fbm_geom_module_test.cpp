// The feature geometry group's module functions on real kernel bodies: manual holes on the edges
// of a modelled block.
#include "feature_groups/FBM_geom.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/fbm_geom_module.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "kernel/vk.h"
#include "modl/History.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "part/Curves.h"
#include "part/Part.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Vorn;

namespace
{
class ManualHoles : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
    CAM_session_start();
  }
  void TearDown() override
  {
    CAM_session_end();
    NcfeatTest::Session::TearDown();
  }
};

// The top of an edge along z in kernel units.
double topOf(tag_t edge)
{
  const double up[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
  double       point[3];
  VK_ask_extreme_point(edge, up, point);
  return point[2];
}

// The block's Ø10 hole from its top at the centre: its top rim is a manual hole of the group,
// made on that edge alone; a second manual hole at the same top (the
// rim again, a point at its centre) is refused; a straight edge between planes is no hole.
TEST_F(ManualHoles, TheTopRimOfAHoleIsOneManualHole)
{
  const Vorn::Test::ModelFixture block = Vorn::Test::MakeBlindDrilledPart("manual_holes");
  Part::Context::SetWorkPart(block.part);
  std::vector<tag_t> edges;
  VK_body_ask_edges_sm(FREC_ask_body_of_frec(block.base), edges);
  tag_t rim = NULL_TAG, straight = NULL_TAG;
  for (const tag_t edge : edges)
  {
    std::vector<tag_t> faces;
    VK_edge_ask_faces_sm(edge, faces);
    const bool onCylinder = std::any_of(faces.begin(), faces.end(),
                                        [](tag_t f) { return VK_face_ask_type(f) == 4002; });
    if (VK_edge_ask_type(edge) == 3002 && onCylinder && std::fabs(topOf(edge) - 0.040) < 1e-9)
      rim = edge;
    else if (VK_edge_ask_type(edge) == 3001 && !onCylinder)
      straight = edge;
  }
  ASSERT_NE(rim, NULL_TAG);
  ASSERT_NE(straight, NULL_TAG);
  FBM_geom* group = FBM_geom::Create(block.part);

  EXPECT_FALSE(FBM_geom_is_manual_hole_valid(group, straight));
  EXPECT_EQ(FBM_geom_add_manual_hole(group, straight), nullptr);
  EXPECT_TRUE(FBM_geom_is_manual_hole_valid(group, rim));
  const Math::Point3 top = FBM_geom_ask_manual_hole_point(rim);
  EXPECT_NEAR(top.X(), 0.0, 1e-9);
  EXPECT_NEAR(top.Y(), 0.0, 1e-9);
  EXPECT_NEAR(top.Z(), 40.0, 1e-9) << "part units";

  NCFEAT* hole = FBM_geom_add_manual_hole(group, rim);
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->GetType().str(), "MANUAL_HOLE");
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(group), 1);
  EXPECT_EQ(FBM_geom_ask_manual_hole(group, rim), hole);
  EXPECT_TRUE(FBM_geom_is_manual_hole(group, rim));
  EXPECT_FALSE(FBM_geom_is_manual_hole(group, straight));
  const Math::Point3 stored = FBM_geom_ask_manual_hole_top(group, hole);
  EXPECT_NEAR(stored.Z(), 40.0, 1e-9);

  EXPECT_EQ(FBM_geom_add_manual_hole(group, rim), nullptr) << "the rim is a hole already";
  const tag_t centre = PT_create(block.part, Math::Point3(0, 0, 40));
  EXPECT_TRUE(FBM_geom_has_manual_hole_top(group, centre));
  EXPECT_EQ(FBM_geom_add_manual_hole(group, centre), nullptr) << "a hole at that top already";
  EXPECT_NE(FBM_geom_add_manual_hole(group, PT_create(block.part, Math::Point3(20, 0, 40))),
            nullptr)
      << "a point elsewhere is a hole of its own";
  EXPECT_EQ(FBM_geom_ask_count_of_nc_features(group), 2);
  EXPECT_FALSE(FBM_geom_is_manual_hole_valid(nullptr, rim));
  EXPECT_EQ(FBM_geom_ask_manual_hole(group, NULL_TAG), nullptr);
}
} // namespace
