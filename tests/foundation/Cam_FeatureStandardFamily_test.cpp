// The standard feature family as the host sees it: its classes registered under the standard
// feature schema, each answering exactly its interfaces, the factories giving the feature types
// that process generation looks for, and the shape getters over the feature's attributes.
#include "foundation/Cam_FeatureStandardFamily.h"

#include "FeatureTestSupport.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BackBoreHole.h"
#include "foundation/Cam_BackChamferHole.h"
#include "foundation/Cam_Boss.h"
#include "foundation/Cam_BossThread.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_CenterHole.h"
#include "foundation/Cam_ChamferHole.h"
#include "foundation/Cam_FeatureHoleThread.h"
#include "foundation/Cam_FeatureMixinThread.h"
#include "foundation/Cam_Groove.h"
#include "foundation/Cam_GrooveRadial.h"
#include "foundation/Cam_HoleBlind.h"
#include "foundation/Cam_HoleBlindThread.h"
#include "foundation/Cam_HoleThrough.h"
#include "foundation/Cam_HoleThroughThread.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ThreadEntityMismatch.h"
#include "kernel/vk.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/AttributeValue.h"
#include "part/PartFile.h"
#include "process/Cam_AttributeValue.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "support/PartFileDoctor.h"
#include "sys/Error.h"

#include <cmath>
#include <set>
#include <sqlite3.h>

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::FamilyTest
{
// A small concrete feature that also answers IMachiningFeature. The tests pass one to the
// in-process factories as the feature being machined, and its type string, roles and attributes
// then drive rules such as flipping, reversal and access side.
class Machining : public Schema::Generated<Machining, Feature, IMachiningFeature>
{
  MF_SCHEMA_CLASS(Machining);

public:
  static constexpr const char* kClassName = "Vorn::FamilyTest::Machining";
  static int                   ThisClassId;

  // The type string matters to the tests: "STEP1HOLE" gives a plain one-step hole, "STEP3HOLE1" a
  // hole with three steps of which one is a back step, and "POCKET" a feature without step
  // numbers. The object name is "HOLE" whatever the type.
  static Machining* Create(OM::TaggedObject* owner, const char* type)
  {
    Machining* m = Schema::NewObject<Machining>();
    m->InitCreateFeature(owner, type);
    m->SetName("HOLE");
    return m;
  }

protected:
  Machining() = default;
};
int Machining::ThisClassId = 0;

void Register()
{
  // The library schemas are registered before the test schema, because the description of
  // Machining names Feature as its parent class.
  RegisterInProcessFeatureSchema();
  RegisterFeatureStandardFamilySchema();
  // The function-local static is constructed on the first call only, so the SetUp of every test
  // may call Register without describing Machining a second time.
  static const Schema::SchemaRegistration registration(
      "Vorn::FamilyTest", 1, {Schema::Describe<Machining>(100, 0x0, Feature::kClassName)});
}
} // namespace Vorn::FamilyTest

namespace
{
using FamilyTest::Machining;

// The tests probe each object for all of these names and compare presence with an expected set, so
// an interface answered by mistake fails just as a missing one does. IInProcessFeature is not
// listed, since the factory test checks it separately.
constexpr const char* kAllInterfaces[] = {
    "Vorn::Cam::IFeatureStandard",   "Vorn::Cam::IFeatureHole",
    "Vorn::Cam::IFeatureThread",     "Vorn::Cam::IFeatureBoss",
    "Vorn::Cam::IChamferHole",       "Vorn::Cam::ICenterHole",
    "Vorn::Cam::IBackHole",          "Vorn::Cam::IFeatureHoleBlind",
    "Vorn::Cam::IFeatureHoleThrough"};

// Gives each test a part with a small CAM setup, two operations and one machining feature, which
// together are what the in-process factories take as arguments.
class FeatureStandardFamilyTest : public FeatureTest::FeatureTestBase
{
protected:
  // The schemas are registered before the base class sets up its part, and the CAM context is
  // built into that part before it becomes the work part. The machining feature comes last because
  // it needs the finished part as its owner.
  void SetUp() override
  {
    FamilyTest::Register();
    FeatureTestBase::SetUp();
    Vorn::Test::CamSetupSpec spec;
    spec.groups     = {{"PROGRAM", "NCTASK", "", {}}};
    // Two operations share the program group: a plain OPR, which most tests use, and a hole
    // drilling operation. The relevant-parameter test needs both, because a hole answers
    // differently depending on the kind of operation it belongs to.
    spec.operations = {{"OP", "OPR", "PROGRAM", "", "", "", {}},
                       {"DRILL", "Vorn::Cam::HoleDrilling", "PROGRAM", "", "", "", {}}};
    cam             = Vorn::Test::BuildCamContext(spec, m_part);
    Part::Context::SetWorkPart(cam.part);
    machining = Machining::Create(part(), "STEP1HOLE");
  }
  // Looks the plain operation up by name on each call. State set on it, such as the machining area
  // or an integer parameter, therefore stays for the rest of the test and has to be set again for
  // each case.
  OPR* op() const { return cam.Operation("OP"); }

