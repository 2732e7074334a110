// Machining features driven as the host drives them: made by the factories in a part, their
// attributes, lock, copies and moves of data, saved and loaded again (also from an older writer's
// file), their coordinate system and direction vectors, roles, links, bodies and sub-features on
// real kernel bodies, all through the update log and the display recorder.
#include "foundation/Cam_Feature.h"
#include "part/Display.h"
#include "support/PartFileDoctor.h"

#include "FeatureTestSupport.h"
#include "engine/Cam_FilterFactory.h"
#include "engine/Cam_IFilterAttribute.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureUtils.h"
#include "kernel/GeometryFactory.h"
#include "kernel/vk.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Occurrence.h"
#include "part/PartFile.h"
#include "support/KernelFixtures.h"
#include "volumes/Cam_BodyVolume.h"

#include <cmath>
#include <sqlite3.h>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{

// The value starts as NaN, so an attribute that cannot be read as a double fails a comparison
// instead of passing as some default. NaN equals nothing, itself included.
double doubleValue(const IAttribute* attribute)
{
  double value = std::nan("");
  GetAttributeValue(attribute, value);
  return value;
}

class FeatureModelTest : public FeatureTest::FeatureTestBase
{
protected:
  // Features from the owner-only factory are given no type but start with an identity coordinate
  // system; those from typed below are the reverse. The tests choose between the two helpers for
  // this difference.
  Feature* make(const char* name = "F1")
  {
    Feature* f = FeatureFactory::CreateFeature(part());
    f->SetName(name);
    return f;
  }
  Feature* typed(const char* type, const char* name = "T1")
  {
    Feature* f = FeatureFactory::CreateFeature(part(), type);
    f->SetName(name);
    return f;
  }
  // Collects the features of a part after a reload, when pointers from before are gone. The order
  // is that in which the part cycles its objects, so callers pick a feature by name and not by
  // index.
  static std::vector<Feature*> loaded(tag_t part)
  {
    std::vector<Feature*> out;
    for (tag_t t : PART_cycle_objects(part, Feature::ThisClassId))
      if (auto* f = OM::TagToTypedPointer<Feature>(t); f && f->IsOfClass(Feature::ThisClassId))
        out.push_back(f);
    return out;
  }
  static void setFrame(Feature* f, Math::Point3 o, Math::Vector3 x, Math::Vector3 y)
  {
    ASSERT_TRUE(f->SetCoordinateSystem(o, x, y));
  }
};
} // namespace

// ---- creation, attributes, lock ----------------------------------------------------------------

TEST_F(FeatureModelTest, OnlyTheOwnerOnlyFactoryGivesAnIdentityCoordinateSystem)
{
  Feature*      plain = make();
  Math::Point3  p;
  Math::Vector3 x, y, z;
  ASSERT_NE(plain->GetCoordinateSystem(), nullptr);
  ASSERT_TRUE(plain->GetPosition(p) && plain->GetAxisX(x) && plain->GetAxisY(y) &&
              plain->GetAxisZ(z));
  EXPECT_TRUE(p.Equals(Math::Point3(0, 0, 0), 1e-12));
  EXPECT_TRUE(x.Equals(Math::Vector3(1, 0, 0), 1e-12));
  EXPECT_TRUE(y.Equals(Math::Vector3(0, 1, 0), 1e-12));
  EXPECT_TRUE(z.Equals(Math::Vector3(0, 0, 1), 1e-12));
  EXPECT_EQ(plain->GetNumberSolidBodies(), 0);
  EXPECT_EQ(plain->GetDisplayHandle(), 0u);
  EXPECT_EQ(plain->ask_entity_type(), 111);

  Feature* hole = typed("ZQHOLE");
  EXPECT_EQ(hole->GetType(), UString("ZQHOLE"));
  EXPECT_EQ(hole->GetCoordinateSystem(), nullptr);
  EXPECT_FALSE(hole->GetPosition(p));

  Feature* collected = FeatureFactory::CreateFeature(part(), "ZQBOSS", nullptr);
  EXPECT_EQ(collected->GetType(), UString("ZQBOSS"));
  EXPECT_EQ(collected->GetCoordinateSystem(), nullptr);

  // A type must be given, and may be set only once.
  typed("ZQHOLE", "T2")->SetType("ZQBOSS");
  EXPECT_TRUE(reported("Feature already has a type"));
}

// The view centres on a feature at its coordinate system's origin; without one the host's context
// is left as it was.
TEST_F(FeatureModelTest, TheAttentionPointIsTheOriginOfTheCoordinateSystem)
{
  Feature* placed = make("PLACED");
  setFrame(placed, Math::Point3(10, 20, 30), Math::Vector3(0, 0, 1), Math::Vector3(1, 0, 0));
  DSS_attention_point_context_s context;
  ASSERT_TRUE(DSS_ask_attention_point(placed->Tag(), &context));
  EXPECT_DOUBLE_EQ(context.attention_point[0], 10.0);
  EXPECT_DOUBLE_EQ(context.attention_point[1], 20.0);
  EXPECT_DOUBLE_EQ(context.attention_point[2], 30.0);

  // The 7.0 is a marker: the call for a feature without a coordinate system must fail and leave
  // the host's value alone, and the marker would show a write.
  DSS_attention_point_context_s untouched;
  untouched.attention_point[0] = 7.0;
  EXPECT_FALSE(DSS_ask_attention_point(typed("ZQHOLE")->Tag(), &untouched));
  EXPECT_DOUBLE_EQ(untouched.attention_point[0], 7.0);
  EXPECT_FALSE(DSS_ask_attention_point(placed->Tag(), nullptr));
}

