// The entity interrogator on real faces, in the units of the body's part.
#include "KernelTestUtil.h"
#include "support/KernelFixtures.h"

#include "kernel/EntityInterrogator.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "part/Part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Vorn;
using namespace Vorn::Test;

// Builds small solids of known size, puts each into a part, and compares what the interrogators
// report on its faces and edges with the nominal dimensions. The test parameter is the part's
// unit, so both tests run once in millimetres and once in inches. The fixtures are scaled by the
// part's kernel factor and the bodies get their part before they are interrogated, which is why
// the same expected numbers hold in both runs.
class Interrogator : public ::testing::TestWithParam<PART_units_t>
{
};

TEST_P(Interrogator, HoleAndBossFacesInPartUnits)
{
  const tag_t   part = PART_create_part("interrogated", GetParam());
  // The fixtures are built f times their nominal size, so a nominal radius of 5 must read back as
  // 5 in either unit and the expectations need no conversion.
  const double  f    = PART_ask_part_to_kernel_scale(part);
  const Fixture hole = MakeBlockWithThroughHole(f);
  const Fixture boss = MakeBossOnPlate(f);
  ASSERT_EQ(Kernel::SetBodyPart(hole.body, part), 0);
  ASSERT_EQ(Kernel::SetBodyPart(boss.body, part), 0);
  const tag_t wall = FacesOfClass(hole.body, QB_CLASS_cyl)[0];
  const tag_t pin  = FacesOfClass(boss.body, QB_CLASS_cyl)[0];

  // Both the wall and the pin are cylinder faces, so the surface class alone cannot tell them
  // apart; the answer depends on which side the material lies.
  EXPECT_TRUE(Cam::IEntityInterrogator::IsHoleGeometry(wall));
  EXPECT_FALSE(Cam::IEntityInterrogator::IsBossGeometry(wall));
  EXPECT_TRUE(Cam::IEntityInterrogator::IsBossGeometry(pin));
  EXPECT_FALSE(Cam::IEntityInterrogator::IsHoleGeometry(Faces(hole.body)[0]));

  // These modes must agree on every value below. Mode 2 on the same wall gives no interrogator at
  // all, as checked after the loop.
  for (int mode : {1, 3, 4, 7})
  {
    SCOPED_TRACE(mode);
    const auto interrogator = Cam::IEntityInterrogatorFactory::Create(wall, NULL_TAG, mode);
    ASSERT_NE(interrogator, nullptr);
    Cam::EntityDescriptor d;
    ASSERT_TRUE(interrogator->GetDescriptor(d));
    EXPECT_EQ(d.kind, 1);
    EXPECT_TRUE(d.flag1); // concave
    EXPECT_TRUE(d.flag2); // full turn
    double p[3], z[3], v = 0;
    ASSERT_TRUE(interrogator->GetPosition(p));
    ASSERT_TRUE(interrogator->GetAxisZ(z));
    ASSERT_TRUE(interrogator->GetSignedValue(v));
    EXPECT_NEAR(p[0], 0.0, 1e-9);
    EXPECT_NEAR(p[2], 20.0, 1e-9); // halfway down the 40 deep hole
    // Only the line of the axis is fixed here, not its direction, hence the absolute value.
    EXPECT_NEAR(std::abs(z[2]), 1.0, 1e-12);
    // The magnitude is the wall's radius, half the diameter of 10 checked below, and the sign is
    // negative because the face is concave. The boss pin further down gives a positive value.
    EXPECT_NEAR(v, -5.0, 1e-9);
    double depth = 0, diameter = 0, size = 0;
    ASSERT_TRUE(interrogator->GetDepth(depth));
    ASSERT_TRUE(interrogator->GetDiameter(diameter));
    ASSERT_TRUE(interrogator->GetSize(size));
    EXPECT_NEAR(depth, 40.0, 1e-9);
    EXPECT_NEAR(diameter, 10.0, 1e-9);
    EXPECT_NEAR(size, 10.0, 1e-9);
    Cam::EntityThread thread;
    EXPECT_FALSE(interrogator->GetThreadData(thread)); // a plain wall carries no thread
  }
  double z1[3], z2[3];
  Cam::IEntityInterrogatorFactory::CreateWithSense(wall, true, 1)->GetAxisZ(z1);
  Cam::IEntityInterrogatorFactory::CreateWithSense(wall, false, 1)->GetAxisZ(z2);
  // The sense flag turns the axis round: whichever way the first one points, the second must be
  // its opposite.
  EXPECT_NEAR(z1[2], -z2[2], 1e-12);
  double v = 0;
  Cam::IEntityInterrogatorFactory::Create(pin, NULL_TAG, 7)->GetSignedValue(v);
  EXPECT_NEAR(v, 10.0, 1e-9);

  // A refusal is a null pointer, not an error: once for a mode that does not serve this face, once
  // for the tag of a part instead of a face or edge.
  EXPECT_EQ(Cam::IEntityInterrogatorFactory::Create(wall, NULL_TAG, 2), nullptr);
  EXPECT_EQ(Cam::IEntityInterrogatorFactory::Create(part, NULL_TAG, 5), nullptr);

  // Extreme point of the hole's faces against z: the bottom circle, ties settled by the frame.
  const double down[3] = {0, 0, -1};
  double       point[3];
  ASSERT_TRUE(Cam::IEntityInterrogator::GetExtremePointOfEntities({wall}, down, point));
  EXPECT_NEAR(point[0], 5.0, 1e-9);
  EXPECT_NEAR(point[2], 0.0, 1e-9);
  EXPECT_EQ(Cam::IEntityInterrogator::GetQbTagFromZqTag(wall), wall);
}