  Vorn::Test::CamContext cam;
  Machining*             machining = nullptr;
};

// Checks the registered class descriptions themselves, without creating objects. Class numbers,
// checksums and the schema version belong to the stored format, so a change that fails here also
// concerns parts already saved.
TEST_F(FeatureStandardFamilyTest, ClassesRegisteredUnderTheStandardSchema)
{
  struct Row
  {
    // Name and parent are written without their "Vorn::Cam::" prefix, which the loop adds before
    // comparing.
    const char*   name;
    const char*   parent;
    std::uint32_t number;
    bool          abstract;
    std::uint32_t checksum;
    int           attributes;
  };
  // Attribute counts cover a class's own attributes and not inherited ones: HoleBlindThread
  // derives from FeatureHoleThread, which has one, yet its own count is 0. Classes with equal
  // attribute lists here also share a checksum: 0x02CC5D05 for none and 0x18658503 for the single
  // thread reference.
  const Row rows[] = {
      {"FeatureMixinThread", "FeatureStandard", 1000, false, 0x02CC5D05, 0},
      {"FeatureHole", "FeatureStandard", 2000, false, 0x02CC5D05, 0},
      {"FeatureHoleThread", "FeatureHole", 2100, false, 0x18658503, 1},
      {"FeatureBoss", "FeatureStandard", 2200, true, 0x02CC5D05, 0},
      {"FeatureBossThread", "FeatureBoss", 2300, true, 0x18658503, 1},
      {"HoleBlind", "FeatureHole", 3000, false, 0x02CC5D05, 0},
      {"HoleBlindThread", "FeatureHoleThread", 3100, false, 0x02CC5D05, 0},
      {"Boss", "FeatureBoss", 3200, false, 0x02CC5D05, 0},
      {"BossThread", "FeatureBossThread", 3300, false, 0x02CC5D05, 0},
      {"HoleThrough", "FeatureHole", 3400, false, 0x02CC5D05, 0},
      {"HoleThroughThread", "FeatureHoleThread", 3500, false, 0x02CC5D05, 0},
      {"GrooveFeature", "FeatureStandard", 3550, false, 0x02CC5D05, 0},
      {"Groove", "GrooveFeature", 3600, false, 0x02CC5D05, 0},
      {"CenterHole", "FeatureStandard", 3700, false, 0x02CC5D05, 0},
      {"ChamferHole", "FeatureStandard", 3800, false, 0x02CC5D05, 0},
      {"GrooveRadial", "GrooveFeature", 3900, false, 0x02CC5D05, 0},
      {"BackChamferHole", "ChamferHole", 4000, false, 0x02CC5D05, 0},
      {"BackBoreHole", "FeatureHole", 4100, false, 0x02CC5D05, 0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    const OM::ClassInfo* info = OM::FindClassByName(std::string("Vorn::Cam::") + r.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->parentName, std::string("Vorn::Cam::") + r.parent);
    EXPECT_EQ(info->classNumber, r.number);
    EXPECT_EQ(info->IsAbstract(), r.abstract);
    // An abstract class is registered with neither a create nor a size function. The two checks
    // keep the abstract flag and the function pointers in step for every row.
    EXPECT_EQ(info->create == nullptr, r.abstract);
    EXPECT_EQ(info->size == nullptr, r.abstract);
    EXPECT_EQ(info->schema, "Vorn::Cam::FeatureStandard");
    EXPECT_EQ(info->schemaVersion, 10);
    EXPECT_EQ(info->layoutChecksum, r.checksum);
    EXPECT_TRUE(info->legacyNames.empty());
    ASSERT_EQ(static_cast<int>(info->attributes.size()), r.attributes);
    if (r.attributes)
    {
      EXPECT_STREQ(info->attributes[0].name, "m_threadFeature");
      // The thread reference is numbered one above its class, so FeatureHoleThread at 2100 has
      // attribute 2101 and FeatureBossThread at 2300 has 2301.
      EXPECT_EQ(info->attributes[0].number, r.number + 1);
      EXPECT_STREQ(info->attributes[0].referencedClass, "Vorn::Cam::FeatureMixinThread");
    }
  }
  const OM::ClassInfo* root = OM::FindClassByName(FeatureStandard::kClassName);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->layoutChecksum, 0xF402C4A7u);
  // Asking for an object of an abstract class raises an error instead of handing back null.
  EXPECT_THROW(Schema::NewObject<FeatureBoss>(), Error::Exception);
}

// Compares type, operation and the full interface set for the factories that take a machining
// feature and an operation.
TEST_F(FeatureStandardFamilyTest, FactoriesGiveTheirTypesAndExactlyTheirInterfaces)
{
  struct Case
  {
    const char*           type;
    OM::Object*           object;
    std::set<std::string> interfaces;
  };
  const std::set<std::string> hole = {"Vorn::Cam::IFeatureStandard", "Vorn::Cam::IFeatureHole"};
  // The set is taken by value, so adding the extra names leaves the shared hole set unchanged for
  // the cases that follow.
  auto with = [](std::set<std::string> s, std::initializer_list<const char*> more)
  {
    for (const char* m : more)
      s.insert(m);
    return s;
  };
  // All objects are created while this array is initialised, before the first check runs. The
  // general, blind and through threaded holes share the type "ZQHOLETHREAD" and can be told apart
  // here only by their interfaces. MY_HOLE and MY_CHAMFER show that those two factories take the
  // type from the caller.
  const Case cases[] = {
      {"MY_HOLE", FeatureHoleFactory::CreateFeature(machining, op(), "MY_HOLE"), hole},
      {"ZQHOLETHREAD", FeatureHoleThreadFactory::CreateFeature(machining, op()),
       with(hole, {"Vorn::Cam::IFeatureThread"})},
      {"ZQHOLETHREAD", HoleBlindThreadFactory::CreateFeature(machining, op()),
       with(hole, {"Vorn::Cam::IFeatureThread", "Vorn::Cam::IFeatureHoleBlind"})},
      {"ZQHOLETHREAD", HoleThroughThreadFactory::CreateFeature(machining, op()),
       with(hole, {"Vorn::Cam::IFeatureThread", "Vorn::Cam::IFeatureHoleThrough"})},
      {"ZQHOLE", HoleThroughFactory::CreateFeature(machining, op()),
       with(hole, {"Vorn::Cam::IFeatureHoleThrough"})},
      {"ZQBACKBOREHOLE", BackBoreHoleFactory::CreateFeature(machining, op()), hole},
      {"ZQBOSS",
       BossFactory::CreateFeature(machining, op()),
       {"Vorn::Cam::IFeatureStandard", "Vorn::Cam::IFeatureBoss"}},
      {"ZQBOSSTHREAD",
       BossThreadFactory::CreateFeature(machining, op()),
       {"Vorn::Cam::IFeatureStandard", "Vorn::Cam::IFeatureBoss", "Vorn::Cam::IFeatureThread"}},
      {"ZQGROOVE", GrooveFactory::CreateFeature(machining, op()), {"Vorn::Cam::IFeatureStandard"}},
      {"ZQGROOVERADIAL",
       GrooveRadialFactory::CreateFeature(machining, op()),
       {"Vorn::Cam::IFeatureStandard"}},
      {"ZQHOLECENTER",
       CenterHoleFactory::CreateFeature(machining, op()),
       {"Vorn::Cam::IFeatureStandard", "Vorn::Cam::ICenterHole"}},
      {"MY_CHAMFER",
       ChamferHoleFactory::CreateFeature(machining, op(), "MY_CHAMFER"),
       {"Vorn::Cam::IFeatureStandard", "Vorn::Cam::IChamferHole"}},
      {"ZQBACKCHAMFERHOLE",
       BackChamferHoleFactory::CreateFeature(machining, op()),
       {"Vorn::Cam::IFeatureStandard", "Vorn::Cam::IChamferHole", "Vorn::Cam::IBackHole"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.type);
    ASSERT_NE(c.object, nullptr);
    auto* feature = Schema::GetInterface<IFeature>(c.object);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->GetType(), UString(c.type));
    auto* ipf = Schema::GetInterface<IInProcessFeature>(c.object);
    ASSERT_NE(ipf, nullptr);
    EXPECT_EQ(ipf->GetOperation(), op());
    for (const char* name : kAllInterfaces)
    {
      SCOPED_TRACE(name);
      // Comparing the two booleans checks both directions at once: an expected interface has to be
      // found, and one outside the set has to be refused.
      EXPECT_EQ(c.object->GetInterfaceByName(name) != nullptr, c.interfaces.count(name) == 1);
      std::string lower = name;
      // The cast to unsigned char is needed because std::tolower is undefined for negative values
      // other than EOF, which a plain char may hold.
      for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // Interface names are matched with their case, so the lower-cased spelling finds nothing.
      // Attribute names behave differently, as the shape getter test shows.
      EXPECT_EQ(c.object->GetInterfaceByName(lower.c_str()), nullptr);
    }
    EXPECT_NE(c.object->GetInterfaceByName("Vorn::Cam::IInProcessFeature"), nullptr);
  }
  // The hole view of a back-bore hole is the object's own hole interface.
  auto* backBore = BackBoreHoleFactory::CreateFeature(machining, op());
  // The look-up returns an untyped pointer, so it must already be the address of the IFeatureHole
  // part of the object. With several base classes that address can differ from the object's own,
  // and a caller casting it straight to the interface would otherwise use the wrong one.
  EXPECT_EQ(backBore->GetInterfaceByName("Vorn::Cam::IFeatureHole"),
            static_cast<void*>(static_cast<IFeatureHole*>(backBore)));
  EXPECT_EQ(Schema::GetInterface<IFeatureHole>(backBore), static_cast<IFeatureHole*>(backBore));
}

// The separate thread object of older parts is a thread and a standard feature, nothing more.
TEST_F(FeatureStandardFamilyTest, TheSeparateThreadObjectAnswersOnlyItsInterfaces)
{
  FeatureMixinThread*         mixin = FeatureMixinThreadFactory::CreateFeature(part());
  const std::set<std::string> own   = {"Vorn::Cam::IFeatureStandard", "Vorn::Cam::IFeatureThread"};
  for (const char* name : kAllInterfaces)
    EXPECT_EQ(mixin->GetInterfaceByName(name) != nullptr, own.count(name) == 1) << name;
  EXPECT_EQ(mixin->GetInterfaceByName("vorn::cam::ifeaturethread"), nullptr);
  EXPECT_EQ(Schema::GetInterface<IFeatureThread>(mixin), static_cast<IFeatureThread*>(mixin));
}

// Covers the factories that take only an owner, without machining feature or operation. The fixed
// types are the same as in the other form, while a general hole made without a type keeps an empty
// one.
TEST_F(FeatureStandardFamilyTest, OwnerCreationTypesAndTheObsoleteThreadedHoles)
{
  EXPECT_EQ(HoleThroughFactory::CreateFeature(part())->GetType(), UString("ZQHOLE"));
  EXPECT_EQ(BossFactory::CreateFeature(part())->GetType(), UString("ZQBOSS"));
  EXPECT_EQ(BossThreadFactory::CreateFeature(part())->GetType(), UString("ZQBOSSTHREAD"));
  EXPECT_EQ(FeatureHoleFactory::CreateFeature(part())->GetType(), UString());
  // The factories above must not have raised the obsolete-class report. This has to be asked
  // before the loop, which provokes it.
  EXPECT_FALSE(reported("must not be instantiated"));
  for (int which = 0; which < 2; ++which)
  {
    SCOPED_TRACE(which);
    // Clearing the reports on each pass makes sure the message found below comes from this factory
    // and not from the one before.
    System::Assert::ClearReports();
    // The two factories return pointers to sibling classes, which have no common type for the
    // conditional operator. Casting one to the shared base lets the other convert to it.
    FeatureHoleThread* t =
        which == 0 ? static_cast<FeatureHoleThread*>(HoleBlindThreadFactory::CreateFeature(part()))
                   : HoleThroughThreadFactory::CreateFeature(part());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(
        reported("This class is must not be instantiated anymore. Use FeatureHole instead."));
    // The report does not stop the creation: the object still gets its type and lands in the part.
    EXPECT_EQ(t->GetType(), UString("ZQHOLETHREAD"));
    EXPECT_EQ(PART_ask_part_of_object(t->Tag()), m_part);
  }
  // A new separate thread object carries the twelve thread attributes in their fixed order.
  FeatureMixinThread* mixin   = FeatureMixinThreadFactory::CreateFeature(part());
  // The order is fixed by position as well as by name, so index 0 has to be the very attribute
  // GetThreadPitch returns.
  const char*         order[] = {"ThreadPitch",         "ThreadForm",          "ThreadLength",
                                 "ThreadMajorDiameter", "ThreadMinorDiameter", "ThreadRightHanded",
                                 "ThreadNrOfStarts",    "ThreadTapered",       "ThreadTableForm",
                                 "ThreadTableStandard", "ThreadTableCallOut",  "ThreadTableRadialEngage"};
  ASSERT_EQ(mixin->GetAttributeCount(), 12);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(mixin->GetAttribute(i)->GetName(), UString(order[i]));
  EXPECT_EQ(mixin->GetThreadPitch(), mixin->GetAttribute(0));
  // A separate thread object has no tap drill size, whereas a threaded hole or boss answers its
  // diameter for it.
  EXPECT_EQ(mixin->GetTapDrillSize(), nullptr);
  EXPECT_FALSE(mixin->IsSuppressed());
  // Its update has nothing to do: the host takes it as up to date, with its attributes as they
  // were.
  PART_set_entity_state(mixin->Tag(), PART_state_out_of_date);
  // The object is marked out of date and logged before the update runs. Reaching the alive state
  // afterwards shows that the update handled it.
  UPDATE_log_object_to_update(mixin);
  UPDATE_do_update();
  EXPECT_EQ(PART_ask_entity_state(mixin->Tag()), PART_state_alive);
  EXPECT_EQ(mixin->GetAttributeCount(), 12);
}

// Each getter has to return the same attribute object that a look-up by name finds, not a copy or
// an equal value. Names without an attribute give null.
TEST_F(FeatureStandardFamilyTest, ShapeGettersHandOutTheNamedAttributes)
{
  // This class answers the hole, thread and through-hole interfaces together, so one object can
  // exercise the getters of all three.
  FeatureHoleThread* hole = HoleThroughThreadFactory::CreateFeature(machining, op());
  for (const char* n : {"Depth", "Diameter_1", "START_DIAMETER", "TopChamferAngle",
                        "TopChamferDepth", "BottomChamferDepth", "BottomChamferAngle",
                        "BottomChamferRadius", "TIP_ANGLE", "ThreadPitch"})
    ASSERT_TRUE(hole->AddAttributeDoubleValue(n, false, 1.0));
  ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
  auto named = [&](const char* n) { return hole->GetAttributeByName(n); };
  // The attribute was added as "Depth" and is found as "depth", so attribute look-up ignores case.
  EXPECT_EQ(hole->GetDepth(), named("depth"));
  // Two null pointers would also compare equal, so this shows that the comparison above matched a
  // real attribute.
  EXPECT_NE(hole->GetDepth(), nullptr);
  EXPECT_EQ(hole->GetDiameter(), named("Diameter_1"));
  EXPECT_EQ(hole->GetStartDiameter(), named("START_DIAMETER"));
  EXPECT_EQ(hole->GetTopChamferAngle(), named("TopChamferAngle"));
  EXPECT_EQ(hole->GetTopChamferDepth(), named("TopChamferDepth"));
  EXPECT_EQ(hole->GetBottomChamferDepth(), named("BottomChamferDepth"));
  EXPECT_EQ(hole->GetBottomChamferAngle(), named("BottomChamferAngle"));
  EXPECT_EQ(hole->GetBottomChamferRadius(), nullptr); // even though the attribute exists
  EXPECT_EQ(hole->GetIsThrough(), named("IS_THROUGH"));
  EXPECT_EQ(hole->GetTipAngle(), named("TIP_ANGLE"));
  EXPECT_TRUE(hole->IsThrough());
  EXPECT_EQ(hole->GetThreadPitch(), named("ThreadPitch"));
  EXPECT_EQ(hole->GetThreadForm(), nullptr);
  // The hole has no tap drill attribute of its own, and the getter hands out the diameter
  // attribute instead.
  EXPECT_EQ(hole->GetTapDrillSize(), hole->GetDiameter());
  auto* through =
      static_cast<IFeatureHoleThrough*>(hole->GetInterfaceByName("Vorn::Cam::IFeatureHoleThrough"));
  EXPECT_EQ(through->GetBottomChamferDepth(), named("BottomChamferDepth"));

  HoleBlind* blind = nullptr; // obsolete, no factory: only loaded parts hold one
  (void)blind;
  BossThread* boss = BossThreadFactory::CreateFeature(machining, op());
  // The radial engagement is added on purpose, so that the null answer below comes from the boss's
  // getter and not from a missing attribute.
  for (const char* n : {"Height", "Diameter_1", "THICKNESS", "ThreadTableRadialEngage"})
    ASSERT_TRUE(boss->AddAttributeDoubleValue(n, false, 20.0));
  EXPECT_EQ(boss->GetHeight(), boss->GetAttributeByName("Height"));
  EXPECT_EQ(boss->GetThickness(), boss->GetAttributeByName("THICKNESS"));
  EXPECT_EQ(boss->GetTapDrillSize(), boss->GetDiameter());
  EXPECT_EQ(boss->GetThreadTableRadialEngage(), nullptr);
  EXPECT_DOUBLE_EQ(boss->GetFeatureDepth(), 20.0);
  // A boss without attributes gives a depth of 0.0 instead of an error.
  EXPECT_DOUBLE_EQ(BossFactory::CreateFeature(machining, op())->GetFeatureDepth(), 0.0);

  BackChamferHole* chamfer = BackChamferHoleFactory::CreateFeature(machining, op());
  for (const char* n : {"Diameter_1", "CSINK_DIAMETER", "TIP_ANGLE", "PreDrillDepth"})
    ASSERT_TRUE(chamfer->AddAttributeDoubleValue(n, false, 3.0));
  EXPECT_EQ(chamfer->GetCSinkDiameter(), chamfer->GetAttributeByName("CSINK_DIAMETER"));
  EXPECT_EQ(chamfer->GetPreDrillDepth(), chamfer->GetAttributeByName("PreDrillDepth"));
  CenterHole* centre = CenterHoleFactory::CreateFeature(machining, op());
  // Nothing was added to this centre hole, so the getter answers null and callers have to test for
  // it.
  EXPECT_EQ(centre->GetDepth(), nullptr);
}

// Each of the twelve thread getters answers the feature's own attribute of its name, never one of
// a separate thread object the feature still references; a boss has no radial engagement.
TEST_F(FeatureStandardFamilyTest, ThreadGettersAnswerTheFeaturesOwnAttributes)
{
  using Getter = IAttribute* (IFeatureThread::*)() const;
  // Tells the filling loop which kind of value to add under each attribute name.
  enum class Kind
  {
    Double,
    Integer,
    Logical,
    Text
  };
  struct Row
  {
    const char* name;
    // The getter is a pointer to a member of IFeatureThread, so one table serves the hole and the
    // boss although their classes are only related through the interface.
    Getter      get;
    Kind        kind;
  };
  const Row rows[] = {
      {"ThreadPitch", &IFeatureThread::GetThreadPitch, Kind::Double},
      {"ThreadForm", &IFeatureThread::GetThreadForm, Kind::Integer},
      {"ThreadLength", &IFeatureThread::GetThreadLength, Kind::Double},
      {"ThreadMajorDiameter", &IFeatureThread::GetThreadMajorDiameter, Kind::Double},
      {"ThreadMinorDiameter", &IFeatureThread::GetThreadMinorDiameter, Kind::Double},
      {"ThreadRightHanded", &IFeatureThread::GetThreadRightHanded, Kind::Logical},
      {"ThreadTapered", &IFeatureThread::GetThreadTapered, Kind::Logical},
      {"ThreadNrOfStarts", &IFeatureThread::GetThreadNrOfStarts, Kind::Integer},
      {"ThreadTableForm", &IFeatureThread::GetThreadTableForm, Kind::Text},
      {"ThreadTableCallOut", &IFeatureThread::GetThreadTableCallOut, Kind::Text},
      {"ThreadTableStandard", &IFeatureThread::GetThreadTableStandard, Kind::Text},
      {"ThreadTableRadialEngage", &IFeatureThread::GetThreadTableRadialEngage, Kind::Text},
  };
  FeatureHoleThread* hole = FeatureHoleThreadFactory::CreateFeature(machining, op());
  BossThread*        boss = BossThreadFactory::CreateFeature(machining, op());
  // A separate thread object holding all twelve, referenced as older parts did.
  OM::SetReferencedObject(hole, FeatureHoleThread::m_threadFeatureAttId,
                          FeatureMixinThreadFactory::CreateFeature(part()));
  // This has to run before the features get attributes of their own. A null answer here proves
  // that the separate object is not consulted.
  for (const Row& r : rows)
    EXPECT_EQ((static_cast<IFeatureThread*>(hole)->*r.get)(), nullptr) << r.name;
  for (Feature* f : {static_cast<Feature*>(hole), static_cast<Feature*>(boss)})
    for (const Row& r : rows)
    {
      switch (r.kind)
      {
      case Kind::Double:
        ASSERT_TRUE(f->AddAttributeDoubleValue(r.name, false, 1.25));
        break;
      case Kind::Integer:
        ASSERT_TRUE(f->AddAttributeIntegerValue(r.name, false, 2));
        break;
      case Kind::Logical:
        ASSERT_TRUE(f->AddAttributeBoolValue(r.name, false, true));
        break;
      case Kind::Text:
        ASSERT_TRUE(f->AddAttributeStringValue(r.name, false, "M10"));
        break;
      }
    }
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.name);
    IAttribute* own = hole->GetAttributeByName(r.name);
    // Without this check a missing attribute would make the getter comparison pass with null on
    // both sides.
    ASSERT_NE(own, nullptr);
    EXPECT_EQ((static_cast<IFeatureThread*>(hole)->*r.get)(), own);
    const bool engage = std::string(r.name) == "ThreadTableRadialEngage";
    // The boss holds a "ThreadTableRadialEngage" attribute as well by now, yet its getter for that
    // one name still answers null.
    EXPECT_EQ((static_cast<IFeatureThread*>(boss)->*r.get)(),
              engage ? nullptr : boss->GetAttributeByName(r.name));
  }
}

