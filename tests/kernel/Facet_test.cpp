// The facet library on kernel bodies: the crossings of lines with a faceted block and a faceted
// cylinder, measured against the bodies' own dimensions.
#include "KernelTestUtil.h"

#include "kernel/Facet.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn::Test;

namespace
{
struct Crossing
{
  double distance;
  double facing; // facet normal . direction
};

std::vector<Crossing> Crossings(tag_t faceted, const double point[3], const double direction[3])
{
  int*      facets    = nullptr;
  double*   points    = nullptr;
  double*   distances = nullptr;
  const int n =
      FACET_intersect_with_ray(faceted, point, direction, false, &facets, &points, &distances);
  std::vector<Crossing> out;
  for (int i = 0; i < n; ++i)
  {
    double normal[3] = {0, 0, 0}, constant = 0;
    EXPECT_TRUE(FACET_ask_facet_plane_eqn(faceted, facets[i], normal, &constant));
    const double* p = points + 3 * i;
    EXPECT_NEAR(normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2] + constant, 0.0, 1e-9);
    out.push_back({distances[i],
                   normal[0] * direction[0] + normal[1] * direction[1] + normal[2] * direction[2]});
  }
  if (n > 0)
  {
    SM_free(facets);
    SM_free(points);
    SM_free(distances);
  }
  return out;
}
} // namespace

// A block 40 x 40 x 10 mm (kernel metres) standing on z = 0: a line through its inside meets the
// bottom as an entry and the top as an exit, behind the point and ahead of it.
TEST(FacetLibrary, LinesThroughAFacetedBlock)
{
  tag_t faceted = 0;
  ASSERT_TRUE(FACET_facet_solid_body(Block(0.04, 0.04, 0.01), 0.01, &faceted));
  EXPECT_GE(FACET_ask_n_facets(faceted), 12);
  const double inside[3] = {3.0, 1.0, 4.0}, up[3] = {0.0, 0.0, 1.0};
  const auto   hits = Crossings(faceted, inside, up);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].distance, -4.0, 1e-9);
  EXPECT_LT(hits[0].facing, -0.999);
  EXPECT_NEAR(hits[1].distance, 6.0, 1e-9);
  EXPECT_GT(hits[1].facing, 0.999);

  int    facet    = -1;
  double point[3] = {0, 0, 0};
  double distance = 0.0;
  EXPECT_TRUE(FACET_first_intersect_with_ray(faceted, inside, up, false, &facet, point, &distance));
  EXPECT_NEAR(distance, 6.0, 1e-9);
  EXPECT_NEAR(point[2], 10.0, 1e-9);

  // Along a diagonal of the top face the line crosses where two triangles meet: each counts.
  const double corner[3]   = {-20.0, -20.0, 10.0},
               diagonal[3] = {std::sqrt(0.5), std::sqrt(0.5), 0.0};
  EXPECT_FALSE(Crossings(faceted, corner, diagonal).empty());

  const double outside[3] = {100.0, 0.0, 5.0};
  EXPECT_TRUE(Crossings(faceted, outside, up).empty());
  EXPECT_FALSE(
      FACET_first_intersect_with_ray(faceted, outside, up, false, &facet, point, &distance));
  FACET_delete_faceted_body(faceted);
  EXPECT_FALSE(FACET_is_faceted_body(faceted));
  EXPECT_EQ(FACET_ask_n_facets(faceted), 0);
}

// A cylinder of radius 5 mm: a line across its axis enters and leaves within the chord tolerance
// of the radius; what is no body cannot be faceted.
TEST(FacetLibrary, ACylinderWithinTheChordTolerance)
{
  tag_t faceted = 0;
  ASSERT_TRUE(FACET_facet_solid_body(Cylinder(0.005, 0.02), 0.01, &faceted));
  const double centre[3] = {0.0, -20.0, 10.0}, across[3] = {0.0, 1.0, 0.0};
  const auto   hits = Crossings(faceted, centre, across);
  ASSERT_EQ(hits.size() % 2, 0u);
  ASSERT_GE(hits.size(), 2u);
  EXPECT_NEAR(hits.front().distance, 15.0, 0.011);
  EXPECT_NEAR(hits.back().distance, 25.0, 0.011);
  EXPECT_LT(hits.front().facing, 0.0);
  EXPECT_GT(hits.back().facing, 0.0);

  tag_t none = 1;
  EXPECT_FALSE(FACET_facet_solid_body(0, 0.01, &none));
  EXPECT_EQ(none, 0u);
  EXPECT_FALSE(FACET_facet_solid_body(Block(0.01, 0.01, 0.01), 0.0, &none));
}
