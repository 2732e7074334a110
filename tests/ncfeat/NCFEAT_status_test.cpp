// The record's status as the user sees it, and the deferred update: a re-recognising kind whose
// update first asks BlockUpdate, driven by the host's update in the applications that update
// features in bulk and in the others, with the process-wide bulk flag on and off.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "cam/App.h"
#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "foundation/Cam_InProcessFeature.h"
#include "modl/BlockParms.h"
#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "om/Callback.h"
#include "om/Update.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

using namespace Vorn;

namespace
{
using NcfeatTest::TestRecord;

// A kind that re-recognises its feature on update: deferred when BlockUpdate says so, else it
// "finds the feature unchanged" and restores the status it had before it was deferred.
class BulkRecord : public Cam::Schema::Generated<BulkRecord, NcfeatTest::TestRecord>
{
  MF_SCHEMA_CLASS(BulkRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatStatusTest::BulkRecord";
  inline static int            ThisClassId = 0;

  // The record gets no smart objects and a null last tag, because these tests drive its status and
  // update and look at nothing it stands on.
  static BulkRecord* Create(tag_t owner)
  {
    auto* record = Cam::Schema::NewObject<BulkRecord>();
    record->init_object(owner, UString("POCKET"), {}, NULL_TAG);
    return record;
  }
  OM::UpdateResult update() override
  {
    // BlockUpdate must run before the counts below. The tests expect it to register the callback
    // and put the record on the session's list, so counting first would miss its effect.
    m_lastBlocked = BlockUpdate();
    m_callbacks   = CALLBACK_ask_function_count(CALLBACK_ask_reason_number("update end"));
    if (CAM_session* session = CAM_session_ask_current())
      m_outdated = session->AskOutdatedFeatures().size();
    if (m_lastBlocked)
      return OM::UpdateResult::Updated;
    ++m_updates;
    // A record that was not deferred keeps its status here. A deferred one still reads
    // kChangedOutOfDate when the bulk update calls back, and goes back to what it held before, for
    // example kChangedAndUpdated.
    if (GetStatusImpl() == kChangedOutOfDate)
      SetStatus(GetPrevStatus());
    return OM::UpdateResult::Updated;
  }

  // The first three fields hold what the latest update() saw, captured during the call because a
  // callback may be gone once the host's update returns. m_updates adds up over the record's life
  // and leaves out blocked calls.
  bool        m_lastBlocked = false;
  int         m_callbacks   = 0;
  std::size_t m_outdated    = 0;
  int         m_updates     = 0;

protected:
  BulkRecord() = default;
};

const Cam::Schema::SchemaRegistration& RegisterBulkSchema()
{
  // A function-local static is built on the first call, so the schema is registered once although
  // SetUp runs for each test.
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatStatusTest", 1,
      {Cam::Schema::Describe<BulkRecord>(100, 0x0, NcfeatTest::TestRecord::kClassName)});
  return registration;
}

constexpr int kModelling = 2;
constexpr int kCam       = 16;

class NcfeatStatusTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    RegisterBulkSchema();
    // Kept so that TearDown can put back the application a test has switched.
    m_app = APP_ask_current_app_id();
  }
  // The pending update runs first, while the test's application and CAM session are still in
  // place. The session is ended after that, and the base fixture goes last.
  void TearDown() override
  {
    UPDATE_do_update(); // lets a registered update-end callback run and go
    // The flag is process-wide and outlives the fixture.
    // DeferredRecordsAreUpdatedTogetherWhenTheHostsUpdateEnds needs it on but does not set it.
    NCFEAT::SetUpdateInBulk(true);
    APP_set_current_app_id(m_app);
    CAM_session_end();
    Session::TearDown();
  }
  // Tests compare this count with one taken earlier instead of with zero, so callbacks registered
  // elsewhere do not disturb them.
  static int endCallbacks()
  {
    return CALLBACK_ask_function_count(CALLBACK_ask_reason_number("update end"));
  }
  // Here update() is reached through the host's update. Calling record->update() directly is the
  // explicit case, which BlockUpdate may answer differently.
  static void hostUpdate(OM::Object* record)
  {
    UPDATE_log_object_to_update(record);
    UPDATE_do_update();
  }

  int m_app = 0;
};
} // namespace

