// The feature utilities driven the way the library and the host call them: machining features of a
// part by direction, CAM groups of a setup, comparisons, ray tests on real kernel bodies, preview
// bodies read back from the display recorder, default names from the recogniser's counter, the
// host's path optimiser and the dependent-objects reporter.
#include "foundation/Cam_FeatureUtils.h"

#include "FeatureTestSupport.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/DependentObjects.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "sys/Environment.h"
#include "sys/Memory.h"

#include <cstdlib>

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::UtilsTest
{
// A machining feature as the feature records are one: entity subtype 14, answering
// IMachiningFeature besides the feature interfaces.
class Machining : public Schema::Generated<Machining, Feature, IMachiningFeature>
{
  MF_SCHEMA_CLASS(Machining);

public:
  static constexpr const char* kClassName = "Vorn::UtilsTest::Machining";
  static int                   ThisClassId;
  int                          ask_entity_subtype() const override { return 14; }

  // The object is built here rather than by FeatureFactory, because the factory gives plain
  // features that do not answer IMachiningFeature. Owner, type and name are all set before the
  // pointer is returned, so callers get a feature ready to be collected or compared.
  static Machining* Create(OM::TaggedObject* owner, const char* type, const char* name)
  {
    Machining* m = Schema::NewObject<Machining>();
    m->InitCreateFeature(owner);
    m->SetObjectTypeImpl(type);
    m->SetName(name);
    return m;
  }

protected:
  Machining() = default;
};
int Machining::ThisClassId = 0;

// A specialised workpiece group, as a customer's library may derive one.
class DerivedWorkpiece : public MILL_geom
{
public:
  static constexpr const char* kClassName = "Vorn::UtilsTest::DerivedWorkpiece";
  static int                   ThisClassId;
};
int DerivedWorkpiece::ThisClassId = 0;

// The registration is a function-local static: the first call constructs it and later calls do
// nothing, so each test's SetUp may call this. Naming Feature and MILL_geom as the parent classes
// is what makes the two test classes kinds of these to the object model.
void Register()
{
  static const Schema::SchemaRegistration registration(
      "Vorn::UtilsTest::Machining", 1,
      {Schema::Describe<Machining>(100, 0x0, Feature::kClassName),
       Schema::Describe<DerivedWorkpiece>(101, 0x0, MILL_geom::kClassName)});
}
} // namespace Vorn::UtilsTest

namespace
{
using UtilsTest::Machining;

class FeatureUtilsTest : public FeatureTest::FeatureTestBase
{
protected:
  // The test classes are registered ahead of the base fixture's own set-up, so that they are
  // already known when it runs and when a setup spec names one of them by class name.
  void SetUp() override
  {
    UtilsTest::Register();
    FeatureTestBase::SetUp();
  }
  Machining* machining(const char* name, const char* type = "ZQHOLE")
  {
    return Machining::Create(part(), type, name);
  }
  // SetCoordinateSystem changes a system the feature already has and fails on a feature without
  // one, so a feature made by type through FeatureFactory cannot be passed here. A failed ASSERT
  // in a void helper ends the helper but not the calling test.
  static void frame(Feature* f, Math::Point3 o, Math::Vector3 x, Math::Vector3 y)
  {
    ASSERT_TRUE(f->SetCoordinateSystem(o, x, y));
  }
  // Radius and height are given in millimetres and scaled to the kernel's metres: cylinder(5, 10)
  // asks for 0.005 by 0.010. EXPECT is used because an ASSERT cannot stand in a function that
  // returns a value.
  static tag_t cylinder(double r, double h)
  {
    QB_AXIS2_sf_t basis{};
    basis.axis.coord[2]          = 1.0;
    basis.ref_direction.coord[0] = 1.0;
    QB_BODY_t body               = 0;
    EXPECT_EQ(QB_BODY_create_solid_cyl(r * 0.001, h * 0.001, &basis, &body), 0);
    return body;
  }
};
} // namespace