// A cone face: its depth is its extent along the axis and its diameter the one at its wide end;
// a circular edge has its own diameter and no depth; a plane has neither.
TEST_P(Interrogator, ConeEdgeAndPlaneSizes)
{
  const tag_t   part    = PART_create_part("frustum", GetParam());
  const double  f       = PART_ask_part_to_kernel_scale(part);
  const Fixture frustum = MakeFrustum(f, 10.0, 20.0, 30.0);
  ASSERT_EQ(Kernel::SetBodyPart(frustum.body, part), 0);
  const tag_t cone = FacesOfClass(frustum.body, QB_CLASS_cone)[0];
  const auto  side = Cam::IEntityInterrogatorFactory::Create(cone, NULL_TAG, 11);
  ASSERT_NE(side, nullptr);
  double depth = 0, diameter = 0;
  ASSERT_TRUE(side->GetDepth(depth));
  ASSERT_TRUE(side->GetDiameter(diameter));
  EXPECT_NEAR(depth, 20.0, 1e-9);
  // The radius of 10 at the narrow end grows by 20 * tan 30°, about 11.547, over the height of 20,
  // so the wide end measures about 43.094 across.
  EXPECT_NEAR(diameter, 2.0 * (10.0 + 20.0 * std::tan(30.0 * M_PI / 180.0)), 1e-9);

  const tag_t plane = FacesOfClass(frustum.body, QB_CLASS_plane)[0];
  const auto  flat  = Cam::IEntityInterrogatorFactory::Create(plane, NULL_TAG, 11);
  ASSERT_NE(flat, nullptr);
  EXPECT_FALSE(flat->GetDepth(depth));
  EXPECT_FALSE(flat->GetSize(diameter));

  std::vector<double> edges;
  for (const tag_t edge : Edges(frustum.body))
  {
    const auto circle = Cam::IEntityInterrogatorFactory::Create(edge, NULL_TAG, 11);
    double     d      = 0;
    // An edge may give no interrogator or no diameter. It then adds nothing to the list, so the
    // two values expected below are the frustum's end circles.
    if (circle && circle->GetDiameter(d))
      edges.push_back(d);
    EXPECT_FALSE(circle && circle->GetDepth(depth));
  }
  std::sort(edges.begin(), edges.end());
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_NEAR(edges[0], 20.0, 1e-9);
  // This still compares with the cone's wide diameter, so the failed GetSize on the plane must
  // have left its argument unwritten.
  EXPECT_NEAR(edges[1], diameter, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Kernel, Interrogator, ::testing::Values(PART_millimetres, PART_inches));