TEST_F(FeatureModelTest, AttributeAddersKeepTheValueKindAndRefuseNaN)
{
  Feature* f = make();
  EXPECT_TRUE(f->AddAttributeDoubleValue("DEPTH", false, 5.0));
  // The attribute was added as DEPTH and is found in lower case, so names match without regard to
  // case. The pointer is kept to show that the later update under Depth changes this very object
  // and does not put another in its place.
  IAttribute* depth = f->GetAttributeByName("depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_DOUBLE_EQ(doubleValue(depth), 5.0);
  EXPECT_NE(dynamic_cast<IAttributeOverride*>(depth), nullptr);
  EXPECT_EQ(dynamic_cast<AttributeOverrideUserDefined*>(depth), nullptr);
  // Updating keeps the one attribute.
  EXPECT_TRUE(f->AddAttributeDoubleValue("Depth", false, 6.5));
  EXPECT_DOUBLE_EQ(doubleValue(depth), 6.5);
  EXPECT_EQ(f->GetAttributeCount(), 1);
  // Another kind under the same name changes nothing.
  EXPECT_FALSE(f->AddAttributeIntegerValue("DEPTH", false, 3));
  EXPECT_DOUBLE_EQ(doubleValue(depth), 6.5);
  EXPECT_EQ(f->GetAttributeCount(), 1);

  // Every kind, user-defined or not; the name is created transformed and kept as given.
  EXPECT_TRUE(f->AddAttributeIntegerValue("Step Count", true, 3));
  EXPECT_TRUE(f->AddAttributeStringValue("Note", false, "deburr"));
  EXPECT_TRUE(f->AddAttributeBoolValue("IS_THROUGH", true, true));
  IAttribute* steps = f->GetAttributeByName("step count");
  ASSERT_NE(steps, nullptr);
  EXPECT_EQ(steps->GetName(), UString("Step Count"));
  EXPECT_EQ(steps->GetTransformedName(), UString("Step_Count"));
  int     n = 0;
  UString note;
  bool    through = false;
  EXPECT_TRUE(GetIntegerAttributeValue(steps, n));
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(GetUStringAttributeValue(f->GetAttributeByName("NOTE"), note));
  EXPECT_EQ(note, UString("deburr"));
  EXPECT_TRUE(GetBoolAttributeValue(f->GetAttributeByName("is_through"), through));
  EXPECT_TRUE(through);
  std::vector<IAttribute*> user;
  f->GetUserDefinedAttributes(user);
  // The flag given to the adders decides: Step Count and IS_THROUGH were added as user-defined,
  // DEPTH and Note were not. The list follows the order of adding.
  ASSERT_EQ(user.size(), 2u);
  EXPECT_EQ(user[0], steps);
  EXPECT_EQ(user[1]->GetName(), UString("IS_THROUGH"));

  // NaN breaks the contract; the report comes from the check.
  System::Assert::ClearReports();
  f->AddAttributeDoubleValue("Diameter_1", false, std::nan(""));
  EXPECT_TRUE(reported("MACH_REAL_NAN"));
}

TEST_F(FeatureModelTest, EachCoordinateNameInAnyCaseClearsTheCoordinateSystem)
{
  const char* names[] = {"x_position",      "Y_POSITION",      "z_Position",
                         "x_orientation_d", "Y_ORIENTATION_D", "z_orientation_D",
                         "x_orientation_l", "Y_Orientation_L", "Z_ORIENTATION_L"};
  for (const char* name : names)
  {
    SCOPED_TRACE(name);
    // Each name gets a feature of its own, since the first write already takes the coordinate
    // system away and a second name tried on the same feature would prove nothing.
    Feature* f = make();
    ASSERT_NE(f->GetCsystem(), 0u);
    EXPECT_TRUE(f->AddAttributeDoubleValue(name, false, 5.0));
    EXPECT_EQ(f->GetCsystem(), 0u);
    EXPECT_EQ(f->GetCoordinateSystem(), nullptr);
  }
  Feature* f = make();
  EXPECT_TRUE(f->AddAttributeDoubleValue("DEPTH", false, 5.0));
  EXPECT_NE(f->GetCsystem(), 0u);
  // The integer adder never touches the coordinate system.
  EXPECT_TRUE(f->AddAttributeIntegerValue("X_POS", false, 1));
  EXPECT_NE(f->GetCsystem(), 0u);
}

TEST_F(FeatureModelTest, LockTakesTheOverrideBeforeTheOwnValue)
{
  Feature* f = make();
  EXPECT_FALSE(f->IsLocked());
  // The lock is an ordinary attribute that does not exist until Lock is first called. Unlocking
  // sets it to false and does not remove it, hence the count of 1 below.
  EXPECT_EQ(f->GetAttributeByName("Locked"), nullptr);
  f->Lock(true);
  ASSERT_NE(f->GetAttributeByName("Locked"), nullptr);
  EXPECT_TRUE(f->IsLocked());
  f->Lock(false);
  EXPECT_FALSE(f->IsLocked());
  EXPECT_EQ(f->GetAttributeCount(), 1);

  // Own value true, override false: the override wins.
  f->Lock(true);
  auto* locked = dynamic_cast<IAttributeOverride*>(f->GetAttributeByName("LOCKED"));
  ASSERT_NE(locked, nullptr);
  // Lock(true) has set the own value, and the override is now written directly to the opposite, so
  // the answer tells which of the two is consulted first.
  static_cast<IValueBool*>(locked->GetOverrideValue())->SetValue(false);
  EXPECT_FALSE(f->IsLocked());
}

TEST_F(FeatureModelTest, OverriddenAttributesLeaveOutUserDefinedOnesWhenAsked)
{
  Feature* f = make();
  f->AddAttributeDoubleValue("DEPTH", false, 5.0);
  f->AddAttributeDoubleValue("USER_DEPTH", true, 6.0);
  f->AddAttributeDoubleValue("PLAIN", false, 7.0);
  for (const char* name : {"DEPTH", "USER_DEPTH"})
  {
    auto* o = dynamic_cast<IAttributeOverride*>(f->GetAttributeByName(name));
    // Writing the override value is what makes the attribute overridden; the own values 5.0 and
    // 6.0 stay underneath. PLAIN is skipped to have one attribute that must appear in neither
    // list.
    static_cast<IValueDouble*>(o->GetOverrideValue())->SetValue(1.0);
  }
  std::vector<IAttribute*> withoutUser = f->GetOverriddenAttributes(true);
  ASSERT_EQ(withoutUser.size(), 1u);
  EXPECT_EQ(withoutUser[0]->GetName(), UString("DEPTH"));
  EXPECT_EQ(f->GetOverriddenAttributes(false).size(), 2u);

  // The flag has the sense it has in the query: true spares user-defined attributes. Removing an
  // override uncovers the own value, so USER_DEPTH reads 6.0 again and not 1.0.
  f->RemoveOverriddenAttributes(true);
  EXPECT_FALSE(f->GetAttributeByName("DEPTH")->IsOverridden());
  EXPECT_TRUE(f->GetAttributeByName("USER_DEPTH")->IsOverridden());
  f->RemoveOverriddenAttributes(false);
  EXPECT_TRUE(f->GetOverriddenAttributes(false).empty());
  EXPECT_DOUBLE_EQ(doubleValue(f->GetAttributeByName("USER_DEPTH")), 6.0);
}

TEST_F(FeatureModelTest, FilteredAttributesKeepWhatTheFilterPasses)
{
  Feature* f = make();
  f->AddAttributeDoubleValue("DEPTH", false, 5.0);
  f->AddAttributeDoubleValue("X_POSITION", false, 1.0);
  // The list starts with a null entry, so a size of 2 afterwards shows that the call replaces the
  // contents; had it appended, the size would be 3.
  std::vector<IAttribute*> out{nullptr};
  f->GetFilteredAttributes(out, Memory::SharedPtr<Mfg::Core::IFilter>());
  EXPECT_EQ(out.size(), 2u); // no filter: all of them, the list replaced
  Memory::SharedPtr<Mfg::Core::IFilter> filter =
      Fbm::FilterFactory::MakeFilter(Fbm::FilterFactory::FILTER_FEATURE_ATTRIBUTE, "", true);
  ASSERT_TRUE(filter);
  Memory::DynamicCast<IFilterAttribute>(filter)->SetAttributeNames({UString("X_POSITION")});
  f->GetFilteredAttributes(out, filter);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->GetName(), UString("X_POSITION"));
}

