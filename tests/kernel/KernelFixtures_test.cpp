// The shared fixtures, measured by the kernel against closed forms in a millimetre and an inch
// part: the part-to-kernel factor must go into every length and come out of every measurement.
#include "KernelTestUtil.h"
#include "support/KernelFixtures.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Occurrence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Vorn::Test;

namespace
{
struct FixtureCase
{
  // Ends up in the test name, so it must be unique and hold only letters, digits and underscores,
  // as GoogleTest requires of parameterised names.
  const char*                    name;
  // Builds the fixture; the argument is the part-to-kernel factor that has to go into its lengths.
  std::function<Fixture(double)> make;
  // Expected number of cylindrical faces on the finished body, not of holes: the rounded pocket
  // has four.
  int                            cylinders;
  int                            cones;
};

// Rows are picked by index through Range(0, 8) in the instantiation below. A ninth row would not
// run until that range grows, and removing one without shrinking it would read past the end of the
// array.
const FixtureCase kFixtures[] = {
    {"ThroughHole", [](double f) { return MakeBlockWithThroughHole(f); }, 1, 0},
    {"BlindDrilled", [](double f) { return MakeBlindDrilledHole(f); }, 1, 1},
    {"Counterbore", [](double f) { return MakeCounterbore(f); }, 2, 0},
    {"Countersink", [](double f) { return MakeCountersink(f); }, 1, 1},
    {"InterruptedHole", [](double f) { return MakeInterruptedHole(f); }, 2, 0},
    {"BossOnPlate", [](double f) { return MakeBossOnPlate(f); }, 1, 0},
    {"Frustum", [](double f) { return MakeFrustum(f); }, 0, 1},
    {"RoundedPocket", [](double f) { return MakeRoundedPocket(f); }, 4, 0},
};

class FixtureMeasures : public ::testing::TestWithParam<std::tuple<int, PartUnits>>
{
};
} // namespace

TEST_P(FixtureMeasures, VolumeAndFacesMatchTheClosedForm)
{
  const FixtureCase& c       = kFixtures[std::get<0>(GetParam())];
  const double       f       = std::get<1>(GetParam()).partToKernel;
  const Fixture      fixture = c.make(f);
  // The kernel's volume carries the factor three times, so dividing by f cubed brings it back to
  // part units, where the fixture states its closed form.
  const double       volume  = Amount(fixture.body) / (f * f * f);
  EXPECT_NEAR(volume, fixture.volume, 1e-9 * fixture.volume);
  EXPECT_EQ(FacesOfClass(fixture.body, QB_CLASS_cyl).size(), static_cast<std::size_t>(c.cylinders));
  EXPECT_EQ(FacesOfClass(fixture.body, QB_CLASS_cone).size(), static_cast<std::size_t>(c.cones));
  // Starting at -1 keeps a check that never writes the count from passing as zero faults.
  int                    faults = -1;
  QB_BODY_check_fault_t* list   = nullptr;
  ASSERT_EQ(QB_BODY_check(fixture.body, 10, &faults, &list), 0);
  // Released before the count is judged, so the list is freed whether or not faults were found.
  QB_MEMORY_free(list);
  EXPECT_EQ(faults, 0);
}

// Eight fixtures times two units gives sixteen tests.
INSTANTIATE_TEST_SUITE_P(Kernel, FixtureMeasures,
                         ::testing::Combine(::testing::Range(0, 8),
                                            ::testing::Values(kMillimetre, kInch)),
                         [](const auto& p) {
                           return std::string(kFixtures[std::get<0>(p.param)].name) + "_" +
                                  std::get<1>(p.param).name;
                         });

class FixtureDistances : public ::testing::TestWithParam<PartUnits>
{
};

