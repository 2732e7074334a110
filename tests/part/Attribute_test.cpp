/*
 * Checks part attributes: values of six kinds kept at an own level and, for the override classes,
 * at an override and a default level too. The fixture supplies a fresh session and one owning
 * object, to which the factories attach attributes. A table of kinds pairs a write with a read
 * function, so the same level, type and undo checks run for every row, while the other tests cover
 * names, equality, copying, logging and a round trip through a part file. Values are reached
 * through an attribute's level getters and then cast to the interface of their kind.
 */
#include "part/Attribute.h"

#include "om/OmTestFamily.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"
#include "part/PartRoundTrip.h"
#include "part/UserAttribute.h"
#include "sys/Tolerance.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Vorn;
using namespace Vorn::Cam;
using OmTest::Item;
using OmTest::MakeItem;

namespace
{
class AttributeTest : public ::testing::Test
{
protected:
  // The owner is made last, after the classes are registered and the session is reset, so that it
  // belongs to the session the test body works in.
  void SetUp() override
  {
    OmTest::RegisterTestFamily();
    RegisterAttributeClasses();
    OM::ResetSessionForTesting();
    m_owner = MakeItem();
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // A plain pointer that the fixture does not delete. It belongs to the session set up above, so a
  // test that resets the session part-way has to make its own owner, as the reload test does.
  Item* m_owner = nullptr;
};

// One value kind: how to write a distinct value per level and read it back as text, so the
// level table below runs the same checks for every kind.
struct KindCase
{
  // Also the suffix of the generated test name and part of the attribute names in the reload test,
  // so it must be unique and made of letters and digits.
  const char*                               name;
  IValue::ValueType                         kind;
  std::function<void(IValue*, int)>         write; // writes the value numbered n
  // Returning text lets values of different kinds be stored and compared in one way. Both
  // functions cast to a reference, so a value of the wrong kind throws std::bad_cast rather than
  // passing unnoticed.
  std::function<std::string(const IValue*)> read;
};

std::string text(double d)
{
  // std::to_string prints six decimals, so 1.5 becomes "1.500000" and differences well below 1e-6
  // disappear. The table writes multiples of 0.5, which stay distinct.
  return std::to_string(d);
}

// The numbers 1, 2 and 3 give, for example, the integers 11, 12 and 13 or the doubles 1.5, 3.0 and
// 4.5. A new row must give different text for neighbouring numbers, because the tests compare 1
// with 2 and 2 with 3. The row order also matters to the reload test, which finds attributes by
// their position here.
const KindCase kKinds[] = {
    {"Integer", IValue::VT_INTEGER,
     [](IValue* v, int n) { dynamic_cast<IValueInteger&>(*v).SetValue(10 + n); },
     [](const IValue* v)
     { return std::to_string(dynamic_cast<const IValueInteger&>(*v).GetValue()); }},
    {"Double", IValue::VT_DOUBLE,
     [](IValue* v, int n) { dynamic_cast<IValueDouble&>(*v).SetValue(1.5 * n); },
     [](const IValue* v) { return text(dynamic_cast<const IValueDouble&>(*v).GetValue()); }},
    {"UString", IValue::VT_USTRING,
     [](IValue* v, int n)
     { dynamic_cast<IValueUString&>(*v).SetValue(UString::Format("value %d", n)); },
     [](const IValue* v)
     { return std::string(dynamic_cast<const IValueUString&>(*v).GetValue().utf8()); }},
    {"Bool", IValue::VT_BOOL,
     // Level numbers 1, 2, 3: odd levels true, so own and default differ from override.
     [](IValue* v, int n) { dynamic_cast<IValueBool&>(*v).SetValue(n % 2 == 1); },
     [](const IValue* v)
     { return std::string(dynamic_cast<const IValueBool&>(*v).GetValue() ? "true" : "false"); }},
    {"Point3", IValue::VT_POINT3,
     [](IValue* v, int n)
     { dynamic_cast<IValuePoint3&>(*v).SetValue(Math::Point3(n, -n, 0.5 * n)); },
     [](const IValue* v)
     {
       // Number 2 writes (2, -2, 1) and reads back as "2.000000,-2.000000,1.000000". The three
       // coordinates differ, so a swapped or dropped one changes the text.
       const Math::Point3 p = dynamic_cast<const IValuePoint3&>(*v).GetValue();
       return text(p.X()) + "," + text(p.Y()) + "," + text(p.Z());
     }},
    {"Vector3", IValue::VT_VECTOR3,
     [](IValue* v, int n) { dynamic_cast<IValueVector3&>(*v).SetValue(Math::Vector3(0, n, 1)); },
     [](const IValue* v)
     {
       // Only Y follows the number, and the constant Z of 1 keeps the vector from having zero
       // length.
       const Math::Vector3 p = dynamic_cast<const IValueVector3&>(*v).GetValue();
       return text(p.X()) + "," + text(p.Y()) + "," + text(p.Z());
     }},
};

// Joins the session fixture to a table row, so SetUp runs anew for each pairing of test and kind.
class AttributeKindTest : public AttributeTest, public ::testing::WithParamInterface<KindCase>
{
};

// Cast to int, these levels index an array of three in the level test, so their values must stay
// within 0 to 2.
constexpr AttributeLevel kAllLevels[] = {AttributeLevel::Own, AttributeLevel::Override,
                                         AttributeLevel::Default};
} // namespace

// Each level stores, clears and reports "set" on its own: a fault that shares storage between
// levels, or clears all of them at once, shows here for the kind concerned.
TEST_P(AttributeKindTest, EachLevelStoresClearsAndReportsSetOnItsOwn)
{
  const KindCase&    c = GetParam();
  AttributeOverride* a = AttributeOverrideFactory::CreateAttribute(m_owner, "VALUE", c.kind);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetValueType(), c.kind);
  // A new attribute already has a value object at all three levels. "Not set" is a state of that
  // object, not a null pointer.
  for (AttributeLevel level : kAllLevels)
  {
    ASSERT_NE(a->GetLevelValue(level), nullptr);
    EXPECT_EQ(a->GetLevelValue(level)->GetType(), c.kind);
    EXPECT_FALSE(a->GetLevelValue(level)->IsSet());
  }
  // These compare addresses, not contents: the named getters and GetLevelValue must hand out the
  // same object, or a write through one would be missed through the other.
  EXPECT_EQ(a->GetValue(), a->GetLevelValue(AttributeLevel::Own));
  EXPECT_EQ(a->GetOverrideValue(), a->GetLevelValue(AttributeLevel::Override));
  EXPECT_EQ(a->GetDefaultValue(), a->GetLevelValue(AttributeLevel::Default));