// Follows one hole as attributes are added, to show which values each answer depends on and what
// the output arguments hold when a call fails.
TEST_F(FeatureStandardFamilyTest, HoleValuesTipAndFarEnd)
{
  FeatureHole* hole  = FeatureHoleFactory::CreateFeature(machining, op(), "ZQHOLE");
  double       angle = 0.0, tip = 0.0, depth = 0.0;
  EXPECT_FALSE(hole->GetTipAngleValue(angle, tip));
  ASSERT_TRUE(hole->AddAttributeDoubleValue("TIP_ANGLE", false, 0.5));
  EXPECT_FALSE(hole->GetTipAngleValue(angle, tip)); // no diameter
  // The angle is written even though the call returns false, so the return value says whether both
  // outputs are usable.
  EXPECT_DOUBLE_EQ(angle, 0.5);
  ASSERT_TRUE(hole->AddAttributeDoubleValue("Diameter_1", false, 10.0));
  EXPECT_TRUE(hole->GetTipAngleValue(angle, tip));
  // The tip length is the radius divided by the tangent of the angle, so the attribute acts as a
  // half angle in radians. Diameter 10 gives radius 5, and 5 / tan(0.5) is about 9.152.
  EXPECT_NEAR(tip, 5.0 / std::tan(0.5), 1e-12);
  EXPECT_NEAR(tip, 9.152, 1e-3);

  // Not through without "IS_THROUGH": no far-end access, and the hole depth parameter matters.
  Math::Point3  p(7, 7, 7);
  Math::Vector3 d(7, 7, 7);
  EXPECT_FALSE(hole->IsThrough());
  EXPECT_FALSE(hole->HasAlternativeDirection());
  EXPECT_FALSE(hole->GetAlternativePositionDirection(p, d));
  // A refused request leaves the caller's point as it was, here still at 7.
  EXPECT_DOUBLE_EQ(p[0], 7.0);
  EXPECT_TRUE(hole->IsRelevantParamIndex(264));
  // No "Depth" attribute was added, so there is no depth value to give.
  EXPECT_FALSE(hole->GetDepthValue(depth));
}

