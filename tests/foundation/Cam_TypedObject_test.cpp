// Typed objects driven as the host and the feature classes drive them: attributes from the
// recogniser's engine classes, look-up without regard to case, copies in both modes, equality with
// its trace in the system log, and the object-model hooks through the update log.
#include "foundation/Cam_TypedObject.h"

#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Cam;
using CamTest::FakeFeatureRecognizer;

namespace Vorn::TypedTest
{
// The smallest concrete typed object, made as a library factory makes one.
class Thing : public Schema::Generated<Thing, TypedObject>
{
  MF_SCHEMA_CLASS(Thing);

public:
  static constexpr const char* kClassName = "Vorn::TypedTest::Thing";
  static int                   ThisClassId;

  // Any recogniser a test wants must be installed before this call, because InitCreate with a type
  // already adds the customisation attributes. The name matters only where a test reads it back,
  // as in the equality trace.
  static Thing* Create(const char* type = nullptr, const char* name = "THING")
  {
    Thing* t = Schema::NewObject<Thing>();
    // Without a type the shorter InitCreate is used, which leaves room for tests of objects that
    // have only the attributes they add themselves.
    if (type)
      t->InitCreate(nullptr, type);
    else
      t->InitCreate(nullptr);
    t->SetName(name);
    return t;
  }
  using TypedObject::AddCustomizationAttributes;

protected:
  Thing() = default;
};
int Thing::ThisClassId = 0;

void Register()
{
  // A function-local static is built once per process, so the class is registered a single time
  // although SetUp calls this before each test.
  static const Schema::SchemaRegistration registration(
      "Vorn::TypedTest::Thing", 1, {Schema::Describe<Thing>(100, 0x0, TypedObject::kClassName)});
}
} // namespace Vorn::TypedTest

namespace
{
using TypedTest::Thing;

// Each test starts from an empty session with a new work part, cleared logs and a fake recogniser
// that is prepared but not installed. Tests that need engine types call Install themselves, and
// the others see objects as they behave without a recogniser. Attributes are mostly compared by
// pointer, which tells a kept attribute from a copied or recreated one.
class TypedObjectTest : public ::testing::Test
{
protected:
  // The work part is made after the session reset so that it belongs to the fresh session.
  void SetUp() override
  {
    RegisterAttributeClasses();
    TypedTest::Register();
    OM::ResetSessionForTesting();
    FakeFeatureRecognizer::MakeWorkPart();
    System::Log::ClearAll();
    System::Assert::ClearReports();
    // The checking level is global and one test raises it, so it is saved here and put back in
    // TearDown.
    m_level = MACH__checking_level;
    fake.DefineType("STEP1HOLE", "STEP",
                    {{"Diameter_1", IValue::VT_DOUBLE, true}, {"Depth", IValue::VT_DOUBLE, true}});
    // The fake leaves the making of attributes to this callback, so engine members become real
    // attributes from the same factory that add() uses.
    fake.makeAttribute = [](OM::TaggedObject* root, const FakeFeatureRecognizer::Member& m) {
      return AttributeOverrideFactory::CreateAttribute(root, m.name,
                                                       IValue::ValueType(m.valueType));
    };
  }
  void TearDown() override
  {
    MACH__checking_level = m_level;
    System::Debug::ResetForTests();
    OM::ResetSessionForTesting();
  }

  // Creates the attribute with the object as its root and then attaches it, which are two separate
  // steps. The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns
  // a value.
  static Attribute* add(TypedObject* t, const char* name, IValue::ValueType kind)
  {
    Attribute* a = AttributeOverrideFactory::CreateAttribute(t, name, kind);
    EXPECT_TRUE(t->AddAttribute(a));
    return a;
  }
  // Keeps list order and spelling, so comparisons with the result check both.
  static std::vector<std::string> names(const TypedObject* t)
  {
    std::vector<std::string> out;
    for (Attribute* a : t->GetAttributesRange())
      out.push_back(a->GetName().str());
    return out;
  }

  FakeFeatureRecognizer fake;
  int                   m_level = 0;
};
} // namespace

