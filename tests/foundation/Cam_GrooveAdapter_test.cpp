// A feature read as a groove by its subtype, and a groove's sense taken against the groove axis of
// its machining feature.
#include "foundation/Cam_GrooveAdapter.h"

#include "FeatureTestSupport.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "foundation/Cam_Groove.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "part/PartFile.h"
#include "support/CamFixture.h"
#include "support/PartFileDoctor.h"
#include "sys/Error.h"

#include <functional>

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::GrooveTest
{
class Machining : public Schema::Generated<Machining, Feature, IMachiningFeature>
{
  MF_SCHEMA_CLASS(Machining);

public:
  static constexpr const char* kClassName = "Vorn::GrooveTest::Machining";
  static int                   ThisClassId;
  static Machining*            Create(OM::TaggedObject* owner)
  {
    Machining* m = Schema::NewObject<Machining>();
    m->InitCreateFeature(owner, "GROOVE");
    return m;
  }

protected:
  Machining() = default;
};
int Machining::ThisClassId = 0;
} // namespace Vorn::GrooveTest

namespace
{
using GrooveTest::Machining;

class GrooveAdapterTest : public FeatureTest::FeatureTestBase
{
protected:
  void SetUp() override
  {
    RegisterInProcessFeatureSchema();
    RegisterFeatureStandardFamilySchema();
    static const Schema::SchemaRegistration registration(
        "Vorn::GrooveTest", 1, {Schema::Describe<Machining>(100, 0x0, Feature::kClassName)});
    FeatureTestBase::SetUp();
  }
  // A coordinate system defined by a transformation with that origin and axes.
  void frame(Feature* f, Math::Vector3 x, Math::Vector3 y, Math::Point3 o = {})
  {
    const tag_t xform = XFORM_create_doubles(m_part, 0, o, x, y, 1.0);
    f->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
    ASSERT_NE(f->GetCoordinateSystem(), nullptr);
  }
};

TEST_F(GrooveAdapterTest, SubtypeChoosesTheAdapter)
{
  Feature* f = FeatureFactory::CreateFeature(part(), "GROOVE");
  EXPECT_NE(dynamic_cast<GrooveSubType012Adapter*>(GrooveAdapter::CreateAdapter(f).get()), nullptr);
  ASSERT_TRUE(f->AddAttributeIntegerValue("SUBTYPE", false, 3));
  auto three = GrooveAdapter::CreateAdapter(f);
  EXPECT_NE(dynamic_cast<GrooveSubType3Adapter*>(three.get()), nullptr);
  for (int bad : {4, -1})
  {
    Feature* g = FeatureFactory::CreateFeature(part(), "GROOVE");
    ASSERT_TRUE(g->AddAttributeIntegerValue("SUBTYPE", false, bad));
    EXPECT_EQ(GrooveAdapter::CreateAdapter(g), nullptr) << bad;
  }
  EXPECT_EQ(GrooveAdapter::CreateAdapter(nullptr), nullptr);

  // Subtype 3: depth and length exchanged, the frame centred half the "DEPTH" down the source Z.
  ASSERT_TRUE(f->AddAttributeDoubleValue("DEPTH", false, 10.0));
  ASSERT_TRUE(f->AddAttributeDoubleValue("LENGTH", false, 4.0));
  frame(f, {1, 0, 0}, {0, 1, 0}, {1, 2, 3});
  double v = 0.0;
  EXPECT_TRUE(three->GetDepth(v));
  EXPECT_DOUBLE_EQ(v, 4.0);
  Math::Point3  o;
  Math::Vector3 x, y, z;
  ASSERT_TRUE(three->GetLocation(o, x, y, z));
  EXPECT_NEAR(o[0], 1.0, 1e-9);
  EXPECT_NEAR(o[1], 2.0, 1e-9);
  EXPECT_NEAR(o[2], 3.0 - 5.0, 1e-9);
  EXPECT_NEAR(x[2], 1.0, 1e-12); // X := source Z
  EXPECT_NEAR(z[1], 1.0, 1e-12); // Z := source Y

  // Without a coordinate system there is no groove frame.
  Feature* bare = FeatureFactory::CreateFeature(part(), "GROOVE");
  EXPECT_FALSE(GrooveAdapter::CreateAdapter(bare)->GetAxisZ(z));
}

TEST_F(GrooveAdapterTest, GrooveSenseAgainstTheMachiningGrooveAxis)
{
  Vorn::Test::CamSetupSpec spec;
  spec.groups                = {{"PROGRAM", "NCTASK", "", {}}};
  spec.operations            = {{"OP", "GrooveMilling", "PROGRAM", "", "", "", {}}};
  Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, m_part);
  Part::Context::SetWorkPart(cam.part);
  Machining* machining = Machining::Create(part());
  frame(machining, {1, 0, 0}, {0, 1, 0}); // groove axis (subtype 0): the source Y
  System::Assert::ClearReports();
  struct Case
  {
    const char*                    name;
    Math::Vector3                  y; // groove's own Y with X (1, 0, 0)
    IInProcessFeature::SenseStatus sense;
    bool                           reversed;
  };
  const Case cases[] = {
      {"aligned", {0, 0, -1}, IInProcessFeature::SENSE_ALIGNED, false},
      {"opposite", {0, 0, 1}, IInProcessFeature::SENSE_REVERSED, true},
      {"square", {0, 1, 0}, IInProcessFeature::SENSE_UNDEFINED, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Groove* groove = GrooveFactory::CreateFeature(machining, cam.Operation("OP"));
    frame(groove, {1, 0, 0}, c.y);
    EXPECT_EQ(groove->GetSenseFromAlignment(), c.sense);
    EXPECT_EQ(groove->IsReversed(), c.reversed);
  }
  EXPECT_TRUE(System::Assert::Reports().empty());
}

// A linear groove belongs to a groove-milling operation. Reached through another operation it is a
// radial groove of an old part that was never migrated: the checks say so, and parts saved before
// release 52 are exempt where they may hold such grooves legitimately.
TEST_F(GrooveAdapterTest, LinearGroovesOutsideGrooveMillingAreReported)
{
  Vorn::Test::CamSetupSpec spec;
  spec.groups                = {{"PROGRAM", "NCTASK", "", {}}};
  spec.operations            = {{"MILL", "GrooveMilling", "PROGRAM", "", "", "", {}},
                                {"PLANAR", "PMOP", "PROGRAM", "", "", "", {}}};
  Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, m_part);
  Part::Context::SetWorkPart(cam.part);
  Machining* machining = Machining::Create(part());
  frame(machining, {1, 0, 0}, {0, 1, 0});