TEST_F(FeatureUtilsTest, CollectFeaturesByDirectionWithinTheTolerance)
{
  Machining* up     = machining("UP");
  Machining* inside = machining("INSIDE");
  Machining* beyond = machining("BEYOND");
  FeatureFactory::CreateFeature(part())->SetName("PLAIN"); // not a machining feature
  // Z = X x Y: tilting X against z by e tilts Z by e in x.
  frame(inside, Math::Point3(0, 0, 0), Math::Vector3(1, 0, -5e-7), Math::Vector3(0, 1, 0));
  // X x Y here is (2e-6, 0, 1), against (5e-7, 0, 1) for INSIDE, so the two frames lie on either
  // side of the direction tolerance. A tolerance changed to below 5e-7 or above 2e-6 would fail
  // the test.
  frame(beyond, Math::Point3(0, 0, 0), Math::Vector3(1, 0, -2e-6), Math::Vector3(0, 1, 0));

  std::vector<IMachiningFeature*> all, found;
  FeatureUtils::CollectFeatures(all);
  EXPECT_EQ(all.size(), 3u);
  FeatureUtils::CollectFeatures(Math::Vector3(0, 0, 1), found, m_part);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], static_cast<IMachiningFeature*>(up));
  EXPECT_EQ(found[1], static_cast<IMachiningFeature*>(inside));
  EXPECT_EQ(FeatureUtils::GetFeatureByName("BEYOND", m_part),
            static_cast<IMachiningFeature*>(beyond));
  EXPECT_EQ(FeatureUtils::GetFeatureByName("PLAIN", m_part), nullptr);
}

TEST_F(FeatureUtilsTest, CamGroupsOfTheSetup)
{
  Vorn::Test::CamSetupSpec spec;
  // WORKPIECE hangs below MCS while LONE does not. The calls that follow depend on this difference
  // in depth to tell a search of direct members from a search of the whole subtree.
  spec.groups                  = {{"MCS", "NCGEOM_orient", "", {}},
                                  {"WORKPIECE", "MILL_geom", "MCS", {}},
                                  {"LONE", "MILL_geom", "", {}}};
  Vorn::Test::CamContext cam   = Vorn::Test::BuildCamContext(spec, m_part);
  NCGRP*                 root  = cam.setup->ask_root(SETUP_geometry_view);
  auto*                  part_ = OM::TagToTypedPointer<PART_part>(m_part);
  EXPECT_EQ(FeatureUtils::GetSetup(part_), cam.setup);

  // Preferring descendants, a group whose subtree matches gives its matches, not itself.
  std::vector<PARAM*> out;
  // MCS is itself a kind of NCGEOM, yet with the first flag set it gives way to WORKPIECE beneath
  // it; LONE has nothing beneath it and stands for itself. Asking for the base class finds groups
  // of derived classes too.
  EXPECT_TRUE(FeatureUtils::GetObjectsOfType(root, {NCGEOM::ThisClassId}, true, true, false, out));
  EXPECT_EQ(out, (std::vector<PARAM*>{cam.Find("WORKPIECE"), cam.Find("LONE")}));
  out.clear();
  EXPECT_TRUE(FeatureUtils::GetObjectsOfType(root, {NCGEOM::ThisClassId}, false, true, false, out));
  EXPECT_EQ(out, (std::vector<PARAM*>{cam.Find("MCS"), cam.Find("WORKPIECE"), cam.Find("LONE")}));
  out.clear();
  EXPECT_TRUE(
      FeatureUtils::GetObjectsOfType(root, {MILL_geom::ThisClassId}, false, false, false, out));
  // With the second flag off the search stays at the root's direct members, so WORKPIECE, one
  // level down under MCS, is not reached.
  EXPECT_EQ(out, std::vector<PARAM*>{cam.Find("LONE")});
  // Hiding the parent is enough to take WORKPIECE out of the search for visible objects: the third
  // flag cuts off the whole branch at MCS, although WORKPIECE itself is not set invisible.
  cam.Find("MCS")->set_visible(false);
  out.clear();
  FeatureUtils::GetObjectsOfType(root, {MILL_geom::ThisClassId}, false, true, true, out);
  EXPECT_EQ(out, std::vector<PARAM*>{cam.Find("LONE")});
  EXPECT_FALSE(FeatureUtils::GetObjectsOfType(root, {}, false, true, false, out));
  EXPECT_TRUE(reported("FeatureUtils::GetObjectsOfType() - invalid input"));

  // Only exactly a MILL_geom is a workpiece; with the geometry checked it needs solid geometry.
  EXPECT_TRUE(FeatureUtils::IsWorkpiece(cam.Find("LONE"), false));
  EXPECT_FALSE(FeatureUtils::IsWorkpiece(cam.Find("LONE"), true));
  EXPECT_FALSE(FeatureUtils::IsWorkpiece(cam.Find("MCS"), false));
  EXPECT_FALSE(FeatureUtils::IsWorkpiece(nullptr, false));
  const tag_t body = cylinder(5, 10);
  ASSERT_TRUE(cam.Find("LONE")->set_tag_vla(3000, {body}));
  EXPECT_TRUE(FeatureUtils::IsWorkpiece(cam.Find("LONE"), true));
  // MCS is made visible again so that the hidden branch cannot influence the counts. With geometry
  // required LONE alone qualifies, because WORKPIECE has no body; without that condition both
  // count.
  cam.Find("MCS")->set_visible(true);
  EXPECT_EQ(FeatureUtils::GetWorkpieces(part_, true).size(), 1u);
  EXPECT_EQ(FeatureUtils::GetWorkpieces(part_, false).size(), 2u);
}

