// Standard features as their concrete classes use them: an in-process feature of its operation
// with its sense kept in the sub-type through saving and loading, its location, and copies into
// another part linked to the copied model entity through the host's copy context.
#include "foundation/Cam_FeatureStandard.h"

#include "FeatureTestSupport.h"
#include "cam/Param.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "om/Update.h"
#include "part/PartFile.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"

#include <sqlite3.h>

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::StandardTest
{
class Machining : public Schema::Generated<Machining, Feature, IMachiningFeature>
{
  MF_SCHEMA_CLASS(Machining);

public:
  static constexpr const char* kClassName = "Vorn::StandardTest::Machining";
  static int                   ThisClassId;

  static Machining* Create(OM::TaggedObject* owner, const char* name)
  {
    Machining* m = Schema::NewObject<Machining>();
    m->InitCreateFeature(owner);
    m->SetName(name);
    return m;
  }

protected:
  Machining() = default;
};
int Machining::ThisClassId = 0;

// A concrete standard class: the hole and boss classes are built later.
class Standard : public Schema::Generated<Standard, FeatureStandard>
{
  MF_SCHEMA_CLASS(Standard);

public:
  static constexpr const char* kClassName = "Vorn::StandardTest::Standard";
  static int                   ThisClassId;

  static Standard* Create(const IMachiningFeature* feature, const OPR* operation)
  {
    Standard* s = Schema::NewObject<Standard>();
    s->InitCreateFeature(feature, operation, "STD_HOLE");
    return s;
  }
  void    SetSubType(const char* text) { SetSubTypeImpl(text); }
  UString SubType() const { return GetSubTypeImpl(); }

protected:
  Standard() = default;
};
int Standard::ThisClassId = 0;

// The concrete standard classes count their versions with the standard-feature schema: an
// object is converted by the version stored for its own class.
void Register()
{
  RegisterInProcessFeatureSchema();
  RegisterFeatureStandardSchema();
  static const Schema::SchemaRegistration registration(
      "Vorn::StandardTest", FeatureStandard::kSchemaVersion,
      {Schema::Describe<Machining>(100, 0x0, Feature::kClassName),
       Schema::Describe<Standard>(101, 0x0, FeatureStandard::kClassName)});
}
} // namespace Vorn::StandardTest

namespace
{
using StandardTest::Machining;
using StandardTest::Standard;

class FeatureStandardTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    StandardTest::Register();
    FeatureTestBase::SetUp();
  }

  // A machining feature and one operation in the part (a new part for NULL_TAG, then the work
  // part).
  struct Bound
  {
    Vorn::Test::CamContext cam;
    Machining*             machining = nullptr;
  };
  Bound bound(tag_t partTag)
  {
    Vorn::Test::CamSetupSpec spec;
    spec.groups     = {{"PROGRAM", "NCTASK", "", {}}};
    spec.operations = {{"OP", "OPR", "PROGRAM", "", "", "", {}}};
    Bound b;
    b.cam = Vorn::Test::BuildCamContext(spec, partTag);
    Part::Context::SetWorkPart(b.cam.part);
    b.machining = Machining::Create(OM::TagToTypedPointer<OM::TaggedObject>(b.cam.part), "HOLE");
    return b;
  }
};

