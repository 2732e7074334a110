/*
 * Implements the common column data of an attribute and the text-valued kind.
 */
#include "feature_sets/NavUtils_Attribute.h"

namespace Vorn::NavUtils
{
bool Attribute::Compare(const IAttribute*) const
{
  return false;
}

void Attribute::InitAttribute(OM::TaggedObject* owner, int index, const UString& name,
                              ValueType type)
{
  // Object initialisation comes before the column data; a null owner is passed on as NULL_TAG.
  init_object(owner ? owner->Tag() : NULL_TAG);
  Cam::Schema::SetMember(this, m_index, index);
  Cam::Schema::SetMember(this, m_valueType, int(type));
  Cam::Schema::SetMember(this, m_name, name);
}

bool StringAttribute::Compare(const IAttribute* other) const
{
  // The kind is tested before the text, so a text "No_MCS" does not equal a tag column that merely
  // displays "No_MCS".
  return other && other->GetValueType() == kText && other->GetStringValue().str() == m_value.str();
}

StringAttribute* StringAttributeFactory::Create(OM::TaggedObject* owner, int index,
                                                const UString& name, const UString& value)
{
  auto* attribute = Cam::Schema::NewObject<StringAttribute>();
  attribute->InitAttribute(owner, index, name, IAttribute::kText);
  Cam::Schema::SetMember(attribute, attribute->m_value, value);
  return attribute;
}
} // namespace Vorn::NavUtils