// Only exactly the workpiece class counts: a derived group with solid geometry is no workpiece,
// and the part's workpieces leave it out.
TEST_F(FeatureUtilsTest, AGroupDerivedFromTheWorkpieceIsNoWorkpiece)
{
  Vorn::Test::CamSetupSpec spec;
  spec.groups                    = {{"WORKPIECE", "MILL_geom", "", {}},
                                    {"DERIVED", UtilsTest::DerivedWorkpiece::kClassName, "", {}}};
  Vorn::Test::CamContext cam     = Vorn::Test::BuildCamContext(spec, m_part);
  PARAM*                 derived = cam.Find("DERIVED");
  ASSERT_NE(derived, nullptr);
  // Guards the premise of the test: the checks below say something about derived classes only if
  // the fixture really built this group as one.
  ASSERT_EQ(derived->ClassId(), UtilsTest::DerivedWorkpiece::ThisClassId);
  for (const char* name : {"WORKPIECE", "DERIVED"})
    ASSERT_TRUE(cam.Find(name)->set_tag_vla(3000, {cylinder(5, 10)}));
  EXPECT_TRUE(FeatureUtils::IsWorkpiece(cam.Find("WORKPIECE"), true));
  EXPECT_FALSE(FeatureUtils::IsWorkpiece(derived, false));
  EXPECT_FALSE(FeatureUtils::IsWorkpiece(derived, true));
  const std::vector<MILL_geom*> workpieces =
      FeatureUtils::GetWorkpieces(OM::TagToTypedPointer<PART_part>(m_part), true);
  EXPECT_EQ(workpieces, std::vector<MILL_geom*>{static_cast<MILL_geom*>(cam.Find("WORKPIECE"))});
}

TEST_F(FeatureUtilsTest, SameSimilarAndIdenticalAttributes)
{
  Machining* a = machining("A", "ZQHOLE");
  Machining* b = machining("B", "zqhole");
  for (Machining* m : {a, b})
  {
    m->AddAttributeDoubleValue("Diameter_1", false, 10.0);
    m->AddAttributeDoubleValue("Depth", false, 20.0);
  }
  // Adding under an existing name updates the value. 20.0000005 against 20.0 is within the
  // comparison tolerance, whereas the 21.0 set later is not.
  b->AddAttributeDoubleValue("Depth", false, 20.0 + 5e-7);
  EXPECT_TRUE(FeatureUtils::IsSame(a, a));
  EXPECT_TRUE(FeatureUtils::HasIdenticalAttributes(a, b, {}));
  EXPECT_TRUE(FeatureUtils::IsSame(a, b));
  b->AddAttributeDoubleValue("Depth", false, 21.0);
  System::Log::ClearDeveloperLog();
  EXPECT_FALSE(FeatureUtils::HasIdenticalAttributes(a, b, {}));
  EXPECT_NE(
      System::Log::DeveloperLogText().find(
          "Cam::FeatureUtils::HasIdenticalAttributes - First different attribute : A - Depth"),
      std::string::npos);
  // Names in the list are left out of the comparison; without Depth there remains Diameter_1, 10
  // on both sides. IsSame takes no such list, so the same pair fails there.
  EXPECT_TRUE(FeatureUtils::HasIdenticalAttributes(a, b, {UString("Depth")}));
  EXPECT_FALSE(FeatureUtils::IsSame(a, b));
  EXPECT_FALSE(FeatureUtils::HasIdenticalAttributes(a, nullptr, {}));

  // With geometry on both sides, the same entities make the same feature whatever the values.
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
  std::vector<tag_t>        faces;
  VK_body_ask_faces_sm(block.body, faces);
  ASSERT_GE(faces.size(), 2u);
  // Depth is still 20 on A and 21 on B, and IsSame was false a moment ago. One shared face on both
  // sides makes it true; the extra face on B then makes the entity sets differ and it is false
  // again.
  a->InsertEntity(faces[0]);
  b->InsertEntity(faces[0]);
  EXPECT_TRUE(FeatureUtils::IsSame(a, b));
  b->InsertEntity(faces[1]);
  EXPECT_FALSE(FeatureUtils::IsSame(a, b));

  // A hole and a boss compare only the attributes both carry.
  Machining* boss = machining("BOSS", "ZQBOSS");
  // Diameter_1 is the one name A and BOSS share, so Depth and Height play no part. Once the
  // diameters are 10 and 12 the features differ, and excluding Diameter_1 leaves nothing to
  // compare, which counts as similar.
  boss->AddAttributeDoubleValue("Diameter_1", false, 10.0);
  boss->AddAttributeDoubleValue("Height", false, 5.0);
  EXPECT_TRUE(FeatureUtils::IsSimilar(a, boss, {}));
  boss->AddAttributeDoubleValue("Diameter_1", false, 12.0);
  EXPECT_FALSE(FeatureUtils::IsSimilar(a, boss, {}));
  EXPECT_TRUE(FeatureUtils::IsSimilar(a, boss, {UString("Diameter_1")}));

  // Favourite roles.
  EXPECT_TRUE(FeatureUtils::GetFavoriteRoles({}).empty());
  // A role held by one feature of the list is enough to be returned. When B adds FACES_CYLINDER_1,
  // that role displaces A's FACES_TOP instead of joining it.
  a->AddRole("FACES_TOP", {b->Tag()});
  EXPECT_EQ(FeatureUtils::GetFavoriteRoles({boss, a}), std::vector<UString>{UString("FACES_TOP")});
  b->AddRole("FACES_CYLINDER_1", {a->Tag()});
  EXPECT_EQ(FeatureUtils::GetFavoriteRoles({a, b}),
            std::vector<UString>{UString("FACES_CYLINDER_1")});
}