  std::string written[3];
  for (AttributeLevel level : kAllLevels)
  {
    // Own, Override and Default have the values 0, 1 and 2, so they receive the numbers 1, 2 and
    // 3.
    const int n = static_cast<int>(level) + 1;
    c.write(a->GetLevelValue(level), n);
    written[static_cast<int>(level)] = c.read(a->GetLevelValue(level));
  }
  // Own and default are not compared with each other, because the Bool row writes true for both 1
  // and 3.
  EXPECT_NE(written[0], written[1]);
  EXPECT_NE(written[1], written[2]);
  EXPECT_TRUE(a->IsOverridden());

  // Each round clears one level, checks that the other two still hold their text, then fills the
  // gap again.
  for (AttributeLevel cleared : kAllLevels)
  {
    SCOPED_TRACE(static_cast<int>(cleared));
    a->GetLevelValue(cleared)->Clear();
    for (AttributeLevel level : kAllLevels)
    {
      const IValue* v = a->GetLevelValue(level);
      if (level == cleared)
        EXPECT_FALSE(v->IsSet());
      else
      {
        EXPECT_TRUE(v->IsSet());
        EXPECT_EQ(c.read(v), written[static_cast<int>(level)]);
      }
    }
    // Whether an attribute counts as overridden depends on the override level alone, so clearing
    // the own or default value leaves the answer true.
    EXPECT_EQ(a->IsOverridden(), cleared != AttributeLevel::Override);
    // Without this rewrite the next round would start with a level already empty, and its check
    // that the other levels are still set would fail.
    c.write(a->GetLevelValue(cleared), static_cast<int>(cleared) + 1);
  }
}

