// The library's attribute value precedence, override > own > default, for every value kind, on the
// host's attribute objects; and the single-level readers and own-value writers.
#include "foundation/Cam_AttributeValues.h"

#include "foundation/Cam_CSYSUtils.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/AttributeFactory.h"
#include "process/Cam_AttributeValue.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
// One value kind: how to write a level with a distinct value per level, and how to read the
// library's answer back as text (so one table serves every kind).
struct Kind
{
  // Goes into the trace text and the failure messages, so a failing run says which kind broke.
  const char*                                          name;
  // The value type handed to the attribute factory. It must fit the interface that this kind's
  // write casts to.
  IValue::ValueType                                    type;
  // The caller picks the value object of the level to fill. The number only picks the content, so
  // level 2 of the double kind writes 1.5 + 2 = 3.5 into whichever object is passed.
  std::function<void(IValue*, int level)>              write; // level 0 own, 1 override, 2 default
  // Returns the getter's own result, but fills the text even when the getter fails. The text then
  // shows the reader's start value, which lets a test check that a failed read left its output
  // alone.
  std::function<bool(const IAttribute*, std::string&)> read;
};

// The result of the cast is used unchecked, so the value object must implement V. The interface
// named in a kind's write therefore has to agree with its type field.
template <class V, class T> void put(IValue* v, const T& value)
{
  dynamic_cast<V*>(v)->SetValue(value);
}

// The first two entries must stay integer and then double, because the check on attributes of
// another kind picks its writer by index 0 or 1.
const Kind kKinds[] = {
    {"integer", IValue::VT_INTEGER, [](IValue* v, int l) { put<IValueInteger>(v, 10 + l); },
     [](const IAttribute* a, std::string& out)
     {
       // The start value -1 is none of the written 10, 11 and 12, so an untouched output cannot
       // pass for a level's value.
       int  v  = -1;
       bool ok = GetIntegerAttributeValue(a, v);
       out     = std::to_string(v);
       return ok;
     }},
    {"double", IValue::VT_DOUBLE, [](IValue* v, int l) { put<IValueDouble>(v, 1.5 + l); },
     [](const IAttribute* a, std::string& out)
     {
       // Starts outside the written 1.5, 2.5 and 3.5, for the same reason as the integer.
       double v  = -1;
       bool   ok = GetAttributeValue(a, v);
       out       = std::to_string(v);
       return ok;
     }},
    {"string", IValue::VT_USTRING,
     [](IValue* v, int l) { put<IValueUString>(v, UString("S" + std::to_string(l))); },
     [](const IAttribute* a, std::string& out)
     {
       // The written texts are "S0", "S1" and "S2", so "none" can only mean that the getter stored
       // nothing.
       UString v  = "none";
       bool    ok = GetUStringAttributeValue(a, v);
       out        = v.str();
       return ok;
     }},
    // Only two values exist: override true over own false over default true.
    {"bool", IValue::VT_BOOL, [](IValue* v, int l) { put<IValueBool>(v, l != 0); },
     [](const IAttribute* a, std::string& out)
     {
       // The start value equals the own level's false, so the text alone cannot tell an untouched
       // output from an own value. For this kind the compared return value makes the difference.
       bool v  = false;
       bool ok = GetBoolAttributeValue(a, v);
       out     = v ? "true" : "false";
       return ok;
     }},
    {"point", IValue::VT_POINT3,
     [](IValue* v, int l) { put<IValuePoint3>(v, Math::Point3(l, 0, 0)); },
     [](const IAttribute* a, std::string& out)
     {
       // Only X carries the level (0, 1 or 2), so reading X back is enough to name the winner.
       Math::Point3 v(-1, -1, -1);
       bool         ok = GetPoint3AttributeValue(a, v);
       out             = std::to_string(v.X());
       return ok;
     }},
    {"vector", IValue::VT_VECTOR3,
     [](IValue* v, int l) { put<IValueVector3>(v, Math::Vector3(0, l, 0)); },
     [](const IAttribute* a, std::string& out)
     {
       // The level is in Y here, where the point kind has it in X.
       Math::Vector3 v(-1, -1, -1);
       bool          ok = GetVector3AttributeValue(a, v);
       out              = std::to_string(v.Y());
       return ok;
     }},
};

class AttributeValuesTest : public ::testing::Test
{
protected:
  // The classes are registered before the owner is created, since the object factory finds the
  // class by its id. The reset comes before the creation too, so that the owner belongs to the
  // fresh session.
  void SetUp() override
  {
    RegisterAttributeClasses();
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    m_owner = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // Parent of the attributes that the tests create. It is made anew for each test and must not be
  // used after the reset in TearDown.
  OM::Object* m_owner = nullptr;
};
} // namespace

