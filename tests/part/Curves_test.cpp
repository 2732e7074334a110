// Points, arcs and ellipses of a part: what they keep, save and read back, and the input they
// refuse.
#include "part/Curves.h"

#include "om/ObjectStore.h"
#include "part/ObjectErrors.h"
#include "part/Part.h"
#include "part/PartRoundTrip.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Vorn;
using Math::Point3;

namespace
{
// Tight enough to catch a wrong coordinate, while allowing for rounding when a centre is turned
// between coordinate systems.
constexpr double kTol = 1e-12;

class CurvesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OM::ResetSessionForTesting();
    m_part = PART_create_part("curves", PART_millimetres);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // The part that receives the curves. Its tag also serves below as a valid tag that is not a
  // curve.
  tag_t m_part = NULL_TAG;
};

// Own axes y, z and normal x.
const double kSideways[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};

// Reads everything back from the reloaded part, so the results come from the file and not from
// memory.
TEST_F(CurvesTest, ArcsKeepTheirCentreInOwnCoordinatesAndSurviveAReload)
{
  const tag_t arc     = ARC_create(m_part, kSideways, {10, 20, 30}, 4.0, 0.0, 1.0);
  const tag_t ellipse = ELLIPSE_create(m_part, kSideways, {-4, 5, 6}, 3.0, 2.0);
  const tag_t point   = PT_create(m_part, {1, 2, 3});
  EXPECT_EQ(ES_ask_entity_type(point), ES_point_type);
  EXPECT_EQ(ES_ask_entity_type(arc), ES_arc_type);
  EXPECT_EQ(ES_ask_entity_type(ellipse), ES_ellipse_type);

  const tag_t        loaded = Vorn::Test::ReloadInFreshSession(m_part, "curves_test.prt");
  std::vector<tag_t> arcs, ellipses, points;
  // Sorting by entity type avoids relying on the order of the list and passes over anything else
  // the part contains.
  for (tag_t t : PART_cycle_objects(loaded))
  {
    switch (ES_ask_entity_type(t))
    {
    case ES_arc_type:
      arcs.push_back(t);
      break;
    case ES_ellipse_type:
      ellipses.push_back(t);
      break;
    case ES_point_type:
      points.push_back(t);
      break;
    default:
      break;
    }
  }
  ASSERT_EQ(arcs.size(), 1u);
  ASSERT_EQ(ellipses.size(), 1u);
  ASSERT_EQ(points.size(), 1u);

  // The arc was made at the absolute centre (10, 20, 30). Its own axes are y, z and x, so it reads
  // back as (20, 30, 10).
  double centre[3], matrix[9], back[9];
  ASSERT_EQ(ES_ask_centre_of_arc(arcs[0], centre), 0);
  EXPECT_NEAR(centre[0], 20.0, kTol); // own x is absolute y
  EXPECT_NEAR(centre[1], 30.0, kTol);
  EXPECT_NEAR(centre[2], 10.0, kTol);
  ASSERT_EQ(ES_ask_matrix_values_of_entity(arcs[0], matrix), 0);
  // These two calls take the centre back to the absolute (10, 20, 30). The second reads and writes
  // the same array.
  h110(matrix, back);
  h100(centre, back, centre);
  EXPECT_NEAR(centre[0], 10.0, kTol);
  EXPECT_NEAR(centre[1], 20.0, kTol);
  EXPECT_NEAR(centre[2], 30.0, kTol);

  // Unlike the arc, the ellipse reports its centre as it was passed in: (-4, 5, 6), where own
  // coordinates would give (5, 6, -4).
  ASSERT_EQ(ES_ask_centre_of_arc(ellipses[0], centre), 0);
  EXPECT_NEAR(centre[0], -4.0, kTol);
  EXPECT_NEAR(centre[2], 6.0, kTol);
  EXPECT_NEAR(PT_ask_position(points[0]).Z(), 3.0, kTol);
}

// The creating functions and PT_ask_position throw, while the ES_ask functions return a code, so
// the two groups are checked in different ways.
TEST_F(CurvesTest, BadInputIsRefusedAndMakesNothing)
{
  // The second row has a dot product of 0.5 with the first and is longer than 1, so the rows are
  // neither perpendicular nor all of unit length.
  const double skewed[9]   = {1, 0, 0, 0.5, 1, 0, 0, 0, 1};
  const double nan         = std::numeric_limits<double>::quiet_NaN();
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  struct Case
  {
    const char*           what;
    std::function<void()> call;
    int                   code;
  };
  const Case cases[] = {
      {"a matrix that is not orthonormal", [&] { ARC_create(m_part, skewed, {}, 1.0, 0.0, 1.0); },
       PartObjects::kErrorDegenerateFrame},
      {"a radius of zero", [&] { ARC_create(m_part, identity, {}, 0.0, 0.0, 1.0); },
       PartObjects::kErrorBadScale},
      {"a negative semi-axis", [&] { ELLIPSE_create(m_part, identity, {}, 2.0, -1.0); },
       PartObjects::kErrorBadScale},
      {"a centre not finite",
       [&] {
         ARC_create(m_part, identity, {nan, 0, 0}, 1.0, 0.0, 1.0);
       },
       PartObjects::kErrorNotFinite},
      {"a point not finite",
       [&] {
         PT_create(m_part, {0, nan, 0});
       },
       PartObjects::kErrorNotFinite},
      {"the position of no point", [&] { PT_ask_position(m_part); }, PartObjects::kErrorNotACurve},
  };
  const std::size_t before = PART_cycle_objects(m_part).size();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    try
    {
      c.call();
      // Reached when the call did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), c.code);
    }
  }
  // No refused call may leave an object in the part.
  EXPECT_EQ(PART_cycle_objects(m_part).size(), before);
  // The sevens are markers: a failed query must leave the caller's array untouched.
  double centre[3] = {7, 7, 7}, matrix[9];
  EXPECT_EQ(ES_ask_centre_of_arc(m_part, centre), PartObjects::kErrorNotACurve);
  EXPECT_EQ(centre[0], 7.0);
  EXPECT_EQ(ES_ask_matrix_values_of_entity(NULL_TAG, matrix), PartObjects::kErrorNotACurve);
  EXPECT_EQ(ES_ask_entity_type(NULL_TAG), 0);
}
} // namespace