// A value object answers only its own kind's interface.
TEST_P(AttributeKindTest, ValueObjectIsOnlyOfItsKind)
{
  const KindCase& c = GetParam();
  Attribute*      a = AttributeFactory::CreateAttribute(m_owner, "VALUE", c.kind);
  ASSERT_NE(a, nullptr);
  const IValue* v = a->GetValue();
  // Each line compares two truth values, so for the Double row the double cast must succeed and
  // the other five must give null. A value class that answered to a second interface would fail
  // here.
  EXPECT_EQ(dynamic_cast<const IValueInteger*>(v) != nullptr, c.kind == IValue::VT_INTEGER);
  EXPECT_EQ(dynamic_cast<const IValueDouble*>(v) != nullptr, c.kind == IValue::VT_DOUBLE);
  EXPECT_EQ(dynamic_cast<const IValueUString*>(v) != nullptr, c.kind == IValue::VT_USTRING);
  EXPECT_EQ(dynamic_cast<const IValueBool*>(v) != nullptr, c.kind == IValue::VT_BOOL);
  EXPECT_EQ(dynamic_cast<const IValuePoint3*>(v) != nullptr, c.kind == IValue::VT_POINT3);
  EXPECT_EQ(dynamic_cast<const IValueVector3*>(v) != nullptr, c.kind == IValue::VT_VECTOR3);
}

// Undo to a mark puts every level back as it was, for every kind.
TEST_P(AttributeKindTest, UndoToMarkRestoresTheLevels)
{
  // Before the mark own holds number 1, default number 3 and override nothing. The edits after it
  // cover three sorts of change: filling an empty level, replacing a value and clearing one.
  const KindCase&    c = GetParam();
  AttributeOverride* a = AttributeOverrideFactory::CreateAttribute(m_owner, "VALUE", c.kind);
  c.write(a->GetValue(), 1);
  c.write(a->GetDefaultValue(), 3);
  // Taken as text before the edits, since the value objects themselves are about to change.
  const std::string own = c.read(a->GetValue()), def = c.read(a->GetDefaultValue());

  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Edit", &mark), 0);
  c.write(a->GetOverrideValue(), 2);
  // Number 2 differs from number 1 in every row, Bool included (false after true), so an own value
  // that was not restored would show.
  c.write(a->GetValue(), 2);
  a->GetDefaultValue()->Clear();
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);

  EXPECT_FALSE(a->GetOverrideValue()->IsSet());
  EXPECT_EQ(c.read(a->GetValue()), own);
  // Fatal when it fails, so the comparison below never reads a level that has no value.
  ASSERT_TRUE(a->GetDefaultValue()->IsSet());
  EXPECT_EQ(c.read(a->GetDefaultValue()), def);
}

// GoogleTest accepts only letters, digits and underscores in the generated suffix, and the
// suffixes must not repeat.
INSTANTIATE_TEST_SUITE_P(Kinds, AttributeKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AttributeTest, PlainAttributeHasNoOverrideOrDefaultLevel)
{
  Attribute* a = AttributeFactory::CreateAttribute(m_owner, "DEPTH", IValue::VT_DOUBLE);
  ASSERT_NE(a, nullptr);
  // The casts start from the base interface, so they ask the object at run time which further
  // interfaces it has.
  IAttribute* i = a;
  EXPECT_EQ(dynamic_cast<IAttributeOverride*>(i), nullptr);
  EXPECT_EQ(dynamic_cast<IAttributeDefault*>(i), nullptr);
  EXPECT_EQ(a->GetInterfaceByName("Vorn::Cam::IAttributeOverride"), nullptr);
  // GetInterfaceByName returns an untyped pointer, so it must already be the address of the
  // IAttribute part. That address may differ from the object's own when there are several base
  // classes, which is why i is compared and not a.
  EXPECT_EQ(a->GetInterfaceByName("Vorn::Cam::IAttribute"), static_cast<void*>(i));
  // A level the class does not have gives null, unlike a level that is merely unset. Code that
  // takes any Attribute has to test for this before using the result.
  EXPECT_EQ(a->GetLevelValue(AttributeLevel::Override), nullptr);
  EXPECT_EQ(a->GetLevelValue(AttributeLevel::Default), nullptr);
  EXPECT_FALSE(a->IsOverridden());
  // Writing the own value must not be mistaken for an override.
  dynamic_cast<IValueDouble*>(a->GetValue())->SetValue(4.0);
  EXPECT_FALSE(a->IsOverridden());

  // The counter-check: the same queries succeed on the override class. The owner accepts a second
  // attribute with the name "DEPTH".
  AttributeOverride* o =
      AttributeOverrideFactory::CreateAttribute(m_owner, "DEPTH", IValue::VT_DOUBLE);
  EXPECT_NE(dynamic_cast<IAttributeOverride*>(static_cast<IAttribute*>(o)), nullptr);
  EXPECT_NE(o->GetInterfaceByName("Vorn::Cam::IAttributeDefault"), nullptr);
}