TEST_F(FeatureUtilsTest, DirectionAccessibilityThroughTheKernelRay)
{
  const Vorn::Test::Fixture block =
      Vorn::Test::MakeBlockWithThroughHole(0.001); // 100 x 80 x 40, d 10
  // The block reaches from z = 0 to z = 40, so a ray going down from z = 50 has 10 to the top
  // face. The distance is checked after the calls that answer false, since a free direction has no
  // hit to measure.
  double distance = -1.0;
  EXPECT_TRUE(FeatureUtils::IsDirectionAccessible({}, Math::Point3(0, 0, 50),
                                                  Math::Vector3(0, 0, -1), distance));
  // Down the hole's axis the ray meets nothing.
  EXPECT_TRUE(FeatureUtils::IsDirectionAccessible({block.body}, Math::Point3(0, 0, 50),
                                                  Math::Vector3(0, 0, -1), distance));
  // Beside the hole it meets the top face 10 below the start.
  EXPECT_FALSE(FeatureUtils::IsDirectionAccessible({block.body}, Math::Point3(30, 0, 50),
                                                   Math::Vector3(0, 0, -1), distance));
  EXPECT_NEAR(distance, 10.0, 1e-6);
  // Starting on the top face, the hit at the start is ignored; the bottom face is 40 away.
  EXPECT_FALSE(FeatureUtils::IsDirectionAccessible({block.body}, Math::Point3(30, 0, 40),
                                                   Math::Vector3(0, 0, -1), distance));
  EXPECT_NEAR(distance, 40.0, 1e-6);
}

TEST_F(FeatureUtilsTest, BulkBlankingAppliesTheLastStateOnce)
{
  Display::Recorder& recorder = Display::Recorder::Get();
  // Both switches answer the state before the call, so switching off what was not on gives false,
  // and nothing is passed to the display.
  EXPECT_FALSE(FeatureUtils::SetBulkBlankOff());
  EXPECT_TRUE(recorder.previewBlankCalls.empty());
  const tag_t one = FeatureUtils::CreateZqBody(cylinder(5, 10), 36, 0, false);
  const tag_t two = FeatureUtils::CreateZqBody(cylinder(3, 10), 36, 0, false);
  // Calls recorded while the two bodies were created are discarded, so the counts below concern
  // the bulk section alone.
  recorder.previewBlankCalls.clear();

  EXPECT_FALSE(FeatureUtils::SetBulkBlankOn());
  // The first body is blanked and then shown again within the bulk section. When the section ends,
  // that body appears in the show call alone and the second in the blank call alone; the
  // intermediate blanking does not reach the display.
  FeatureUtils::BlankZqBodies({one, two}, true);
  FeatureUtils::BlankZqBodies({one}, false);
  EXPECT_TRUE(recorder.previewBlankCalls.empty());
  EXPECT_EQ(ES_ask_entity_layer(two), 257); // layers move at once
  EXPECT_TRUE(FeatureUtils::SetBulkBlankOff());
  ASSERT_EQ(recorder.previewBlankCalls.size(), 2u);
  EXPECT_TRUE(recorder.previewBlankCalls[0].blank);
  EXPECT_EQ(recorder.previewBlankCalls[0].bodies, std::vector<tag_t>{two});
  EXPECT_FALSE(recorder.previewBlankCalls[1].blank);
  EXPECT_EQ(recorder.previewBlankCalls[1].bodies, std::vector<tag_t>{one});
  EXPECT_FALSE(ES_is_blanked(one));
  EXPECT_TRUE(ES_is_blanked(two));
  EXPECT_FALSE(FeatureUtils::IsBulkBlankOn());
}

