// Body volumes in part units, measured on real kernel bodies of millimetre and inch parts.
#include "volumes/Cam_BodyVolume.h"

#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
// Runs its tests once per unit system. The object session is reset before and after, so parts made
// for one run do not reach the next.
class BodyVolumeTest : public ::testing::TestWithParam<Test::PartUnits>
{
protected:
  void SetUp() override
  {
    Part::RegisterPartClasses();
    OM::ResetSessionForTesting();
  }
  void TearDown() override { OM::ResetSessionForTesting(); }
};
} // namespace

TEST_P(BodyVolumeTest, KernelVolumeTimesTheCubeOfTheScale)
{
  const Vorn::Test::PartUnits& units = GetParam();
  // partToKernel is the length of one part unit in metres, so 0.001 selects a millimetre part and
  // the other parameter an inch part.
  const tag_t                  part =
      PART_create_part("volumes", units.partToKernel == 0.001 ? PART_millimetres : PART_inches);
  Part::Context::SetWorkPart(part);
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(units.partToKernel);
  // With the body tied to the part, the volume is expected in that part's units. For millimetres,
  // 1e-6 cubic metres is 1e-6 / 0.001^3 = 1000.
  ASSERT_EQ(Kernel::SetBodyPart(block.body, part), 0);
  EXPECT_NEAR(Cam::GetBodyVolume(block.body), block.volume, block.volume * 1e-6);
  // A body of no part is measured in the work part's units.
  const Vorn::Test::Fixture other = Vorn::Test::MakeBlockWithThroughHole(units.partToKernel);
  EXPECT_NEAR(Cam::GetBodyVolume(other.body), other.volume, other.volume * 1e-6);
}

TEST_P(BodyVolumeTest, AnythingButABodyIsNegative)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(GetParam().partToKernel);
  QB_FACE_t*                faces = nullptr;
  int                       n     = 0;
  ASSERT_EQ(QB_BODY_ask_faces(block.body, &n, &faces), 0);
  ASSERT_GT(n, 0);
  EXPECT_LT(Cam::GetBodyVolume(faces[0]), 0.0);
  // The kernel allocated the face array, so it is freed here, after its last use.
  QB_MEMORY_free(faces);
  EXPECT_LT(Cam::GetBodyVolume(NULL_TAG), 0.0);
  const tag_t body = block.body;
  // The variable keeps the old tag after the deletion, which makes it a tag that no longer names a
  // body.
  ASSERT_EQ(QB_ENTITY_delete(1, &body), 0);
  EXPECT_LT(Cam::GetBodyVolume(body), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Units, BodyVolumeTest, ::testing::Values(Test::kMillimetre, Test::kInch),
                         [](const auto& unit) { return std::string(unit.param.name); });