// ---- copy, clone, move -----------------------------------------------------------------------

TEST_F(FeatureModelTest, CopyTakesAttributesCoordinateSystemRolesAndLock)
{
  Feature* source = make("SRC");
  source->AddAttributeDoubleValue("DEPTH", false, 12.0);
  setFrame(source, Math::Point3(1, 2, 3), Math::Vector3(0, 1, 0), Math::Vector3(-1, 0, 0));
  Feature* other = make("OTHER");
  source->AddRole("A", {other->Tag()});
  source->AddRole("B", {source->GetCsystem()});
  source->Lock(true);

  Feature* target = make("DST");
  // The target already has a role A with another entity. The copy must replace it, and
  // GetGeometryByRole below then gives OTHER alone.
  target->AddRole("A", {target->GetCsystem()});
  ASSERT_TRUE(target->Copy(static_cast<const IFeature*>(source)));
  EXPECT_DOUBLE_EQ(doubleValue(target->GetAttributeByName("DEPTH")), 12.0);
  Math::Point3  p;
  Math::Vector3 x;
  ASSERT_TRUE(target->GetPosition(p) && target->GetAxisX(x));
  EXPECT_TRUE(p.Equals(Math::Point3(1, 2, 3), 1e-9));
  EXPECT_TRUE(x.Equals(Math::Vector3(0, 1, 0), 1e-9));
  EXPECT_NE(target->GetCsystem(), source->GetCsystem()); // copied, not shared
  std::vector<tag_t> a;
  target->GetGeometryByRole("A", a);
  EXPECT_EQ(a, std::vector<tag_t>{other->Tag()});
  EXPECT_NE(target->GetRole("B"), nullptr);
  EXPECT_TRUE(target->IsLocked());
  EXPECT_TRUE(target->IsEqual(static_cast<const IFeature*>(source)));

  // A geometry set that is not a feature is refused: no roles, no lock taken.
  GeometrySet* set    = GeometrySetFactory::Create(part(), "ZQHOLE");
  Feature*     second = make("SECOND");
  // This overload accepts a TypedObject, so the kind has to be checked at run time; the refusal
  // leaves the target without a lock and without the role.
  EXPECT_FALSE(second->Copy(static_cast<const TypedObject*>(set)));
  EXPECT_FALSE(second->IsLocked());
  EXPECT_EQ(second->GetRole("A"), nullptr);
  EXPECT_FALSE(second->Copy(static_cast<const IFeature*>(nullptr)));
}

TEST_F(FeatureModelTest, ComparisonLooksAtCoordinateSystemAndRoles)
{
  Feature* a = make("A");
  Feature* b = make("B");
  EXPECT_TRUE(a->IsEqual(static_cast<const IFeature*>(b)));
  // Origins apart by less than the length tolerance are the same.
  setFrame(b, Math::Point3(5e-7, 0, 0), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));
  EXPECT_TRUE(a->IsEqualCsys(b->GetCoordinateSystem()));
  EXPECT_TRUE(a->IsEqual(static_cast<const IFeature*>(b)));
  setFrame(b, Math::Point3(1e-3, 0, 0), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));
  // The reason for a difference is looked up in the system log, which takes both the general debug
  // switch and this flag, so they are set before the comparison. Both are global and are put back
  // at the end of the test.
  RDEBUG__enabled = true;
  System::Debug::SetFlag("Cam_FBM_Update", 1);
  EXPECT_FALSE(a->IsEqual(static_cast<const IFeature*>(b)));
  EXPECT_NE(System::Log::SystemLogText().find(
                "Vorn::Cam::Feature A changed. Reason: coordinate systems are not the same"),
            std::string::npos);
  // The frame is set back to the identity so that the next difference can come from the roles
  // alone. First the counts differ, 1 against 0; then both have a role FACES but with different
  // entities, and the reason names the role.
  setFrame(b, Math::Point3(0, 0, 0), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));
  a->AddRole("FACES", {a->Tag()});
  EXPECT_FALSE(a->IsEqual(static_cast<const IFeature*>(b)));
  EXPECT_NE(System::Log::SystemLogText().find("number of roles do not match (1 versus 0)"),
            std::string::npos);
  b->AddRole("FACES", {b->Tag()});
  EXPECT_FALSE(a->IsEqual(static_cast<const IFeature*>(b)));
  EXPECT_NE(
      System::Log::SystemLogText().find("Feature A changed. Reason: role FACES does not match"),
      std::string::npos);
  System::Debug::ResetForTests();
  RDEBUG__enabled = false;
}