TEST_F(FeatureStandardTest, AbstractInProcessBaseWithItsInterface)
{
  const OM::ClassInfo* standard = OM::FindClassByName(FeatureStandard::kClassName);
  ASSERT_NE(standard, nullptr);
  EXPECT_TRUE(OM::IsSubClass(standard->classId, InProcessFeature::ThisClassId));
  EXPECT_EQ(RegisterFeatureStandardSchema().SchemaVersion(), 10);
  EXPECT_THROW(Schema::NewObject<FeatureStandard>(), Error::Exception);

  Bound     b = bound(m_part);
  Standard* s = Standard::Create(b.machining, b.cam.Operation("OP"));
  EXPECT_EQ(s->ask_entity_subtype(), 210);
  EXPECT_EQ(s->GetType(), UString("STD_HOLE"));
  EXPECT_EQ(s->GetOperation(), b.cam.Operation("OP"));
  EXPECT_EQ(s->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
  auto* byName =
      static_cast<IFeatureStandard*>(s->GetInterfaceByName(IFeatureStandard::kInterfaceName));
  EXPECT_EQ(byName, static_cast<IFeatureStandard*>(s));
  EXPECT_EQ(Schema::GetInterface<IInProcessFeature>(s), static_cast<IInProcessFeature*>(s));

  Math::Point3  o(1, 2, 3), p;
  Math::Vector3 x(0, 1, 0), y(-1, 0, 0), ax, ay, az;
  ASSERT_TRUE(s->SetCoordinateSystem(o, x, y));
  ASSERT_TRUE(s->GetLocation(p, ax, ay, az));
  EXPECT_NEAR(p.Z(), 3.0, 1e-9);
  EXPECT_NEAR(ax.Y(), 1.0, 1e-9);
  EXPECT_NEAR(ay.X(), -1.0, 1e-9);
  EXPECT_NEAR(az.Z(), 1.0, 1e-9);

  // Without links nothing of the model suppresses it.
  EXPECT_FALSE(s->IsSuppressed());
}

TEST_F(FeatureStandardTest, SenseLivesInTheSubTypeAndTheFile)
{
  Bound     b = bound(m_part);
  Standard* s = Standard::Create(b.machining, b.cam.Operation("OP"));
  struct Case
  {
    IFeatureStandard::SenseType set;
    const char*                 subType;
  };
  for (const Case& k : {Case{IFeatureStandard::SENSE_FORWARD, "SenseForward"},
                        Case{IFeatureStandard::SENSE_BACKWARD, "SenseBackward"},
                        Case{IFeatureStandard::SENSE_NONE, ""}})
  {
    SCOPED_TRACE(k.subType);
    s->SetSense(k.set);
    EXPECT_EQ(s->GetSense(), k.set);
    EXPECT_EQ(s->SubType(), UString(k.subType));
  }
  s->SetSubType("senseforward"); // only the exact texts are senses
  EXPECT_EQ(s->GetSense(), IFeatureStandard::SENSE_NONE);

  s->SetSense(IFeatureStandard::SENSE_BACKWARD);
  UPDATE_do_update();
  const std::string path = file("standard.prt");
  PartFile::Save(m_part, path);
  OM::ResetSessionForTesting();
  const tag_t reloaded = PartFile::Load(path);
  int         found    = 0;
  for (tag_t t : PART_cycle_objects(reloaded, Standard::ThisClassId))
    if (auto* back = OM::TagToTypedPointer<Standard>(t))
    {
      ++found;
      EXPECT_EQ(back->GetSense(), IFeatureStandard::SENSE_BACKWARD);
      EXPECT_NE(back->GetOperationImpl(), nullptr);
    }
  EXPECT_EQ(found, 1);
}

TEST_F(FeatureStandardTest, CopyIntoAnotherPartLinksTheCopiedEntity)
{
  Bound     first = bound(m_part);
  Standard* src   = Standard::Create(first.machining, first.cam.Operation("OP"));
  Feature*  model = FeatureFactory::CreateFeature(part());
  ASSERT_TRUE(src->InsertLink(model));

  // Within one part the copy shares the source's links and nothing is added.
  Standard* same = Standard::Create(first.machining, first.cam.Operation("OP"));
  ASSERT_TRUE(static_cast<IFeature*>(same)->Copy(static_cast<const IFeature*>(src)));
  ASSERT_EQ(same->GetLinkCount(), 1);
  EXPECT_EQ(same->GetLink(0), model);

  Bound       second  = bound(NULL_TAG);
  auto*       owner   = OM::TagToTypedPointer<OM::TaggedObject>(second.cam.part);
  Feature*    copied  = FeatureFactory::CreateFeature(owner);
  Feature*    sleeper = FeatureFactory::CreateFeature(owner);
  const tag_t dest    = second.cam.part;
  struct Case
  {
    const char* what;
    Feature*    match;
    bool        asleep;
    bool        linked;
  };
  for (const Case& k : {Case{"no match", nullptr, false, false},
                        Case{"asleep", sleeper, true, false}, Case{"match", copied, false, true}})
  {
    SCOPED_TRACE(k.what);
    PARAM_begin_copy_context();
    if (k.match)
      PARAM_record_matching_tag(model->Tag(), k.match->Tag(), dest);
    if (k.asleep)
      PART_set_entity_state(k.match->Tag(), PART_state_asleep);
    Standard* copy = Standard::Create(second.machining, second.cam.Operation("OP"));
    ASSERT_TRUE(static_cast<IFeature*>(copy)->Copy(static_cast<const IFeature*>(src)));
    ASSERT_EQ(copy->GetLinkCount(), k.linked ? 1 : 0);
    if (k.linked)
    {
      EXPECT_EQ(copy->GetLink(0), copied);
      EXPECT_TRUE(UPDATE_is_object_logged(copy));
    }
  }
}

TEST_F(FeatureStandardTest, VersionNineFilesTakeTheHoleAndBossType)
{
  Bound b = bound(m_part);
  for (const char* name : {"UP", "DOWN"})
  {
    Standard* s = Standard::Create(b.machining, b.cam.Operation("OP"));
    s->SetName(name);
    if (std::string(name) == "UP")
      s->SetSense(IFeatureStandard::SENSE_FORWARD);
  }
  UPDATE_do_update();
  const std::string path = file("older.prt");
  PartFile::Save(m_part, path);

  auto reload = [&](int version)
  {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE classes SET schema_version = " + std::to_string(version) +
                            " WHERE schema = 'Vorn::StandardTest';";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    OM::ResetSessionForTesting();
    const tag_t                      part = PartFile::Load(path);
    std::map<std::string, Standard*> out;
    for (tag_t t : PART_cycle_objects(part, Standard::ThisClassId))
      if (auto* f = OM::TagToTypedPointer<Standard>(t))
        out[f->GetFeatureName().utf8()] = f;
    return out;
  };

  // Version 9: the type becomes the hole-and-boss type; the sense in the sub-type stays.
  std::map<std::string, Standard*> back = reload(9);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back["UP"]->GetType(), UString("HOLE_BOSS"));
  EXPECT_EQ(back["UP"]->GetSense(), IFeatureStandard::SENSE_FORWARD);
  EXPECT_EQ(back["DOWN"]->GetSense(), IFeatureStandard::SENSE_NONE);
}