TEST_F(TypedObjectTest, AttributesAreFoundByNameWithoutRegardToCase)
{
  Thing* t = Thing::Create();
  EXPECT_EQ(t->ask_entity_type(), 111);
  EXPECT_EQ(t->GetAttributeCount(), 0);
  Attribute* depth = add(t, "DEPTH", IValue::VT_DOUBLE);
  Attribute* dia   = add(t, "Diameter_1", IValue::VT_DOUBLE);
  EXPECT_EQ(t->GetAttribute(UString("depth")), depth);
  EXPECT_EQ(t->GetAttribute(UString("DIAMETER_1")), dia);
  // A mere prefix of DEPTH finds nothing: case is ignored, but the whole name has to match.
  EXPECT_EQ(t->GetAttribute(UString("DEPT")), nullptr);
  // Indexes start at zero and follow the order of adding, so with two attributes 1 is the last
  // valid index and 2 the first bad one.
  EXPECT_EQ(t->GetAttribute(1), dia);
  EXPECT_EQ(t->GetAttributeCount(), 2);
  // A bad index throws, unlike an unknown name, which gives null.
  try
  {
    t->GetAttribute(2);
    ADD_FAILURE() << "no index error";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), OM::kErrorIndexOutOfRange);
  }
  std::vector<IAttribute*> all;
  t->GetAttributes(all);
  EXPECT_EQ(all, (std::vector<IAttribute*>{depth, dia}));
  EXPECT_FALSE(t->AddAttribute(nullptr));
  EXPECT_EQ(Schema::GetInterface<ITypedObject>(t), static_cast<ITypedObject*>(t));
}

TEST_F(TypedObjectTest, CustomizationAttributesComeFromTheRecognizersEngineClass)
{
  // Without a recogniser a type adds nothing.
  Thing* plain = Thing::Create("STEP1HOLE");
  EXPECT_EQ(plain->GetAttributeCount(), 0);
  // The parent type is known only to the engine, so without a recogniser even STEP1HOLE is not
  // seen as a STEP.
  EXPECT_FALSE(plain->IsOfObjectType("STEP"));

  fake.Install();
  Thing* hole = Thing::Create("STEP1HOLE");
  EXPECT_EQ(names(hole), (std::vector<std::string>{"Diameter_1", "Depth"}));
  EXPECT_EQ(hole->GetObjectType(), UString("STEP1HOLE"));
  // STEP is the parent given to STEP1HOLE in SetUp, so the check climbs the engine's class
  // hierarchy as well as comparing the type itself.
  EXPECT_TRUE(hole->IsOfObjectType("STEP"));
  EXPECT_TRUE(hole->IsOfObjectType("STEP1HOLE"));
  EXPECT_FALSE(hole->IsOfObjectType("STEP3HOLE1"));

  // A type the engine does not know is no customisation object.
  Thing* other = Thing::Create("ZQHOLE");
  EXPECT_EQ(other->GetAttributeCount(), 0);

  // An engine attribute whose name the object has is deleted; the old one stays.
  Attribute* depth = hole->GetAttribute(1);
  EXPECT_TRUE(hole->AddCustomizationAttributes());
  // The rejected duplicates are gone for certain only after the update, so it has to run before
  // the objects are counted.
  UPDATE_do_update();
  EXPECT_EQ(names(hole), (std::vector<std::string>{"Diameter_1", "Depth"}));
  EXPECT_EQ(hole->GetAttribute(1), depth);
  // Counts attributes in the whole session, not just in the object's list: two kept ones are
  // expected, while two leftover duplicates would make it four.
  std::size_t attributes = 0;
  for (tag_t tag : OM::AllObjects())
    attributes += dynamic_cast<Attribute*>(TAG_ask_pointer_of_tag(tag)) ? 1 : 0;
  EXPECT_EQ(attributes, 2u);
}

TEST_F(TypedObjectTest, SettingASecondTypeReportsAndThenReplacesIt)
{
  fake.Install();
  // Derives from STEP1HOLE, so the change of type below keeps the two attributes already there and
  // appends only Step_Count.
  fake.DefineType("STEP3HOLE1", "STEP1HOLE", {{"Step_Count", IValue::VT_INTEGER}});
  // Raised before the object is made, so the empty report list shows that setting a first type
  // raises no complaint.
  MACH__checking_level = 1;
  Thing* t             = Thing::Create("STEP1HOLE");
  EXPECT_TRUE(System::Assert::Reports().empty());
  // The report does not stop the call: the new type and its attribute are in place afterwards.
  t->SetObjectType("STEP3HOLE1");
  ASSERT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_NE(System::Assert::Reports()[0].text.find("Object already has a type"), std::string::npos);
  EXPECT_EQ(t->GetObjectType(), UString("STEP3HOLE1"));
  EXPECT_EQ(names(t), (std::vector<std::string>{"Diameter_1", "Depth", "Step_Count"}));
}