// Features of a type start without a coordinate system: two such are equal on that count, and one
// that has a frame differs from one that has none, whichever of them asks.
TEST_F(FeatureModelTest, FeaturesWithoutCoordinateSystemsCompareWithoutFailing)
{
  Feature*    a      = typed("ZQHOLE", "A");
  Feature*    b      = typed("ZQHOLE", "B");
  Feature*    placed = typed("ZQHOLE", "C");
  // A typed feature has no system for SetCoordinateSystem to change, so one is built from a
  // transform and handed over with SetCsystem.
  const tag_t xform  = XFORM_create_doubles(m_part, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                            Math::Vector3(0, 1, 0), 1.0);
  placed->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
  ASSERT_NE(placed->GetCoordinateSystem(), nullptr);
  System::Assert::ClearReports();
  EXPECT_TRUE(a->IsEqual(static_cast<const IFeature*>(b)));
  RDEBUG__enabled = true;
  System::Debug::SetFlag("Cam_FBM_Update", 1);
  // Asked from both sides, since the absent system is once on the asking feature and once on the
  // other, and neither may be relied on to be there.
  EXPECT_FALSE(a->IsEqual(static_cast<const IFeature*>(placed)));
  EXPECT_FALSE(placed->IsEqual(static_cast<const IFeature*>(a)));
  EXPECT_NE(System::Log::SystemLogText().find(
                "Vorn::Cam::Feature C changed. Reason: coordinate systems are not the same"),
            std::string::npos);
  System::Debug::ResetForTests();
  RDEBUG__enabled = false;
  // The reports were cleared before the comparisons, so an empty list shows that an absent
  // coordinate system is handled as a normal case and trips no check.
  EXPECT_TRUE(System::Assert::Reports().empty());
}

TEST_F(FeatureModelTest, ClonesOfAPlainFeatureAnswerNullWithoutRecursion)
{
  Feature* f = make();
  EXPECT_EQ(f->Clone(part()), nullptr);
  EXPECT_EQ(f->create_dup("copy"), nullptr);
  // A class that makes its own duplicate clones fully: default name, then a copy of the data (a
  // type the engine does not know takes copies of every attribute).
  fake.maxUsedFeatureID = 4;
  SubFeature* sub       = SubFeatureFactory::CreateFeature(part(), "SEGMENT");
  sub->AddAttributeDoubleValue("Depth", false, 8.0);
  IFeature* clone = sub->Clone(part());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetFeatureName(), UString("SEGMENT_5"));
  EXPECT_DOUBLE_EQ(doubleValue(clone->GetAttributeByName("Depth")), 8.0);
  EXPECT_NE(clone->GetTag(), sub->GetTag());
}

TEST_F(FeatureModelTest, MovingDataLeavesTheSourceWithWhatItKeeps)
{
  Feature* prototype = make("PROTO");
  Feature* source    = make("SRC");
  Feature* sub       = make("SUB");
  Feature* link      = make("LINK");
  source->AddRole("R", {link->Tag()});
  std::vector<IFeature*> subs{sub};
  source->SetSubFeatures(subs);
  source->SetDiagnostics({3935049});
  source->SetRecognitionSettings("settings");
  source->SetPrototypeFeature(prototype);
  OM::SetReferencedObject(source, Feature::m_startUdesAttId, link->Tag());
  OM::SetReferencedObject(source, Feature::m_finishUdesAttId, prototype->Tag());
  // The tag is noted beforehand because the move clears it on the source. The target must end with
  // this same tag: CopyFrom hands the coordinate system over, where Copy makes a second one.
  const unsigned csys = source->GetCsystem();

  Feature* target = typed("ZQHOLE"); // no coordinate system
  target->CopyFrom(source);
  EXPECT_EQ(target->GetCsystem(), csys);
  EXPECT_EQ(source->GetCsystem(), 0u);
  EXPECT_NE(target->GetRole("R"), nullptr);
  EXPECT_EQ(source->GetRole("R"), nullptr);
  EXPECT_EQ(target->GetNumberSubFeatures(), 1);
  EXPECT_EQ(target->GetSubFeature(0), sub);
  EXPECT_EQ(source->GetNumberSubFeatures(), 0);
  EXPECT_EQ(target->GetDiagnostics(), std::vector<int>{3935049});
  EXPECT_TRUE(source->GetDiagnostics().empty());
  EXPECT_EQ(target->GetPrototypeFeature(), static_cast<IFeature*>(prototype));
  EXPECT_EQ(source->GetPrototypeFeature(), nullptr);
  EXPECT_EQ(OM::GetReferencedTag(target, Feature::m_startUdesAttId), link->Tag());
  EXPECT_EQ(OM::GetReferencedTag(target, Feature::m_finishUdesAttId), prototype->Tag());
  EXPECT_EQ(OM::GetReferencedTag(source, Feature::m_startUdesAttId), NULL_TAG);
  // The recognition settings stay where they were.
  EXPECT_EQ(source->GetRecognitionSettings(), UString("settings"));
  EXPECT_TRUE(target->GetRecognitionSettings().empty());
}

TEST_F(FeatureModelTest, InstancesAreTheReferringFeaturesOfTheSameType)
{
  Feature* prototype = typed("ZQHOLE", "P");
  Feature* one       = typed("ZQHOLE", "I1");
  Feature* two       = typed("ZQHOLE", "I2");
  Feature* boss      = typed("ZQBOSS", "B");
  // The boss refers to the same prototype as the others; its type alone keeps it out of the
  // instances.
  for (Feature* f : {one, two, boss})
    f->SetPrototypeFeature(prototype);
  std::vector<IFeature*> instances;
  prototype->GetInstances(instances);
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(instances[0], static_cast<IFeature*>(one));
  EXPECT_EQ(instances[1], static_cast<IFeature*>(two));
}

// ---- persistence ----------------------------------------------------------------------------

