#pragma once
// Factories of the host attribute objects (Attribute.h).
//
// Each makes a new attribute owned by owner, in the owner's part, with the given name (callers pass
// it through TransformAttributeName first; the name becomes both the name text and the
// transformed name) and value kind, with no value set and the "is new" flag on. The attribute is
// not added to any list: the caller adds it to its feature.
//
// Answers null, and makes nothing, for a null owner, an empty name or a kind outside
// IValue::ValueType: callers take "no attribute made" as their normal answer.

#include "part/Attribute.h"

namespace Vorn::Cam
{
struct AttributeFactory
{
  static Attribute* CreateAttribute(OM::Object* owner, const UString& name, IValue::ValueType kind);
};

struct AttributeOverrideFactory
{
  static AttributeOverride* CreateAttribute(OM::Object* owner, const UString& name,
                                            IValue::ValueType kind);
};

struct AttributeOverrideUserDefinedFactory
{
  static AttributeOverrideUserDefined* CreateAttribute(OM::Object* owner, const UString& name,
                                                       IValue::ValueType kind);
};
} // namespace Vorn::Cam
