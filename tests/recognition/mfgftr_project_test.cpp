// Projection of a point onto a hole axis, checked against the closed form of the foot of the
// perpendicular.
#include "recognition/mfgftr_project.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kTol = 1e-12;

struct ProjectionCase
{
  const char* name;
  double      linePoint[3];
  double      direction[3];
  double      point[3];
  double      foot[3];
};

TEST(ProjectPointOnLine, GivesTheFootOfThePerpendicular)
{
  const ProjectionCase cases[] = {
      {"AlongZ", {0, 0, 0}, {0, 0, 1}, {3, 4, 5}, {0, 0, 5}},
      {"DirectionNotOfUnitLength", {1, 1, 0}, {0, 0, 250}, {3, 4, -2}, {1, 1, -2}},
      {"ReversedDirection", {1, 1, 0}, {0, 0, -1e-3}, {3, 4, -2}, {1, 1, -2}},
      {"PointOnTheLine", {1, 2, 3}, {1, 1, 1}, {4, 5, 6}, {4, 5, 6}},
      {"PointIsTheLinePoint", {1, 2, 3}, {2, -1, 0.5}, {1, 2, 3}, {1, 2, 3}},
      // Foot of (2, 0, 0) on the diagonal of the xy plane through the origin: (1, 1, 0).
      {"Oblique", {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, 1, 0}},
      {"ObliqueOffsetLine", {10, -5, 2}, {3, 0, 4}, {10 + 5, -5 + 7, 2}, {10 + 1.8, -5, 2 + 2.4}},
      // A zero direction leaves no line: the line point, never a not-a-number.
      {"ZeroDirection", {1, 2, 3}, {0, 0, 0}, {7, 8, 9}, {1, 2, 3}},
  };
  for (const ProjectionCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    double        result[3] = {NAN, NAN, NAN};
    const double* answer = MFGFTR__project_point_on_line(result, c.linePoint, c.direction, c.point);
    EXPECT_EQ(answer, result);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(result[i], c.foot[i], kTol) << "coordinate " << i;
  }
}

// Callers project in place, so the result may be the point or the line point itself.
TEST(ProjectPointOnLine, ResultMayBeAnInput)
{
  double point[3]     = {3, 4, 5};
  double linePoint[3] = {0, 0, 1};
  double direction[3] = {0, 0, 2};
  MFGFTR__project_point_on_line(point, linePoint, direction, point);
  EXPECT_NEAR(point[0], 0, kTol);
  EXPECT_NEAR(point[1], 0, kTol);
  EXPECT_NEAR(point[2], 5, kTol);

  double p[3] = {3, 4, 5};
  MFGFTR__project_point_on_line(linePoint, linePoint, direction, p);
  EXPECT_NEAR(linePoint[0], 0, kTol);
  EXPECT_NEAR(linePoint[1], 0, kTol);
  EXPECT_NEAR(linePoint[2], 5, kTol);

  double d[3] = {1, 0, 0};
  double a[3] = {0, 2, 0};
  MFGFTR__project_point_on_line(d, a, d, p);
  EXPECT_NEAR(d[0], 3, kTol);
  EXPECT_NEAR(d[1], 2, kTol);
  EXPECT_NEAR(d[2], 0, kTol);
}
} // namespace