TEST_F(FeatureModelTest, SaveAndReloadKeepsTheStoredData)
{
  Feature* f = make("HOLE_1");
  f->AddAttributeDoubleValue("DEPTH", false, 25.0);
  f->AddAttributeStringValue("Note", true, "ream");
  // Z follows from the two axes as (0, 0, 1) x (1, 0, 0) = (0, 1, 0), the value expected after the
  // reload. An identity frame would not show whether the axes were stored at all.
  setFrame(f, Math::Point3(10, 20, 30), Math::Vector3(0, 0, 1), Math::Vector3(1, 0, 0));
  Feature* other = make("OTHER");
  f->AddRole("FACES_CYLINDER_1", {other->Tag()});
  f->InsertLink(other);
  f->SetRecognitionSettings("tolerant");
  f->Lock(true);
  const std::string path = file("feature.prt");
  PartFile::Save(m_part, path);

  // The whole session is dropped, so what the features hold afterwards can only come from the
  // file. The pointers f and other must not be used from here on; the path is all that is carried
  // over.
  OM::ResetSessionForTesting();
  const tag_t           reloaded = PartFile::Load(path);
  std::vector<Feature*> features = loaded(reloaded);
  ASSERT_EQ(features.size(), 2u);
  Feature* back = features[0]->GetFeatureName() == UString("HOLE_1") ? features[0] : features[1];
  EXPECT_EQ(back->GetFeatureName(), UString("HOLE_1"));
  EXPECT_DOUBLE_EQ(doubleValue(back->GetAttributeByName("depth")), 25.0);
  EXPECT_NE(dynamic_cast<AttributeOverrideUserDefined*>(back->GetAttributeByName("NOTE")), nullptr);
  Math::Point3  p;
  Math::Vector3 z;
  ASSERT_TRUE(back->GetPosition(p) && back->GetAxisZ(z));
  EXPECT_TRUE(p.Equals(Math::Point3(10, 20, 30), 1e-9));
  EXPECT_TRUE(z.Equals(Math::Vector3(0, 1, 0), 1e-9));
  ASSERT_NE(back->GetRole("FACES_CYLINDER_1"), nullptr);
  EXPECT_EQ(back->GetLinkCount(), 1);
  EXPECT_EQ(back->GetRecognitionSettings(), UString("tolerant"));
  EXPECT_TRUE(back->IsLocked());
  EXPECT_EQ(back->GetDisplayHandle(), 0u);
}

TEST_F(FeatureModelTest, AFeatureOfAnOlderSchemaConvertsAndSavesBackWithoutObsoleteRows)
{
  // What an older writer stored: the type, attributes and links in the three obsolete rows.
  Feature*   f      = make("OLD_1");
  Feature*   linked = make("LINKED");
  // Creating the attribute does not enter it in the feature's list, which takes a separate
  // AddAttribute. It is reachable through the obsolete row alone, so finding DEPTH after loading
  // proves that the row was converted.
  Attribute* depth  = AttributeOverrideFactory::CreateAttribute(f, "DEPTH", IValue::VT_DOUBLE);
  SetDoubleAttributeValue(depth, 7.5);
  Attribute* dup = AttributeOverrideFactory::CreateAttribute(f, "Locked", IValue::VT_BOOL);
  f->Lock(true); // the current list already has "Locked": the stored one is dropped
  OM::Value type, attributes, links;
  type.items.emplace_back(UString("ZQHOLE"));
  attributes.items.emplace_back(depth->Tag());
  attributes.items.emplace_back(dup->Tag());
  links.items.emplace_back(linked->Tag());
  OM_set_opt_att(f, Feature::m_obsoletedFtrTypeAttId, type);
  OM_set_opt_att(f, Feature::m_obsoletedAttributesAttId, attributes);
  OM_set_opt_att(f, Feature::m_obsoletedLinksAttId, links);
  const std::string path = file("old.prt");
  PartFile::Save(m_part, path);
  // Saving stores the class with the present schema version, so the number is set back to 11 in
  // the file itself; loading then finds an older version and runs the conversion.
  Vorn::Test::DoctorPartFile(
      path, "UPDATE classes SET schema_version = 11 WHERE schema = 'Vorn::Cam::Feature';");

  OM::ResetSessionForTesting();
  const tag_t reloaded = PartFile::Load(path);
  Feature*    back     = nullptr;
  Feature*    target   = nullptr;
  // The conditional yields a reference to one of the two pointers, and the assignment goes to it:
  // OLD_1 fills back and the other feature fills target. The asserts below catch either one
  // staying null.
  for (Feature* g : loaded(reloaded))
    (g->GetFeatureName() == UString("OLD_1") ? back : target) = g;
  ASSERT_NE(back, nullptr);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(back->GetType(), UString("ZQHOLE"));
  EXPECT_DOUBLE_EQ(doubleValue(back->GetAttributeByName("DEPTH")), 7.5);
  // DEPTH from the old row and the current Locked make 2. The stored Locked is not counted,
  // because the list already has that name, and the feature stays locked by the current one.
  EXPECT_EQ(back->GetAttributeCount(), 2);
  EXPECT_TRUE(back->IsLocked());
  EXPECT_TRUE(back->HasLink(target));
  for (const OM::AttributeId* id :
       {&Feature::m_obsoletedFtrTypeAttId, &Feature::m_obsoletedAttributesAttId,
        &Feature::m_obsoletedLinksAttId})
    EXPECT_FALSE(OM_is_opt_att_present(back, *id));
  UPDATE_do_update(); // the stored duplicate of "Locked" goes
  EXPECT_EQ(back->GetAttributeCount(), 2);
  EXPECT_TRUE(PART_is_all_conversion_done(reloaded));

  // Saved without a path, the part goes back to the file it was loaded from, which is then read
  // with plain queries: the class is at version 12 and no rows are left under the three obsolete
  // numbers.
  PartFile::Save(reloaded);
  EXPECT_EQ(Vorn::Test::QueryPartFileInt(path,
                                         "SELECT MIN(schema_version) FROM classes WHERE schema = "
                                         "'Vorn::Cam::Feature'"),
            12);
  EXPECT_EQ(Vorn::Test::QueryPartFileInt(
                path, "SELECT COUNT(*) FROM attributes WHERE class = (SELECT id FROM "
                      "classes WHERE name = 'Vorn::Cam::Feature') AND number IN (1001, "
                      "1002, 1008)"),
            0);
}

TEST_F(FeatureModelTest, ConversionKeepsACurrentTypeAndDropsTheObsoleteText)
{
  Feature*  f = typed("ZQBOSS", "B1");
  OM::Value type;
  type.items.emplace_back(UString("ZQHOLE"));
  OM_set_opt_att(f, Feature::m_obsoletedFtrTypeAttId, type);
  // Convert is called directly with the older version, which needs no file. A type already present
  // wins over the stored text, and the text is removed whether or not it was used, so that it
  // cannot be converted again.
  f->Convert(11);
  EXPECT_EQ(f->GetType(), UString("ZQBOSS"));
  EXPECT_FALSE(OM_is_opt_att_present(f, Feature::m_obsoletedFtrTypeAttId));
}

// ---- coordinate system and directions ----------------------------------------------------------

