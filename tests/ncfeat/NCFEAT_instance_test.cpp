// Paste with reference: the record that stands for a record in another part, found among the
// records there or cloned with its entities, feature tag, roles, body and placement carried over
// through the copy context.
#include "ncfeat/NCFEAT.h"

#include "NcfeatTestSupport.h"
#include "cam/Param.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "part/CopyContext.h"
#include "part/Csystem.h"
#include "part/FeatureRole.h"
#include "part/Part.h"
#include "part/Pmi.h"
#include "part/Xform.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

using namespace Vorn;

namespace
{
// A kind that can be duplicated, as every concrete kind of the product can.
class CloneableRecord : public Cam::Schema::Generated<CloneableRecord, NcfeatTest::TestRecord>
{
  MF_SCHEMA_CLASS(CloneableRecord);

public:
  static constexpr const char* kClassName  = "Vorn::NcfeatInstanceTest::CloneableRecord";
  inline static int            ThisClassId = 0;

  // The name is always POCKET; only the owner, the entity list and the body vary between tests.
  // NULL_TAG as body makes a record without one.
  static CloneableRecord* Create(tag_t owner, const std::vector<tag_t>& entities, tag_t body)
  {
    auto* record = Cam::Schema::NewObject<CloneableRecord>();
    record->init_object(owner, UString("POCKET"), entities, body);
    return record;
  }
  // The duplicate gets a placement of its own where this record's is.
  CSO* create_dup(const char*) override
  {
    // Only a placement is given to the duplicate. No entities, body, feature tag or roles are set
    // here, so whatever the tests find of these on a clone was put there by CreateInstance.
    auto*         dup = Cam::Schema::NewObject<CloneableRecord>();
    Math::Point3  origin;
    Math::Vector3 x, y;
    // The placement is copied only when the origin and both axes can be read; otherwise the
    // duplicate stays without one. It gets a new coordinate system instead of sharing the
    // source's, so moving the clone to x = 11 leaves the source at x = 1.
    if (GetPosition(origin) && GetAxisX(x) && GetAxisY(y))
      dup->SetCsystem(
          CSYSTEM_xform_create(NULL_TAG, 1, XFORM_create_doubles(NULL_TAG, 1, origin, x, y, 1.0)));
    return dup;
  }
  // Storing the body fails while set: a paste that breaks half-way.
  void set_feature_body_tag(tag_t body) override
  {
    // The throw comes before the base call, so nothing is stored on the record. The flag is static
    // and applies to every record of this kind, which is why tests raise it only around the paste.
    if (s_failBody)
      throw std::runtime_error("body not stored");
    TestRecord::set_feature_body_tag(body);
  }
  inline static bool s_failBody = false;

protected:
  CloneableRecord() = default;
};

const Cam::Schema::SchemaRegistration& RegisterCloneableSchema()
{
  // The static local registers the kind on the first call and hands back the same registration
  // afterwards, so SetUp can call this before every test.
  static const Cam::Schema::SchemaRegistration registration(
      "Vorn::NcfeatInstanceTest", 1,
      {Cam::Schema::Describe<CloneableRecord>(100, 0x0, NcfeatTest::TestRecord::kClassName)});
  return registration;
}

class NcfeatInstanceTest : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    Session::SetUp();
    RegisterCloneableSchema();
    // The flag outlives a single test, so it is cleared here in case an earlier one ended with it
    // set.
    CloneableRecord::s_failBody = false;
    m_destination               = PART_create_part("destination", PART_millimetres);
    // Has to come before the tests record their pairs of source and copy, which they do through
    // copied() or directly.
    PARAM_begin_copy_context();
  }

  // A copy of the tag in the destination part, recorded the way the host's copier does.
  tag_t copied(tag_t source)
  {
    // The work part is switched only while the copy is made. It is set back before returning, so
    // that what the test creates next belongs to the source part again.
    Part::Context::SetWorkPart(m_destination);
    const tag_t copy = smartObject();
    Part::Context::SetWorkPart(m_part);
    PARAM_record_matching_tag(source, copy, m_destination);
    return copy;
  }
  Cam::CopyContext* context()
  {
    // No rotation and a shift of 10 along x: a placement at (1, 2, 3) arrives at (11, 2, 3).
    const double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return Cam::CopyContextFactory::Create(TAG_ask_pointer_of_tag(m_destination), matrix,
                                           Math::Vector3(10.0, 0.0, 0.0));
  }
  NCFEAT* instance(NCFEAT* record)
  {
    Cam::CopyContext* ctx = context();
    Part::Context::SetWorkPart(m_destination); // pasting works in the destination
    Cam::IMachiningFeature* made = record->CreateInstance(ctx);
    Part::Context::SetWorkPart(m_part);
    // A paste that yields nothing is passed on as null, which the tests check for. The cast goes
    // through the base object because CreateInstance returns only the feature interface.
    return made ? dynamic_cast<NCFEAT*>(made->GetBaseOMObject()) : nullptr;
  }
  static std::vector<tag_t> geometry(const NCFEAT* record)
  {
    std::vector<tag_t> out;
    record->GetGeometry(out);
    return out;
  }

  tag_t m_destination = NULL_TAG;
};
} // namespace

