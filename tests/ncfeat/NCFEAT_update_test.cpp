// The record's own update in the host's update cycle: a refresh that changes an attribute or
// moves the coordinate system beyond the tolerances marks the record changed and updated; one
// below them keeps its status; an error while comparing is reported, keeps the status and leaves
// no snapshot copy behind; a record that is not valid is left alone.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "part/AttributeFactory.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/Pmi.h"
#include "part/Xform.h"
#include "sys/Error.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Vorn;

namespace
{
// A kind whose refresh does what the test asks: write an attribute, move the origin, or fail.
class RefreshRecord : public Cam::Schema::Generated<RefreshRecord, NcfeatTest::TestRecord>
{
  MF_SCHEMA_CLASS(RefreshRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatUpdateTest::RefreshRecord";
  inline static int            ThisClassId = 0;

  // The new record has neither attributes nor a coordinate system; the fixture's record() adds
  // both. One test uses the bare result as a record with nothing to stand on.
  static RefreshRecord* Create(tag_t owner)
  {
    auto* record = Cam::Schema::NewObject<RefreshRecord>();
    record->init_object(owner, UString("POCKET"), {}, NULL_TAG);
    return record;
  }
  // The counter goes up before the throw, so a failed refresh is counted too. A new depth of 0.0
  // means "write nothing", so a test cannot use this switch to set DEPTH to zero.
  void Refresh() override
  {
    ++m_refreshes;
    if (m_fail)
      throw std::runtime_error("refresh failed");
    if (m_newDepth)
      Cam::UpdateAttributeValue(GetAttributeByName(UString("DEPTH")), m_newDepth);
  }
  // Moves the origin along X only and writes it back into the same transform. With no coordinate
  // system, parameters of another kind, or a shift of 0.0 nothing is touched. A shift of 1e-3
  // takes the fixture's origin from (0, 0, 40) to (0.001, 0, 40).
  void UpdateCoordinateSystem() override
  {
    CSYSTEM* csys  = GetCoordinateSystem();
    auto*    parms = csys ? dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms()) : nullptr;
    if (!parms || m_shift == 0.0)
      return;
    const Math::Point3 origin = XFORM_ask_point(parms->GetXform());
    XFORM_set_point(parms->GetXform(), Math::Point3(origin.X() + m_shift, origin.Y(), origin.Z()));
    SO_update_called_from_replace(csys->Tag(), 2);
  }

  // The four members below are the test's switches and its counter. Their defaults give a refresh
  // that succeeds and changes nothing, so each test sets only what it needs.
  int    m_refreshes = 0;
  bool   m_fail      = false;
  double m_newDepth  = 0.0;
  double m_shift     = 0.0;

protected:
  RefreshRecord() = default;
};

// The function-local static registers the schema on the first call only, so SetUp can call this
// before every test.
const Cam::Schema::SchemaRegistration& RegisterRefreshSchema()
{
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatUpdateTest", 1,
      {Cam::Schema::Describe<RefreshRecord>(100, 0x0, NcfeatTest::TestRecord::kClassName)});
  return registration;
}

class NcfeatUpdateTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    RegisterRefreshSchema();
  }
  // Builds the baseline the cases are measured against: DEPTH 12.5 and an unrotated coordinate
  // system with its origin at (0, 0, 40). Changing either value means adapting the case tables.
  RefreshRecord* record()
  {
    RefreshRecord*  r = RefreshRecord::Create(m_part);
    Cam::Attribute* depth =
        Cam::AttributeFactory::CreateAttribute(r, UString("DEPTH"), Cam::IValue::VT_DOUBLE);
    Cam::UpdateAttributeValue(depth, 12.5);
    r->AddAttribute(depth);
    const tag_t xform =
        XFORM_create_doubles(m_part, 1, Math::Point3(0.0, 0.0, 40.0), Math::Vector3(1.0, 0.0, 0.0),
                             Math::Vector3(0.0, 1.0, 0.0), 1.0);
    r->SetCsystem(CSYSTEM_xform_create(m_part, 1, xform));
    return r;
  }
  // Counts the attributes of the whole part, not those of one record, so a snapshot copy left
  // behind anywhere in the part shows up as a higher number. Only the difference before and after
  // an update is meaningful.
  std::size_t attributeObjects() const
  {
    return PART_cycle_objects(m_part, Cam::Attribute::ThisClassId).size();
  }
  // Logs the record and runs the host's cycle instead of calling the record's update directly, so
  // the tests also cover the way the host reaches it.
  static void hostUpdate(NCFEAT* r)
  {
    UPDATE_log_object_to_update(r);
    UPDATE_do_update();
  }
};
} // namespace

