/*
 * Gives typed access to attribute values by choosing a value interface for each C++ type and
 * leaving the work to shared templates. The plain readers go through ReadWithPrecedence, the
 * single-level readers pick one level and hand it to ReadLevel, and the setters share writeOwn.
 * Nothing is kept between calls, and every function reports success through its result.
 */
#include "foundation/Cam_AttributeValues.h"

#include "process/Cam_AttributeValue.h"

namespace Vorn::Cam
{
namespace
{
using namespace AttributeValue;

// V is the value interface expected and T the plain type written. The attribute's own value object
// is changed in place; it is neither created nor replaced.
template <class V, class T> bool writeOwn(IAttribute* attribute, const T& value)
{
  // dynamic_cast gives null both for a missing value object and for one of another kind, so a type
  // mismatch ends in false without a write.
  auto* typed = attribute ? dynamic_cast<V*>(attribute->GetValue()) : nullptr;
  if (!typed)
    return false;
  typed->SetValue(value);
  return true;
}
} // namespace

bool GetIntegerAttributeValue(const IAttribute* a, int& v)
{
  return ReadWithPrecedence<IValueInteger>(a, v);
}
bool GetUStringAttributeValue(const IAttribute* a, UString& v)
{
  return ReadWithPrecedence<IValueUString>(a, v);
}
bool GetBoolAttributeValue(const IAttribute* a, bool& v)
{
  return ReadWithPrecedence<IValueBool>(a, v);
}

bool GetIntegerAttributeOverrideValue(const IAttribute* a, int& v)
{
  return ReadLevel<IValueInteger>(OverrideLevel(a), v);
}
bool GetUStringAttributeOverrideValue(const IAttribute* a, UString& v)
{
  return ReadLevel<IValueUString>(OverrideLevel(a), v);
}
bool GetBoolAttributeOverrideValue(const IAttribute* a, bool& v)
{
  return ReadLevel<IValueBool>(OverrideLevel(a), v);
}

bool GetIntegerAttributeOwnValue(const IAttribute* a, int& v)
{
  return ReadLevel<IValueInteger>(OwnLevel(a), v);
}
bool GetUStringAttributeOwnValue(const IAttribute* a, UString& v)
{
  return ReadLevel<IValueUString>(OwnLevel(a), v);
}
bool GetBoolAttributeOwnValue(const IAttribute* a, bool& v)
{
  return ReadLevel<IValueBool>(OwnLevel(a), v);
}

bool GetIntegerAttributeDefaultValue(const IAttribute* a, int& v)
{
  return ReadLevel<IValueInteger>(DefaultLevel(a), v);
}
bool GetUStringAttributeDefaultValue(const IAttribute* a, UString& v)
{
  return ReadLevel<IValueUString>(DefaultLevel(a), v);
}
bool GetBoolAttributeDefaultValue(const IAttribute* a, bool& v)
{
  return ReadLevel<IValueBool>(DefaultLevel(a), v);
}

bool SetIntegerAttributeValue(IAttribute* a, int v)
{
  return writeOwn<IValueInteger>(a, v);
}
bool SetDoubleAttributeValue(IAttribute* a, double v)
{
  return writeOwn<IValueDouble>(a, v);
}
bool SetUStringAttributeValue(IAttribute* a, const UString& v)
{
  return writeOwn<IValueUString>(a, v);
}
bool SetBoolAttributeValue(IAttribute* a, bool v)
{
  return writeOwn<IValueBool>(a, v);
}
} // namespace Vorn::Cam