TEST_F(TypedObjectTest, CopyTakesValuesOfSharedNamesAndAddsMissingOnlyForPlainObjects)
{
  fake.Install();
  // ZQHOLE is not defined in the fake engine, so the source has just the two attributes added
  // here.
  Thing*     source = Thing::Create("ZQHOLE", "SRC");
  Attribute* sDepth = add(source, "DEPTH", IValue::VT_DOUBLE);
  Attribute* sExtra = add(source, "COLOR", IValue::VT_INTEGER);
  SetDoubleAttributeValue(sDepth, 12.5);
  SetIntegerAttributeValue(sExtra, 3);

  // Customisation object: only the attributes both have.
  Thing* custom = Thing::Create("STEP1HOLE");
  // Depth takes 12.5 from DEPTH despite the different case; COLOR has no partner in the target and
  // is left out.
  EXPECT_TRUE(custom->Copy(source));
  EXPECT_EQ(names(custom), (std::vector<std::string>{"Diameter_1", "Depth"}));
  double depth = 0;
  EXPECT_TRUE(GetAttributeValue(custom->GetAttribute(UString("Depth")), depth));
  EXPECT_DOUBLE_EQ(depth, 12.5);

  // Not a customisation object: values taken over and copies of the missing ones added.
  Thing*     plain  = Thing::Create("ZQHOLE");
  Attribute* pDepth = add(plain, "depth", IValue::VT_DOUBLE);
  EXPECT_TRUE(plain->Copy(source));
  // The existing attribute keeps its own spelling and place, and the copy of COLOR goes to the
  // end.
  EXPECT_EQ(names(plain), (std::vector<std::string>{"depth", "COLOR"}));
  EXPECT_TRUE(GetAttributeValue(pDepth, depth));
  EXPECT_DOUBLE_EQ(depth, 12.5);
  EXPECT_NE(plain->GetAttribute(1), sExtra); // a copy, not the source's attribute
  int color = 0;
  EXPECT_TRUE(GetIntegerAttributeValue(plain->GetAttribute(1), color));
  EXPECT_EQ(color, 3);
  EXPECT_EQ(source->GetAttributeCount(), 2); // the source keeps its own
}

TEST_F(TypedObjectTest, CopyFromMovesTypeAndAttributesOutOfTheSource)
{
  Thing*     source = Thing::Create("ZQHOLE", "SRC");
  Attribute* a      = add(source, "DEPTH", IValue::VT_DOUBLE);
  // Made without Create, so it has no type or attributes of its own before CopyFrom fills it.
  Thing*     target = Schema::NewObject<Thing>();
  target->CopyFrom(source);
  EXPECT_EQ(target->GetObjectType(), UString("ZQHOLE"));
  // The very same attribute object changes owner, in contrast to Copy, which duplicates it. Only
  // the attribute list leaves the source; its type stays.
  EXPECT_EQ(target->GetAttribute(0), a);
  EXPECT_EQ(source->GetAttributeCount(), 0);
  EXPECT_EQ(source->GetObjectType(), UString("ZQHOLE"));
}

TEST_F(TypedObjectTest, DeletedAttributeLeavesTheListAndTheObjectIsReportedChanged)
{
  Thing*     t = Thing::Create("ZQHOLE");
  Attribute* a = add(t, "DEPTH", IValue::VT_DOUBLE);
  // A second attribute shows that only the deleted one leaves the list.
  add(t, "TIP_ANGLE", IValue::VT_DOUBLE);
  // Logging only queues the deletion; the update carries it out and lets the object drop its
  // reference.
  UPDATE_log_object_to_delete(a);
  UPDATE_do_update();
  EXPECT_EQ(names(t), (std::vector<std::string>{"TIP_ANGLE"}));
  EXPECT_TRUE(UPDATE_is_entity_updated(t->Tag())); // action 3: the referrer is updated
}

