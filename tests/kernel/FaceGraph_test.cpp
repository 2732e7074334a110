// The face graph of a body: kept while the body stands, made again when it changes; edge
// convexity the same as the single-edge query; faces of one surface in one group and chain.
#include "KernelTestUtil.h"
#include "support/KernelFixtures.h"

#include "kernel/FaceGraph.h"
#include "kernel/qb.h"
#include "kernel/vk.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vorn;
using namespace Vorn::Test;

TEST(FaceGraph, KeptUntilTheBodyChanges)
{
  const Fixture                            f = MakeBlockWithThroughHole(kMillimetre.partToKernel);
  std::shared_ptr<const Kernel::FaceGraph> first, again, changed;
  ASSERT_EQ(Kernel::AskFaceGraph(f.body, first), 0);
  ASSERT_EQ(Kernel::AskFaceGraph(f.body, again), 0);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->faces.size(), 7u);
  tag_t               tool = NULL_TAG;
  const QB_AXIS2_sf_t at{{{0.02, 0.0, -0.001}}, {{0, 0, 1}}, {{1, 0, 0}}};
  Check(QB_BODY_create_solid_cyl(0.003, 0.05, &at, &tool), "tool");
  QB_BODY_boolean_o_t options;
  QB_TRACK_r_t        tracking{};
  QB_boolean_r_t      results{};
  Check(QB_BODY_boolean_2(f.body, 1, &tool, &options, &tracking, &results), "boolean");
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
  ASSERT_EQ(Kernel::AskFaceGraph(f.body, changed), 0);
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed->faces.size(), 8u);
}

TEST(FaceGraph, EdgeConvexityIsTheSingleEdgeQuerysAndSplitWallsAreOneSurface)
{
  const Fixture                            cbore = MakeCounterbore(kMillimetre.partToKernel);
  std::shared_ptr<const Kernel::FaceGraph> g;
  ASSERT_EQ(Kernel::AskFaceGraph(cbore.body, g), 0);
  int concave = 0;
  for (const Kernel::GraphEdge& e : g->edges)
  {
    EXPECT_EQ(e.convexity, vkcnvx(e.tag));
    concave += e.convexity == VK_convexity_concave ? 1 : 0;
  }
  EXPECT_EQ(concave, 1); // the counterbore's floor against its wall

  const Fixture split = MakeTwoTouchingCylinders(kMillimetre.partToKernel);
  ASSERT_EQ(Kernel::AskFaceGraph(split.body, g), 0);
  std::vector<const Kernel::GraphFace*> walls;
  for (const Kernel::GraphFace& face : g->faces)
    if (face.kind == Kernel::SurfaceKind::cylinder)
      walls.push_back(&face);
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_EQ(walls[0]->group, walls[1]->group);
  EXPECT_EQ(walls[0]->chain, walls[1]->chain);
  EXPECT_TRUE(walls[0]->hollow);
  // The two block faces the bore opens into are the chain's ends.
  EXPECT_EQ(g->chains[walls[0]->chain].ends.size(), 2u);
}