TEST_P(FixtureDistances, HoleAreasDepthsAndAnglesInPartUnits)
{
  const double f = GetParam().partToKernel;

  // Through hole: wall area pi d H, depth H between the extreme points along the axis.
  const Fixture through = MakeBlockWithThroughHole(f);
  // Indexing the first match relies on the fixture having a cylindrical face, which the
  // ThroughHole row of the table checks in the other test.
  const tag_t   wall    = FacesOfClass(through.body, QB_CLASS_cyl)[0];
  // An area carries the factor twice, hence f squared. The wall is pi * 10 * 40, about 1256.6
  // square units.
  EXPECT_NEAR(Amount(wall) / (f * f), M_PI * 10.0 * 40.0, 1e-9 * M_PI * 400.0);
  // Each array holds three directions, the leading one along the hole's axis; down reverses the
  // first and third of up. The wall ends in a whole circle at top and bottom, so just the z of
  // each point is compared.
  const double up[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0}, down[9] = {0, 0, -1, 1, 0, 0, 0, -1, 0};
  double       top[3], bottom[3];
  ASSERT_EQ(VK_ask_extreme_point(wall, up, top), 0);
  ASSERT_EQ(VK_ask_extreme_point(wall, down, bottom), 0);
  EXPECT_NEAR((top[2] - bottom[2]) / f, 40.0, 1e-9 * 40.0);

  // Blind hole: a 118 degree point below a 25 deep bore.
  const Fixture blind = MakeBlindDrilledHole(f);
  const tag_t   point = FacesOfClass(blind.body, QB_CLASS_cone)[0];
  double        semi  = 0;
  ASSERT_EQ(VK_face_ask_data(point, nullptr, nullptr, nullptr, nullptr, nullptr, &semi, nullptr),
            0);
  // The kernel gives the half angle in radians. Doubling and converting gives the full point
  // angle, and no length factor applies to an angle.
  EXPECT_NEAR(semi * 2 * 180.0 / M_PI, 118.0, 1e-9);
  double lowest[3];
  ASSERT_EQ(VK_ask_extreme_point(point, down, lowest), 0);
  // Height of the point below the bore: radius 5 over tan(59 degrees) is about 3.004. The lowest
  // point then lies about 28.004 below the top at z = 40, near z = 11.996.
  const double tip = 5.0 / std::tan(59.0 * M_PI / 180.0);
  EXPECT_NEAR(40.0 - lowest[2] / f, 25.0 + tip, 1e-9 * 40.0);

  // Frustum: its cone face has exactly two circular edges of radii r and r + h tan(a).
  const Fixture      frustum = MakeFrustum(f);
  const tag_t        cone    = FacesOfClass(frustum.body, QB_CLASS_cone)[0];
  std::vector<tag_t> edges;
  ASSERT_EQ(VK_face_ask_edges_sm(cone, edges), 0);
  // Must stop the test on failure, because the loop below reads two edges into a two-element
  // array.
  ASSERT_EQ(edges.size(), 2u);
  double r[2];
  for (int i = 0; i < 2; ++i)
  {
    EXPECT_EQ(VK_edge_ask_type(edges[static_cast<std::size_t>(i)]), QB_CLASS_circle);
    ASSERT_EQ(VK_curve_ask_radius(edges[static_cast<std::size_t>(i)], &r[i]), 0);
  }
  // 10 + 20 * tan(30 degrees) is about 21.547 part units.
  const double r2 = 10.0 + 20.0 * std::tan(M_PI / 6);
  // The kernel's edge order is not relied on: the smaller radius is matched with 10 and the larger
  // with r2.
  EXPECT_NEAR(std::min(r[0], r[1]) / f, 10.0, 1e-9 * 10.0);
  EXPECT_NEAR(std::max(r[0], r[1]) / f, r2, 1e-9 * r2);
}

INSTANTIATE_TEST_SUITE_P(Kernel, FixtureDistances, ::testing::Values(kMillimetre, kInch),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Fixtures, TwoOccurrencesOfOneComponentPlaceItsHoleTwice)
{
  for (bool inch : {false, true})
  {
    SCOPED_TRACE(inch ? "inch" : "mm");
    // Both rounds expect the same coordinates, with no factor applied: occurrence transforms are
    // checked in part units.
    const TwoOccurrences t = MakeTwoOccurrences(inch);
    EXPECT_EQ(OCC_ask_part_occs_of_part(t.assembly).size(), 2u);
    // The body belongs to the component alone; the assembly holds two occurrences of it and no
    // body of its own.
    EXPECT_EQ(Vorn::Kernel::AskPartBodies(t.component), std::vector<tag_t>{t.body.body});
    EXPECT_TRUE(Vorn::Kernel::AskPartBodies(t.assembly).empty());
    // The hole's top centre (0, 0, 40) of the component, seen in each occurrence.
    const double centre[3] = {0, 0, 40};
    double       first[3], second[3];
    OCC_transform_point(t.occurrences[0], centre, first);
    OCC_transform_point(t.occurrences[1], centre, second);
    // The tolerance is absolute because one relative to an expected value of zero would itself be
    // zero.
    EXPECT_NEAR(first[0], 0.0, 1e-12);
    // The second occurrence is shifted by 200 along x, and its height stays at 40.
    EXPECT_NEAR(second[0], 200.0, 1e-12);
    EXPECT_NEAR(second[2], 40.0, 1e-12);
    EXPECT_EQ(OCC_ask_prototype_of_occ(t.occurrences[1]), t.component);
  }
}