TEST_F(FeatureUtilsTest, PreviewBodiesGetAPartitionOfTheirOwnAndParkOnLayer257)
{
  EXPECT_EQ(FeatureUtils::CreateZqBody(NULL_TAG, 1, 0, false), NULL_TAG);
  // Two bodies share the session's partition: the preview body is a copy moved out of it.
  const tag_t    first  = cylinder(5, 10);
  const tag_t    other  = cylinder(2, 10);
  // The two partitions must be equal for the test to mean anything: sharing a partition is the
  // condition under which the preview has to be a copy.
  QB_PARTITION_t before = 0, beside = 0;
  ASSERT_EQ(QB_ENTITY_ask_partition(first, &before), 0);
  ASSERT_EQ(QB_ENTITY_ask_partition(other, &beside), 0);
  ASSERT_EQ(before, beside);
  const tag_t preview = FeatureUtils::CreateZqBody(first, 42, 60, false);
  ASSERT_NE(preview, NULL_TAG);
  EXPECT_NE(preview, first);
  QB_PARTITION_t own = 0;
  ASSERT_EQ(QB_ENTITY_ask_partition(preview, &own), 0);
  EXPECT_NE(own, before);
  int        count  = 0;
  QB_BODY_t* bodies = nullptr;
  ASSERT_EQ(QB_PARTITION_ask_bodies(own, &count, &bodies), 0);
  EXPECT_EQ(count, 1);
  QB_MEMORY_free(bodies);
  // Starts as true so that a query that writes nothing cannot make the check pass; otherAlive
  // below starts as false for the same reason.
  logical alive = true;
  QB_ENTITY_is(first, &alive);
  EXPECT_FALSE(alive); // the original is gone
  // A body alone in its partition is taken as it is.
  const tag_t alone = FeatureUtils::CreateZqBody(preview, 42, 60, false);
  EXPECT_EQ(alone, preview);
  logical otherAlive = false;
  QB_ENTITY_is(other, &otherAlive);
  EXPECT_TRUE(otherAlive);
  EXPECT_EQ(ES_ask_color(preview), 42);
  EXPECT_EQ(ES_ask_translucency(preview), 60);
  EXPECT_FALSE(ES_is_blanked(preview));
  EXPECT_EQ(ES_ask_entity_layer(preview), LAYER_ask_global_work());
  EXPECT_NE(std::find(Display::Recorder::Get().previewBodies.begin(),
                      Display::Recorder::Get().previewBodies.end(), preview),
            Display::Recorder::Get().previewBodies.end());

  // Removing answers the earlier state and leaves the body blanked on layer 257.
  EXPECT_FALSE(FeatureUtils::RemoveZqBody(preview));
  EXPECT_TRUE(ES_is_blanked(preview));
  EXPECT_EQ(ES_ask_entity_layer(preview), 257);
  EXPECT_TRUE(FeatureUtils::RemoveZqBody(preview));

  // The test goes on with the returned tag, because CreateZqBody may replace the body it is given
  // by a copy, and the tag passed in may then be dead.
  const tag_t hidden = FeatureUtils::CreateZqBody(other, 1, 0, false);
  FeatureUtils::HideZqBody(hidden);
  EXPECT_TRUE(ES_is_blanked(hidden));
  EXPECT_EQ(ES_ask_entity_layer(hidden), 257);
  const tag_t blanked = FeatureUtils::CreateZqBody(cylinder(1, 1), 1, 0, true);
  EXPECT_TRUE(ES_is_blanked(blanked));
  EXPECT_EQ(ES_ask_entity_layer(blanked), 257);
}

