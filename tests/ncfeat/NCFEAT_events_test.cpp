// The user-defined events kept per operation: one start and one end event for each operation that
// machines the feature, replaced and deleted as the user edits them, refused with 3935007 for an
// operation that does not machine it, and kept through save and reload.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "foundation/Cam_InProcessFeature.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "support/CamFixture.h"
#include "sys/Error.h"

#include <cstdio>
#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

class NcfeatEventsTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    m_cam    = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup(), m_part);
    m_drill  = m_cam.Operation("DRILLING");
    m_face   = m_cam.Operation("FACE_MILLING");
    m_record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
    ASSERT_TRUE(m_drill && m_face);
    Cam::InProcessFeatureFactory::Create(m_record, m_drill);
  }
  // A container holding one event of the name.
  static PATH_entity* event(const char* name)
  {
    PATH_entity* events = PATH_ud_entityFactory::object(NULL_TAG, 1, false);
    events->add_event(PATH_markerFactory::object(NULL_TAG, UString(name)));
    return events;
  }

  Vorn::Test::CamContext m_cam;
  OPR*                   m_drill  = nullptr;
  OPR*                   m_face   = nullptr;
  TestRecord*            m_record = nullptr;
};
} // namespace

TEST_F(NcfeatEventsTest, StartAndEndEventsPerOperationAreReplacedAndDeleted)
{
  PATH_entity* stop    = event("Optional Stop");
  PATH_entity* coolant = event("Coolant On");
  PATH_entity* message = event("Operator Message");
  EXPECT_EQ(m_record->GetStartEvents(m_drill), nullptr);
  EXPECT_FALSE(m_record->DeleteStartEvents(m_drill)) << "nothing to delete";

  EXPECT_TRUE(m_record->SetStartEvents(m_drill, stop));
  EXPECT_TRUE(m_record->SetEndEvents(m_drill, coolant));
  EXPECT_EQ(m_record->GetStartEvents(m_drill), stop);
  EXPECT_EQ(m_record->GetEndEvents(m_drill), coolant);

  // A new start event replaces the old one, which the map owned and deletes; the end event is
  // another list.
  const tag_t stopTag = stop->Tag();
  EXPECT_TRUE(m_record->SetStartEvents(m_drill, message));
  EXPECT_EQ(m_record->GetStartEvents(m_drill), message);
  EXPECT_EQ(m_record->ask_num_map_tags(m_drill, PARAM_MAP_START_UDE), 1);
  EXPECT_EQ(TAG_ask_pointer_of_tag(stopTag), nullptr);
  EXPECT_EQ(m_record->GetEndEvents(m_drill), coolant);

  // Setting the event that is kept already keeps it (checking off): deleting it first would
  // leave a deleted event in the map.
  MACH__checking_level = 0;
  EXPECT_TRUE(m_record->SetEndEvents(m_drill, coolant));
  ASSERT_NE(TAG_ask_pointer_of_tag(coolant->Tag()), nullptr);
  EXPECT_EQ(m_record->GetEndEvents(m_drill), coolant);
  EXPECT_EQ(m_record->ask_num_map_tags(m_drill, PARAM_MAP_END_UDE), 1);

  const tag_t coolantTag = coolant->Tag();
  EXPECT_TRUE(m_record->DeleteEndEvents(m_drill));
  EXPECT_EQ(m_record->GetEndEvents(m_drill), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(coolantTag), nullptr) << "deleted with its list";
  EXPECT_EQ(m_record->GetStartEvents(m_drill), message);

  PATH_entity* stop2 = event("Optional Stop");
  EXPECT_FALSE(m_record->SetStartEvents(m_drill, nullptr));
  EXPECT_FALSE(m_record->SetStartEvents(nullptr, stop2));
}

TEST_F(NcfeatEventsTest, AnOperationThatDoesNotMachineTheFeatureIsRefusedWith3935007)
{
  MACH__checking_level = 0;
  PATH_entity* stop    = event("Optional Stop");
  try
  {
    m_record->SetStartEvents(m_face, stop);
    FAIL() << "no error raised";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), 3935007);
  }
  EXPECT_EQ(m_record->GetStartEvents(m_face), nullptr);
  EXPECT_EQ(m_record->GetOperationMapCount(), 0) << "no map was made for the refused operation";
  EXPECT_THROW(m_record->SetEndEvents(m_face, stop), Error::Exception);
}

TEST_F(NcfeatEventsTest, EventsSurviveSaveAndReload)
{
  ASSERT_TRUE(m_record->SetStartEvents(m_drill, event("Optional Stop")));
  ASSERT_TRUE(m_record->SetEndEvents(m_drill, event("Coolant Off")));
  const std::string path = ::testing::TempDir() + "ncfeat_events_reload.prt";
  PartFile::Save(m_part, path);

  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path);
  ASSERT_NE(part, NULL_TAG);
  const auto records = PART_cycle_objects(part, NCFEAT::ThisClassId);
  ASSERT_EQ(records.size(), 1u);
  auto* record = OM::TagToTypedPointer<NCFEAT>(records[0]);
  OPR*  drill  = nullptr;
  for (const tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
    if (auto* operation = OM::TagToTypedPointer<OPR>(tag); operation->GetName() == "DRILLING")
      drill = operation;
  ASSERT_TRUE(record && drill);
  ASSERT_NE(record->GetStartEvents(drill), nullptr);
  EXPECT_EQ(record->GetStartEvents(drill)->ask_event(0)->ask_event_name(),
            UString("Optional Stop"));
  ASSERT_NE(record->GetEndEvents(drill), nullptr);
  EXPECT_EQ(record->GetEndEvents(drill)->ask_event(0)->ask_event_name(), UString("Coolant Off"));
  std::remove(path.c_str());
}
