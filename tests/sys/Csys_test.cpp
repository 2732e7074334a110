#include "sys/Csys.h"

#include "sys/Mtx3.h"
#include "sys/Tolerance.h"

#include <gtest/gtest.h>

#include <cmath>

using Vorn::Math::Cross;
using Vorn::Math::Dot;
using Vorn::Math::Point3;
using Vorn::Math::Vector3;

namespace
{
struct FrameCase
{
  const char* name;
  Vector3     x, y;
  Vector3     expectedX, expectedY; // the frame the transform must derive
};

class CsysFrames : public ::testing::TestWithParam<FrameCase>
{
};
} // namespace

TEST(Csys, StartsAsTheIdentity)
{
  const CSYS_s csys;
  EXPECT_EQ(csys.origin, Point3(0, 0, 0));
  EXPECT_TRUE(CSYS_ask_x_direction(csys).Equals(Vector3(1, 0, 0), 0.0));
  EXPECT_TRUE(CSYS_ask_z_direction(csys).Equals(Vector3(0, 0, 1), 0.0));
}

// X keeps its direction; Y is turned in the plane of x and y, on y's side, until it is
// perpendicular; Z = X x Y.
TEST_P(CsysFrames, NonOrthogonalInputGivesTheOrthoNormalRightHandedFrame)
{
  const FrameCase& c = GetParam();
  CSYS_s           csys;
  csys.origin = Point3(10, 20, 30);
  ASSERT_EQ(CSYS_set_xy_directions(csys, c.x, c.y), 0);

  const Vector3 x = CSYS_ask_x_direction(csys), y = CSYS_ask_y_direction(csys),
                z = CSYS_ask_z_direction(csys);
  EXPECT_TRUE(MTX3_is_ortho_normal(csys.matrix));
  EXPECT_TRUE(x.Equals(c.expectedX, 1e-12));
  EXPECT_TRUE(y.Equals(c.expectedY, 1e-12));
  EXPECT_TRUE(z.Equals(Cross(c.expectedX, c.expectedY), 1e-12)) << "right-handed";
  // Y stays in the plane of the two inputs.
  EXPECT_NEAR(Dot(y, Cross(c.x, c.y)), 0.0, 1e-12);
  EXPECT_EQ(csys.origin, Point3(10, 20, 30)) << "origin untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Host, CsysFrames,
    ::testing::Values(FrameCase{"AlreadyOrthonormal", Vector3(1, 0, 0), Vector3(0, 1, 0),
                                Vector3(1, 0, 0), Vector3(0, 1, 0)},
                      FrameCase{"NotUnit", Vector3(5, 0, 0), Vector3(0, 0.25, 0), Vector3(1, 0, 0),
                                Vector3(0, 1, 0)},
                      FrameCase{"YLeansOnX", Vector3(2, 0, 0), Vector3(1, 1, 0), Vector3(1, 0, 0),
                                Vector3(0, 1, 0)},
                      FrameCase{"YLeansBackwards", Vector3(0, 0, 3), Vector3(-1, 0, -2),
                                Vector3(0, 0, 1), Vector3(-1, 0, 0)},
                      FrameCase{"Oblique", Vector3(1, 1, 0), Vector3(0, 1, 1),
                                Vector3(1, 1, 0) / std::sqrt(2.0),
                                Vector3(-1, 1, 2) / std::sqrt(6.0)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Csys, ParallelOrZeroInputLeavesTheFrameAlone)
{
  CSYS_s csys;
  ASSERT_EQ(CSYS_set_xy_directions(csys, Vector3(0, 1, 0), Vector3(0, 0, 1)), 0);
  const CSYS_s before = csys;

  const double inside  = 0.99 * EQ_ask_angle_tolerance();
  const double outside = 1.01 * EQ_ask_angle_tolerance();
  EXPECT_EQ(CSYS_set_xy_directions(csys, Vector3(1, 0, 0), Vector3(-2, 0, 0)), MTX3_ERR_DEGENERATE);
  EXPECT_EQ(CSYS_set_xy_directions(csys, Vector3(1, 0, 0),
                                   Vector3(std::cos(inside), std::sin(inside), 0)),
            MTX3_ERR_DEGENERATE);
  EXPECT_EQ(CSYS_set_xy_directions(csys, Vector3(), Vector3(0, 1, 0)), MTX3_ERR_DEGENERATE);
  EXPECT_EQ(CSYS_set_xy_directions(csys, Vector3(1, 0, 0), Vector3()), MTX3_ERR_DEGENERATE);
  EXPECT_TRUE(MTX3_is_equal(csys.matrix, before.matrix, 0.0));

  // Just beyond the angle tolerance there is a frame, and it is exact.
  ASSERT_EQ(CSYS_set_xy_directions(csys, Vector3(1, 0, 0),
                                   Vector3(std::cos(outside), std::sin(outside), 0)),
            0);
  EXPECT_TRUE(CSYS_ask_y_direction(csys).Equals(Vector3(0, 1, 0), 1e-9));
}

TEST(Csys, FlippedFrameKeepsTheNewZ)
{
  // A feature flip: new Z is d, X turned about d, Y = d x X'; setting X', Y' gives Z = d back.
  CSYS_s        csys;
  const Vector3 d(0, 0, -1);
  const Vector3 x(1, 0, 0);
  ASSERT_EQ(CSYS_set_xy_directions(csys, x, Cross(d, x)), 0);
  EXPECT_TRUE(CSYS_ask_z_direction(csys).Equals(d, 1e-6));
}