// Runs the eight combinations of set levels for each kind and compares both the result and the
// text with a reference attribute that holds the winner's content alone.
TEST_F(AttributeValuesTest, OverrideThenOwnThenDefaultForEveryKind)
{
  for (const Kind& kind : kKinds)
  {
    // Each set of levels that can be set; the expected answer is the first of override, own,
    // default among them.
    for (int mask = 0; mask < 8; ++mask)
    {
      // Bit 0 stands for own, bit 1 for override and bit 2 for default. Mask 6, for example, sets
      // override and default but leaves own unset.
      const bool own = mask & 1, over = mask & 2, dflt = mask & 4;
      SCOPED_TRACE(std::string(kind.name) + " own=" + std::to_string(own) +
                   " override=" + std::to_string(over) + " default=" + std::to_string(dflt));
      // A new attribute for each mask, so that no level written for an earlier mask is still set.
      AttributeOverride* a = AttributeOverrideFactory::CreateAttribute(m_owner, "A", kind.type);
      ASSERT_NE(a, nullptr);
      // Levels missing from the mask are not touched at all, so the test also relies on a newly
      // created level counting as unset.
      if (own)
        kind.write(a->GetValue(), 0);
      if (over)
        kind.write(a->GetOverrideValue(), 1);
      if (dflt)
        kind.write(a->GetDefaultValue(), 2);
      std::string expected, got;
      // Uses the level numbers of Kind::write, with -1 for no level. Mask 5 (own and default)
      // gives 0, mask 6 gives 1, mask 4 gives 2 and mask 0 gives -1.
      const int   winner = over ? 1 : own ? 0 : dflt ? 2 : -1;
      if (winner >= 0)
      {
        // The winner's content goes into the own level of a second attribute and is read by the
        // same reader, so both texts are formatted alike. For integers and mask 6 the reference
        // holds 11 and the expected text is "11".
        AttributeOverride* reference =
            AttributeOverrideFactory::CreateAttribute(m_owner, "R", kind.type);
        kind.write(reference->GetValue(), winner);
        ASSERT_TRUE(kind.read(reference, expected));
      }
      else
      {
        // With a null attribute the reader yields its start value, such as "-1" for integers. An
        // attribute with no level set must leave the output the same way.
        kind.read(nullptr, expected); // the untouched output
      }
      EXPECT_EQ(kind.read(a, got), winner >= 0);
      EXPECT_EQ(got, expected);
    }
    // An attribute of another kind has no value of this kind.
    const IValue::ValueType otherType =
        kind.type == IValue::VT_INTEGER ? IValue::VT_DOUBLE : IValue::VT_INTEGER;
    // Integer is tested against a double attribute, the other kinds against an integer one.
    AttributeOverride* other = AttributeOverrideFactory::CreateAttribute(m_owner, "O", otherType);
    // The own level is filled again right after this, so the failing read below is due to the kind
    // and not to a missing value.
    other->GetValue()->Clear();
    (otherType == IValue::VT_DOUBLE ? kKinds[1] : kKinds[0]).write(other->GetValue(), 0);
    std::string ignored;
    EXPECT_FALSE(kind.read(other, ignored)) << kind.name;
  }
}

// Reads each level by itself, then checks that the writers change the own level only and refuse
// attributes they do not fit.
TEST_F(AttributeValuesTest, SingleLevelReadersAndOwnValueWriters)
{
  AttributeOverride* a =
      AttributeOverrideFactory::CreateAttribute(m_owner, "A", IValue::VT_INTEGER);
  // Three different numbers, so a reader that took the wrong level would show up at once.
  put<IValueInteger>(a->GetOverrideValue(), 1);
  put<IValueInteger>(a->GetValue(), 2);
  put<IValueInteger>(a->GetDefaultValue(), 3);
  int v = 0;
  EXPECT_TRUE(GetIntegerAttributeOverrideValue(a, v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(GetIntegerAttributeOwnValue(a, v));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(GetIntegerAttributeDefaultValue(a, v));
  EXPECT_EQ(v, 3);

  // A plain attribute has only its own level.
  Attribute* plain = AttributeFactory::CreateAttribute(m_owner, "P", IValue::VT_USTRING);
  UString    s;
  // The writer fills the own level, which the own-value reader confirms below. The override and
  // default readers must fail even though the attribute now has a value.
  EXPECT_TRUE(SetUStringAttributeValue(plain, "M10"));
  EXPECT_FALSE(GetUStringAttributeOverrideValue(plain, s));
  EXPECT_FALSE(GetUStringAttributeDefaultValue(plain, s));
  EXPECT_TRUE(GetUStringAttributeOwnValue(plain, s));
  EXPECT_EQ(s, UString("M10"));
  bool unused = false;
  EXPECT_FALSE(GetBoolAttributeOwnValue(nullptr, unused));

  // Writers refuse another kind and a null attribute.
  EXPECT_FALSE(SetIntegerAttributeValue(plain, 4));
  EXPECT_FALSE(SetDoubleAttributeValue(plain, 4.0));
  EXPECT_FALSE(SetBoolAttributeValue(plain, true));
  EXPECT_FALSE(SetBoolAttributeValue(nullptr, true));
  // Replaces the own 2 by 5 and leaves the override at 1, which is why the two reads below give
  // different answers.
  EXPECT_TRUE(SetIntegerAttributeValue(a, 5));
  EXPECT_TRUE(GetIntegerAttributeOwnValue(a, v));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(GetIntegerAttributeValue(a, v));
  EXPECT_EQ(v, 1); // the override still wins
  Attribute* flag = AttributeFactory::CreateAttribute(m_owner, "F", IValue::VT_BOOL);
  // Starts as the opposite of the value written, so the final check fails if the reader stores
  // nothing. The double below starts at 0 against a written 2.0 for the same reason.
  bool       b    = false;
  EXPECT_TRUE(SetBoolAttributeValue(flag, true));
  EXPECT_TRUE(GetBoolAttributeValue(flag, b));
  EXPECT_TRUE(b);
  Attribute* d = AttributeFactory::CreateAttribute(m_owner, "D", IValue::VT_DOUBLE);
  double     x = 0;
  EXPECT_TRUE(SetDoubleAttributeValue(d, 2.0));
  EXPECT_TRUE(GetAttributeValue(d, x));
  EXPECT_DOUBLE_EQ(x, 2.0);
}
