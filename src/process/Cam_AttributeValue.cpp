/*
 * Binds the templates of the header to one value kind per function, so that callers choose by
 * function name and need not name an interface. The getters search all three levels, while the
 * setters reach the override alone, so a successful write is what a getter of the same kind would
 * find first.
 */
#include "process/Cam_AttributeValue.h"

namespace Vorn::Cam
{
bool GetPoint3AttributeValue(const IAttribute* attribute, Math::Point3& value)
{
  return AttributeValue::ReadWithPrecedence<IValuePoint3>(attribute, value);
}

bool GetVector3AttributeValue(const IAttribute* attribute, Math::Vector3& value)
{
  return AttributeValue::ReadWithPrecedence<IValueVector3>(attribute, value);
}

bool SetIntegerOverrideValue(IAttribute* attribute, int value)
{
  return AttributeValue::WriteOverride<IValueInteger>(attribute, value);
}

bool SetDoubleOverrideValue(IAttribute* attribute, double value)
{
  return AttributeValue::WriteOverride<IValueDouble>(attribute, value);
}

bool SetUStringOverrideValue(IAttribute* attribute, const UString& value)
{
  return AttributeValue::WriteOverride<IValueUString>(attribute, value);
}

bool SetBoolOverrideValue(IAttribute* attribute, bool value)
{
  return AttributeValue::WriteOverride<IValueBool>(attribute, value);
}
} // namespace Vorn::Cam
