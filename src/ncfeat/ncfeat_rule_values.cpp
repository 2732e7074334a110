/*
 * Translates a knowledge-engine class id into an attribute value type by a plain switch; type is
 * written just for the four listed classes, so callers must test the answer first.
 */
#include "ncfeat/ncfeat_rule_values.h"

#include "cam/Kbe.h"

namespace Vorn
{
bool NCFEAT_ask_rule_value_type(int valueClassId, Cam::IValue::ValueType* type)
{
  switch (valueClassId)
  {
  case Vorn_IM_NumberInstanceValueClassId:
    *type = Cam::IValue::VT_DOUBLE;
    return true;
  case Vorn_IM_IntegerInstanceValueClassId:
    *type = Cam::IValue::VT_INTEGER;
    return true;
  case Vorn_IM_StringInstanceValueClassId:
    *type = Cam::IValue::VT_USTRING;
    return true;
  case Vorn_IM_BooleanInstanceValueClassId:
    *type = Cam::IValue::VT_BOOL;
    return true;
  default:
    return false;
  }
}
} // namespace Vorn