TEST_F(AttributeTest, FactoriesMakeTheirClassOrNothing)
{
  auto* user =
      AttributeOverrideUserDefinedFactory::CreateAttribute(m_owner, "UDA", IValue::VT_USTRING);
  ASSERT_NE(user, nullptr);
  // IsOfClass is asked about the object's own class, IsKindOf about the classes it derives from.
  EXPECT_TRUE(user->IsOfClass(AttributeOverrideUserDefined::ThisClassId));
  EXPECT_TRUE(user->IsKindOf(AttributeOverride::ThisClassId));
  EXPECT_TRUE(user->IsKindOf(Attribute::ThisClassId));
  // A freshly made attribute starts out as new and with its status false. The reload test shows
  // the first of these changing.
  EXPECT_TRUE(user->IsNew());
  EXPECT_FALSE(user->GetStatus());
  EXPECT_EQ(OM_ask_subobject_owner(user), m_owner->Tag());

  // Counting objects around the refused calls shows that a null result leaves no half-made
  // attribute behind in the session.
  const std::size_t before = OM::ObjectCount();
  EXPECT_EQ(AttributeOverrideFactory::CreateAttribute(nullptr, "A", IValue::VT_INTEGER), nullptr);
  EXPECT_EQ(AttributeOverrideFactory::CreateAttribute(m_owner, "", IValue::VT_INTEGER), nullptr);
  // The cast forces a number that is not one of the accepted kinds past the compiler, so the
  // factory has to refuse it at run time.
  EXPECT_EQ(AttributeFactory::CreateAttribute(m_owner, "A", static_cast<IValue::ValueType>(6)),
            nullptr);
  EXPECT_EQ(OM::ObjectCount(), before);
}

// Replaced characters are not merged, so "a-b.c/d" gives three underscores. The row with the bytes
// C3 98 gives two, one for the character and one for the space, where a byte-wise replacement
// would give three. That character is a letter too, so only plain ASCII letters are kept. Empty
// input stays empty, a name the override factory refuses.
TEST_F(AttributeTest, TransformAttributeNameReplacesWhatIsNotALetterOrDigit)
{
  const struct
  {
    const char* in;
    const char* out;
  } cases[] = {
      {"DEPTH", "DEPTH"},
      {"Top Chamfer", "Top_Chamfer"},
      {"Diameter_1", "Diameter_1"},
      {"a-b.c/d", "a_b_c_d"},
      {"\xC3\x98 Dia", "__Dia"}, // a two-byte character counts once
      {"", ""},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(TransformAttributeName(c.in), UString(c.out));
  }
}

// The name text may be set to the untransformed name afterwards; the transformed name and the
// display name are kept apart from it, and all three survive undo.
TEST_F(AttributeTest, TransformedNameKeepsDisplayName)
{
  // The attribute is created under the transformed name, and the readable text is put in
  // afterwards with SetName.
  AttributeOverride* a = AttributeOverrideFactory::CreateAttribute(
      m_owner, TransformAttributeName("Hole Depth"), IValue::VT_DOUBLE);
  EXPECT_EQ(a->GetName(), UString("Hole_Depth"));
  EXPECT_EQ(a->GetDisplayName(), UString("Hole_Depth")); // none set: the name
  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Names", &mark), 0);
  // From here GetName gives "Hole Depth" while GetTransformedName still gives "Hole_Depth".
  a->SetName("Hole Depth");
  a->SetDisplayName(UString::FromUtf8("Hole depth \xC3\x98"));
  EXPECT_EQ(a->GetName(), UString("Hole Depth"));
  EXPECT_EQ(a->GetTransformedName(), UString("Hole_Depth"));
  // Compared as UTF-8 bytes, which shows that the non-ASCII character went in and came out whole.
  EXPECT_STREQ(a->GetDisplayName().utf8(), "Hole depth \xC3\x98");
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_EQ(a->GetName(), UString("Hole_Depth"));
  // With the display name undone the getter falls back to the name again, which is itself back to
  // "Hole_Depth".
  EXPECT_EQ(a->GetDisplayName(), UString("Hole_Depth"));
}