TEST_F(FeatureUtilsTest, DefaultNamesRunOnFromTheRecognisersCounterWithoutGaps)
{
  fake.maxUsedFeatureID = 6; // the next number is 7
  Feature* named        = FeatureFactory::CreateFeature(part(), "ZQHOLE");
  named->SetName("KEEP");
  std::vector<tag_t>    tags{named->Tag()};
  std::vector<Feature*> holes;
  for (int i = 0; i < 3; ++i)
  {
    holes.push_back(FeatureFactory::CreateFeature(part(), "ZQHOLE"));
    tags.push_back(holes.back()->Tag());
  }
  tags.push_back(m_part); // not a feature: skipped
  FeatureUtils::SetDefaultFeatureNames(tags);
  EXPECT_EQ(named->GetFeatureName(), UString("KEEP"));
  EXPECT_EQ(holes[0]->GetFeatureName(), UString("ZQHOLE_7"));
  EXPECT_EQ(holes[1]->GetFeatureName(), UString("ZQHOLE_8"));
  EXPECT_EQ(holes[2]->GetFeatureName(), UString("ZQHOLE_9"));
  // Three of the five tags needed a name, so the counter goes from 6 to 9; KEEP and the part used
  // up no number.
  EXPECT_EQ(fake.maxUsedFeatureID, 9);
  // Numbers run on without a gap from one call to the next, and a call that names nothing uses
  // none.
  FeatureUtils::SetDefaultFeatureNames({named->Tag()});
  EXPECT_EQ(fake.maxUsedFeatureID, 9);
  Feature* next = FeatureFactory::CreateFeature(part(), "ZQBOSS");
  FeatureUtils::SetDefaultFeatureName(next);
  EXPECT_EQ(next->GetFeatureName(), UString("ZQBOSS_10"));
}

TEST_F(FeatureUtilsTest, OptimizeSequenceReordersAndNeverLosesAFeature)
{
  std::vector<IFeature*> features;
  for (double x : {0.0, 30.0, 10.0, 20.0})
  {
    Feature* f = FeatureFactory::CreateFeature(part());
    frame(f, Math::Point3(x, 0, 0), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));
    features.push_back(f);
  }
  std::vector<IFeature*> out;
  std::vector<IFeature*> two{features[1], features[0]};
  // Two features are not reordered: the answer is false, but the output still receives them in the
  // order given, here 30 before 0.
  EXPECT_FALSE(FeatureUtils::OptimizeSequence(two, false, false, out));
  EXPECT_EQ(out, two);

  out.clear();
  EXPECT_TRUE(FeatureUtils::OptimizeSequence(features, false, true, out));
  // Indices 0, 2, 3, 1 are the positions 0, 10, 20, 30, a travel of 30 against 30 + 20 + 10 = 60
  // in the given order.
  EXPECT_EQ(out, (std::vector<IFeature*>{features[0], features[2], features[3], features[1]}));
  // Keeping the first: starting from 30 the walk goes down.
  std::vector<IFeature*> fromFar{features[1], features[0], features[2], features[3]};
  out.clear();
  EXPECT_TRUE(FeatureUtils::OptimizeSequence(fromFar, true, true, out));
  EXPECT_EQ(out, (std::vector<IFeature*>{features[1], features[3], features[2], features[0]}));
  // A feature without a frame travels for free; nothing is lost.
  std::vector<IFeature*> withTyped = features;
  withTyped.push_back(FeatureFactory::CreateFeature(part(), "ZQHOLE"));
  out.clear();
  FeatureUtils::OptimizeSequence(withTyped, false, false, out);
  ASSERT_EQ(out.size(), withTyped.size());
  for (IFeature* f : withTyped)
    EXPECT_EQ(std::count(out.begin(), out.end(), f), 1);
}

TEST_F(FeatureUtilsTest, TheDependentObjectsReporterNeedsItsVariable)
{
  const char* name = "ZQ_CAM_ENABLE_REPLACEMENT_ASSISTANT_MATCH_OBJECTS_WITH_DEPENDENTS_ONLY";
  PEM_ClearDependentObjectCallbacks();
  unsetenv(name);
  // The environment wrapper is reset after each change made with setenv or unsetenv, so that
  // RegisterCallbacks sees the present value and not one read earlier.
  System::EnvironmentVariable::ResetForTests();
  FeatureUtils::RegisterCallbacks();
  EXPECT_EQ(PEM_ask_dependent_object_callback_count(), 0);

  setenv(name, "1", 1);
  System::EnvironmentVariable::ResetForTests();
  FeatureUtils::RegisterCallbacks();
  EXPECT_EQ(PEM_ask_dependent_object_callback_count(), 1);
  Machining*           m = machining("HOLE_3");
  std::vector<tag_t>   objects;
  std::vector<UString> names;
  EXPECT_TRUE(PEM_ReportDependentObjects(m->Tag(), objects, names));
  EXPECT_EQ(objects, std::vector<tag_t>{m->Tag()});
  EXPECT_EQ(names, std::vector<UString>{UString("HOLE_3")});
  objects.clear();
  EXPECT_FALSE(PEM_ReportDependentObjects(NULL_TAG, objects, names));
  // The variable and the registered callback belong to the process and would outlive the test, so
  // both are cleared for the tests that follow.
  unsetenv(name);
  System::EnvironmentVariable::ResetForTests();
  PEM_ClearDependentObjectCallbacks();
}

