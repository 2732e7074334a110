// The class-description convention, driven the way the host drives a class family: objects made by
// the host factory, deleted and notified through the update log, interfaces asked by name and
// type. The family below is described exactly as the library's own schemas are.
#include "foundation/schema/Schema.h"

#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureLink.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "sys/Error.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Vorn;
using namespace Vorn::Cam;

namespace Vorn::SchemaTest
{
// Log of the hooks in the order they ran. SetUp clears it, and a test clears it again before each
// step whose calls it compares, since creating and linking objects may add entries.
std::vector<std::string> g_calls;

// Abstract root, like TypedObject: adds ITypedObject and implements one operation of it.
class Typed : public Schema::Generated<Typed, CSO, ITypedObject>
{
  MF_SCHEMA_CLASS(Typed);

public:
  static constexpr const char* kClassName = "Vorn::SchemaTest::Typed";
  static int                   ThisClassId;
  // The attribute's identity, tied to m_type by the row in RegisterFamily; notifications carry it,
  // which is how a hook can report the attribute's name.
  static OM::AttributeId       m_typeAttId;

  UString m_type;

  UString      GetObjectType() const override { return m_type; }
  virtual void Pure() = 0; // the C++ class is abstract too

protected:
  Typed() = default;
  // The cast is unchecked, so the source must be a Typed or a class derived from it.
  void ImplementCopyFrom(RM_entity* source)
  {
    g_calls.push_back("copy Typed");
    m_type = static_cast<Typed*>(source)->m_type;
  }
  void implement_destroy() { g_calls.push_back("destroy Typed"); }
  void implement_post_load() { g_calls.push_back("post_load Typed"); }
  // Setting pass to false ends the host's pass but not the chain of hooks: Set's hook still runs
  // after this one, as the hook-chain test expects.
  void implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId& attribute,
                                  OM::MethodicObject*, const OM::ChangedFlags&, bool* pass)
  {
    g_calls.push_back(std::string("notify Typed ") + attribute.Name());
    *pass = false;
  }
  // Chooses the action for the whole chain, because Set's hook leaves the argument alone. The
  // referrer is then updated and loses the element, while the referrer itself stays.
  void implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&,
                                      OM::MethodicObject*, OM_deleted_ref_action_t* action)
  {
    g_calls.push_back("deleted Typed");
    *action = OM_deleted_ref_update_referrer;
  }
};

// Concrete middle class with a variable array of references; its hooks are private.
class Set : public Schema::Generated<Set, Typed>
{
  MF_SCHEMA_CLASS(Set);

public:
  static constexpr const char* kClassName = "Vorn::SchemaTest::Set";
  static int                   ThisClassId;
  static OM::AttributeId       m_partsAttId;

  // Holds tags and not pointers; the helpers that set an element also record the referrer on the
  // referenced object.
  OM::Vla<tag_t> m_parts;

  // Implementing this makes Set a class that can be created; Typed cannot be.
  void Pure() override {}

protected:
  Set() = default;

private:
  // Copies nothing, so m_parts of the target stays as it was; only the place of the call in the
  // log matters.
  void ImplementCopyFrom(RM_entity*) { g_calls.push_back("copy Set"); }
  void implement_destroy() { g_calls.push_back("destroy Set"); }
  // The last argument is left untouched, so the false written by Typed's hook stands.
  void implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId&, OM::MethodicObject*,
                                  const OM::ChangedFlags&, bool*)
  {
    g_calls.push_back("notify Set");
  }
  void implement_on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&,
                                      OM::MethodicObject*, OM_deleted_ref_action_t*)
  {
    g_calls.push_back("deleted Set");
  }
};

// Feature-like leaf: adds four interfaces, implements only IFeature::GetType, declares no hooks.
class Shape
    : public Schema::Generated<Shape, Set, IFeature, IFeatureLink, IGeometry, IMachiningFeature>
{
  MF_SCHEMA_CLASS(Shape);

public:
  static constexpr const char* kClassName = "Vorn::SchemaTest::Shape";
  static int                   ThisClassId;

  // Forwards to the implementation in Typed, so the answer is whatever m_type holds.
  UString GetType() const override { return GetObjectType(); }

protected:
  Shape() = default;
};