// Whether a parameter matters depends on the feature class, the kind of operation and, for holes,
// on whether the hole is through.
TEST_F(FeatureStandardFamilyTest, RelevantParametersByHoleKindAndOperation)
{
  FeatureHole* onOp = FeatureHoleFactory::CreateFeature(machining, op(), "ZQHOLE");
  FeatureHole* onDrill =
      FeatureHoleFactory::CreateFeature(machining, cam.Operation("DRILL"), "ZQHOLE");
  EXPECT_FALSE(onOp->IsRelevantParamIndex(1016));
  EXPECT_TRUE(onDrill->IsRelevantParamIndex(1016));
  EXPECT_TRUE(onDrill->IsRelevantParamIndex(1000));
  // The same hole is asked again after becoming through. Its answers for 1016 and 264 turn to
  // false while 1000 stays relevant, so the through state is read when the question is asked and
  // not fixed at creation.
  ASSERT_TRUE(onDrill->AddAttributeBoolValue("IS_THROUGH", false, true));
  EXPECT_FALSE(onDrill->IsRelevantParamIndex(1016)); // through: the drilling depth no longer
  EXPECT_FALSE(onDrill->IsRelevantParamIndex(264));
  EXPECT_TRUE(onDrill->IsRelevantParamIndex(1000));
  // These indices matter for a hole even on the plain operation, where 1016 does not.
  for (int index : {265, 5212, 7479})
    EXPECT_TRUE(onOp->IsRelevantParamIndex(index)) << index;

  FeatureHoleThread* thread = FeatureHoleThreadFactory::CreateFeature(machining, op());
  EXPECT_TRUE(thread->IsRelevantParamIndex(1185));
  EXPECT_TRUE(thread->IsRelevantParamIndex(264)); // blind hole rule
  BossThread* boss = BossThreadFactory::CreateFeature(machining, op());
  EXPECT_TRUE(boss->IsRelevantParamIndex(1187));
  EXPECT_TRUE(boss->IsRelevantParamIndex(264));
  ChamferHole* chamfer = ChamferHoleFactory::CreateFeature(machining, op(), "ZQHOLECHAMFER");
  EXPECT_FALSE(chamfer->IsRelevantParamIndex(1016));
  // On the drilling operation a chamfer hole has its own relevant index, and the type string "X"
  // does not get in the way.
  EXPECT_TRUE(ChamferHoleFactory::CreateFeature(machining, cam.Operation("DRILL"), "X")
                  ->IsRelevantParamIndex(1176));
  EXPECT_TRUE(CenterHoleFactory::CreateFeature(machining, op())->IsRelevantParamIndex(1053));
}

// Neither feature has attributes here. The back-bore hole refuses to flip, and the boss has an
// alternative direction without needing the "IS_THROUGH" flag that a hole depends on.
TEST_F(FeatureStandardFamilyTest, BackBoreNeverFlipsAndABossHasAnAlternativeDirection)
{
  BackBoreHole* back = BackBoreHoleFactory::CreateFeature(machining, op());
  EXPECT_FALSE(back->CanFlipDirection());
  Boss* boss = BossFactory::CreateFeature(machining, op());
  EXPECT_TRUE(boss->HasAlternativeDirection());
}

TEST_F(FeatureStandardFamilyTest, ClonesKeepTheirClass)
{
  FeatureHole* hole = FeatureHoleFactory::CreateFeature(machining, op(), "ZQHOLE");
  ASSERT_TRUE(hole->AddAttributeDoubleValue("Depth", false, 12.0));
  // Clone hands back an interface, so the tests go through GetBaseOMObject and a dynamic_cast to
  // find out which class was really made.
  IFeature* copy = hole->Clone(nullptr);
  ASSERT_NE(copy, nullptr);
  auto* asHole = dynamic_cast<FeatureHole*>(copy->GetBaseOMObject());
  ASSERT_NE(asHole, nullptr);
  double depth = 0.0;
  // The attributes have to come along too: the depth of 12.0 is read from the copy, not from the
  // original.
  EXPECT_TRUE(asHole->GetDepthValue(depth));
  EXPECT_DOUBLE_EQ(depth, 12.0);
  EXPECT_EQ(copy->GetType(), UString("ZQHOLE"));

  FeatureHoleThread* thread = FeatureHoleThreadFactory::CreateFeature(machining, op());
  ASSERT_TRUE(thread->AddAttributeDoubleValue("ThreadPitch", false, 1.5));
  IFeature* threadCopy = thread->Clone(nullptr);
  ASSERT_NE(threadCopy, nullptr);
  auto* asThread = dynamic_cast<FeatureHoleThread*>(threadCopy->GetBaseOMObject());
  ASSERT_NE(asThread, nullptr);
  EXPECT_NE(asThread->GetThreadPitch(), nullptr);

  // This boss was made from the part alone, without machining feature or operation. Its clone
  // still has to be a Boss and has to lie in the same part, even though no owner is passed.
  Boss*     unbound  = BossFactory::CreateFeature(part());
  IFeature* bossCopy = unbound->Clone(nullptr);
  ASSERT_NE(bossCopy, nullptr);
  EXPECT_NE(dynamic_cast<Boss*>(bossCopy->GetBaseOMObject()), nullptr);
  EXPECT_EQ(PART_ask_part_of_object(bossCopy->GetBaseOMObject()->Tag()), m_part);
}