TEST_F(NcfeatStatusTest, TextsAndIconsOfEachStatus)
{
  struct Case
  {
    int         stored;
    const char* text;
    const char* icon;
  };
  const Case cases[] = {
      {0, "Up to Date", "checkgreen"},
      {1, "Up to Date", "checkgreen"},
      {2, "Changed and Out of Date", "outofdate_cam_feature"},
      {3, "Changed and Updated", "update_cam_feature"},
      {4, "Not Valid", "delete"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.stored);
    // The smart object keeps the "Partially Loaded" suffix off the text; the bare record below has
    // none and gets it.
    TestRecord* record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
    record->SetStatusImpl(static_cast<NCFEAT::Status>(c.stored));
    EXPECT_EQ(static_cast<int>(record->GetStatus()), c.stored);
    EXPECT_EQ(record->GetStatusText(), c.text);
    EXPECT_EQ(record->GetStatusIconName(), c.icon);
  }
  // Nothing loaded to stand on: the listing says so.
  TestRecord* bare = TestRecord::Create(m_part, {}, NULL_TAG);
  EXPECT_EQ(bare->GetStatusText(), "Up to Date, Partially Loaded");
}

TEST_F(NcfeatStatusTest, ChangedStatusesResetTheInProcessFeaturesGeometry)
{
  auto*                  op = static_cast<OPR*>(PARAM_create(OPR::ThisClassId, UString("OP_1")));
  TestRecord*            record    = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  Cam::InProcessFeature* inProcess = Cam::InProcessFeatureFactory::Create(record, op);
  for (int status : {0, 2, 3, 4})
  {
    SCOPED_TRACE(status);
    // Set again in each round, since the reset made by one status would otherwise still be there
    // and hide whether the next status resets anything.
    inProcess->SetGeometryStatus(Cam::FTR_GEOMETRY_GENERATED);
    record->SetStatus(static_cast<NCFEAT::Status>(status));
    EXPECT_EQ(record->GetStatusImpl(), status);
    EXPECT_EQ(inProcess->GetGeometryStatus(),
              status == 0 ? Cam::FTR_GEOMETRY_GENERATED : Cam::FTR_GEOMETRY_NOT_GENERATED);
  }
}

TEST_F(NcfeatStatusTest, WhenAnUpdateIsDeferred)
{
  MACH__checking_level = 0;
  struct Case
  {
    const char* what;
    bool        bulk;
    int         app;
    bool        inUpdate;
    bool        defers;
    bool        callback;
  };
  // With the bulk flag on, every row defers, and a callback is registered unless the application
  // is modelling. With it off, the one row that defers is modelling inside the host's update, and
  // no callback is registered.
  const Case cases[] = {
      {"bulk, CAM, in update", true, kCam, true, true, true},
      {"bulk, CAM, explicit", true, kCam, false, true, true},
      {"bulk, no application, in update", true, 0, true, true, true},
      {"bulk, modelling, in update", true, kModelling, true, true, false},
      {"bulk, modelling, explicit", true, kModelling, false, true, false},
      {"not bulk, CAM, in update", false, kCam, true, false, false},
      {"not bulk, modelling, in update", false, kModelling, true, true, false},
      {"not bulk, modelling, explicit", false, kModelling, false, false, false},
  };
  CAM_session* session = CAM_session_start();
  session->SetFeatureUpdateDeferred(true); // the deferred records wait: nothing updates them
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    NCFEAT::SetUpdateInBulk(c.bulk);
    APP_set_current_app_id(c.app);
    BulkRecord* record = BulkRecord::Create(m_part);
    // A status other than the initial kUpToDate, so that the previous status checked below can be
    // told from a default.
    record->SetStatusImpl(NCFEAT::kChangedAndUpdated);
    const int before = endCallbacks();
    if (c.inUpdate)
      hostUpdate(record);
    else
      record->update();
    EXPECT_EQ(record->m_lastBlocked, c.defers);
    EXPECT_EQ(record->m_callbacks, before + (c.callback ? 1 : 0));
    // The session's deferral makes this visible after the host's update. In the first row the
    // status goes from kChangedAndUpdated to kChangedOutOfDate and m_updates stays 0; without the
    // deferral, the callback would have updated the record and restored its status.
    EXPECT_EQ(record->m_updates, c.defers ? 0 : 1);
    EXPECT_EQ(record->GetStatusImpl(),
              c.defers ? NCFEAT::kChangedOutOfDate : NCFEAT::kChangedAndUpdated);
    if (c.defers)
    {
      EXPECT_EQ(record->GetPrevStatus(), NCFEAT::kChangedAndUpdated);
      const std::vector<tag_t> outdated = session->AskOutdatedFeatures();
      // Membership is checked, not the whole list, because the session is shared by all rows and
      // may still hold records from earlier ones.
      EXPECT_NE(std::find(outdated.begin(), outdated.end(), record->Tag()), outdated.end());
    }
    UPDATE_do_update(); // a callback still registered runs and goes
    EXPECT_EQ(endCallbacks(), before);
  }

  // A record that is not valid is left alone.
  NCFEAT::SetUpdateInBulk(true);
  BulkRecord* invalid = BulkRecord::Create(m_part);
  invalid->SetStatusImpl(NCFEAT::kNotValid);
  // The application is still modelling from the last row, so this matches "bulk, modelling, in
  // update", which defers. The status alone makes the difference.
  hostUpdate(invalid);
  EXPECT_FALSE(invalid->m_lastBlocked);
}