// Zero is only the value before registration; afterwards each holds the class id that the host
// knows the class by, so it must not be used before RegisterFamily has run.
int             Typed::ThisClassId = 0;
int             Set::ThisClassId   = 0;
int             Shape::ThisClassId = 0;
OM::AttributeId Typed::m_typeAttId;
OM::AttributeId Set::m_partsAttId;

constexpr const char* kSchema = "Vorn::SchemaTest::Family";

// The registration is a function-local static: the first call registers the family, and later
// calls return the same object, so each test may call it.
const Schema::SchemaRegistration& RegisterFamily()
{
  using namespace OM;
  // Each row ties a C++ member to its attribute id, name and number. The string needs no reference
  // word, so the registered attribute carries 0 there.
  static const AttributeDescription kTypedRows[] = {
      Schema::Row<&Typed::m_type>(Typed::m_typeAttId, "m_type", 402, 0x10000200,
                                  TypeWord(kTypeUString)),
  };
  // A row for an array of references also names the class that its elements must refer to. The
  // number 601 given here is what m_partsAttId.Number() answers later.
  static const AttributeDescription kSetRows[] = {
      Schema::Row<&Set::m_parts>(Set::m_partsAttId, "m_parts", 601, 0x1A04200,
                                 TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                                 "Vorn::OM::TaggedObject"),
  };
  // Leaf first: both parents are registered after it.
  static const Schema::SchemaRegistration registration(
      kSchema, 4,
      {Schema::Describe<Shape>(100, 0x0, "Vorn::SchemaTest::Set"),
       Schema::Describe<Set>(600, 0x0, kSetRows, "Vorn::SchemaTest::Typed", 0xB0972C96),
       Schema::Describe<Typed>(400, 0x1, kTypedRows, "Vorn::CSO", 0x463E5B66)});
  return registration;
}
} // namespace Vorn::SchemaTest

