/*
 * Checks the vector functions that work on plain arrays of three doubles, with Vector3 supplying
 * the inputs and the expected values. Results come back through an output array, while a status, a
 * truth value or an angle is the return value. Inputs are placed just inside and just outside a
 * tolerance to pin down where an answer changes. Zero vectors are tried throughout, because they
 * have no direction and need an agreed answer.
 */
#include "sys/Vec3.h"

#include "sys/Tolerance.h"
#include "sys/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Vorn::Math::Vector3;

namespace
{
constexpr double kPi = std::numbers::pi;

// Compares component by component. A tolerance of 0.0 asks for exact values, which suits results
// that are set or copied rather than computed.
void expectVector(const double* v, const Vector3& expected, double tol = 1e-12)
{
  EXPECT_NEAR(v[0], expected.X(), tol);
  EXPECT_NEAR(v[1], expected.Y(), tol);
  EXPECT_NEAR(v[2], expected.Z(), tol);
}
} // namespace

TEST(Vec3, Unitize)
{
  const Vector3 v(3.0, 0.0, 4.0);
  double        unit[3], magnitude = 0.0;
  EXPECT_EQ(VEC3_unitize(v.Data(), 1e-10, &magnitude, unit), 0);
  EXPECT_NEAR(magnitude, 5.0, 1e-15);
  expectVector(unit, Vector3(0.6, 0.0, 0.8));

  // At the tolerance itself there is no direction.
  const Vector3 tiny(1e-10, 0.0, 0.0);
  // The magnitude pointer may be null. On this error the output is still written, as the zero
  // vector, so no earlier result is left in it.
  EXPECT_EQ(VEC3_unitize(tiny.Data(), 1e-10, nullptr, unit), VEC3_ERR_ZERO_VECTOR);
  expectVector(unit, Vector3(0, 0, 0), 0.0);
  const Vector3 small(1.01e-10, 0.0, 0.0);
  EXPECT_EQ(VEC3_unitize(small.Data(), 1e-10, nullptr, unit), 0);
}

TEST(Vec3, PerpendicularIsUnitAndDeterministic)
{
  double p[3];
  EXPECT_EQ(VEC3_ask_perpendicular(Vector3(0, 0, 1).Data(), p), 0);
  expectVector(p, Vector3(1, 0, 0));
  // Neither the length nor the sign of the input changes the perpendicular chosen for the z axis.
  EXPECT_EQ(VEC3_ask_perpendicular(Vector3(0, 0, -7).Data(), p), 0);
  expectVector(p, Vector3(1, 0, 0));
  EXPECT_EQ(VEC3_ask_perpendicular(Vector3(1, 0, 0).Data(), p), 0);
  expectVector(p, Vector3(0, 1, 0));

  for (const Vector3& v : {Vector3(1, 2, 3), Vector3(-0.3, 0.2, -5), Vector3(1, 1, 1)})
  {
    VEC3_ask_perpendicular(v.Data(), p);
    const Vector3 u(p);
    EXPECT_NEAR(u.Length(), 1.0, 1e-14);
    EXPECT_NEAR(Vorn::Math::Dot(u, v), 0.0, 1e-14);
  }
  EXPECT_EQ(VEC3_ask_perpendicular(Vector3().Data(), p), VEC3_ERR_ZERO_VECTOR);
}

TEST(Vec3, ParallelAndPerpendicularAtTheirTolerance)
{
  const double  tol = EQ_ask_number_tolerance();
  const Vector3 z(0, 0, 2);
  // Tilted by an angle whose sine is just inside / just outside the tolerance.
  const Vector3 inside(std::sin(std::asin(0.99 * tol)), 0, std::cos(std::asin(0.99 * tol)));
  // The sine is set directly because the tolerance bounds the sine of the angle, not a distance; z
  // has length 2 to show that length does not count.
  const Vector3 outside(std::sin(std::asin(1.01 * tol)), 0, std::cos(std::asin(1.01 * tol)));
  EXPECT_TRUE(VEC3_is_parallel(z.Data(), inside.Data(), tol));
  EXPECT_FALSE(VEC3_is_parallel(z.Data(), outside.Data(), tol));
  EXPECT_TRUE(VEC3_is_parallel(z.Data(), (-5.0 * inside).Data(), tol)) << "anti-parallel";

  const Vector3 x(3, 0, 0);
  // The raw dot product is 3 * 0.99 * tol = 2.97 * tol, beyond the tolerance, so this passes only
  // when the lengths are divided out.
  EXPECT_TRUE(VEC3_is_perpendicular(x.Data(), Vector3(0.99 * tol, 0, 1).Data(), tol));
  EXPECT_FALSE(VEC3_is_perpendicular(x.Data(), Vector3(1.01 * tol, 0, 1).Data(), tol));

  // A zero vector has no direction.
  EXPECT_FALSE(VEC3_is_parallel(Vector3().Data(), z.Data(), tol));
  EXPECT_FALSE(VEC3_is_perpendicular(Vector3().Data(), z.Data(), tol));
}

TEST(Vec3, AngleBetweenIsMeasuredAboutTheReference)
{
  const Vector3 x(1, 0, 0), y(0, 2, 0), z(0, 0, 1);
  EXPECT_NEAR(VEC3_angle_between(x.Data(), y.Data(), z.Data()), kPi / 2, 1e-14);
  // Reversing the reference turns the quarter turn into three quarters: the angle is reported as 3
  // * pi / 2, not as a negative value.
  EXPECT_NEAR(VEC3_angle_between(x.Data(), y.Data(), (-z).Data()), 3 * kPi / 2, 1e-14);
  EXPECT_NEAR(VEC3_angle_between(x.Data(), (-x).Data(), z.Data()), kPi, 1e-14);
  EXPECT_NEAR(VEC3_angle_between(x.Data(), x.Data(), z.Data()), 0.0, 1e-14);
  EXPECT_EQ(VEC3_angle_between(Vector3().Data(), x.Data(), z.Data()), 0.0);
}

TEST(Vec3, RotateFollowsTheRightHandRule)
{
  double r[3];
  // The axis of length 5 gives only a direction; the result keeps length 1.
  vec_rotate(Vector3(1, 0, 0).Data(), Vector3(0, 0, 5).Data(), kPi / 2, r);
  expectVector(r, Vector3(0, 1, 0));
  vec_rotate(Vector3(1, 0, 0).Data(), Vector3(0, 0, 1).Data(), -kPi / 2, r);
  expectVector(r, Vector3(0, -1, 0));

  // Four quarter turns of a vector perpendicular to an oblique axis come back to it, and each
  // stays perpendicular to the axis.
  const Vector3 axis(1, 2, 2);
  double        u[3];
  VEC3_ask_perpendicular(axis.Data(), u);
  double turned[3] = {u[0], u[1], u[2]};
  for (int i = 0; i < 4; ++i)
  {
    // Input and output are the same array here, so the rotation must not read a component it has
    // already overwritten.
    vec_rotate(turned, axis.Data(), kPi / 2, turned);
    EXPECT_NEAR(Vorn::Math::Dot(Vector3(turned), axis), 0.0, 1e-13);
  }
  expectVector(turned, Vector3(u));

  // A zero axis gives nothing to turn about, so the vector comes back unchanged, exactly.
  vec_rotate(Vector3(1, 2, 3).Data(), Vector3().Data(), 1.0, r);
  expectVector(r, Vector3(1, 2, 3), 0.0);
}
