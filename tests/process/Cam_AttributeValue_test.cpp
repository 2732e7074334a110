// Point and vector reads with the precedence override, own, default, and the override writers,
// on the host's own attribute objects.
#include "process/Cam_AttributeValue.h"

#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/AttributeFactory.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Cam;

namespace
{
class AttributeValueTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAttributeClasses();
    OmTest::RegisterTestFamily();
    OM::ResetSessionForTesting();
    m_owner = OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 1, nullptr);
  }
  void TearDown() override { OM::ResetSessionForTesting(); }

  // Every attribute gets the same name on the same owner, so tests tell them apart by the returned
  // pointer. Values are not set yet: a fresh attribute has neither override, own value nor
  // default.
  AttributeOverride* overridable(IValue::ValueType kind)
  {
    return AttributeOverrideFactory::CreateAttribute(owner(), "A", kind);
  }
  OM::Object* owner() { return m_owner; }

private:
  OM::Object* m_owner = nullptr;
};

// V must match the kind the attribute was created with, because the cast result is used without a
// check.
template <class V, class T> void set(IValue* level, const T& value)
{
  dynamic_cast<V*>(level)->SetValue(value);
}
} // namespace

TEST_F(AttributeValueTest, PointAndVectorReadsTakeOverrideThenOwnThenDefault)
{
  AttributeOverride* p = overridable(IValue::VT_POINT3);
  AttributeOverride* v = overridable(IValue::VT_VECTOR3);
  ASSERT_NE(p, nullptr);
  // Filled with a value that no level is ever given, so a failed read that wrote to its output
  // would show.
  Math::Point3  point(9, 9, 9);
  Math::Vector3 vector(9, 9, 9);
  EXPECT_FALSE(GetPoint3AttributeValue(p, point));
  EXPECT_EQ(point, Math::Point3(9, 9, 9)); // untouched without a value
  EXPECT_FALSE(GetVector3AttributeValue(nullptr, vector));

  // Only the default level is set here, so the read falls through the empty override and own
  // levels to reach it.
  set<IValuePoint3>(p->GetDefaultValue(), Math::Point3(1, 2, 3));
  set<IValueVector3>(v->GetDefaultValue(), Math::Vector3(0, 0, 1));
  ASSERT_TRUE(GetPoint3AttributeValue(p, point));
  EXPECT_EQ(point, Math::Point3(1, 2, 3));
  ASSERT_TRUE(GetVector3AttributeValue(v, vector));
  EXPECT_EQ(vector, Math::Vector3(0, 0, 1));

  // The default (1, 2, 3) stays set underneath, so this shows the own value winning over it.
  set<IValuePoint3>(p->GetValue(), Math::Point3(4, 5, 6));
  ASSERT_TRUE(GetPoint3AttributeValue(p, point));
  EXPECT_EQ(point, Math::Point3(4, 5, 6));

  set<IValuePoint3>(p->GetOverrideValue(), Math::Point3(7, 8, 9));
  ASSERT_TRUE(GetPoint3AttributeValue(p, point));
  EXPECT_EQ(point, Math::Point3(7, 8, 9));
  // Clearing unsets the override level alone, so the read drops back one step to the own value (4,
  // 5, 6) and not to the default.
  p->GetOverrideValue()->Clear();
  ASSERT_TRUE(GetPoint3AttributeValue(p, point));
  EXPECT_EQ(point, Math::Point3(4, 5, 6));

  // A point is not a vector.
  EXPECT_FALSE(GetVector3AttributeValue(p, vector));
}

TEST_F(AttributeValueTest, OverrideWritersSetOnlyAnOverrideOfTheirKind)
{
  AttributeOverride* d = overridable(IValue::VT_DOUBLE);
  ASSERT_TRUE(SetDoubleOverrideValue(d, 2.5));
  EXPECT_DOUBLE_EQ(dynamic_cast<IValueDouble*>(d->GetOverrideValue())->GetValue(), 2.5);
  // The writer leaves the own level empty; the attribute counts as overridden through its override
  // level alone.
  EXPECT_FALSE(d->GetValue()->IsSet());
  EXPECT_TRUE(d->IsOverridden());

  // Another kind, no override level, or no attribute: false and nothing changes.
  EXPECT_FALSE(SetIntegerOverrideValue(d, 3));
  EXPECT_FALSE(SetBoolOverrideValue(d, true));
  EXPECT_FALSE(SetUStringOverrideValue(d, "x"));
  // Right kind but made by the plain factory, so there is no override level to write to, and the
  // writer does not fall back to the own value.
  Attribute* plain = AttributeFactory::CreateAttribute(owner(), "B", IValue::VT_DOUBLE);
  EXPECT_FALSE(SetDoubleOverrideValue(plain, 1.0));
  EXPECT_FALSE(plain->GetValue()->IsSet());
  EXPECT_FALSE(SetDoubleOverrideValue(nullptr, 1.0));

  // Each remaining writer succeeds on its matching kind, which shows that the refusals above came
  // from the mismatch.
  AttributeOverride* i = overridable(IValue::VT_INTEGER);
  AttributeOverride* s = overridable(IValue::VT_USTRING);
  AttributeOverride* b = overridable(IValue::VT_BOOL);
  EXPECT_TRUE(SetIntegerOverrideValue(i, 7));
  EXPECT_TRUE(SetUStringOverrideValue(s, "M8"));
  EXPECT_TRUE(SetBoolOverrideValue(b, true));
  EXPECT_EQ(dynamic_cast<IValueInteger*>(i->GetOverrideValue())->GetValue(), 7);
  EXPECT_EQ(dynamic_cast<IValueUString*>(s->GetOverrideValue())->GetValue(), UString("M8"));
  EXPECT_TRUE(dynamic_cast<IValueBool*>(b->GetOverrideValue())->GetValue());
}