namespace
{
using SchemaTest::g_calls;
using SchemaTest::Set;
using SchemaTest::Shape;
using SchemaTest::Typed;

class SchemaConventionTest : public ::testing::Test
{
protected:
  // The family is registered before the session is emptied, and the log is cleared last so that
  // nothing from the set-up remains in it.
  void SetUp() override
  {
    Vorn::SchemaTest::RegisterFamily();
    OM::ResetSessionForTesting();
    g_calls.clear();
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // Runs the call and returns a copy of the host error it raised, so that a test can check code,
  // file and message in one expression. An exception of another type passes through and fails the
  // test.
  static Error::Exception raised(const std::function<void()>& call)
  {
    try
    {
      call();
    }
    catch (const Error::Exception& e)
    {
      return e;
    }
    // Marks the test as failed but goes on; the code 0 returned below then fails the caller's
    // comparison too.
    ADD_FAILURE() << "nothing raised";
    return Error::Exception(0, "", 0, "");
  }
};
} // namespace

TEST_F(SchemaConventionTest, RegistersTheTableAsDataAndCreatesAChildRegisteredBeforeItsParents)
{
  // Still 3 when asked again, because a repeated call registers nothing new.
  EXPECT_EQ(Vorn::SchemaTest::RegisterFamily().RegisteredCount(), 3);
  const OM::ClassInfo* shape = OM::FindClassByName("Vorn::SchemaTest::Shape");
  const OM::ClassInfo* typed = OM::FindClassByName("Vorn::SchemaTest::Typed");
  ASSERT_NE(shape, nullptr);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(shape->classId, Shape::ThisClassId);
  EXPECT_EQ(shape->schema, Vorn::SchemaTest::kSchema);
  EXPECT_EQ(shape->schemaVersion, 4);
  // Shape is described without rows, so its layout is the empty one, although it inherits
  // attributes from Set and Typed.
  EXPECT_EQ(shape->layoutChecksum, OM::kEmptyLayoutChecksum);
  EXPECT_TRUE(shape->attributes.empty());
  EXPECT_EQ(typed->create, nullptr); // abstract: no objects, no callbacks
  EXPECT_EQ(typed->size, nullptr);
  EXPECT_EQ(typed->attributes.at(0).referenceWord, 0u);
  EXPECT_EQ(std::string(Set::m_partsAttId.Name()), "m_parts");
  EXPECT_EQ(Set::m_partsAttId.Number(), 601u);

  Shape* made = Schema::NewObject<Shape>();
  ASSERT_NE(made, nullptr);
  // Exact class first, then the ancestor two levels up, which proves that the parent links were
  // resolved although Shape was listed before its parents.
  EXPECT_TRUE(made->IsOfClass(Shape::ThisClassId));
  EXPECT_TRUE(made->IsKindOf(Typed::ThisClassId));
  EXPECT_EQ(TAG_ask_pointer_of_tag(made->Tag()), made);
  // Creating by class id reaches the host's own check; NewObject could not be used here, as the
  // C++ class is abstract too.
  EXPECT_EQ(raised([] { OM::ObjectFactory::CreateObject(Typed::ThisClassId, 1, nullptr); }).code(),
            OM::kErrorAbstractClass);
  // The create callback the host calls on load answers null for null memory.
  EXPECT_EQ(Schema::CreateCallback<Shape>(nullptr, 1, nullptr), nullptr);
}

TEST_F(SchemaConventionTest, InterfaceLookUpFallsThroughTheParentsToTheHostBase)
{
  Shape*      shape  = Schema::NewObject<Shape>();
  // The look-ups start from the host's base type, as the host does it, and not from Shape, where
  // the compiler already knows the interfaces.
  OM::Object* object = shape;
  struct Case
  {
    const char*           name;
    const std::type_info& type;
    // Each interface is a base subobject with an address of its own, so the expected pointer comes
    // from a static_cast that makes the same adjustment.
    OM::IBaseOMInterface* expected;
  };
  const Case cases[] = {
      {"Vorn::Cam::IFeature", typeid(IFeature), static_cast<IFeature*>(shape)},
      {"Vorn::Cam::IFeatureLink", typeid(IFeatureLink), static_cast<IFeatureLink*>(shape)},
      {"Vorn::Cam::IGeometry", typeid(IGeometry), static_cast<IGeometry*>(shape)},
      {"Vorn::Cam::IMachiningFeature", typeid(IMachiningFeature),
       static_cast<IMachiningFeature*>(shape)},
      // Added by the root two levels up.
      {"Vorn::Cam::ITypedObject", typeid(ITypedObject), static_cast<ITypedObject*>(shape)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    void* byName = object->GetInterfaceByName(c.name);
    // Compared as void pointers, because a look-up returning the object's address instead of the
    // interface's would break every virtual call made through it.
    EXPECT_EQ(byName, static_cast<void*>(c.expected));
    EXPECT_EQ(object->GetInterfaceByTypeInfo(c.type), byName);
    // The way back: from any interface to the one object, through both the plain and the const
    // overload.
    EXPECT_EQ(c.expected->GetBaseOMObject(), object);
    EXPECT_EQ(static_cast<const OM::IBaseOMInterface*>(c.expected)->GetBaseOMObject(), object);
    // No object, no interface.
    EXPECT_EQ(Schema::GetInterfaceByName(nullptr, c.name), nullptr);
    EXPECT_EQ(Schema::GetInterfaceByTypeInfo(nullptr, c.type), nullptr);
  }
  auto* typed = Schema::GetInterface<ITypedObject>(object);
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->GetObjectType(), UString()); // the root's implementation answers

  // Names are compared byte for byte; what nobody adds gets the host base's answer.
  for (const char* name : {"Vorn::Cam::IFeatureX", "vorn::cam::ifeature", "Vorn::Cam::IFeatur", ""})
  {
    SCOPED_TRACE(name);
    // The qualified call skips virtual dispatch and gets the host base's own answer. The names are
    // one letter too long, in the wrong case, one letter too short and empty, so a prefix match or
    // a comparison that ignores case would show up.
    EXPECT_EQ(object->GetInterfaceByName(name), shape->CSO::GetInterfaceByName(name));
  }
  EXPECT_EQ(object->GetInterfaceByTypeInfo(typeid(int)),
            shape->CSO::GetInterfaceByTypeInfo(typeid(int)));

  // The middle class adds nothing: it answers its parent's interface and no feature interface.
  Set* set = Schema::NewObject<Set>();
  // Asked of a Set, because a Shape would answer through the interfaces it adds itself.
  EXPECT_NE(Schema::GetInterface<ITypedObject>(set), nullptr);
  EXPECT_EQ(Schema::GetInterfaceByName(set, "Vorn::Cam::IFeature"), nullptr);
}

TEST_F(SchemaConventionTest, UnimplementedInterfaceOperationsRaiseTheAbstractMethodError)
{
  Shape*             shape   = Schema::NewObject<Shape>();
  IFeature*          feature = shape;
  IFeatureLink*      link    = shape;
  IGeometry*         geo     = shape;
  IMachiningFeature* mf      = shape;
  ITypedObject*      typed   = shape;
  struct Case
  {
    const char*           method;
    const char*           source;
    // The message prints the address of the interface the call came through, so the cases keep
    // that pointer and not the address of the Shape.
    const void*           interface;
    std::function<void()> call;
  };
  Math::Vector3 axis;
  const Case    cases[] = {
         {"IMachiningFeature::CreateInstance", "Cam_IMachiningFeature_SchemaRegistrant", mf,
          [&] { mf->CreateInstance(nullptr); }},
         {"IFeature::GetAxisX", "Cam_IFeature_SchemaRegistrant", feature,
          [&] { feature->GetAxisX(axis); }},
         {"IFeature::FlipDirection", "Cam_IFeature_SchemaRegistrant", feature,
          [&] { feature->FlipDirection(true); }},
         {"IFeatureLink::GetLinkCount", "Cam_IFeatureLink_SchemaRegistrant", link,
          [&] { link->GetLinkCount(); }},
         {"IGeometry::GetPartBody", "Cam_IGeometry_SchemaRegistrant", geo,
          [&] { geo->GetPartBody(); }},
         {"ITypedObject::OnChanged", "Cam_ITypedObject_SchemaRegistrant", typed,
          [&] { typed->OnChanged(nullptr); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.method);
    const Error::Exception e = raised(c.call);
    // The code is the same for all interfaces; the file name and the method in the message tell
    // them apart.
    EXPECT_EQ(e.code(), 580203);
    EXPECT_STREQ(e.file(), c.source);
    EXPECT_EQ(e.message(),
              UString::Format("Attempt to invoke abstract method %s on &%p of class %s", c.method,
                              c.interface, "Vorn::SchemaTest::Shape")
                  .str());
  }
  // The implemented operation answers.
  shape->m_type = "ZQHOLE";
  // Goes through the interface to Shape's override, which shows that one implemented operation
  // does not disturb the others that still raise.
  EXPECT_EQ(feature->GetType(), UString("ZQHOLE"));
}

TEST_F(SchemaConventionTest, ElementSetterAppendsAtTheCountAndRefusesBeyondIt)
{
  Set*        set = Schema::NewObject<Set>();
  Set*        a   = Schema::NewObject<Set>();
  Set*        b   = Schema::NewObject<Set>();
  const auto& att = Set::m_partsAttId;
  // An array that was never allocated counts as empty instead of raising an error.
  EXPECT_EQ(Schema::GetArrayCount(set, att), 0); // never allocated

  // Index 0 equals the count 0 and appends; index 1 then equals the count 1 and appends again. The
  // third call finds index 0 taken and puts b in place of a, so the array ends as b, b and a has
  // no referrer left.
  Schema::SetReferenceElement(set, att, 0, a);
  Schema::SetReferenceElement(set, att, 1, b);
  Schema::SetReferenceElement(set, att, 0, b); // in range: replaces
  EXPECT_EQ(Schema::GetArrayCount(set, att), 2);
  EXPECT_EQ(set->m_parts, (std::vector<tag_t>{b->Tag(), b->Tag()}));
  EXPECT_EQ(Schema::GetReferenceElementAs<Set>(set, att, 1), b);
  // Two-way: the element's object knows its referrer.
  ASSERT_EQ(OM_ask_referencing_objects(a).size(), 0u);
  EXPECT_FALSE(OM_ask_referencing_objects(b).empty());

  // The count is 2, so index 2 would append and is left out of this list; 3 is the first index
  // that would leave a gap.
  for (int index : {3, 10, -1})
  {
    SCOPED_TRACE(index);
    EXPECT_EQ(raised([&] { Schema::SetReferenceElement(set, att, index, a); }).code(),
              OM::kErrorIndexOutOfRange);
    // A refused call must leave the array as it was.
    EXPECT_EQ(set->m_parts, (std::vector<tag_t>{b->Tag(), b->Tag()}));
  }
  // Reading is stricter than writing: index 2 is refused here, as there is no element at the
  // count.
  for (int index : {2, -1})
  {
    SCOPED_TRACE(index);
    EXPECT_EQ(raised([&] { Schema::GetReferenceElement(set, att, index); }).code(),
              OM::kErrorIndexOutOfRange);
  }
  const Error::Exception e = raised([&] { Schema::SetReferenceElement(set, att, 3, a); });
  // The message gives the range of the existing elements, 0 to 1, and not the index 2 at which the
  // setter would still append.
  EXPECT_EQ(e.message(), "index 3 outside 0 .. 1");
}

TEST_F(SchemaConventionTest, HookChainsRunEachLevelOnceInTheHostsOrder)
{
  Shape* target  = Schema::NewObject<Shape>();
  Shape* source  = Schema::NewObject<Shape>();
  source->m_type = "STEP";

  // Parents copy first, so a derived hook can rely on the inherited part being in place. Shape has
  // no hook, and no level is called twice on its behalf.
  target->CopyFrom(source);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"copy Typed", "copy Set"}));
  EXPECT_EQ(target->m_type, UString("STEP"));

  g_calls.clear();
  target->post_load();
  // Set declares no such hook, so the log must hold a single entry and not Typed's hook a second
  // time by inheritance.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"post_load Typed"}));

  // A referenced object changes: parent's hook first; the Typed hook stops the pass.
  Set* part = Schema::NewObject<Set>();
  // Makes target a referrer of part, which is the reason it hears about the change and the
  // deletion below.
  Schema::SetReferenceElement(target, Set::m_partsAttId, 0, part);
  g_calls.clear();
  // The change is only logged here; the update that follows delivers the notifications.
  UPDATE_log_object_changed(part, 0x1);
  UPDATE_do_update();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"notify Typed m_parts", "notify Set"}));

  // The referenced object is deleted: parent's hook first; its action asks for an update.
  g_calls.clear();
  UPDATE_log_object_to_delete(part);
  UPDATE_do_update();
  // The first two entries come from part, which is itself a Set and is destroyed from the derived
  // class up; the last two come from target, its referrer, parent first.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"destroy Set", "destroy Typed", "deleted Typed",
                                               "deleted Set"}));
  EXPECT_TRUE(target->m_parts.empty());

  // Deletion of the object itself: own hook first, then the parents'.
  g_calls.clear();
  UPDATE_log_object_to_delete(target);
  UPDATE_do_update();
  // Shape declares no destroy hook, so the chain begins at Set.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"destroy Set", "destroy Typed"}));
  // Copying made no tie between the two, so source outlives target.
  EXPECT_EQ(TAG_ask_pointer_of_tag(source->Tag()), source);
}
