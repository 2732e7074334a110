#pragma once
// Rule values of the knowledge engine as NC feature attributes: the attribute value type that a
// rule value of each instance-value class becomes.

#include "part/AttributeValue.h"

namespace Vorn
{
// Numbers are doubles, integers integers, strings strings and logicals booleans: true and the type.
// Any other value class (a string list) has no attribute type: false, type untouched.
bool NCFEAT_ask_rule_value_type(int valueClassId, Cam::IValue::ValueType* type);
} // namespace Vorn
