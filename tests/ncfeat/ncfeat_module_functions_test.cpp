// NC feature module functions on real kernel geometry of the fixtures (millimetre part, blocks
// 100 x 80 x 40 on z = 0, bores along z at x = y = 0): the ahead test, centres, heights, highest
// points, entity names, adjacency and threads.
#include "ncfeat/ncfeat_module_functions.h"

#include "NcfeatTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn;
using Vorn::Math::Point3;
using Vorn::Math::Vector3;

namespace
{
constexpr double kPi = 3.141592653589793;

// b = a + (sin t, 0, cos t) against d = z: ahead while the angle stays below 90.00001 degrees.
TEST(NcfeatAheadTest, AngleLimits)
{
  struct Case
  {
    const char* what;
    Point3      a;
    double      degrees;
    bool        ahead;
  };
  const Case cases[] = {
      {"along d", {1, 2, 3}, 0.0, true},
      {"just below the limit", {1, 2, 3}, 90.000009, true},
      {"at the same level", {1, 2, 3}, 90.0, true},
      {"just beyond the limit", {1, 2, 3}, 90.00002, false},
      {"against d", {1, 2, 3}, 180.0, false},
      {"from the origin, where a x b is zero", {0, 0, 0}, 45.0, true},
      {"from the origin, behind", {0, 0, 0}, 135.0, false},
      {"turned the other way round the reference", {5, -4, 1}, -60.0, true},
      {"turned the other way, behind", {5, -4, 1}, -120.0, false},
  };
  const Vector3 d(0, 0, 2);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const double t = c.degrees * kPi / 180.0;
    const Point3 b = c.a + Vector3(std::sin(t), 0.0, std::cos(t)) * 3.0;
    EXPECT_EQ(NCFEAT_is_ahead(c.a, b, d), c.ahead);
  }
  EXPECT_TRUE(NCFEAT_is_ahead({1, 2, 3}, {1, 2, 3}, d)); // the same point counts as ahead
}
} // namespace