TEST_F(FeatureStandardFamilyTest, MakeFeatureListInTheWorkPart)
{
  // No feature-set subsystem is registered here: no list, and nothing is made.
  EXPECT_EQ(StandardFeatureSetFactory::MakeFeatureList(nullptr), nullptr);
}
// Older files kept a threaded feature's thread data in a separate object; loading version 9
// moves it onto the feature, version 8 converts the separate object only, and the part saves
// back at the current version.
TEST_F(FeatureStandardFamilyTest, OlderFilesMoveTheSeparateThreadOntoTheFeature)
{
  FeatureHoleThread* hole = FeatureHoleThreadFactory::CreateFeature(machining, op());
  hole->SetName("THREADED_HOLE");
  // The hole's own pitch of 1.5 differs from the 2.0 given to the separate object below, so the
  // value read after loading tells which of the two won. The hole gets no thread form of its own,
  // which shows whether a missing attribute is added.
  ASSERT_TRUE(hole->AddAttributeDoubleValue("ThreadPitch", false, 1.5));
  BossThread* boss = BossThreadFactory::CreateFeature(machining, op());
  boss->SetName("THREADED_BOSS");
  for (OM::Object* owner : {static_cast<OM::Object*>(hole), static_cast<OM::Object*>(boss)})
  {
    FeatureMixinThread* mixin = FeatureMixinThreadFactory::CreateFeature(part());
    dynamic_cast<IValueDouble*>(mixin->GetThreadPitch()->GetValue())->SetValue(2.0);
    dynamic_cast<IValueInteger*>(mixin->GetThreadForm()->GetValue())->SetValue(3);
    // Hole and boss each declare their own thread reference, so the attribute id has to match the
    // class of the owner.
    const OM::AttributeId& att = owner == hole ? FeatureHoleThread::m_threadFeatureAttId
                                               : FeatureBossThread::m_threadFeatureAttId;
    OM::SetReferencedObject(owner, att, mixin);
  }
  // Pending updates are finished before the part is written.
  UPDATE_do_update();
  const std::string path = file("threads.prt");
  PartFile::Save(m_part, path);

  // What one load leaves behind. The pointers belong to the session of that load, so each result
  // is read before the next load resets the session.
  struct Loaded
  {
    FeatureHoleThread* hole   = nullptr;
    BossThread*        boss   = nullptr;
    int                mixins = 0;
  };
  auto load = [&](const std::string& from)
  {
    OM::ResetSessionForTesting();
    const tag_t loadedPart = PartFile::Load(from);
    Loaded      out;
    for (tag_t t : PART_cycle_objects(loadedPart, FeatureHoleThread::ThisClassId))
      out.hole = OM::TagToTypedPointer<FeatureHoleThread>(t);
    for (tag_t t : PART_cycle_objects(loadedPart, BossThread::ThisClassId))
      out.boss = OM::TagToTypedPointer<BossThread>(t);
    // The update runs before the separate thread objects are counted. A conversion deletes them
    // through the update log, so counting earlier would still find them.
    UPDATE_do_update();
    for (tag_t t : PART_cycle_objects(loadedPart, FeatureMixinThread::ThisClassId))
      out.mixins += OM::TagToTypedPointer<FeatureMixinThread>(t) ? 1 : 0;
    return out;
  };
  // Changes only the stored schema version of the family and leaves all objects in the file as
  // they are. The next load then treats the same content as data of that version and converts it
  // accordingly.
  auto storeAs = [&](int version)
  {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE classes SET schema_version = " + std::to_string(version) +
                            " WHERE schema = 'Vorn::Cam::FeatureStandard';";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  auto pitch = [](IAttribute* a)
  {
    double v = 0.0;
    // The value -1.0 marks a pitch that could not be read and cannot be confused with the 1.5 and
    // 2.0 used here.
    return GetAttributeValue(a, v) ? v : -1.0;
  };

  // Current version: nothing to convert, the separate objects stay referenced.
  Loaded current = load(path);
  ASSERT_NE(current.hole, nullptr);
  EXPECT_EQ(current.mixins, 2);
  // Without conversion the hole keeps its own pitch, although the separate object still says 2.0.
  EXPECT_DOUBLE_EQ(pitch(current.hole->GetThreadPitch()), 1.5);

  storeAs(8);
  Loaded eight = load(path);
  ASSERT_NE(eight.hole, nullptr);
  EXPECT_EQ(eight.mixins, 2);
  EXPECT_NE(eight.hole->m_threadFeature, NULL_TAG);
  // The hole had no form of its own, and version 8 leaves the form of 3 on the separate object, so
  // the getter still finds nothing.
  EXPECT_EQ(eight.hole->GetThreadForm(), nullptr);

  storeAs(9);
  Loaded nine = load(path);
  ASSERT_NE(nine.hole, nullptr);
  ASSERT_NE(nine.boss, nullptr);
  EXPECT_EQ(nine.hole->GetType(), UString("ZQHOLETHREAD"));
  EXPECT_EQ(nine.boss->GetType(), UString("ZQBOSSTHREAD"));
  // The moved value replaces the hole's own pitch: 1.5 before the conversion, 2.0 after it.
  EXPECT_DOUBLE_EQ(pitch(nine.hole->GetThreadPitch()), 2.0);
  int form = 0;
  // The form did not exist on the hole, so the conversion has to add the attribute and not just
  // overwrite values.
  ASSERT_NE(nine.hole->GetThreadForm(), nullptr);
  EXPECT_TRUE(GetIntegerAttributeValue(nine.hole->GetThreadForm(), form));
  EXPECT_EQ(form, 3);
  EXPECT_DOUBLE_EQ(pitch(nine.boss->GetThreadPitch()), 2.0);
  EXPECT_EQ(nine.hole->m_threadFeature, NULL_TAG);
  EXPECT_EQ(nine.boss->m_threadFeature, NULL_TAG);
  EXPECT_EQ(nine.mixins, 0); // deleted through the update log

  // Saved back, the part is at the current version and loads without converting again.
  const std::string again = file("threads-again.prt");
  PartFile::Save(PART_ask_part_of_object(nine.hole->Tag()), again);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(again.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // DISTINCT yields one row for each version present, so the single value 10 shows that no class
  // of the family was left at an older version.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT DISTINCT schema_version FROM classes WHERE schema = "
                               "'Vorn::Cam::FeatureStandard';",
                               -1, &st, nullptr),
            SQLITE_OK);
  std::vector<int> versions;
  while (sqlite3_step(st) == SQLITE_ROW)
    versions.push_back(sqlite3_column_int(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(versions, std::vector<int>{10});
  Loaded back = load(again);
  ASSERT_NE(back.hole, nullptr);
  EXPECT_EQ(back.mixins, 0);
  EXPECT_DOUBLE_EQ(pitch(back.hole->GetThreadPitch()), 2.0);
}

TEST_F(FeatureStandardFamilyTest, GrooveFlipExchangesTopAndFloorValues)
{
  // Reads an attribute's own value. A missing attribute, one that is not a double and one that is
  // not set all give false and leave v unchanged.
  auto own = [](IAttribute* a, double& v)
  {
    auto* value = a ? dynamic_cast<IValueDouble*>(a->GetValue()) : nullptr;
    if (!value || !value->IsSet())
      return false;
    v = value->GetValue();
    return true;
  };
  // Does the same for the override side, which is kept apart from the own value, so an attribute
  // can have either one without the other.
  auto over = [](IAttribute* a, double& v)
  {
    auto* side  = dynamic_cast<IAttributeOverride*>(a);
    auto* value = side ? dynamic_cast<IValueDouble*>(side->GetOverrideValue()) : nullptr;
    if (!value || !value->IsSet())
      return false;
    v = value->GetValue();
    return true;
  };
  // Adds a double attribute that exists but has no value, to tell "not set" apart from "not
  // there". The lambda returns nothing because ASSERT_TRUE leaves through a plain return.
  auto unset = [](Feature* f, const char* name)
  {
    ASSERT_TRUE(
        f->AddAttribute(AttributeOverrideFactory::CreateAttribute(f, name, IValue::VT_DOUBLE)));
  };

  // The groove starts with inner radius 2 at the top and 3 at the floor, thickness 5 at the top
  // and an unset one at the floor, plus an override of 7 on the top radius.
  Groove* groove = GrooveFactory::CreateFeature(machining, op());
  EXPECT_EQ(groove->GetType(), UString("ZQGROOVE"));
  ASSERT_TRUE(groove->AddAttributeDoubleValue("RADIUS_INNER_TOP", false, 2.0));
  ASSERT_TRUE(groove->AddAttributeDoubleValue("RADIUS_INNER_FLOOR", false, 3.0));
  ASSERT_TRUE(groove->AddAttributeDoubleValue("THICKNESS_TOP", false, 5.0));
  unset(groove, "THICKNESS_FLOOR");
  ASSERT_TRUE(SetDoubleOverrideValue(groove->GetAttributeByName("RADIUS_INNER_TOP"), 7.0));
  // Own values change places: the radii become 3 at the top and 2 at the floor. The unset state
  // moves as well, so the thickness is 5 at the floor and the top has none.
  groove->Flip();
  double v = 0.0;
  EXPECT_TRUE(own(groove->GetAttributeByName("RADIUS_INNER_TOP"), v));
  EXPECT_DOUBLE_EQ(v, 3.0);
  EXPECT_TRUE(own(groove->GetAttributeByName("RADIUS_INNER_FLOOR"), v));
  EXPECT_DOUBLE_EQ(v, 2.0);
  EXPECT_TRUE(own(groove->GetAttributeByName("THICKNESS_FLOOR"), v));
  EXPECT_DOUBLE_EQ(v, 5.0);
  EXPECT_FALSE(own(groove->GetAttributeByName("THICKNESS_TOP"), v));
  // Flip leaves the override values alone; the direction flip exchanges them too.
  EXPECT_TRUE(over(groove->GetAttributeByName("RADIUS_INNER_TOP"), v));
  EXPECT_DOUBLE_EQ(v, 7.0);
  // This second exchange brings the own values back to 2 and 5 at the top. Since it also covers
  // the overrides, the 7 moves from the top radius to the floor radius, where Flip alone had left
  // it in place.
  groove->FlipDirectionImpl(false);
  EXPECT_FALSE(over(groove->GetAttributeByName("RADIUS_INNER_TOP"), v));
  EXPECT_TRUE(over(groove->GetAttributeByName("RADIUS_INNER_FLOOR"), v));
  EXPECT_DOUBLE_EQ(v, 7.0);
  EXPECT_TRUE(own(groove->GetAttributeByName("RADIUS_INNER_TOP"), v)); // back after two flips
  EXPECT_DOUBLE_EQ(v, 2.0);
  EXPECT_TRUE(own(groove->GetAttributeByName("THICKNESS_TOP"), v));
  EXPECT_DOUBLE_EQ(v, 5.0);

  // Without a floor attribute at all, the flip only clears the top.
  GrooveRadial* radial = GrooveRadialFactory::CreateFeature(machining, op());
  EXPECT_EQ(radial->GetType(), UString("ZQGROOVERADIAL"));
  ASSERT_TRUE(radial->AddAttributeDoubleValue("THICKNESS_TOP", false, 5.0));
  // With no partner to receive it, the thickness of 5 is dropped, and the flip does not create a
  // floor attribute.
  radial->Flip();
  EXPECT_FALSE(own(radial->GetAttributeByName("THICKNESS_TOP"), v));
  EXPECT_EQ(radial->GetAttributeByName("THICKNESS_FLOOR"), nullptr);

  EXPECT_TRUE(groove->IsRelevantParamIndex(3018));
  EXPECT_TRUE(groove->IsRelevantParamIndex(1013));
  // Index 3018 separates the two grooves: it matters for Groove but not for GrooveRadial.
  EXPECT_FALSE(radial->IsRelevantParamIndex(3018));
  EXPECT_TRUE(radial->IsRelevantParamIndex(265));
  EXPECT_TRUE(radial->HasAlternativeDirection());
  EXPECT_DOUBLE_EQ(groove->GetFeatureDepth(), 0.0);
}

// Checks where a through hole is entered from its other end, with numbers simple enough to follow
// by hand.
TEST_F(FeatureStandardFamilyTest, ThroughHoleIsEnteredFromItsFarEnd)
{
  FeatureHole*  hole = FeatureHoleFactory::CreateFeature(machining, op(), "ZQHOLE");
  Math::Point3  origin(0, 0, 10);
  Math::Vector3 x(1, 0, 0), y(0, 1, 0);
  // The axes X and Y give a Z axis of (0, 0, 1). Starting at z = 10 and going the depth of 10
  // against that axis leads to the far end at the origin, and the direction there is the reversed
  // axis (0, 0, -1).
  ASSERT_TRUE(hole->SetCoordinateSystem(origin, x, y));
  ASSERT_TRUE(hole->AddAttributeDoubleValue("Depth", false, 10.0));
  ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
  ASSERT_TRUE(hole->HasAlternativeDirection());
  Math::Point3  p;
  Math::Vector3 d;
  ASSERT_TRUE(hole->GetAlternativePositionDirection(p, d));
  EXPECT_NEAR(p[0], 0.0, 1e-9);
  EXPECT_NEAR(p[1], 0.0, 1e-9);
  EXPECT_NEAR(p[2], 0.0, 1e-9);
  EXPECT_NEAR(d[0], 0.0, 1e-12);
  EXPECT_NEAR(d[1], 0.0, 1e-12);
  EXPECT_NEAR(d[2], -1.0, 1e-12);
}

// Each case adds an attribute, marks the geometry as generated and then reports the attribute as
// changed, to see whether that change resets the geometry.
TEST_F(FeatureStandardFamilyTest, DepthAndThroughChangesResetTheHoleGeometry)
{
  struct Case
  {
    const char* name;
    int         interference; // operation parameter 7478
    bool        reset;
  };
  // A depth change resets the geometry only while the operation parameter is 1, a through change
  // does so even at 0, and a diameter change does not even at 1. The mixed spellings show that the
  // names are matched without regard to case.
  const Case cases[] = {{"Depth", 0, false},
                        {"DEPTH", 1, true},
                        {"IS_THROUGH", 0, true},
                        {"is_through", 0, true},
                        {"Diameter_1", 1, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The operation is shared by all cases, so the parameter has to be set each time or the value
    // of the previous case would carry over.
    ASSERT_TRUE(op()->set_int_value(7478, c.interference));
    FeatureHole* hole = BackBoreHoleFactory::CreateFeature(machining, op());
    if (std::string(c.name) == "is_through" || std::string(c.name) == "IS_THROUGH")
      ASSERT_TRUE(hole->AddAttributeBoolValue(c.name, false, true));
    else
      ASSERT_TRUE(hole->AddAttributeDoubleValue(c.name, false, 4.0));
    // The status is set after the attribute has been added, so only the OnChanged call below can
    // account for a reset.
    hole->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
    hole->OnChanged(hole->GetAttributeByName(c.name));
    EXPECT_EQ(hole->GetGeometryStatus() == FTR_GEOMETRY_NOT_GENERATED, c.reset);
  }
}

TEST_F(FeatureStandardFamilyTest, ThreadWithoutLinkedEntityIsNotSuppressed)
{
  FeatureHoleThread* hole = FeatureHoleThreadFactory::CreateFeature(machining, op());
  EXPECT_FALSE(IsThreadEntityMismatch(hole)); // no pitch of its own
  ASSERT_TRUE(hole->AddAttributeDoubleValue("ThreadPitch", false, 1.5));
  EXPECT_FALSE(IsThreadEntityMismatch(hole)); // nothing linked to compare with
  EXPECT_FALSE(hole->IsSuppressed());
  // A null thread counts as no mismatch, so callers need not test for it first.
  EXPECT_FALSE(IsThreadEntityMismatch(nullptr));
}

// The thread's linked face decides: a bore (or a bore open to the side) passes, a full outer
// cylinder does not, and the thread is then suppressed, for a threaded hole and a threaded boss
// alike. Only a pitch of the feature's own counts; an override alone never suppresses.
TEST_F(FeatureStandardFamilyTest, ThreadOnAMismatchedLinkedFaceIsSuppressed)
{
  // Returns the first face of the kernel's cylinder type 4002. A body without one gives NULL_TAG,
  // which the assertions below catch before the faces are used.
  auto cylinderOf = [](tag_t body)
  {
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(body, faces);
    for (tag_t face : faces)
      if (VK_face_ask_type(face) == 4002)
        return face;
    return NULL_TAG;
  };
  const tag_t bore  = cylinderOf(Vorn::Test::MakeBlockWithThroughHole(0.001).body);
  const tag_t outer = cylinderOf(Vorn::Test::MakeBossOnPlate(0.001).body);
  const tag_t halfBore =
      cylinderOf(Vorn::Test::MakeTwoTouchingCylinders(0.001, {}, 10, 20, 50).body);
  ASSERT_NE(bore, NULL_TAG);
  ASSERT_NE(outer, NULL_TAG);
  ASSERT_NE(halfBore, NULL_TAG);
  struct Case
  {
    const char* what;
    tag_t       face;
    bool        ownPitch;
    bool        suppressed;
  };
  // The last two cases use the same outer cylinder and differ only in where the pitch is stored,
  // which isolates the rule about the feature's own pitch.
  const Case cases[] = {
      {"a bore", bore, true, false},
      {"a bore open to the side", halfBore, true, false},
      {"a full outer cylinder", outer, true, true},
      {"a full outer cylinder, pitch only overridden", outer, false, false},
  };
  for (const Case& c : cases)
    for (int which = 0; which < 2; ++which)
    {
      SCOPED_TRACE(std::string(c.what) + (which == 0 ? ", threaded hole" : ", threaded boss"));
      InProcessFeature* feature =
          which == 0 ? static_cast<InProcessFeature*>(
                           FeatureHoleThreadFactory::CreateFeature(machining, op()))
                     : BossThreadFactory::CreateFeature(machining, op());
      ASSERT_TRUE(feature->InsertEntity(c.face));
      if (c.ownPitch)
        ASSERT_TRUE(feature->AddAttributeDoubleValue("ThreadPitch", false, 1.5));
      else
      {
        // The attribute is created without a value of its own and receives only an override of
        // 1.5, so it exists under the right name but must not count as a pitch.
        ASSERT_TRUE(feature->AddAttribute(
            AttributeOverrideFactory::CreateAttribute(feature, "ThreadPitch", IValue::VT_DOUBLE)));
        ASSERT_TRUE(SetDoubleOverrideValue(feature->GetAttributeByName("ThreadPitch"), 1.5));
      }
      auto* thread = Schema::GetInterface<IFeatureThread>(feature);
      ASSERT_NE(thread, nullptr);
      // The free function, the class and the IFeature interface are asked in turn, because all
      // three have to give the same answer.
      EXPECT_EQ(IsThreadEntityMismatch(thread), c.suppressed);
      EXPECT_EQ(feature->IsSuppressed(), c.suppressed);
      EXPECT_EQ(static_cast<IFeature*>(feature)->IsSuppressed(), c.suppressed);
    }
}

// The flip of each hole class, reached through its own class as the in-process flip reaches it.
template <typename T> void flipAs(InProcessFeature* feature)
{
  // The cast is unchecked, so T has to be the class of the object or one of its bases. The table
  // below therefore sends a back-bore or threaded hole through FeatureHole and a back-chamfer hole
  // through ChamferHole.
  static_cast<T*>(feature)->FlipDirectionImpl(false);
}

// A hole flip keeps the coordinate system: it only marks the cut volume out of date and asks the
// operation to regenerate.
TEST_F(FeatureStandardFamilyTest, HoleFlipsMarkTheVolumeAndRegenerateTheOperation)
{
  struct Case
  {
    const char*       what;
    InProcessFeature* feature;
    void (*flip)(InProcessFeature*);
  };
  const Case cases[] = {
      {"hole", FeatureHoleFactory::CreateFeature(machining, op(), "ZQHOLE"), &flipAs<FeatureHole>},
      {"back-bore hole", BackBoreHoleFactory::CreateFeature(machining, op()), &flipAs<FeatureHole>},
      {"centre hole", CenterHoleFactory::CreateFeature(machining, op()), &flipAs<CenterHole>},
      {"chamfer hole", ChamferHoleFactory::CreateFeature(machining, op(), "ZQHOLECHAMFER"),
       &flipAs<ChamferHole>},
      {"back-chamfer hole", BackChamferHoleFactory::CreateFeature(machining, op()),
       &flipAs<ChamferHole>},
      {"threaded hole", FeatureHoleThreadFactory::CreateFeature(machining, op()),
       &flipAs<FeatureHole>},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Math::Point3  origin(1, 2, 3);
    Math::Vector3 x(1, 0, 0), y(0, 1, 0);
    ASSERT_TRUE(c.feature->SetCoordinateSystem(origin, x, y));
    ASSERT_TRUE(c.feature->AddAttributeDoubleValue("Depth", false, 10.0));
    // Feature and operation are both put into the generated state after the frame and the depth
    // are set, so the two status changes checked below can be put down to the flip.
    c.feature->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
    op()->set_update_record(PARAM_gen_generated);
    c.flip(c.feature);
    EXPECT_EQ(c.feature->GetGeometryStatus(), FTR_GEOMETRY_NOT_GENERATED);
    EXPECT_EQ(op()->ask_update_status(), PARAM_gen_regenerate);
    Math::Point3  p;
    Math::Vector3 z;
    ASSERT_TRUE(c.feature->GetPosition(p) && c.feature->GetAxisZ(z));
    // Origin and Z axis are the same as before the flip, so the frame has not been turned over.
    EXPECT_TRUE(p.Equals(origin, 1e-12));
    EXPECT_TRUE(z.Equals(Math::Vector3(0, 0, 1), 1e-12));
  }
}

TEST_F(FeatureStandardFamilyTest, BackChamferAccessSideByStep)
{
  Machining*       stepped = Machining::Create(part(), "STEP3HOLE1"); // three steps, one back step
  BackChamferHole* chamfer = BackChamferHoleFactory::CreateFeature(stepped, op());
  struct Case
  {
    const char* role;
    bool        aligned;
  };
  // The step number alone does not decide: for step 2 the cylinder counts as aligned and the top
  // chamfer does not. Among the cylinders, step 1 is not aligned while steps 2 and 3 are.
  for (const Case& c : {Case{"FACES_CYLINDER_1", false}, Case{"FACES_CYLINDER_2", true},
                        Case{"FACES_TOP_CHAMFER_2", false}, Case{"FACES_CYLINDER_3", true}})
  {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(chamfer->IsDefaultAccessDirectionAligned(c.role), c.aligned);
  }
  // Without step numbers the chamfer counts as reached from its default side, and says so.
  BackChamferHole* plain =
      BackChamferHoleFactory::CreateFeature(Machining::Create(part(), "POCKET"), op());
  // Earlier reports are cleared so that the message about step numbers has to come from the call
  // below.
  System::Assert::ClearReports();
  EXPECT_TRUE(plain->IsDefaultAccessDirectionAligned("FACES_CYLINDER_1"));
  EXPECT_TRUE(reported("FeatureAdapters::GetStepNumbers"));
  // A chamfer whose operation has no machining area does not turn over.
  EXPECT_FALSE(chamfer->CanFlipDirection());
}

// A chamfer turns over with its hole only when the hole is through and the machining area starts
// on the hole's wall, a cylindrical face.
TEST_F(FeatureStandardFamilyTest, ChamferFlipsOnTheCylindricalWallOfAThroughHole)
{
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(Vorn::Test::MakeBlockWithThroughHole(0.001).body, faces);
  tag_t wall = NULL_TAG, plane = NULL_TAG;
  // The conditional picks the variable that is assigned. A cylindrical face goes to wall and every
  // other face to plane, with later faces replacing earlier ones.
  for (tag_t face : faces)
    (VK_face_ask_type(face) == 4002 ? wall : plane) = face;
  ASSERT_NE(wall, NULL_TAG);
  ASSERT_NE(plane, NULL_TAG);
  struct Case
  {
    const char* what;
    bool        through;
    tag_t       face;
    bool        flips;
  };
  const Case cases[] = {
      {"through hole, area on its wall", true, wall, true},
      {"through hole, area on a plane", true, plane, false},
      {"blind hole, area on its wall", false, wall, false},
  };
  // The area names a role, and the same role name is added to the machining feature below. That is
  // how the chamfer gets from its operation to a face.
  ASSERT_TRUE(op()->set_machining_area("FACES_CYLINDER_1"));
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Each case needs a new machining feature, because the through flag and the role sit on the
    // hole being machined and not on the chamfer.
    Machining* hole = Machining::Create(part(), "HOLE");
    ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, c.through));
    hole->AddRole(UString("FACES_CYLINDER_1"), {c.face});
    ChamferHole* chamfer = ChamferHoleFactory::CreateFeature(hole, op(), "ZQHOLECHAMFER");
    EXPECT_EQ(chamfer->CanFlipDirection(), c.flips);
  }
}