// The attribute's own equality compares names without regard to case, as feature look-ups do.
TEST_F(AttributeTest, OwnEqualityIgnoresTheCaseOfTheName)
{
  // This is the member function IsEqual, which takes no tolerance. It is distinct from the free
  // function of that name tested below.
  AttributeOverride* a =
      AttributeOverrideFactory::CreateAttribute(m_owner, "DEPTH", IValue::VT_DOUBLE);
  AttributeOverride* b =
      AttributeOverrideFactory::CreateAttribute(m_owner, "depth", IValue::VT_DOUBLE);
  AttributeOverride* c =
      AttributeOverrideFactory::CreateAttribute(m_owner, "HEIGHT", IValue::VT_DOUBLE);
  // All three get the same value, so the name is the one thing that can make a and c unequal.
  for (AttributeOverride* x : {a, b, c})
    dynamic_cast<IValueDouble*>(x->GetValue())->SetValue(5.0);
  EXPECT_TRUE(a->IsEqual(b));
  EXPECT_FALSE(a->IsEqual(c));
  EXPECT_FALSE(a->IsEqual(nullptr));
}

// Covers the free IsEqual: the kinds must match, each level must be set in both or in neither, and
// set numbers may differ by less than the tolerance.
TEST_F(AttributeTest, IsEqualComparesEachLevelWithinTolerance)
{
  const double tol   = 1e-6;
  // Gives two attributes with the same owner, name and kind and nothing set, so any inequality
  // comes from the values written later.
  auto         make2 = [&](IValue::ValueType kind)
  {
    return std::make_pair(AttributeOverrideFactory::CreateAttribute(m_owner, "X", kind),
                          AttributeOverrideFactory::CreateAttribute(m_owner, "X", kind));
  };
  auto [a, b] = make2(IValue::VT_DOUBLE);
  EXPECT_TRUE(IsEqual(a, b, tol)); // nothing set in either
  dynamic_cast<IValueDouble*>(a->GetValue())->SetValue(2.0);
  EXPECT_FALSE(IsEqual(a, b, tol)); // set against unset
  // With a tolerance of 1e-6 the offsets are 0.9e-6, which must pass, and 1.1e-6, which must not,
  // in both directions. The exact limit is left out because 2.0 plus 1e-6 is rounded in floating
  // point.
  const struct
  {
    double delta;
    bool   equal;
  } edges[] = {
      {0.0, true}, {0.9 * tol, true}, {-0.9 * tol, true}, {1.1 * tol, false}, {-1.1 * tol, false}};
  for (const auto& e : edges)
  {
    SCOPED_TRACE(e.delta);
    // Written from 2.0 afresh in each round, so the offsets do not add up.
    dynamic_cast<IValueDouble*>(b->GetValue())->SetValue(2.0 + e.delta);
    EXPECT_EQ(IsEqual(a, b, tol), e.equal);
  }
  // The override level counts on its own, even with equal own values.
  dynamic_cast<IValueDouble*>(b->GetValue())->SetValue(2.0);
  // Now b has an override and a has none, so the two differ although the number equals their own
  // value.
  dynamic_cast<IValueDouble*>(b->GetOverrideValue())->SetValue(2.0);
  EXPECT_FALSE(IsEqual(a, b, tol));

  // Only the default level is filled, which shows that it is compared as well. One coordinate
  // moves at a time, so the results fit a per-coordinate tolerance as well as one on the distance;
  // this test does not tell them apart.
  auto [p, q] = make2(IValue::VT_POINT3);
  dynamic_cast<IValuePoint3*>(p->GetDefaultValue())->SetValue(Math::Point3(1, 2, 3));
  dynamic_cast<IValuePoint3*>(q->GetDefaultValue())->SetValue(Math::Point3(1, 2, 3 + 0.9 * tol));
  EXPECT_TRUE(IsEqual(p, q, tol));
  dynamic_cast<IValuePoint3*>(q->GetDefaultValue())->SetValue(Math::Point3(1, 2 + 1.1 * tol, 3));
  EXPECT_FALSE(IsEqual(p, q, tol));

  // Text values are compared with regard to case, unlike attribute names in the member IsEqual.
  auto [s, t] = make2(IValue::VT_USTRING);
  dynamic_cast<IValueUString*>(s->GetValue())->SetValue("M8");
  dynamic_cast<IValueUString*>(t->GetValue())->SetValue("m8");
  EXPECT_FALSE(IsEqual(s, t, tol));

  // Kinds differ; null against null; null against an attribute.
  auto* i = AttributeOverrideFactory::CreateAttribute(m_owner, "X", IValue::VT_INTEGER);
  EXPECT_FALSE(IsEqual(a, i, tol));
  // Two nulls count as equal, so callers may pass missing attributes without testing them first.
  EXPECT_TRUE(IsEqual(nullptr, nullptr, tol));
  EXPECT_FALSE(IsEqual(a, nullptr, tol));
}