namespace
{
// The order is that of the expected values below: origin first, then the D direction, then the L
// direction, each as x, y, z. The sync test indexes this array, so names and values must keep in
// step.
const char* const kCsysNames[9] = {"X_POSITION",      "Y_POSITION",      "Z_POSITION",
                                   "X_ORIENTATION_D", "Y_ORIENTATION_D", "Z_ORIENTATION_D",
                                   "X_ORIENTATION_L", "Y_ORIENTATION_L", "Z_ORIENTATION_L"};

// The type's nine coordinate attributes, as the engine's class would give them.
void addCsysAttributes(Feature* f)
{
  // The attributes are created and added one by one because AddAttributeDoubleValue would clear
  // the coordinate system for these very names, as the test of the coordinate names shows.
  for (const char* name : kCsysNames)
    ASSERT_TRUE(
        f->AddAttribute(AttributeOverrideFactory::CreateAttribute(f, name, IValue::VT_DOUBLE)));
}

} // namespace

TEST_F(FeatureModelTest, SyncWritesOriginReversedZAndXAndClearsWithoutCoordinateSystem)
{
  Feature* f = make();
  addCsysAttributes(f);
  std::vector<UString> names;
  f->GetCSysAttrNames(names);
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(names[3], UString("X_ORIENTATION_D"));
  setFrame(f, Math::Point3(1, 2, 3), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));
  // Identity axes give Z = (0, 0, 1). D is its reverse, (0, 0, -1), and L is X, (1, 0, 0). No sync
  // is called here: setting the frame has already written the attributes.
  const double expected[9] = {1, 2, 3, 0, 0, -1, 1, 0, 0};
  for (int i = 0; i < 9; ++i)
  {
    SCOPED_TRACE(kCsysNames[i]);
    EXPECT_NEAR(doubleValue(f->GetAttributeByName(kCsysNames[i])), expected[i], 1e-12);
  }
  // A tilted frame: D is minus Z = -(X x Y).
  setFrame(f, Math::Point3(0, 0, 0), Math::Vector3(0, 1, 0), Math::Vector3(0, 0, 1));
  EXPECT_NEAR(doubleValue(f->GetAttributeByName("X_ORIENTATION_D")), -1.0, 1e-12);
  EXPECT_NEAR(doubleValue(f->GetAttributeByName("Y_ORIENTATION_L")), 1.0, 1e-12);

  // Without a coordinate system the attributes lose their values.
  f->SetCsystem(0);
  // Called explicitly after the system is dropped. It clears the values and keeps the nine
  // attributes, which are still found by name below.
  f->SyncCoordinateAttributes();
  for (const char* name : kCsysNames)
    EXPECT_FALSE(f->GetAttributeByName(name)->GetValue()->IsSet()) << name;
  Math::Point3  p;
  Math::Vector3 x(1, 0, 0), y(0, 1, 0);
  EXPECT_FALSE(f->SetCoordinateSystem(p, x, y));
}

TEST_F(FeatureModelTest, AnOverriddenCoordinateAttributeReleasesTheCoordinateSystem)
{
  Feature* f = make();
  addCsysAttributes(f);
  // While no coordinate attribute is overridden UpdateCSys leaves the system alone. An override of
  // a single one, here Z_POSITION, is enough for it to be given up, since the frame would then
  // contradict the value that now applies.
  f->UpdateCSys();
  EXPECT_NE(f->GetCsystem(), 0u); // nothing overridden yet
  auto* z = dynamic_cast<IAttributeOverride*>(f->GetAttributeByName("Z_POSITION"));
  static_cast<IValueDouble*>(z->GetOverrideValue())->SetValue(4.0);
  f->UpdateCSys();
  EXPECT_EQ(f->GetCsystem(), 0u);
}

TEST_F(FeatureModelTest, AlternativePositionIsTheOtherEndAndFlipKeepsX)
{
  Math::Point3  p;
  Math::Vector3 d;
  Feature*      plain = make();
  EXPECT_FALSE(plain->CanFlipDirection());
  EXPECT_FALSE(plain->GetAlternativePositionDirection(p, d));

  SubFeature* step = SubFeatureFactory::CreateFeature(part(), "STEP");
  // The depth is measured against Z from the origin: the other end is (0, 0, 0) - 10 * (0, 0, 1) =
  // (0, 0, -10), and seen from there the direction is -Z.
  step->AddAttributeDoubleValue("Depth", false, 10.0);
  EXPECT_TRUE(step->CanFlipDirection());
  ASSERT_TRUE(step->GetAlternativePositionDirection(p, d));
  EXPECT_TRUE(p.Equals(Math::Point3(0, 0, -10), 1e-12));
  EXPECT_TRUE(d.Equals(Math::Vector3(0, 0, -1), 1e-12));

  // The flip changes the existing system in place, so references to its tag still lead to the
  // feature's frame; the check at the end compares the tag.
  const unsigned csys = step->GetCsystem();
  step->FlipDirection(false);
  Math::Vector3 x, y, z;
  ASSERT_TRUE(step->GetPosition(p) && step->GetAxisX(x) && step->GetAxisY(y) && step->GetAxisZ(z));
  EXPECT_TRUE(p.Equals(Math::Point3(0, 0, -10), 1e-9));
  EXPECT_TRUE(x.Equals(Math::Vector3(1, 0, 0), 1e-9));
  EXPECT_TRUE(z.Equals(Math::Vector3(0, 0, -1), 1e-9));
  // With X kept and Z reversed, Y has to change sign for the frame to stay right-handed: (0, 0,
  // -1) x (1, 0, 0) = (0, -1, 0).
  EXPECT_TRUE(y.Equals(Math::Cross(z, x), 1e-9));
  EXPECT_EQ(step->GetCsystem(), csys);

  // A negative depth has no other end.
  step->AddAttributeDoubleValue("Depth", false, -1.0);
  EXPECT_FALSE(step->GetAlternativePositionDirection(p, d));
}