TEST_F(NcfeatInstanceTest, CloneCarriesEntitiesFeatureRolesBodyAndPlacement)
{
  // The object named other is never given a copy below, so the role has one entity that can be
  // matched and one that cannot.
  const tag_t a = smartObject(), b = smartObject(), body = smartObject(), other = smartObject();
  CloneableRecord* record = CloneableRecord::Create(m_part, {a, b}, body);
  record->set_feature_tag(b);
  record->AddRole(UString("FLOOR"), {b, other});
  Math::Point3  origin(1.0, 2.0, 3.0);
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
  const tag_t   xform = XFORM_create_doubles(m_part, 1, origin, x, y, 1.0);
  record->SetCsystem(CSYSTEM_xform_create(m_part, 1, xform));
  // The pairs must be recorded before pasting, since the paste looks up the copies of entities,
  // feature tag and body among them.
  const tag_t a2 = copied(a), b2 = copied(b), body2 = copied(body);

  NCFEAT* clone = instance(record);
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone, record);
  EXPECT_EQ(PART_ask_part_of_object(clone->Tag()), m_destination);
  EXPECT_EQ(clone->GetPrototypeFeature(), static_cast<Cam::IFeature*>(record));
  EXPECT_EQ(geometry(clone), (std::vector<tag_t>{a2, b2}));
  EXPECT_EQ(clone->ask_feature_tag(), b2);
  EXPECT_EQ(clone->ask_feature_body_tag(), body2);
  Cam::FeatureRole* floor = clone->GetRole(UString("FLOOR"));
  ASSERT_NE(floor, nullptr);
  std::vector<tag_t> floorEntities;
  floor->GetEntities(floorEntities);
  // A role keeps a NULL_TAG in the place of an unmatched entity, so its length and order stay
  // those of the source. The record's own entity list behaves differently and ends at the first
  // unmatched one.
  EXPECT_EQ(floorEntities, (std::vector<tag_t>{b2, NULL_TAG})) << "a role entity not copied";

  Math::Point3 moved, kept;
  ASSERT_TRUE(clone->GetPosition(moved));
  ASSERT_TRUE(record->GetPosition(kept));
  EXPECT_NEAR(moved.X(), 11.0, 1e-12);
  EXPECT_NEAR(moved.Y(), 2.0, 1e-12);
  EXPECT_NEAR(kept.X(), 1.0, 1e-12) << "the source stays where it is";

  // Pasting again finds the instance made before instead of cloning once more.
  EXPECT_EQ(instance(record), clone);
}

TEST_F(NcfeatInstanceTest, TheFirstUnmatchedEntityEndsTheMatchedList)
{
  const tag_t      a = smartObject(), b = smartObject(), c = smartObject();
  CloneableRecord* record = CloneableRecord::Create(m_part, {a, b, c}, NULL_TAG);
  // Only b and c have copies. For {a, b, c} the matched list ends at a while still empty, so there
  // is no instance, although two of the three entities could be matched.
  copied(b);
  copied(c);
  EXPECT_EQ(instance(record), nullptr) << "first entity without a copy";

  // The same pairs in another order: b is matched, a ends the list and c is not reached. One
  // matched entity is enough for a clone.
  CloneableRecord* second = CloneableRecord::Create(m_part, {b, a, c}, NULL_TAG);
  NCFEAT*          clone  = instance(second);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(geometry(clone).size(), 1u) << "c is left out after the unmatched a";
}