TEST_F(AttributeTest, TakeOverValueCopiesEveryLevelOfTheSameKindOnly)
{
  AttributeOverride* target =
      AttributeOverrideFactory::CreateAttribute(m_owner, "D", IValue::VT_INTEGER);
  // Set beforehand so that the take-over has something to clear: the 9 must vanish, not stay
  // beside the new own value of 4.
  dynamic_cast<IValueInteger*>(target->GetOverrideValue())->SetValue(9);
  Attribute* plain = AttributeFactory::CreateAttribute(m_owner, "D", IValue::VT_INTEGER);
  dynamic_cast<IValueInteger*>(plain->GetValue())->SetValue(4);
  // The status travels with the values, and true is not its starting state, so the check below
  // cannot pass by chance.
  plain->SetStatus(true);

  ASSERT_TRUE(target->TakeOverValue(plain));
  EXPECT_EQ(dynamic_cast<IValueInteger*>(target->GetValue())->GetValue(), 4);
  EXPECT_FALSE(target->GetOverrideValue()->IsSet()); // the source has no override level
  EXPECT_FALSE(target->GetDefaultValue()->IsSet());
  EXPECT_TRUE(target->GetStatus());
  // A tolerance of 0.0 asks for exact agreement. It also shows that a level the plain attribute
  // lacks compares equal to an unset level of the override class.
  EXPECT_TRUE(IsEqual(target, plain, 0.0));

  // A source of another kind is refused as a whole, and the target keeps its 4.
  Attribute* text = AttributeFactory::CreateAttribute(m_owner, "D", IValue::VT_USTRING);
  EXPECT_FALSE(target->TakeOverValue(text));
  EXPECT_FALSE(target->TakeOverValue(nullptr));
  EXPECT_EQ(dynamic_cast<IValueInteger*>(target->GetValue())->GetValue(), 4);
}

TEST_F(AttributeTest, CopyOwnedByAnotherObject)
{
  // The copy is requested through an Attribute pointer below, so the most derived class is used
  // here to show that the copy keeps the class and not just the base data.
  auto* source = AttributeOverrideUserDefinedFactory::CreateAttribute(m_owner, "Top_Chamfer",
                                                                      IValue::VT_VECTOR3);
  source->SetName("Top Chamfer");
  source->SetDisplayName("Top chamfer");
  dynamic_cast<IValueVector3*>(source->GetOverrideValue())->SetValue(Math::Vector3(0, 0, -1));
  // A second owner makes the ownership check meaningful: the copy must belong to the object passed
  // in, not to the source's owner.
  Item* other = MakeItem();

  Attribute* copy = source->CreateCopy(other);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  EXPECT_TRUE(copy->IsOfClass(AttributeOverrideUserDefined::ThisClassId));
  EXPECT_EQ(OM_ask_subobject_owner(copy), other->Tag());
  EXPECT_EQ(copy->GetName(), UString("Top Chamfer"));
  EXPECT_EQ(copy->GetTransformedName(), UString("Top_Chamfer"));
  EXPECT_EQ(copy->GetDisplayName(), UString("Top chamfer"));
  EXPECT_TRUE(copy->IsOverridden());
  EXPECT_TRUE(IsEqual(copy, source, 0.0));
  // The copy is independent of its source.
  dynamic_cast<IValueVector3*>(copy->GetLevelValue(AttributeLevel::Override))
      ->SetValue(Math::Vector3(1, 0, 0));
  // The source still has its own (0, 0, -1) after the copy was changed to (1, 0, 0), so the two do
  // not share value objects.
  EXPECT_EQ(dynamic_cast<IValueVector3*>(source->GetOverrideValue())->GetValue(),
            Math::Vector3(0, 0, -1));
  // Without an owner no copy is made, the same rule the override factory follows.
  EXPECT_EQ(source->CreateCopy(nullptr), nullptr);
}

