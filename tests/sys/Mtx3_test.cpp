/*
 * Checks the building and comparing of 3x3 matrices held as nine doubles, with the axes X, Y and Z
 * as consecutive rows. The init functions answer 0 or an error code, which the tests check before
 * they look at the matrix.
 */
#include "sys/Mtx3.h"

#include "sys/Tolerance.h"
#include "sys/Vector3.h"

#include <gtest/gtest.h>

using Vorn::Math::Cross;
using Vorn::Math::Dot;
using Vorn::Math::Vector3;

namespace
{
// Row i starts at element 3 * i, so i must be 0, 1 or 2.
Vector3 row(const double* m, int i)
{
  return Vector3(m + 3 * i);
}

// Unit length and right angles also fit a mirrored frame, so the cross product settles the
// handedness.
void expectRightHandedOrthoNormal(const double* m)
{
  EXPECT_TRUE(MTX3_is_ortho_normal(m));
  EXPECT_TRUE(Cross(row(m, 0), row(m, 1)).Equals(row(m, 2), 1e-14)) << "Z = X x Y";
}
} // namespace

TEST(Mtx3, InitZKeepsZAndIsRightHanded)
{
  double m[9];
  ASSERT_EQ(MTX3_init_z(Vector3(0, 0, 3).Data(), m), 0);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_TRUE(MTX3_is_equal(m, identity, 1e-15));

  for (const Vector3& z : {Vector3(1, 2, 3), Vector3(0, -1, 0), Vector3(-4, 0.5, 0.1)})
  {
    ASSERT_EQ(MTX3_init_z(z.Data(), m), 0);
    expectRightHandedOrthoNormal(m);
    EXPECT_TRUE(row(m, 2).Equals(z / z.Length(), 1e-14));
  }
  // A Z of length 1e-11 is refused, and the nines must survive unchanged; tolerance 0.0 demands
  // exact equality.
  const double before[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
  double       untouched[9];
  std::copy(before, before + 9, untouched);
  EXPECT_EQ(MTX3_init_z(Vector3(0, 0, 1e-11).Data(), untouched), MTX3_ERR_DEGENERATE);
  EXPECT_TRUE(MTX3_is_equal(untouched, before, 0.0));
}

TEST(Mtx3, InitYZOrthogonalisesYAgainstZ)
{
  double        m[9];
  // Y leans by 0.2 towards X and neither vector has unit length, so the result has to be
  // normalised.
  const Vector3 y(0.2, 1, 0), z(0, 0, 2);
  ASSERT_EQ(MTX3_init_y_z(y.Data(), z.Data(), m), 0);
  expectRightHandedOrthoNormal(m);
  EXPECT_TRUE(row(m, 2).Equals(Vector3(0, 0, 1), 1e-15));
  EXPECT_GT(Dot(row(m, 1), y), 0.0);
  EXPECT_NEAR(row(m, 1).Z(), 0.0, 1e-15);
  // A Y that runs opposite to Z leaves no part at right angles to it, hence no Y axis.
  EXPECT_EQ(MTX3_init_y_z(Vector3(0, 0, -1).Data(), z.Data(), m), MTX3_ERR_DEGENERATE);
}

TEST(Mtx3, OrthoNormalAndEqualAtTheirEdges)
{
  const double tol  = EQ_ask_systol();
  double       m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  m[0]              = 1.0 + 0.5 * tol;
  EXPECT_TRUE(MTX3_is_ortho_normal(m));
  m[0] = 1.0 + 5 * tol;
  EXPECT_FALSE(MTX3_is_ortho_normal(m));
  m[0] = 1.0;
  m[1] = 5 * tol; // X leans towards Y
  EXPECT_FALSE(MTX3_is_ortho_normal(m));

  const double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double       b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // One element off by 0.99e-10 passes a tolerance of 1e-10; 1.01e-10 does not.
  b[5]              = 0.99e-10;
  EXPECT_TRUE(MTX3_is_equal(a, b, 1e-10));
  b[5] = 1.01e-10;
  EXPECT_FALSE(MTX3_is_equal(a, b, 1e-10));
}

TEST(Mtx3, InitXYZCopiesRows)
{
  double m[9];
  // The rows are taken over as they are, neither normalised nor made perpendicular.
  MTX3_init_x_y_z(Vector3(2, 0, 0).Data(), Vector3(0, 3, 0).Data(), Vector3(1, 1, 1).Data(), m);
  const double expected[9] = {2, 0, 0, 0, 3, 0, 1, 1, 1};
  EXPECT_TRUE(MTX3_is_equal(m, expected, 0.0));
  EXPECT_FALSE(MTX3_is_ortho_normal(m));
}
