// The engine's convexity codes of edges on bodies built by Booleans: sharp and tangent edges,
// convex and concave, and a tag that is no edge refused.
#include "support/FeatureBodies.h"
#include "support/KernelFixtures.h"

#include "fbm/FbmEdgeConvexity.h"
#include "fbm/QivException.h"
#include "kernel/qb.h"
#include "kernel/vk.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Vorn;
using Vorn::Mfg::Core::EdgeConvexity;
using Vorn::Test::Check;

namespace
{
constexpr double kMm = 0.001;

QB_AXIS2_sf_t at(double x, double y, double z, QB_VECTOR_t axis = {{0, 0, 1}},
                 QB_VECTOR_t ref = {{1, 0, 0}})
{
  return {{{x * kMm, y * kMm, z * kMm}}, axis, ref};
}

tag_t block(double cx, double cy, double z, double lx, double ly, double lz)
{
  tag_t               body = NULL_TAG;
  const QB_AXIS2_sf_t b    = at(cx, cy, z);
  Check(QB_BODY_create_solid_block(lx * kMm, ly * kMm, lz * kMm, &b, &body), "block");
  return body;
}

void unite(tag_t target, tag_t tool)
{
  QB_BODY_boolean_o_t options;
  options.function = QB_boolean_unite;
  QB_TRACK_r_t   tracking{};
  QB_boolean_r_t results{};
  Check(QB_BODY_boolean_2(target, 1, &tool, &options, &tracking, &results), "unite");
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&results);
}

// The codes of the edges of every face of the surface type, counted.
std::map<int, int> codesOnFacesOfType(tag_t body, int surfaceType)
{
  std::map<int, int> codes;
  std::vector<tag_t> faces, edges;
  VK_body_ask_faces_sm(body, faces);
  for (const tag_t face : faces)
  {
    if (VK_face_ask_type(face) != surfaceType)
      continue;
    edges.clear();
    VK_face_ask_edges_sm(face, edges);
    for (const tag_t edge : edges)
      ++codes[EdgeConvexity(edge)];
  }
  return codes;
}
} // namespace

TEST(FbmEdgeConvexity, SharpAndTangentEdgesConvexAndConcave)
{
  // A 20 x 20 x 10 block whose edge along y at the top of x = 20 is rounded to 3: the round's
  // straight edges are tangent and bend away from the outside, its quarter arcs meet the ends at
  // a right angle.
  const tag_t rounded = block(10, 10, 0, 20, 20, 7);
  unite(rounded, block(8.5, 10, 0, 17, 20, 10));
  tag_t               round = NULL_TAG;
  const QB_AXIS2_sf_t axis  = at(17, 0, 7, {{0, 1, 0}}, {{1, 0, 0}});
  Check(QB_BODY_create_solid_cyl(3 * kMm, 20 * kMm, &axis, &round), "round");
  unite(rounded, round);
  EXPECT_EQ(codesOnFacesOfType(rounded, QB_CLASS_cyl), (std::map<int, int>{{1, 2}, {3, 2}}));

  // A pocket milled with a bull-nose cutter: its floor rounds are tangent and bend towards the
  // outside (into the pocket) on both sides; where they meet each other and the walls they are
  // concave; the pocket's rim at the top is sharp and convex, its wall corners sharp and concave.
  Vorn::Test::FeatureBodyBuilder pocket(kMm);
  pocket.Block(100, 80, 40);
  pocket.CutFilletedBox({-20, -15, 25}, {40, 30, 30}, 4);
  const std::map<int, int> rounds = codesOnFacesOfType(pocket.Body(), QB_CLASS_cyl);
  ASSERT_FALSE(rounds.empty());
  EXPECT_GT(rounds.count(4), 0u) << "tangent and concave";
  for (const auto& [code, count] : rounds)
    EXPECT_TRUE(code == 2 || code == 4) << "code " << code << " on a floor round";
  const std::map<int, int> planes = codesOnFacesOfType(pocket.Body(), QB_CLASS_plane);
  EXPECT_GT(planes.count(1), 0u);
  EXPECT_GT(planes.count(2), 0u);
  EXPECT_EQ(planes.count(5) + planes.count(6) + planes.count(7) + planes.count(8), 0u);
  // The Booleans leave the floor and the top split: tangent planes that do not bend are convex.
  std::vector<tag_t> edges, faces;
  VK_body_ask_edges_sm(pocket.Body(), edges);
  for (const tag_t edge : edges)
  {
    if (EdgeConvexity(edge) != 3)
      continue;
    faces.clear();
    VK_edge_ask_faces_sm(edge, faces);
    ASSERT_EQ(faces.size(), 2u);
    double n0[3], n1[3];
    ASSERT_TRUE(VK_get_planar_face_normal(faces[0], n0) && VK_get_planar_face_normal(faces[1], n1))
        << "only split planes are tangent and flat here";
    EXPECT_NEAR(n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2], 1.0, 1e-9);
  }

  EXPECT_TRUE(Mfg::Core::IsConcaveEdgeConvexity(4));
  EXPECT_FALSE(Mfg::Core::IsConcaveEdgeConvexity(3));
  EXPECT_FALSE(Mfg::Core::IsConcaveEdgeConvexity(0));
  EXPECT_THROW(EdgeConvexity(rounded), QivException) << "a body is no edge";
}