TEST_F(NcfeatUpdateTest, ChangesBeyondTheTolerancesMarkTheRecordChangedAndUpdated)
{
  struct Case
  {
    const char* what;
    double      newDepth;
    double      shift;
    int         status;
  };
  // Each tolerance is tried from both sides. A shift of 5e-7 keeps the status and 1e-3 changes it;
  // a DEPTH of 12.5 + 1e-12 is written but counts as equal to 12.5, while 20.0 does not.
  const Case cases[] = {
      {"nothing changed", 0.0, 0.0, NCFEAT::kUpToDate},
      {"origin moved below the length tolerance", 0.0, 5e-7, NCFEAT::kUpToDate},
      {"origin moved", 0.0, 1e-3, NCFEAT::kChangedAndUpdated},
      {"attribute changed", 20.0, 0.0, NCFEAT::kChangedAndUpdated},
      {"attribute changed within 1e-10", 12.5 + 1e-12, 0.0, NCFEAT::kUpToDate},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    RefreshRecord* r             = record();
    r->m_newDepth                = c.newDepth;
    r->m_shift                   = c.shift;
    // Taken after the record is built, because its own DEPTH attribute and those of earlier cases
    // are in the same part.
    const std::size_t attributes = attributeObjects();
    hostUpdate(r);
    // Shows that the update really ran, which the status alone cannot tell in the cases that stay
    // up to date.
    EXPECT_EQ(r->m_refreshes, 1);
    EXPECT_EQ(r->GetStatusImpl(), c.status);
    EXPECT_EQ(attributeObjects(), attributes) << "snapshot copies deleted";
  }
}

TEST_F(NcfeatUpdateTest, AnErrorWhileComparingIsReportedAndLeavesNoCopyBehind)
{
  RefreshRecord* r             = record();
  r->m_fail                    = true;
  const std::size_t attributes = attributeObjects();
  // The reported count is compared as a difference, so errors reported earlier do not matter.
  const int         reported   = Error::ReportedCount();
  hostUpdate(r);
  // The refresh was entered once before it threw, so the unchanged status below comes from the
  // error path and not from a skipped update.
  EXPECT_EQ(r->m_refreshes, 1);
  EXPECT_EQ(Error::ReportedCount(), reported + 1);
  EXPECT_EQ(r->GetStatusImpl(), NCFEAT::kUpToDate) << "the result as it stood";
  EXPECT_EQ(attributeObjects(), attributes);
}

TEST_F(NcfeatUpdateTest, ARecordThatIsNotValidIsLeftAlone)
{
  RefreshRecord* r = record();
  r->SetStatusImpl(NCFEAT::kNotValid);
  hostUpdate(r);
  // Zero refreshes means the update stopped before doing any work, not that it ran and restored
  // the status.
  EXPECT_EQ(r->m_refreshes, 0);
  EXPECT_EQ(r->GetStatusImpl(), NCFEAT::kNotValid);
}