TEST_F(FeatureUtilsTest, SuppressUpdateSwitchAndCoordinateSystemCopy)
{
  EXPECT_FALSE(FeatureUtils::GetSuppressUpdateFeature());
  FeatureUtils::SetSuppressUpdateFeature(true);
  EXPECT_TRUE(FeatureUtils::GetSuppressUpdateFeature());
  FeatureUtils::SetSuppressUpdateFeature(false);

  Feature* a = FeatureFactory::CreateFeature(part());
  Feature* b = FeatureFactory::CreateFeature(part());
  // This X and Y give Z = (0, 1, 0), a frame unlike the identity that b starts with, so equality
  // afterwards can only come from the copy. The source is the first argument.
  frame(a, Math::Point3(4, 5, 6), Math::Vector3(0, 0, 1), Math::Vector3(1, 0, 0));
  EXPECT_TRUE(FeatureUtils::CopyCSystem(a->GetCoordinateSystem(), b->GetCoordinateSystem()));
  EXPECT_TRUE(b->IsEqualCsys(a->GetCoordinateSystem()));
  EXPECT_FALSE(FeatureUtils::CopyCSystem(nullptr, b->GetCoordinateSystem()));
  EXPECT_TRUE(FeatureUtils::IsLoaded(NULL_TAG));
  EXPECT_TRUE(FeatureUtils::IsLoaded(a->Tag()));
  EXPECT_TRUE(FeatureUtils::EnsureIsFullyLoaded(a->Tag()));
}

TEST_F(FeatureUtilsTest, FeaturesSharingAnEdgeWithATopFace)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
  std::vector<tag_t>        faces;
  VK_body_ask_faces_sm(block.body, faces);
  tag_t hole = NULL_TAG, top = NULL_TAG, side = NULL_TAG;
  // Sorts the faces by kind: 4002 is the hole's wall, a normal pointing up is the top, a
  // horizontal normal one of the sides. The bottom face, with normal z = -1, matches none of the
  // branches, and side ends as the last side face met.
  for (tag_t face : faces)
  {
    double normal[3] = {0, 0, 0};
    if (VK_face_ask_type(face) == 4002)
      hole = face;
    else if (VK_get_planar_face_normal(face, normal) && normal[2] > 0.5)
      top = face;
    else if (std::fabs(normal[2]) < 0.5)
      side = face;
  }
  ASSERT_NE(hole, NULL_TAG);
  ASSERT_NE(top, NULL_TAG);
  ASSERT_NE(side, NULL_TAG);
  Machining* feature = machining("HOLE_1");
  ASSERT_TRUE(feature->InsertEntity(hole));
  machining("OTHER");
  std::vector<IMachiningFeature*> out;
  // The top face shares the hole's rim with the feature's wall face, while a side face has no edge
  // in common with it. Nothing removes duplicates, so naming the top twice gives the feature
  // twice; OTHER has no geometry and is not found.
  FeatureUtils::CollectFeaturesFromTopFace({top, side, top}, out);
  EXPECT_EQ(out, (std::vector<IMachiningFeature*>{feature, feature}));
}

