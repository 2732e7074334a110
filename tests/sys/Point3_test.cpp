/*
 * Checks point and vector arithmetic, distance and comparison within a tolerance.
 */
#include "sys/Point3.h"

#include <gtest/gtest.h>

using Vorn::Math::Point3;
using Vorn::Math::Vector3;

TEST(Point3, PointsMoveByVectors)
{
  const Point3 p(1, 2, 3);
  EXPECT_EQ(p + Vector3(1, 1, 1), Point3(2, 3, 4));
  EXPECT_EQ(p - Vector3(1, 2, 3), Point3(0, 0, 0));
  EXPECT_EQ(Point3(4, 6, 3) - p, Vector3(3, 4, 0));
  // The difference is (3, 4, 0), so the distance is 5.
  EXPECT_DOUBLE_EQ(p.Distance(Point3(4, 6, 3)), 5.0);
  EXPECT_TRUE(p.Equals(Point3(1, 2, 3 + 0.99e-6), 1e-6));
  EXPECT_FALSE(p.Equals(Point3(1, 2, 3 + 1.01e-6), 1e-6));
}