TEST_F(FeatureStandardTest, VersionEightTakesTheSenseFromTheLinkedWall)
{
  // Links to kernel faces do not come back from this host's part files yet, so the conversion is
  // run on the objects as the loader runs it.
  const double              scale = PART_ask_part_to_kernel_scale(m_part);
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(scale);
  ASSERT_EQ(Kernel::SetBodyPart(block.body, m_part), 0);
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(block.body, faces);
  tag_t wall = NULL_TAG;
  for (tag_t face : faces)
    if (VK_face_ask_type(face) == 4002)
      wall = face;
  ASSERT_NE(wall, NULL_TAG);
  Bound b = bound(m_part);
  // A block 40 high with a through hole along z: the wall's axis point halfway is (0, 0, 20).
  // Exactly one of the two orientations is the wall's own axis; the concave wall makes it
  // backward. A planar face or a shifted origin gives nothing.
  struct Case
  {
    const char* what;
    double      z, height;
    bool        planar;
  };
  int backward = 0;
  for (const Case& k : {Case{"up", 1.0, 20.0, false}, Case{"down", -1.0, 20.0, false},
                        Case{"shifted", 1.0, 21.0, false}, Case{"shifted down", -1.0, 21.0, false},
                        Case{"planar", 1.0, 20.0, true}})
  {
    SCOPED_TRACE(k.what);
    Standard*     s = Standard::Create(b.machining, b.cam.Operation("OP"));
    Math::Point3  o(0, 0, k.height);
    Math::Vector3 x(1, 0, 0), y(0, k.z, 0);
    ASSERT_TRUE(s->SetCoordinateSystem(o, x, y));
    tag_t link = wall;
    if (k.planar)
      for (tag_t face : faces)
        if (VK_face_ask_type(face) != 4002)
          link = face;
    ASSERT_TRUE(s->InsertEntity(link));
    s->Convert(8);
    if (k.planar || k.height != 20.0)
      EXPECT_EQ(s->GetSense(), IFeatureStandard::SENSE_NONE);
    else
      backward += s->GetSense() == IFeatureStandard::SENSE_BACKWARD;
  }
  EXPECT_EQ(backward, 1);
}
} // namespace