TEST_F(AttributeTest, UpdateAttributeValueWritesTheOwnDoubleOnly)
{
  AttributeOverride* a =
      AttributeOverrideFactory::CreateAttribute(m_owner, "X_POSITION", IValue::VT_DOUBLE);
  // An existing override must survive the update, which is meant for the own level. The values
  // 1.25 and 7.0 are exact in binary, so they can be compared with plain equality.
  dynamic_cast<IValueDouble*>(a->GetOverrideValue())->SetValue(7.0);
  ASSERT_TRUE(UpdateAttributeValue(a, 1.25));
  EXPECT_EQ(dynamic_cast<IValueDouble*>(a->GetValue())->GetValue(), 1.25);
  EXPECT_EQ(dynamic_cast<IValueDouble*>(a->GetOverrideValue())->GetValue(), 7.0);

  // An unchanged value is not written again: nothing is logged for undo.
  UNDO_mark_t mark = 0;
  // The mark is set after the first write, so an entry in the undo log could only come from the
  // second call.
  ASSERT_EQ(UNDO_set_mark(UNDO_invisible, "Sync", &mark), 0);
  // True means that the attribute holds the value, not that something was written.
  ASSERT_TRUE(UpdateAttributeValue(a, 1.25));
  EXPECT_FALSE(OM::IsLoggedForUndo(a));

  Attribute* i = AttributeFactory::CreateAttribute(m_owner, "COUNT", IValue::VT_INTEGER);
  // An attribute of another kind is refused without converting the number, and its value stays
  // unset.
  EXPECT_FALSE(UpdateAttributeValue(i, 1.0));
  EXPECT_FALSE(i->GetValue()->IsSet());
  EXPECT_FALSE(UpdateAttributeValue(nullptr, 1.0));
}

// Writes are reported to the update log, so the owning feature hears of them.
TEST_F(AttributeTest, WritesAreReportedChanged)
{
  Attribute* a = AttributeFactory::CreateAttribute(m_owner, "DEPTH", IValue::VT_DOUBLE);
  // Running the update empties the log of what creating the attribute put there. The assertion
  // that follows confirms this, as otherwise the later checks would prove nothing.
  UPDATE_do_update();
  ASSERT_FALSE(UPDATE_is_object_logged(a));
  dynamic_cast<IValueDouble*>(a->GetValue())->SetValue(3.0);
  EXPECT_TRUE(UPDATE_is_object_logged(a));
  // Emptied again so that the entry found next can only come from Clear.
  UPDATE_do_update();
  a->GetValue()->Clear();
  EXPECT_TRUE(UPDATE_is_object_logged(a));
}

TEST_F(AttributeTest, PropagationLockKeepsWritesOutOfTheUpdateLog)
{
  Attribute* a = AttributeFactory::CreateAttribute(m_owner, "DEPTH", IValue::VT_DOUBLE);
  UPDATE_do_update();
  UNDO_mark_t mark = 0;
  // Needed before the writes, because the last checks undo back to this point.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Rename", &mark), 0);
  {
    Attr::ScopedChangePropagationLock outer;
    {
      // The inner lock ends before the writes. Its end must not lift the outer one, so locks have
      // to be counted or otherwise nested.
      Attr::ScopedChangePropagationLock inner;
    }
    EXPECT_TRUE(Attr::ScopedChangePropagationLock::IsLocked());
    dynamic_cast<IValueDouble*>(a->GetValue())->SetValue(3.0);
    a->SetName("Depth");
  }
  EXPECT_FALSE(Attr::ScopedChangePropagationLock::IsLocked());
  // Checked after the lock has gone: the writes made under it are not reported late either.
  EXPECT_FALSE(UPDATE_is_object_logged(a));
  EXPECT_TRUE(OM::IsLoggedForUndo(a)); // undo still has it
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_FALSE(a->GetValue()->IsSet());
}

TEST_F(AttributeTest, UndoRemovesAttributesMadeAfterTheMarkAndRestoresStatus)
{
  Attribute*  kept = AttributeFactory::CreateAttribute(m_owner, "KEPT", IValue::VT_BOOL);
  UNDO_mark_t mark = 0;
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "Add", &mark), 0);
  // Only the tag is kept, because the undo removes this object and a pointer to it would be left
  // dangling.
  const tag_t made = AttributeFactory::CreateAttribute(m_owner, "MADE", IValue::VT_BOOL)->Tag();
  kept->SetStatus(true);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  // The tag of an object removed by undo leads to null.
  EXPECT_EQ(TAG_ask_pointer_of_tag(made), nullptr);
  EXPECT_FALSE(kept->GetStatus());
}