TEST_F(NcfeatInstanceTest, ARecordThereThatHoldsAllMatchesIsTheInstance)
{
  const tag_t      a      = smartObject();
  CloneableRecord* record = CloneableRecord::Create(m_part, {a}, NULL_TAG);
  const tag_t      a2     = copied(a);
  Part::Context::SetWorkPart(m_destination);
  CloneableRecord* there = CloneableRecord::Create(m_destination, {a2}, NULL_TAG);
  Part::Context::SetWorkPart(m_part);
  // The class id of the base also finds records of derived kinds, so this count includes the
  // record just made and would rise by one if the paste cloned.
  const auto before = PART_cycle_objects(m_destination, NCFEAT::ThisClassId).size();
  EXPECT_EQ(instance(record), there);
  // A record that was found and not cloned is still linked to its source as prototype.
  EXPECT_EQ(there->GetPrototypeFeature(), static_cast<Cam::IFeature*>(record));
  EXPECT_EQ(PART_cycle_objects(m_destination, NCFEAT::ThisClassId).size(), before);

  // A record that holds its own copies is its own instance and gets no prototype.
  PARAM_record_matching_tag(a2, a2, m_destination);
  // With a2 paired to itself, the matches of this record are the entities it already holds, so the
  // search ends at the record itself. The prototype set by the earlier paste must survive, and no
  // link to itself may replace it.
  EXPECT_EQ(instance(there), there);
  EXPECT_EQ(there->GetPrototypeFeature(), static_cast<Cam::IFeature*>(record));
}

// The clone observes what is on its own faces in the destination, not what the source observed.
TEST_F(NcfeatInstanceTest, TheCloneObservesTheInformationOnItsOwnFaces)
{
  CamTest::FakeFeatureRecognizer recognizer;
  recognizer.Install();
  // Builds the same block in the given part, at that part's kernel scale, and returns the body
  // with its first face. The body is assigned to the part before its face is used.
  const auto blockOf = [](tag_t part)
  {
    const tag_t body =
        Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(part)).body;
    Vorn::Test::Check(Kernel::SetBodyPart(body, part), "body ownership");
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    return std::make_pair(body, faces.front());
  };
  const auto [body, face]   = blockOf(m_part);
  const auto [body2, face2] = blockOf(m_destination);
  // Real faces and bodies are paired by hand here, because copied() can only make smart objects.
  PARAM_record_matching_tag(face, face2, m_destination);
  PARAM_record_matching_tag(body, body2, m_destination);
  // Each model is created while its own part is the work part: this one sits on the source face,
  // the later one on the destination face.
  const tag_t here = PMI_create_smart_model(NULL_TAG, false);
  PMI_create_group(NULL_TAG, {face}, {PMI_create_pmi_object(here)});
  Part::Context::SetWorkPart(m_destination);
  const tag_t there = PMI_create_smart_model(NULL_TAG, false);
  PMI_create_group(NULL_TAG, {face2}, {PMI_create_pmi_object(there)});
  Part::Context::SetWorkPart(m_part);

  CloneableRecord* record = CloneableRecord::Create(m_part, {face}, body);
  // The source is made to observe its model by writing the attribute directly. A clone that merely
  // copied the attribute would report this model too, and the check on the clone below would fail.
  OM::SetAttributeValue(record, NCFEAT::m_PMIAttId, OM::Value{{OM::Scalar{here}}});
  NCFEAT* clone = instance(record);
  ASSERT_NE(clone, nullptr);
  ASSERT_NE(clone, record);
  EXPECT_EQ(geometry(clone), std::vector<tag_t>{face2});
  EXPECT_EQ(clone->GetPMI(), (std::set<OM::Object*>{OM::TagToTypedPointer<OM::Object>(there)}));
  EXPECT_EQ(record->GetPMI(), (std::set<OM::Object*>{OM::TagToTypedPointer<OM::Object>(here)}));
}

// A clone that breaks half-way is deleted again and the error reaches the caller as a host error:
// the destination keeps no half-made record.
TEST_F(NcfeatInstanceTest, AFailedCloneIsDeletedAndTheErrorThrownOn)
{
  const tag_t      a      = smartObject();
  CloneableRecord* record = CloneableRecord::Create(m_part, {a}, smartObject());
  copied(a);
  const auto before           = PART_cycle_objects(m_destination, NCFEAT::ThisClassId).size();
  // Raised only once the source record is built, so the exception can come from the paste alone.
  CloneableRecord::s_failBody = true;
  EXPECT_THROW(instance(record), Error::Exception);
  CloneableRecord::s_failBody = false;
  // The update runs before counting, so that a deletion waiting for it has been carried out.
  UPDATE_do_update();
  EXPECT_EQ(PART_cycle_objects(m_destination, NCFEAT::ThisClassId).size(), before);
}
