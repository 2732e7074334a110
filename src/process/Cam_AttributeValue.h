#pragma once
// Reading and writing feature attribute values by value kind.
//
// A feature attribute keeps up to three values: an override (when the attribute is an
// IAttributeOverride), its own value, and a default (when it is an IAttributeDefault). Wherever
// the library reads "the" value of an attribute it takes the first of override, own, default that
// is of the requested kind and set. The override writers change only the override value: an
// attribute without override, or with an override of another kind, is left as it is and the
// writer answers false. Null attributes give false everywhere.
//
// Points and vectors are in part units.

#include "part/Attribute.h"
#include "part/AttributeValue.h"
#include "sys/Point3.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

namespace Vorn::Cam
{
namespace AttributeValue
{
// The value object of each level, or null when the attribute lacks the level.
inline const IValue* OverrideLevel(const IAttribute* attribute)
{
  const auto* side = dynamic_cast<const IAttributeOverride*>(attribute);
  return side ? side->GetOverrideValue() : nullptr;
}
inline const IValue* OwnLevel(const IAttribute* attribute)
{
  return attribute ? attribute->GetValue() : nullptr;
}
inline const IValue* DefaultLevel(const IAttribute* attribute)
{
  const auto* side = dynamic_cast<const IAttributeDefault*>(attribute);
  return side ? side->GetDefaultValue() : nullptr;
}

// The value of one level when it is of kind V (IValueDouble, ...) and set.
template <class V, class T> bool ReadLevel(const IValue* level, T& value)
{
  const auto* typed = dynamic_cast<const V*>(level);
  if (!typed || !typed->IsSet())
    return false;
  value = typed->GetValue();
  return true;
}

// Override, own, default: the first of kind V that is set. value is unchanged when none is.
template <class V, class T> bool ReadWithPrecedence(const IAttribute* attribute, T& value)
{
  return attribute &&
         (ReadLevel<V>(OverrideLevel(attribute), value) ||
          ReadLevel<V>(OwnLevel(attribute), value) || ReadLevel<V>(DefaultLevel(attribute), value));
}

// Writes the override value when the attribute has one of kind V.
template <class V, class T> bool WriteOverride(IAttribute* attribute, const T& value)
{
  auto* side  = dynamic_cast<IAttributeOverride*>(attribute);
  auto* typed = side ? dynamic_cast<V*>(side->GetOverrideValue()) : nullptr;
  if (!typed)
    return false;
  typed->SetValue(value);
  return true;
}
} // namespace AttributeValue

bool GetPoint3AttributeValue(const IAttribute* attribute, Math::Point3& value);
bool GetVector3AttributeValue(const IAttribute* attribute, Math::Vector3& value);

bool SetIntegerOverrideValue(IAttribute* attribute, int value);
bool SetDoubleOverrideValue(IAttribute* attribute, double value);
bool SetUStringOverrideValue(IAttribute* attribute, const UString& value);
bool SetBoolOverrideValue(IAttribute* attribute, bool value);
} // namespace Vorn::Cam