TEST_F(FeatureModelTest, DirectionVectorLabelsAreMadeAndDeletedInOrder)
{
  Display::Recorder&              recorder = Display::Recorder::Get();
  const Display::HighlightContext on(true), off(false);
  SubFeature*                     step = SubFeatureFactory::CreateFeature(part(), "STEP");
  step->AddAttributeDoubleValue("Depth", false, 10.0);
  setFrame(step, Math::Point3(1, 2, 3), Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0));

  // Switch off: highlighting opens a label but draws nothing; removing it leaves the label.
  step->HighlightCSys(on);
  const unsigned first = step->GetDisplayHandle();
  ASSERT_NE(first, 0u);
  ASSERT_NE(recorder.FindLabel(static_cast<int>(first)), nullptr);
  EXPECT_TRUE(recorder.FindLabel(static_cast<int>(first))->items.empty());
  step->HighlightCSys(off);
  // With the display switch off, ending the highlight neither deletes the label nor clears the
  // handle, so the flip below still finds a label to delete.
  EXPECT_EQ(step->GetDisplayHandle(), first);
  EXPECT_TRUE(recorder.deletedLabels.empty());

  // Switch on: a flip deletes the shown label and draws the frame under a new one.
  Feature::SetDisplayVectors(true);
  step->FlipDirection(true);
  // The flip replaces the label: the first one is deleted and the frame is drawn under a new
  // handle, so a change of frame cannot leave a stale picture behind.
  const unsigned second = step->GetDisplayHandle();
  ASSERT_NE(second, first);
  ASSERT_EQ(recorder.deletedLabels.size(), 1u);
  EXPECT_EQ(recorder.deletedLabels[0], static_cast<int>(first));
  const Display::TempLabel* label = recorder.FindLabel(static_cast<int>(second));
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->items.size(), 1u);
  EXPECT_EQ(label->items[0].kind, Display::TempKind::CoordinateSystem);
  // The origin is at z = 3 and the depth is 10, so the flipped frame is drawn at -7: the label
  // shows the frame after the flip, not before it.
  EXPECT_NEAR(label->items[0].origin[2], 3.0 - 10.0, 1e-9);
  EXPECT_FALSE(label->open);
  step->HighlightCSys(off);
  EXPECT_EQ(step->GetDisplayHandle(), 0u);
  ASSERT_EQ(recorder.deletedLabels.size(), 2u);
  EXPECT_EQ(recorder.deletedLabels[1], static_cast<int>(second));
  // Destroying a feature deletes its label.
  step->HighlightCSys(on);
  const int third = static_cast<int>(step->GetDisplayHandle());
  // The deletion is logged here and carried out by UPDATE_do_update, and the label goes with the
  // object. The handle was read beforehand, since step must not be used afterwards.
  UPDATE_log_object_to_delete(step);
  UPDATE_do_update();
  EXPECT_EQ(recorder.deletedLabels.back(), third);
}

// ---- roles, links, bodies, sub-features ------------------------------------------------------

namespace
{
struct HoleBlock
{
  tag_t              body = NULL_TAG;
  tag_t              hole = NULL_TAG; // the cylindrical face
  tag_t              top  = NULL_TAG; // a planar face
  std::vector<tag_t> holeEdges;
};

HoleBlock makeHoleBlock()
{
  HoleBlock b;
  b.body = Vorn::Test::MakeBlockWithThroughHole(0.001).body;
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(b.body, faces);
  // The conditional picks which member is assigned. Each planar face overwrites top, so top ends
  // as the last one met, which need not be the upper face; it serves merely as a face other than
  // the hole's.
  for (tag_t face : faces)
    (VK_face_ask_type(face) == 4002 ? b.hole : b.top) = face;
  VK_face_ask_edges_sm(b.hole, b.holeEdges);
  return b;
}
} // namespace

TEST_F(FeatureModelTest, GeometryQueriesOnABlockWithAThroughHole)
{
  const HoleBlock block = makeHoleBlock();
  ASSERT_NE(block.hole, NULL_TAG);
  ASSERT_FALSE(block.holeEdges.empty());
  Feature* f = make();
  ASSERT_TRUE(f->InsertEntity(block.hole));
  // This edge is linked in its own right and also bounds the linked face, so it is reached by two
  // ways; GetEdges must list it once, while GetGeometry gives the two linked entities as they are.
  ASSERT_TRUE(f->InsertEntity(block.holeEdges[0]));

  std::vector<tag_t> faces, edges, all, arcs, points;
  f->GetFaces(faces);
  EXPECT_EQ(faces, std::vector<tag_t>{block.hole});
  f->GetEdges(edges);
  EXPECT_EQ(edges.size(), block.holeEdges.size()); // the linked edge once
  for (tag_t e : block.holeEdges)
    EXPECT_EQ(std::count(edges.begin(), edges.end(), e), 1);
  f->GetGeometry(all);
  EXPECT_EQ(all.size(), 2u);
  f->GetArcs(arcs);
  f->GetPoints(points);
  EXPECT_TRUE(arcs.empty() && points.empty());

  ASSERT_TRUE(f->RemoveEntity(block.holeEdges[0]));
  EXPECT_TRUE(f->Contains(block.holeEdges.back())); // an edge of the linked face
  EXPECT_TRUE(f->Contains(block.hole));
  // The body was not inserted: it counts as contained because a linked face belongs to it. The
  // planar face lies on the same body but is not linked and does not count.
  EXPECT_TRUE(f->Contains(block.body));
  EXPECT_FALSE(f->Contains(block.top));
  Memory::SharedPtr<Geometry::IBody> body = f->GetPartBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(body->GetTag(), block.body);
  EXPECT_FALSE(make("EMPTY")->GetPartBody());
  EXPECT_FALSE(make("EMPTY2")->Contains(block.body));
}

