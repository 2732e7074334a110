#pragma once
// Typed reads and writes of feature attribute values (integer, text and logical), with the
// library's precedence: the override value when the attribute is overridable and its override is
// set, else the own value, else the default value. A level counts only when its value object is
// of the named kind and set; a reader that finds none answers false and leaves its output alone.
//
// The *OverrideValue, *OwnValue and *DefaultValue readers read one level only. The writers set the
// own value and answer false for a null attribute or one whose own value is of another kind. The
// double reader is Vorn::Cam::GetAttributeValue (Cam_CSYSUtils.h); points and vectors are read by
// the process generator's functions (process/Cam_AttributeValue.h).

#include "part/Attribute.h"
#include "sys/UString.h"

namespace Vorn::Cam
{
bool GetIntegerAttributeValue(const IAttribute* attribute, int& value);
bool GetUStringAttributeValue(const IAttribute* attribute, UString& value);
bool GetBoolAttributeValue(const IAttribute* attribute, bool& value);

bool GetIntegerAttributeOverrideValue(const IAttribute* attribute, int& value);
bool GetUStringAttributeOverrideValue(const IAttribute* attribute, UString& value);
bool GetBoolAttributeOverrideValue(const IAttribute* attribute, bool& value);

bool GetIntegerAttributeOwnValue(const IAttribute* attribute, int& value);
bool GetUStringAttributeOwnValue(const IAttribute* attribute, UString& value);
bool GetBoolAttributeOwnValue(const IAttribute* attribute, bool& value);

bool GetIntegerAttributeDefaultValue(const IAttribute* attribute, int& value);
bool GetUStringAttributeDefaultValue(const IAttribute* attribute, UString& value);
bool GetBoolAttributeDefaultValue(const IAttribute* attribute, bool& value);

bool SetIntegerAttributeValue(IAttribute* attribute, int value);
bool SetDoubleAttributeValue(IAttribute* attribute, double value);
bool SetUStringAttributeValue(IAttribute* attribute, const UString& value);
bool SetBoolAttributeValue(IAttribute* attribute, bool value);
} // namespace Vorn::Cam