TEST_F(NcfeatUpdateTest, AChangedPlacementAttributeRebuildsTheCoordinateSystem)
{
  struct Case
  {
    const char* name;
    bool        clears;
  };
  // The names match whatever their case, but only as a whole: "i" and "x_orientation_l" count as
  // placement, while "I_DEPTH" and "X_POSITIONS" merely begin like placement names and leave the
  // coordinate system in place.
  const Case cases[] = {{"i", true},
                        {"Z_POSITION", true},
                        {"x_orientation_l", true},
                        {"I_DEPTH", false},
                        {"X_POSITIONS", false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    RefreshRecord*  r = record();
    Cam::Attribute* attribute =
        Cam::AttributeFactory::CreateAttribute(r, UString(c.name), Cam::IValue::VT_DOUBLE);
    r->AddAttribute(attribute);
    // This first update settles the creation of the record and its attribute. The assertion after
    // it makes sure the coordinate system is still there, so a later loss can only come from the
    // changed value.
    UPDATE_do_update();
    ASSERT_NE(r->GetCsystem(), 0u);
    Cam::UpdateAttributeValue(attribute, 3.0);
    UPDATE_do_update();
    // The change shows as the record's coordinate system tag dropping to 0 in the update that
    // follows it.
    EXPECT_EQ(r->GetCsystem() == 0u, c.clears);
  }
}

TEST_F(NcfeatUpdateTest, MayUpdateOnlyOnceConvertedAndWithAllItStandsOnLoaded)
{
  RefreshRecord* r = record();
  r->set_feature_tag(smartObject());
  EXPECT_TRUE(r->CanUpdate());
  EXPECT_FALSE(RefreshRecord::Create(m_part)->CanUpdate()) << "nothing loaded to stand on";

  // A thread record in a part that is only partially loaded holds the update back.
  const tag_t other = PART_create_part("threads", PART_millimetres);
  // The work part is switched so that the thread object is made in the other part, then switched
  // back before the record is touched again.
  Part::Context::SetWorkPart(other);
  const tag_t thread = smartObject();
  Part::Context::SetWorkPart(m_part);
  OM::SetAttributeValue(r, NCFEAT::m_ThreadsAttId, OM::Value{{OM::Scalar(thread)}});
  auto* otherPart        = OM::TagToTypedPointer<PART_part>(other);
  // The load state is set by hand: with 1 the record must wait, with 2 it may update. Nothing else
  // changes between the two checks, so the answer depends on the thread's part alone.
  otherPart->m_loadState = 1;
  EXPECT_FALSE(r->CanUpdate());
  otherPart->m_loadState = 2;
  EXPECT_TRUE(r->CanUpdate());

  // An older file's record is converted first.
  OM_set_opt_att(r, NCFEAT::overridden_attrsAttId, OM::Value{});
  // Setting the attribute is enough to refuse the update, even with a default-constructed value
  // and everything else loaded.
  EXPECT_FALSE(r->CanUpdate());
}

// A product definition among the record's manufacturing information holds the update back while
// an object it stands for is logged for its own update and has not had it yet.
TEST_F(NcfeatUpdateTest, MayNotUpdateWhileAProductDefinitionWaitsForItsObjects)
{
  RefreshRecord* r = record();
  r->set_feature_tag(smartObject());
  auto*       view = OM::TagToTypedPointer<OM::Object>(smartObject());
  const tag_t pd   = SMSP_create_pd(m_part, {view->Tag()});
  OM::SetAttributeValue(r, NCFEAT::m_PMIAttId, OM::Value{{OM::Scalar(pd)}});
  // Runs the pending updates first, so the view no longer waits for its own and the first answer
  // can be true.
  UPDATE_do_update();
  EXPECT_TRUE(r->CanUpdate());

  UPDATE_log_object_to_update(view);
  EXPECT_FALSE(r->CanUpdate()) << "the view is still to be updated";
  UPDATE_do_update();
  EXPECT_TRUE(r->CanUpdate()) << "updated in the last update";
}

TEST_F(NcfeatUpdateTest, MustUpdateOnMajorChangesAndOnChangedDimensions)
{
  RefreshRecord* r         = record();
  // Both smart models carry a PMI object; only this one gets a dimension, the other just a display
  // instance. That is the single difference the last two cases turn on.
  const tag_t    dimension = PMI_create_smart_model(m_part, false);
  PMI_create_dimension(PMI_create_pmi_object(dimension), 1);
  const tag_t note = PMI_create_smart_model(m_part, false);
  PMI_create_display_instance(PMI_create_pmi_object(note), 1);
  auto*      item = OM::TagToTypedPointer<OM::MethodicObject>(smartObject());
  const auto of   = [](tag_t tag) { return OM::TagToTypedPointer<OM::MethodicObject>(tag); };

  struct Case
  {
    const char*               what;
    const OM::MethodicObject* changed;
    std::uint32_t             flags;
    bool                      must;
  };
  // A major change forces the update whatever object it comes from. A minor one does so only when
  // the changed object is a smart model with a dimension.
  const Case cases[] = {
      {"a major change of anything", item, 0x1, true},
      {"a minor change of an object", item, 0x100000, false},
      {"a minor change of a smart model with a dimension", of(dimension), 0x100000, true},
      {"a minor change of a smart model without one", of(note), 0x100000, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r->MustUpdate(c.changed, OM::ChangedFlags(c.flags)), c.must);
  }
}
