/*
 * Checks Vector3's tolerance comparisons, its arithmetic operators with Dot and Cross, and its
 * access to the raw components.
 */
#include "sys/Vector3.h"

#include "sys/Tolerance.h"

#include <gtest/gtest.h>

using Vorn::Math::Cross;
using Vorn::Math::Dot;
using Vorn::Math::Vector3;

TEST(Vector3, ZeroAndEqualityAtTheTolerance)
{
  const double tol = EQ_ask_systol();
  // "!v.IsZero(EQ_ask_systol)" asks for a length above 1e-10.
  EXPECT_TRUE(Vector3(0.99 * tol, 0, 0).IsZero(tol));
  // A length equal to the tolerance still counts as zero; only a greater one does not.
  EXPECT_TRUE(Vector3(0, tol, 0).IsZero(tol));
  EXPECT_FALSE(Vector3(0, 0, 1.01 * tol).IsZero(tol));

  const double  angleTol = 1e-6;
  const Vector3 z(0, 0, 1);
  EXPECT_TRUE(z.Equals(Vector3(0.99 * angleTol, 0, 1), angleTol));
  EXPECT_FALSE(z.Equals(Vector3(1.01 * angleTol, 0, 1), angleTol));
  // Equality compares directed vectors, so an opposite vector differs even though it is parallel.
  EXPECT_FALSE(z.Equals(-z, angleTol));
}

TEST(Vector3, Arithmetic)
{
  const Vector3 a(1, 2, 3), b(-2, 0.5, 4);
  EXPECT_DOUBLE_EQ(Dot(a, b), -2 + 1 + 12);
  EXPECT_EQ(Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1));
  // A cross product is perpendicular to both factors, so its dot product with either vanishes up
  // to rounding.
  EXPECT_NEAR(Dot(Cross(a, b), a), 0.0, 1e-14);
  EXPECT_EQ(a + b, Vector3(-1, 2.5, 7));
  EXPECT_EQ(a - b, Vector3(3, 1.5, -1));
  EXPECT_EQ(2.0 * a, a * 2.0);
  EXPECT_EQ(a / 2.0, Vector3(0.5, 1, 1.5));
  EXPECT_EQ(-a, Vector3(-1, -2, -3));
  EXPECT_DOUBLE_EQ(Vector3(3, 4, 12).Length(), 13.0);
  const double raw[3] = {7, 8, 9};
  EXPECT_EQ(Vector3(raw), Vector3(7, 8, 9));
  Vector3 c;
  // Writing through the index must reach the same storage that Data() exposes.
  c[1] = 5;
  EXPECT_EQ(c.Data()[1], 5.0);
}