TEST_F(NcfeatStatusTest, DeferredRecordsAreUpdatedTogetherWhenTheHostsUpdateEnds)
{
  CAM_session* session = CAM_session_start();
  APP_set_current_app_id(kCam);
  BulkRecord* first  = BulkRecord::Create(m_part);
  BulkRecord* second = BulkRecord::Create(m_part);
  // The two records start from different statuses, 3 and the initial 0, so the checks below show
  // that each gets back its own.
  first->SetStatusImpl(NCFEAT::kChangedAndUpdated);
  const int before = endCallbacks();

  // Both are logged before the one update. Each update() then runs twice: blocked the first time,
  // and counted when the callback calls it again, which leaves m_updates at 1.
  UPDATE_log_object_to_update(first);
  UPDATE_log_object_to_update(second);
  UPDATE_do_update();

  // Both were deferred in the update, kept by the session under one callback, then updated.
  EXPECT_EQ(first->m_updates, 1);
  EXPECT_EQ(second->m_updates, 1);
  EXPECT_EQ(first->GetStatusImpl(), NCFEAT::kChangedAndUpdated) << "previous status restored";
  EXPECT_EQ(second->GetStatusImpl(), NCFEAT::kUpToDate);
  EXPECT_TRUE(session->AskOutdatedFeatures().empty());
  EXPECT_EQ(endCallbacks(), before) << "the callback went with the bulk update";

  // Deferring again registers a new callback and updates once more.
  hostUpdate(first);
  EXPECT_EQ(first->m_updates, 2);
  EXPECT_EQ(endCallbacks(), before);
}

TEST_F(NcfeatStatusTest, ASuppressedThreadRecordMakesTheRecordNotValidWhileSuppressed)
{
  const tag_t frec =
      MODL_create_feature(m_part, BLOCK_feature_parms::ThisClassId, {0, 0, 0, 100, 80, 20});
  TestRecord* record = TestRecord::Create(m_part, {smartObject()}, NULL_TAG);
  OM::SetAttributeValue(record, NCFEAT::m_ThreadsAttId, OM::Value{{OM::Scalar(frec)}});
  EXPECT_EQ(record->GetStatus(), NCFEAT::kUpToDate);
  // No update runs between the suppression and the checks. GetStatus works out kNotValid when
  // asked, so lifting the suppression brings back the stored status by itself.
  SUP_set_suppress_frec(frec, true);
  EXPECT_TRUE(record->IsSuppressed());
  EXPECT_EQ(record->GetStatus(), NCFEAT::kNotValid);
  EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kUpToDate) << "what is stored stays";
  SUP_set_suppress_frec(frec, false);
  EXPECT_EQ(record->GetStatus(), NCFEAT::kUpToDate);
}

// A record on a component of an assembly is not valid while that component's occurrence is
// suppressed; suppressing the other occurrence of the same part leaves it alone.
TEST_F(NcfeatStatusTest, ASuppressedComponentMakesItsRecordsNotValidWhileSuppressed)
{
  const Vorn::Test::TwoOccurrences assembly = Vorn::Test::MakeTwoOccurrences(false);
  // The entity is made with the component as work part, then looked up under the second
  // occurrence. That lookup ties the record to occurrences[1] and not to its twin.
  Part::Context::SetWorkPart(assembly.component);
  const tag_t entity = smartObject();
  Part::Context::SetWorkPart(assembly.assembly);
  TestRecord* record = TestRecord::Create(
      assembly.assembly, {OCC_find_occurrence(assembly.occurrences[1], entity)}, NULL_TAG);
  ASSERT_EQ(record->GetParentPartComponent(), assembly.occurrences[1]);
  struct Case
  {
    const char* what;
    bool        first, second;
    int         status;
  };
  // The rows run in order on the same record and set both flags, so the last row undoes the
  // suppression of the third.
  const Case cases[] = {
      {"nothing suppressed", false, false, NCFEAT::kUpToDate},
      {"the other occurrence suppressed", true, false, NCFEAT::kUpToDate},
      {"its occurrence suppressed", false, true, NCFEAT::kNotValid},
      {"its occurrence back", false, false, NCFEAT::kUpToDate},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    OCC_set_part_occ_suppressed(assembly.occurrences[0], c.first);
    OCC_set_part_occ_suppressed(assembly.occurrences[1], c.second);
    EXPECT_EQ(record->GetStatus(), c.status);
    EXPECT_EQ(record->GetStatusImpl(), NCFEAT::kUpToDate) << "what is stored stays";
  }
}