TEST_F(FeatureStandardFamilyTest, CentreHoleFlipsByMachiningKindAndArea)
{
  CenterHole* centre = CenterHoleFactory::CreateFeature(machining, op()); // on a STEP1HOLE
  struct Case
  {
    const char* area;
    bool        flips;
  };
  // On a hole, an empty area and a cylinder area allow the flip, while the top chamfer forbids it.
  for (const Case& c :
       {Case{"", true}, Case{"FACES_TOP_CHAMFER", false}, Case{"FACES_CYLINDER_1", true}})
  {
    SCOPED_TRACE(c.area);
    ASSERT_TRUE(op()->set_machining_area(c.area));
    EXPECT_EQ(centre->CanFlipDirection(), c.flips);
  }
  // The operation still has the cylinder area from the last pass, which allowed the flip on a
  // hole. The refusal here therefore comes from the machined feature being a pocket.
  EXPECT_FALSE(CenterHoleFactory::CreateFeature(Machining::Create(part(), "STEP1POCKET"), op())
                   ->CanFlipDirection());
}

// With a machining area the hole adapter of the machining feature decides the reversal: axes that
// oppose each other reverse the hole, except in the last step of a hole with one back step, which
// is machined from the far side on purpose.
TEST_F(FeatureStandardFamilyTest, HoleReversalFollowsTheMachiningArea)
{
  // Places a feature at the origin with X fixed and Y multiplied by zSign. The Z axis is the cross
  // product of the two, so 1.0 gives (0, 0, 1) and -1.0 gives (0, 0, -1).
  auto frame = [this](Feature* f, double zSign)
  {
    const tag_t xform = XFORM_create_doubles(m_part, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                             Math::Vector3(0, zSign, 0), 1.0);
    f->SetCsystem(CSYSTEM_xform_create(m_part, 2, xform));
  };
  // Describes a type tree in which STEP3HOLE derives from STEP1HOLE and that from STEP, so the
  // machining feature below can be recognised as a stepped hole.
  fake.DefineType("STEP1HOLE", "STEP");
  fake.DefineType("STEP3HOLE", "STEP1HOLE");
  Machining*  backStep = Machining::Create(part(), "STEP3HOLE1");
  const tag_t wall     = Machining::Create(part(), "WALL")->Tag(); // stands in for the faces
  for (const char* role : {"FACES_CYLINDER_1", "FACES_CYLINDER_2", "FACES_CYLINDER_3"})
    backStep->AddRole(role, {wall});
  frame(backStep, 1.0);
  // A reversed hole can always be turned back; one that is not turns over only when it is
  // through and so has a second way in.
  struct Case
  {
    const char* area;
    double      holeZSign;
    bool        through;
    bool        reversed;
    bool        flips;
  };
  // An opposed hole in step 1 is reversed and may flip although it is blind. An aligned one flips
  // only once it is through. In step 3, the back step, opposed axes are intended, so the hole does
  // not count as reversed and stays as it is.
  for (const Case& c : {Case{"FACES_CYLINDER_1", -1.0, false, true, true},
                        Case{"FACES_CYLINDER_1", 1.0, false, false, false},
                        Case{"FACES_CYLINDER_1", 1.0, true, false, true},
                        Case{"FACES_CYLINDER_3", -1.0, false, false, false}})
  {
    SCOPED_TRACE(std::string(c.area) + (c.holeZSign < 0 ? " opposed" : " aligned") +
                 (c.through ? ", through" : ""));
    ASSERT_TRUE(op()->set_machining_area(c.area));
    FeatureHole* hole = FeatureHoleFactory::CreateFeature(backStep, op(), "ZQHOLE");
    frame(hole, c.holeZSign);
    if (c.through)
    {
      ASSERT_TRUE(hole->AddAttributeBoolValue("IS_THROUGH", false, true));
    }
    EXPECT_EQ(hole->IsReversed(), c.reversed);
    EXPECT_EQ(hole->CanFlipDirection(), c.flips);
  }
}