  System::Assert::ClearReports();
  Groove* milled = GrooveFactory::CreateFeature(machining, cam.Operation("MILL"));
  double  offset = 0.0;
  milled->GetRotationOffset(offset);
  EXPECT_DOUBLE_EQ(offset, 3.141592653589793);
  EXPECT_TRUE(milled->IsRelevantParamIndex(3018));
  milled->IsReversed();
  EXPECT_TRUE(System::Assert::Reports().empty());

  Groove* planar = GrooveFactory::CreateFeature(machining, cam.Operation("PLANAR"));
  ASSERT_NE(planar, nullptr);
  EXPECT_TRUE(reported("OM::DynamicCast<const GrooveMilling>(pOperation) != nullptr"));
  EXPECT_EQ(planar->GetType(), UString("ZQGROOVE"));
  for (const auto& call :
       std::vector<std::function<void()>>{[&] { planar->GetRotationOffset(offset); },
                                          [&] { planar->IsReversed(); },
                                          [&] { planar->IsRelevantParamIndex(3018); }})
  {
    System::Assert::ClearReports();
    call();
    EXPECT_TRUE(reported("Unmigrated radial groove?"));
  }

  // Only a flip that exchanges override values too tells the planar operation, with kind 1202.
  auto* pmop = dynamic_cast<::PMOP*>(cam.Operation("PLANAR"));
  ASSERT_NE(pmop, nullptr);
  planar->Flip();
  EXPECT_TRUE(PMOP_ask_geom_change_kinds(pmop).empty());
  planar->FlipDirectionImpl(false);
  EXPECT_EQ(PMOP_ask_geom_change_kinds(pmop), std::vector<int>{1202});
}

// The release that saved a part comes back with it; a part of release 51 may hold linear grooves of
// other operations without a report.
TEST_F(GrooveAdapterTest, PartsOfOldReleasesKeepTheirGrooves)
{
  Vorn::Test::CamSetupSpec spec;
  spec.groups                = {{"PROGRAM", "NCTASK", "", {}}};
  spec.operations            = {{"PLANAR", "PMOP", "PROGRAM", "", "", "", {}}};
  Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, m_part);
  Part::Context::SetWorkPart(cam.part);
  Machining* machining = Machining::Create(part());
  ASSERT_NE(GrooveFactory::CreateFeature(machining, cam.Operation("PLANAR")), nullptr);
  EXPECT_EQ(PART_ask_release_number_p(cam.part), PART_current_release);

  const std::string path = file("old-release.prt");
  PartFile::Save(cam.part, path);
  Vorn::Test::DoctorPartFile(path, "UPDATE meta SET value = '51' WHERE key = 'release';");
  OM::ResetSessionForTesting();
  const tag_t loaded = PartFile::Load(path);
  EXPECT_EQ(PART_ask_release_number_p(loaded), 51);
  const std::vector<tag_t> grooves = PART_cycle_objects(loaded, Groove::ThisClassId);
  ASSERT_EQ(grooves.size(), 1u);
  System::Assert::ClearReports();
  EXPECT_TRUE(OM::TagToTypedPointer<Groove>(grooves[0])->IsRelevantParamIndex(3018));
  EXPECT_FALSE(reported("Unmigrated radial groove?"));

  // A release that is not a plain number is a damaged header, and nothing is loaded.
  Vorn::Test::DoctorPartFile(path, "UPDATE meta SET value = '5x' WHERE key = 'release';");
  OM::ResetSessionForTesting();
  EXPECT_THROW(PartFile::Load(path), Vorn::Error::Exception);
}
} // namespace
