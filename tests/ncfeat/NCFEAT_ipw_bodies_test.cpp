// The in-process-workpiece bodies a record stores, through a save and reload of its part: they come
// back as kernel bodies with their volumes, and storing another list afterwards deletes
// the bodies that are no longer listed, and only those.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "foundation/FeatureTestSupport.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/KernelFixtures.h"
#include "volumes/Cam_BodyVolume.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <numbers>

namespace Vorn::NcfeatTest
{
namespace
{
// One cylinder has a volume of pi * 16 * 10, about 502.65 cubic mm, and the volume checks below
// are multiples of it.
constexpr double kR = 4.0, kH = 10.0; // mm
const double     kCylinderVolume = std::numbers::pi * kR * kR * kH;

class NcfeatIpwBodiesTest : public Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    Cam::VolumeCalculatorEntries::Entries entries;
    // Whatever feature and flag are passed, the calculator gives three equal cylinders, so the
    // expected count and volumes do not depend on the block the record stands on.
    entries.alreadyMachined = [](Cam::IFeature*, bool)
    { return std::make_unique<FeatureTest::CylinderCalculator>(kR, kH, 3); };
    Cam::VolumeCalculatorEntries::Register(entries);
  }
  void TearDown() override
  {
    // The registration is global and would otherwise reach tests that run later.
    Cam::VolumeCalculatorEntries::Reset();
    Session::TearDown();
  }
  // A body counts as alive only if the kernel knows the entity and its tag still leads to an
  // object. The flag starts as false, so a query that writes nothing reads as not alive.
  static bool kernelAlive(tag_t body)
  {
    logical alive = false;
    QB_ENTITY_is(body, &alive);
    return alive && TAG_ask_pointer_of_tag(body) != nullptr;
  }
};

TEST_F(NcfeatIpwBodiesTest, StoredBodiesSurviveReloadAndOnlyDroppedOnesAreDeleted)
{
  const tag_t block =
      Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(m_part)).body;
  ASSERT_EQ(Kernel::SetBodyPart(block, m_part), 0);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block, faces);
  TestRecord* record = TestRecord::Create(m_part, {faces[0]}, block);
  record->SetUserObjectName(UString("HOLE_A"));
  const std::vector<tag_t> bodies = record->CalculateIpwFeatureZqBodies(true);
  ASSERT_EQ(bodies.size(), 3u);
  record->SetIpwFeatureZqBodies(bodies);

  const std::string path = ::testing::TempDir() + "ncfeat_ipw_bodies.prt";
  PartFile::Save(m_part, path);
  // Tags and pointers from before the reset, m_part and record included, must not be used from
  // here on. Only the path carries over, and everything checked below is looked up again in the
  // loaded part.
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  // Removed right after loading, so a failing assertion further down leaves no file behind.
  std::remove(path.c_str());
  Part::Context::SetWorkPart(part);
  const auto records = PART_cycle_objects(part, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto* loaded = OM::TagToTypedPointer<TestRecord>(records[0]);
  ASSERT_NE(loaded, nullptr);
  const std::vector<tag_t> back = loaded->GetIpwFeatureZqBodies();
  ASSERT_EQ(back.size(), 3u);
  for (const tag_t body : back)
    EXPECT_NEAR(Cam::GetBodyVolume(body), kCylinderVolume, 1e-6 * kCylinderVolume);
  // The delta size is the sum over the stored bodies: three cylinders, about 1507.96 cubic mm.
  EXPECT_NEAR(loaded->GetIpwDeltaSize(), 3 * kCylinderVolume, 1e-6 * kCylinderVolume);

  // The first body is dropped, the others listed again with a fresh one: the kept bodies stay.
  const tag_t fresh = loaded->CalculateIpwFeatureZqBodies(true).front();
  loaded->SetIpwFeatureZqBodies({back[1], back[2], fresh});
  UPDATE_do_update();
  EXPECT_EQ(loaded->GetIpwFeatureZqBodies(), (std::vector<tag_t>{back[1], back[2], fresh}));
  EXPECT_FALSE(kernelAlive(back[0]));
  for (const tag_t body : {back[1], back[2], fresh})
    EXPECT_TRUE(kernelAlive(body));
  // Two kept bodies and one fresh one are again three cylinders, so the sum is unchanged although
  // the list is not.
  EXPECT_NEAR(loaded->GetIpwDeltaSize(), 3 * kCylinderVolume, 1e-6 * kCylinderVolume);

  // An empty list is the limiting case: nothing is listed any more, so all three stored bodies
  // have to go.
  loaded->SetIpwFeatureZqBodies({});
  UPDATE_do_update();
  EXPECT_TRUE(loaded->GetIpwFeatureZqBodies().empty());
  for (const tag_t body : {back[1], back[2], fresh})
    EXPECT_FALSE(kernelAlive(body));
}
} // namespace
} // namespace Vorn::NcfeatTest