// New parts should no longer get these classes, but stored ones still hold them, so they have to
// load with their class, type and interfaces intact.
TEST_F(FeatureStandardFamilyTest, ObsoleteHoleClassesComeBackFromAStoredPart)
{
  HoleThroughFactory::CreateFeature(machining, op())->SetName("THROUGH");
  HoleBlindThreadFactory::CreateFeature(machining, op())->SetName("BLIND_THREAD");
  HoleThroughThreadFactory::CreateFeature(machining, op())->SetName("THROUGH_THREAD");
  UPDATE_do_update();
  const std::string path = file("obsolete.prt");
  PartFile::Save(m_part, path);
  // The session is reset between saving and loading, so what is checked afterwards can only have
  // come from the file.
  OM::ResetSessionForTesting();
  const tag_t loaded = PartFile::Load(path);
  struct Case
  {
    int         classId;
    const char* type;
    const char* extra;
  };
  for (const Case& c :
       {Case{HoleThrough::ThisClassId, "ZQHOLE", "Vorn::Cam::IFeatureHoleThrough"},
        Case{HoleBlindThread::ThisClassId, "ZQHOLETHREAD", "Vorn::Cam::IFeatureHoleBlind"},
        Case{HoleThroughThread::ThisClassId, "ZQHOLETHREAD", "Vorn::Cam::IFeatureHoleThrough"}})
  {
    SCOPED_TRACE(c.type);
    int found = 0;
    for (tag_t t : PART_cycle_objects(loaded, c.classId))
    {
      auto* object = OM::TagToTypedPointer<OM::Object>(t);
      // Only objects of exactly this class are counted. Tags without an object and objects of
      // another class are skipped.
      if (!object || object->ClassId() != c.classId)
        continue;
      ++found;
      EXPECT_EQ(Schema::GetInterface<IFeature>(object)->GetType(), UString(c.type));
      EXPECT_NE(object->GetInterfaceByName(c.extra), nullptr);
      EXPECT_NE(object->GetInterfaceByName("Vorn::Cam::IFeatureHole"), nullptr);
      // Each class is also asked for an interface it must refuse: the unthreaded through hole for
      // the thread interface, the threaded ones for the boss interface.
      EXPECT_EQ(object->GetInterfaceByName(c.classId == HoleThrough::ThisClassId
                                               ? "Vorn::Cam::IFeatureThread"
                                               : "Vorn::Cam::IFeatureBoss"),
                nullptr);
    }
    // Guards against an empty loop, in which none of the checks above would have run.
    EXPECT_EQ(found, 1);
  }
}

