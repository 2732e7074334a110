// Standard features as their concrete classes use them: an in-process feature of its operation
// with its sense kept in the sub-type through saving and loading, its location, and copies into
// another part linked to the copied model entity through the host's copy context.
#include "foundation/Cam_FeatureStandard.h"

#include "FeatureTestSupport.h"
#include "cam/Param.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "om/Update.h"
#include "part/PartFile.h"
#include "support/CamFixture.h"
#include "sys/Error.h"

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

void Register()
{
  RegisterInProcessFeatureSchema();
  RegisterFeatureStandardSchema();
  static const Schema::SchemaRegistration registration(
      "Vorn::StandardTest", 1,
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
} // namespace
