// The standard features reach an NC feature record's own through test: a centre hole on a record
// of no hole kind turns over exactly when the record goes through its body.
#include "ncfeat/ncfeat_record_services.h"

#include "NcfeatTestSupport.h"
#include "foundation/Cam_CenterHole.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "foundation/Cam_InProcessFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

class NcfeatRecordServicesTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    Cam::RegisterInProcessFeatureSchema();
    Cam::RegisterFeatureStandardFamilySchema();
    m_cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
  }
  // A record on the hole faces (cylinders and the drill point's cone) of the fixture's body, at
  // the hole's top and pointing out of it.
  TestRecord* holeRecord(const Vorn::Test::Fixture& fixture) const
  {
    Vorn::Test::Check(Kernel::SetBodyPart(fixture.body, m_part), "body ownership");
    std::vector<tag_t> all, hole;
    VK_body_ask_faces_sm(fixture.body, all);
    for (tag_t face : all)
      if (VK_face_ask_type(face) == 4002 || VK_face_ask_type(face) == 4003)
        hole.push_back(face);
    TestRecord* record = TestRecord::Create(m_part, hole, fixture.body);
    const tag_t xform  = XFORM_create_doubles(m_part, 1, Math::Point3(0.0, 0.0, 40.0),
                                              Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    record->SetCsystem(CSYSTEM_xform_create(m_part, 1, xform));
    return record;
  }

  Vorn::Test::CamContext m_cam;
};
} // namespace

TEST_F(NcfeatRecordServicesTest, ACentreHoleOnARecordTurnsOverWhenTheRecordGoesThrough)
{
  const double factor = PART_ask_part_to_kernel_scale(m_part);
  struct Case
  {
    const char*         what;
    Vorn::Test::Fixture fixture;
    bool                through;
  };
  const Case cases[] = {{"through hole", Vorn::Test::MakeBlockWithThroughHole(factor), true},
                        {"blind hole", Vorn::Test::MakeBlindDrilledHole(factor), false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TestRecord* record = holeRecord(c.fixture);
    ASSERT_EQ(record->IsThrough(), c.through);
    Cam::CenterHole* centre =
        Cam::CenterHoleFactory::CreateFeature(record, m_cam.Operation("DRILLING"));
    EXPECT_EQ(centre->CanFlipDirection(), c.through);
  }
}