// Names, kind, every level, status and owner come back from a part file; "is new" does not.
TEST_F(AttributeTest, SurvivesSaveAndReload)
{
  // Starts over so that the owner is created while the new part exists. The owner from SetUp
  // belongs to the earlier session and is not used here.
  OM::ResetSessionForTesting();
  const tag_t              part  = PART_create_part("Plate", PART_millimetres);
  Item*                    owner = MakeItem();
  // Holds plain text, since objects of this session cannot be compared with those of the reloaded
  // one.
  std::vector<std::string> expected;
  for (const KindCase& c : kKinds)
  {
    auto* a = AttributeOverrideUserDefinedFactory::CreateAttribute(
        owner, TransformAttributeName(UString(c.name) + " value"), c.kind);
    a->SetName(UString(c.name) + " value");
    a->SetDisplayName(UString::FromUtf8(std::string(c.name) + " \xC3\xB8"));
    c.write(a->GetValue(), 1);
    c.write(a->GetDefaultValue(), 3);
    // Filled for one kind only, so the file has to preserve both a set and an unset override
    // level.
    if (c.kind == IValue::VT_DOUBLE)
      c.write(a->GetOverrideValue(), 2);
    // True for Bool alone, so a status that was lost, or given to all attributes, would be
    // noticed.
    a->SetStatus(c.kind == IValue::VT_BOOL);
    // For Integer this is "11|13", for Double "1.500000|4.500000".
    expected.push_back(c.read(a->GetValue()) + "|" + c.read(a->GetDefaultValue()));
  }
  // Made last so that it can be found at the end of the loaded list.
  Attribute* plain = AttributeFactory::CreateAttribute(owner, "PLAIN", IValue::VT_INTEGER);
  dynamic_cast<IValueInteger*>(plain->GetValue())->SetValue(-5);

  // From here on work goes through tags of the loaded part; the pointers made above belong to the
  // session before.
  const tag_t loaded = Vorn::Test::ReloadInFreshSession(part, "attributes.prt");

  const std::vector<tag_t> items = PART_cycle_objects(loaded, Item::ThisClassId);
  ASSERT_EQ(items.size(), 1u);
  const std::vector<tag_t> attributes = PART_cycle_objects(loaded, Attribute::ThisClassId);
  // Asking for the base class also finds the derived ones: six user-defined attributes and one
  // plain one, seven in all.
  ASSERT_EQ(attributes.size(), std::size(kKinds) + 1);
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
  {
    const KindCase& c = kKinds[i];
    SCOPED_TRACE(c.name);
    // Relies on the part listing its objects in the order they were created, so that entry i
    // matches row i of the table.
    auto* a = OM::TagToTypedPointer<AttributeOverrideUserDefined>(attributes[i]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetValueType(), c.kind);
    EXPECT_EQ(a->GetName(), UString(c.name) + " value");
    EXPECT_EQ(a->GetTransformedName(), UString(c.name) + "_value");
    EXPECT_EQ(std::string(a->GetDisplayName().utf8()), std::string(c.name) + " \xC3\xB8");
    EXPECT_EQ(OM_ask_subobject_owner(a), items[0]);
    EXPECT_FALSE(a->IsNew());
    EXPECT_EQ(a->GetStatus(), c.kind == IValue::VT_BOOL);
    ASSERT_TRUE(a->GetValue()->IsSet());
    ASSERT_TRUE(a->GetDefaultValue()->IsSet());
    EXPECT_EQ(a->GetOverrideValue()->IsSet(), c.kind == IValue::VT_DOUBLE);
    EXPECT_EQ(c.read(a->GetValue()) + "|" + c.read(a->GetDefaultValue()), expected[i]);
  }
  auto* p = OM::TagToTypedPointer<Attribute>(attributes.back());
  ASSERT_NE(p, nullptr);
  // The plain attribute must come back as its own class, not as one of the override classes.
  EXPECT_TRUE(p->IsOfClass(Attribute::ThisClassId));
  EXPECT_EQ(dynamic_cast<IValueInteger*>(p->GetValue())->GetValue(), -5);
}