// No writer makes a blind hole of the obsolete class any more: the file is doctored from a
// through hole's. Loaded, it is a hole whose tip depth is its bottom chamfer depth.
TEST_F(FeatureStandardFamilyTest, AStoredObsoleteBlindHoleLoadsAsAHole)
{
  HoleThrough* stored = HoleThroughFactory::CreateFeature(machining, op());
  stored->SetName("BLIND");
  ASSERT_TRUE(stored->AddAttributeDoubleValue("BottomChamferDepth", false, 2.0));
  UPDATE_do_update();
  const std::string path = file("blind.prt");
  PartFile::Save(m_part, path);
  // The class name and number are changed together, and 3000 is the number HoleBlind is registered
  // under. The attributes stay as written, so the bottom chamfer depth of 2.0 is still there to be
  // read.
  Vorn::Test::DoctorPartFile(path, "UPDATE classes SET name = 'Vorn::Cam::HoleBlind', "
                                   "class_number = 3000 WHERE name = 'Vorn::Cam::HoleThrough';");
  OM::ResetSessionForTesting();
  const tag_t              loaded = PartFile::Load(path);
  const std::vector<tag_t> found  = PART_cycle_objects(loaded, HoleBlind::ThisClassId);
  ASSERT_EQ(found.size(), 1u);
  auto* blind = OM::TagToTypedPointer<HoleBlind>(found[0]);
  ASSERT_NE(blind, nullptr);
  EXPECT_EQ(blind->ClassId(), HoleBlind::ThisClassId);
  EXPECT_EQ(blind->GetType(), UString("ZQHOLE"));
  IAttribute* depth = blind->GetAttributeByName("bottomchamferdepth");
  ASSERT_NE(depth, nullptr);
  double value = 0.0;
  EXPECT_TRUE(GetAttributeValue(depth, value));
  EXPECT_DOUBLE_EQ(value, 2.0);
  // Both getters hand out the same attribute object, so a change to the bottom chamfer depth is
  // also a change to the tip depth.
  EXPECT_EQ(blind->GetBottomTipDepth(), depth);
  EXPECT_EQ(blind->GetBottomChamferDepth(), depth);
  EXPECT_NE(blind->GetInterfaceByName("Vorn::Cam::IFeatureHoleBlind"), nullptr);
  EXPECT_NE(blind->GetInterfaceByName("Vorn::Cam::IFeatureHole"), nullptr);
  EXPECT_EQ(blind->GetInterfaceByName("Vorn::Cam::IFeatureHoleThrough"), nullptr);
  EXPECT_EQ(blind->GetInterfaceByName("Vorn::Cam::IFeatureThread"), nullptr);
  // The hole rules still hold: not through, so the hole depth parameter matters.
  EXPECT_FALSE(blind->IsThrough());
  EXPECT_TRUE(blind->IsRelevantParamIndex(264));
  // A blind hole of this class can be loaded and used but not copied. Clone answers null, which a
  // caller has to expect.
  EXPECT_EQ(blind->Clone(nullptr), nullptr);
}

} // namespace
