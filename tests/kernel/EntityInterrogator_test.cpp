// The entity interrogator on real faces, in the units of the body's part.
#include "KernelTestUtil.h"
#include "support/KernelFixtures.h"

#include "kernel/EntityInterrogator.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "part/Part.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Test;

class Interrogator : public ::testing::TestWithParam<PART_units_t>
{
};

TEST_P(Interrogator, HoleAndBossFacesInPartUnits)
{
  const tag_t   part = PART_create_part("interrogated", GetParam());
  const double  f    = PART_ask_part_to_kernel_scale(part);
  const Fixture hole = MakeBlockWithThroughHole(f);
  const Fixture boss = MakeBossOnPlate(f);
  ASSERT_EQ(Kernel::SetBodyPart(hole.body, part), 0);
  ASSERT_EQ(Kernel::SetBodyPart(boss.body, part), 0);
  const tag_t wall = FacesOfClass(hole.body, QB_CLASS_cyl)[0];
  const tag_t pin  = FacesOfClass(boss.body, QB_CLASS_cyl)[0];

  EXPECT_TRUE(Cam::IEntityInterrogator::IsHoleGeometry(wall));
  EXPECT_FALSE(Cam::IEntityInterrogator::IsBossGeometry(wall));
  EXPECT_TRUE(Cam::IEntityInterrogator::IsBossGeometry(pin));
  EXPECT_FALSE(Cam::IEntityInterrogator::IsHoleGeometry(Faces(hole.body)[0]));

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
    EXPECT_NEAR(std::abs(z[2]), 1.0, 1e-12);
    EXPECT_NEAR(v, -5.0, 1e-9);
  }
  double z1[3], z2[3];
  Cam::IEntityInterrogatorFactory::CreateWithSense(wall, true, 1)->GetAxisZ(z1);
  Cam::IEntityInterrogatorFactory::CreateWithSense(wall, false, 1)->GetAxisZ(z2);
  EXPECT_NEAR(z1[2], -z2[2], 1e-12);
  double v = 0;
  Cam::IEntityInterrogatorFactory::Create(pin, NULL_TAG, 7)->GetSignedValue(v);
  EXPECT_NEAR(v, 10.0, 1e-9);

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

INSTANTIATE_TEST_SUITE_P(Kernel, Interrogator, ::testing::Values(PART_millimetres, PART_inches));