// The hole of a component seen through the second of its two occurrences in an assembly: the
// feature answers the occurrences of the hole's faces and edges, never the component's own, and
// none once the component's body is gone.
TEST_F(FeatureModelTest, GeometryQueriesOnABodyOccurrence)
{
  const Vorn::Test::TwoOccurrences t = Vorn::Test::MakeTwoOccurrences(false);
  std::vector<tag_t>               faces, holeEdges;
  VK_body_ask_faces_sm(t.body.body, faces);
  const auto hole = std::find_if(faces.begin(), faces.end(),
                                 [](tag_t face) { return VK_face_ask_type(face) == 4002; });
  ASSERT_NE(hole, faces.end());
  const tag_t top = *hole == faces.front() ? faces.back() : faces.front();
  VK_face_ask_edges_sm(*hole, holeEdges);
  ASSERT_FALSE(holeEdges.empty());
  // Maps an entity of the component to its occurrence under the second component occurrence, the
  // one the feature is made on.
  const auto seen = [&](tag_t prototype)
  { return OCC_find_occurrence(t.occurrences[1], prototype); };

  Feature* f = make();
  ASSERT_TRUE(f->InsertEntity(seen(*hole)));
  std::vector<tag_t> found, edges, expectedEdges;
  f->GetFaces(found);
  EXPECT_EQ(found, std::vector<tag_t>{seen(*hole)});
  f->GetEdges(edges);
  for (tag_t edge : holeEdges)
    expectedEdges.push_back(seen(edge));
  EXPECT_EQ(edges, expectedEdges);

  EXPECT_TRUE(f->Contains(seen(*hole)));
  EXPECT_TRUE(f->Contains(seen(holeEdges.back())));
  EXPECT_TRUE(f->Contains(seen(t.body.body)));
  EXPECT_FALSE(f->Contains(seen(top)));
  // The same geometry under other tags is not contained: neither the component's own entities nor
  // the body seen through the first occurrence belongs to this feature.
  EXPECT_FALSE(f->Contains(*hole));
  EXPECT_FALSE(f->Contains(t.body.body));
  EXPECT_FALSE(f->Contains(OCC_find_occurrence(t.occurrences[0], t.body.body)));

  tag_t body = t.body.body;
  ASSERT_EQ(QB_ENTITY_delete(1, &body), QB_ERROR_no_errors);
  found.clear();
  // Nothing is removed from the feature by hand; with the geometry behind the occurrence gone, the
  // query itself has to answer an empty list.
  f->GetFaces(found);
  EXPECT_TRUE(found.empty());
}

TEST_F(FeatureModelTest, LinksAreTheEntitySetAsObjects)
{
  Feature* f = make();
  Feature* a = make("A");
  Feature* b = make("B");
  EXPECT_TRUE(f->InsertLink(a));
  EXPECT_TRUE(f->InsertLink(b));
  // A link that is already there is refused, so the count stays at 2 and each object occurs once;
  // indices start at 0 and follow the order of insertion, which makes b number 1.
  EXPECT_FALSE(f->InsertLink(a));
  EXPECT_EQ(f->GetLinkCount(), 2);
  EXPECT_EQ(f->GetLink(1), b);
  EXPECT_TRUE(f->HasLink(a));
  EXPECT_TRUE(f->RemoveLink(a));
  EXPECT_FALSE(f->HasLink(a));
  EXPECT_EQ(f->GetLink(5), nullptr);
  EXPECT_TRUE(reported("index0 < this->GetLinkCount()"));
  f->RemoveAllLinks();
  EXPECT_EQ(f->GetLinkCount(), 0);
}

TEST_F(FeatureModelTest, RolesAreUniqueAndOrderedIgnoringCase)
{
  Feature* f = make();
  Feature* e = make("E");
  f->AddRole("EMPTY", {});
  EXPECT_EQ(f->GetRole("EMPTY"), nullptr);
  f->AddRole("b", {e->Tag()});
  f->AddRole("A", {e->Tag()});
  f->AddRole("c", {e->Tag()});
  std::vector<FeatureRole*> roles;
  f->GetRoles(roles);
  ASSERT_EQ(roles.size(), 3u);
  EXPECT_EQ(roles[0]->GetName(), UString("A"));
  EXPECT_EQ(roles[1]->GetName(), UString("b"));
  EXPECT_EQ(roles[2]->GetName(), UString("c"));
  f->GetRole("c")->SetEntities({});
  std::vector<UString> names{UString("Z")};
  f->GetGeometryRoles(names);
  // Role c was emptied and is passed over, the Z that was in the list stays, and the whole is
  // sorted without regard to case: in plain character order Z would come before b.
  EXPECT_EQ(names, (std::vector<UString>{UString("A"), UString("b"), UString("Z")}));
  EXPECT_EQ(f->GetRole("a"), nullptr); // role names are exact
  f->AddRole("A", {f->Tag()});
  EXPECT_TRUE(reported("this->GetRole( strName ) == NULL") || reported("GetRole"));

  // RemoveAllRoles empties the feature at once; the role object is checked for deletion after the
  // update, through a tag noted beforehand because the pointer could no longer be used.
  const tag_t roleTag = f->GetRole("A")->Tag();
  f->RemoveAllRoles();
  f->GetRoles(roles);
  EXPECT_TRUE(roles.empty());
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(roleTag), nullptr);
}

TEST_F(FeatureModelTest, ReplacingSubFeaturesDeletesTheOldOnesThroughTheUpdateLog)
{
  Feature*               parent = make("PARENT");
  std::vector<IFeature*> old{make("OLD1"), make("OLD2")};
  parent->SetSubFeatures(old);
  // Tags are noted because the update deletes these features: their pointers must not be used
  // afterwards, whereas a tag can be looked up and then gives null.
  const tag_t            old1 = old[0]->GetTag(), old2 = old[1]->GetTag();
  std::vector<IFeature*> fresh;
  for (int i = 0; i < 3; ++i)
  {
    Feature*      s = make(("NEW" + std::to_string(i)).c_str());
    Math::Point3  o(0, 0, 10.0 * i);
    Math::Vector3 x(1, 0, 0), y(0, 1, 0);
    s->SetCoordinateSystem(o, x, y);
    fresh.push_back(s);
  }
  parent->SetSubFeatures(fresh);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(old1), nullptr);
  EXPECT_EQ(TAG_ask_pointer_of_tag(old2), nullptr);
  ASSERT_EQ(parent->GetNumberSubFeatures(), 3);
  // GetSubFeature by index keeps the order given to SetSubFeatures, unlike GetSubFeatures, which
  // sorts.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<IFeature*>(parent->GetSubFeature(i)), fresh[i]);
  // Listed highest first: the height is Z . position.
  std::vector<IFeature*> listed;
  parent->GetSubFeatures(listed);
  ASSERT_EQ(listed.size(), 3u);
  // With Z = (0, 0, 1) the heights are 0, 10 and 20, so NEW2 comes first and NEW0 last.
  EXPECT_EQ(listed[0], fresh[2]);
  EXPECT_EQ(listed[2], fresh[0]);
  // Deleting the parent deletes its sub-features.
  const tag_t middle = fresh[1]->GetTag();
  UPDATE_log_object_to_delete(parent);
  UPDATE_do_update();
  EXPECT_EQ(TAG_ask_pointer_of_tag(middle), nullptr);
}