TEST_F(FeatureUtilsTest, MachiningAreaFromTheRoleThatStartsWithTheEntity)
{
  Vorn::Test::CamSetupSpec spec;
  spec.operations            = {{"OP1", "Vorn::Cam::FeatureOperation", "", "", "", "", {}},
                                {"OP2", "Vorn::Cam::FeatureOperation", "", "", "", "", {}}};
  Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, m_part);
  OPR*                   op1 = cam.Operation("OP1");
  OPR*                   op2 = cam.Operation("OP2");
  Machining*             f   = machining("HOLE_1");
  Machining*             a   = machining("A");
  Machining*             b   = machining("B");
  // Both roles contain both entities, in opposite order. The first entry decides, so A leads to
  // FACES_CYLINDER_1 even though FACES_TOP holds it too.
  f->AddRole("FACES_TOP", {b->Tag(), a->Tag()});
  f->AddRole("FACES_CYLINDER_1", {a->Tag(), b->Tag()});
  EXPECT_FALSE(FeatureUtils::SetRoleByEntity(op1, f, NULL_TAG));
  EXPECT_FALSE(FeatureUtils::SetRoleByEntity(op1, f, f->Tag()));
  EXPECT_TRUE(FeatureUtils::SetRoleByEntity(op1, f, a->Tag()));
  EXPECT_EQ(op1->ask_machining_area(), UString("FACES_CYLINDER_1"));
  EXPECT_FALSE(FeatureUtils::SetRoleByEntity(op1, f, b->Tag())); // already has an area
  EXPECT_EQ(op1->ask_machining_area(), UString("FACES_CYLINDER_1"));

  // Ownership among the operations that machine the same feature.
  EXPECT_TRUE(FeatureUtils::IsPrimaryFeatureOwner(op1)); // alone in its set
  op1->AddMachiningFeature(f->Tag());
  op2->AddMachiningFeature(f->Tag());
  EXPECT_TRUE(FeatureUtils::IsPrimaryFeatureOwner(op1));
  EXPECT_FALSE(FeatureUtils::IsPrimaryFeatureOwner(op2));
  // Marking the first operation secondary hands the ownership to the second. When both are marked
  // the mark no longer separates them, and the first operation owns the feature again.
  op1->SetSecondaryFeatureUser(true);
  EXPECT_FALSE(FeatureUtils::IsPrimaryFeatureOwner(op1));
  EXPECT_TRUE(FeatureUtils::IsPrimaryFeatureOwner(op2));
  op2->SetSecondaryFeatureUser(true);
  EXPECT_TRUE(FeatureUtils::IsPrimaryFeatureOwner(op1));
  op1->set_logical_value(116, true); // suppressed: excluded
  EXPECT_FALSE(FeatureUtils::IsPrimaryFeatureOwner(op1));
}

TEST_F(FeatureUtilsTest, WorkpiecesOfAFeatureAndItsHeight)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001); // 40 high
  std::vector<tag_t>        faces;
  VK_body_ask_faces_sm(block.body, faces);
  tag_t hole = NULL_TAG;
  for (tag_t face : faces)
    if (VK_face_ask_type(face) == 4002)
      hole = face;
  Vorn::Test::CamSetupSpec spec;
  spec.groups                = {{"WORKPIECE", "MILL_geom", "", {}}, {"EMPTY", "MILL_geom", "", {}}};
  Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec, m_part);
  ASSERT_TRUE(cam.Find("WORKPIECE")->set_tag_vla(3000, {block.body}));
  Machining* feature = machining("HOLE_1");
  Machining* loose   = machining("LOOSE");
  ASSERT_TRUE(feature->InsertEntity(hole));
  frame(feature, Math::Point3(0, 0, 40), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));

  // The link runs through the kernel body: the hole's face belongs to the block that WORKPIECE
  // holds. LOOSE has no face to lead to a body, and EMPTY holds no body to be found.
  const std::vector<MILL_geom*> workpieces = FeatureUtils::GetWorkpieces(feature);
  ASSERT_EQ(workpieces.size(), 1u);
  EXPECT_EQ(workpieces[0], static_cast<MILL_geom*>(cam.Find("WORKPIECE")));
  EXPECT_TRUE(FeatureUtils::GetWorkpieces(loose).empty());
  EXPECT_EQ(FeatureUtils::GetMachiningFeatures(workpieces[0]),
            std::vector<IMachiningFeature*>{feature});
  EXPECT_TRUE(FeatureUtils::GetMachiningFeatures(nullptr).empty());

  double height = 0.0;
  // The frame sits on the top face at z = 40 and the hole runs down to z = 0, which gives 40 - 0 =
  // 40.
  ASSERT_TRUE(FeatureUtils::CalculateHeight(feature, height));
  EXPECT_NEAR(height, 40.0, 1e-6);
  EXPECT_FALSE(FeatureUtils::CalculateHeight(nullptr, height));
  // Preview bodies of plain features are no in-process geometry.
  EXPECT_FALSE(FeatureUtils::IsInprocessGeometry(hole));
  EXPECT_FALSE(FeatureUtils::IsInprocessGeometry(feature->Tag()));
}