TEST_F(TypedObjectTest, IsEqualTracesTheFirstReasonOnlyWithTheDebugFlag)
{
  // The trace is compared as a whole, so header, spacing and number format must match to the
  // character.
  const std::string header =
      " *** TYPED OBJECT UPDATE *******************************************************\n";
  const std::string prefix = "Vorn::Cam::TypedObject HOLE_1 changed. Reason: attribute value ";
  // One row per reason for inequality: setUp fills both objects, and reason is the line expected
  // after the header. The other object's type comes last with a default, so only the row about
  // types has to give it.
  struct Case
  {
    const char*                                   name;
    std::function<void(Thing* own, Thing* other)> setUp;
    std::string                                   reason;
    const char*                                   otherType = "ZQHOLE";
  };
  using VT = IValue::ValueType;
  // Builds a setUp that adds one attribute to each object, as P and as p, so every such row also
  // relies on matching without regard to case. A null setter leaves that side's value undefined.
  // Captures are by value because the returned function runs long after this call has ended.
  auto one = [](VT kind, std::function<void(IValue*)> own, std::function<void(IValue*)> other)
  {
    return [=](Thing* a, Thing* b)
    {
      Attribute* x = add(a, "P", kind);
      Attribute* y = add(b, "p", kind);
      if (own)
        own(x->GetValue());
      if (other)
        other(y->GetValue());
    };
  };
  // These helpers turn a plain value into a setter for one. The setter must meet an attribute of
  // the matching kind, since the cast pointer is used at once.
  auto i = [](int v) { return [=](IValue* x) { dynamic_cast<IValueInteger*>(x)->SetValue(v); }; };
  auto d = [](double v) { return [=](IValue* x) { dynamic_cast<IValueDouble*>(x)->SetValue(v); }; };
  auto s = [](const char* v)
  { return [=](IValue* x) { dynamic_cast<IValueUString*>(x)->SetValue(v); }; };
  // Only the first coordinate varies: pt(1) and pt(2) give {1, 0, 1} and {2, 0, 1}.
  auto pt = [](double v)
  { return [=](IValue* x) { dynamic_cast<IValuePoint3*>(x)->SetValue(Math::Point3(v, 0, 1)); }; };
  // Rows whose text departs from the shared prefix, in the class name or the spacing, spell it out
  // in full. In the last row both objects have one attribute, so the counts agree and the
  // difference is that P has no partner; it is reported like a value that was lost.
  const Case cases[] = {
      {"types", [](Thing*, Thing*) {},
       "Vorn::Cam::TypedObject HOLE_1 changed. Reason: object types do not match (ZQHOLE versus "
       "ZQBOSS)",
       "ZQBOSS"},
      {"count", [](Thing*, Thing* b) { add(b, "EXTRA", IValue::VT_INTEGER); },
       "TypedObject HOLE_1 changed. Reason: number of attributes do not match (0 versus 1)"},
      {"integer", one(IValue::VT_INTEGER, i(4), i(5)), prefix + "P differs (4 versus 5)"},
      {"integer new", one(IValue::VT_INTEGER, nullptr, i(5)),
       prefix + "P change from UNDEFINED to 5"},
      {"double gone", one(IValue::VT_DOUBLE, d(2.5), nullptr),
       "Vorn::Cam::TypedObject HOLE_1 changed.  Reason: attribute value P change from 2.500000 to "
       "UNDEFINED"},
      {"double", one(IValue::VT_DOUBLE, d(2.5), d(3)),
       prefix + "P differs (2.500000 versus 3.000000)"},
      {"string", one(IValue::VT_USTRING, s("M8"), s("M10")), prefix + "P differs (M8 versus M10)"},
      {"point", one(IValue::VT_POINT3, pt(1), pt(2)),
       prefix + "P differs ({1.000000, 0.000000, 1.000000} versus {2.000000, 0.000000, 1.000000})"},
      {"missing",
       [i](Thing* a, Thing* b)
       {
         i(7)(add(a, "P", IValue::VT_INTEGER)->GetValue());
         add(b, "Q", IValue::VT_INTEGER);
       },
       prefix + "P change from 7 to UNDEFINED"},
  };
  // Each case runs twice with the named flag set, so the global switch alone decides whether
  // anything is written. The result is false both times: tracing must not change the outcome.
  for (bool traced : {true, false})
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(c.name) + (traced ? " traced" : " quiet"));
      RDEBUG__enabled = traced;
      System::Debug::SetFlag("Cam_FBM_Update", 1);
      Thing* a = Thing::Create("ZQHOLE", "HOLE_1");
      Thing* b = Thing::Create(c.otherType, "HOLE_2");
      c.setUp(a, b);
      // Cleared after the set-up, so the log holds only what IsEqual writes.
      System::Log::ClearSystemLog();
      EXPECT_FALSE(a->IsEqual(b));
      EXPECT_EQ(System::Log::SystemLogText(), traced ? header + c.reason + "\n" : "");
    }

  // Types differing only in case and equal attributes: equal, nothing written.
  RDEBUG__enabled = true;
  Thing* a        = Thing::Create("ZQHOLE", "HOLE_1");
  Thing* b        = Thing::Create("zqhole", "HOLE_2");
  i(4)(add(a, "P", IValue::VT_INTEGER)->GetValue());
  i(4)(add(b, "p", IValue::VT_INTEGER)->GetValue());
  System::Log::ClearSystemLog();
  EXPECT_TRUE(a->IsEqual(b));
  EXPECT_EQ(System::Log::SystemLogText(), "");
  // The flag off: nothing either.
  System::Debug::SetFlag("Cam_FBM_Update", 0);
  // Differs from the first object in type and attribute count, so silence here is due to the flag
  // and not to equality.
  Thing* boss = Thing::Create("ZQBOSS");
  System::Log::ClearSystemLog();
  EXPECT_FALSE(a->IsEqual(boss));
  EXPECT_EQ(System::Log::SystemLogText(), "");
  RDEBUG__enabled = false;
}
