/*
 * Selects attribute objects by up to two tests that are combined with "and". The setters configure
 * the tests and DoEvaluation applies them to one object, reaching the host interfaces through a
 * type query instead of a cast of the object itself.
 */
#include "engine/Cam_FilterFeatureAttribute.h"

#include "om/Object.h"
#include "part/Attribute.h"

#include <algorithm>
#include <typeinfo>

namespace Vorn::Cam
{
FilterFeatureAttribute::FilterFeatureAttribute() : Filter("FilterFeatureAttribute") {}

FilterFeatureAttribute::~FilterFeatureAttribute() = default;

void FilterFeatureAttribute::SetAttributeNames(const std::vector<UString>& names)
{
  if (&names != &m_attributeNames)
    m_attributeNames = names;
}

bool FilterFeatureAttribute::DoEvaluation(OM::Object* object)
{
  if (m_overriddenOnly)
  {
    if (!object)
      return false;
    auto* side = static_cast<IAttributeOverride*>(
        object->GetInterfaceByTypeInfo(typeid(IAttributeOverride)));
    const IValue* value = side ? side->GetOverrideValue() : nullptr;
    // Offering the override interface is not enough: an attribute without a set override value
    // fails here.
    if (!value || !value->IsSet())
      return false;
  }
  // An empty list switches the name test off; it does not reject every name.
  if (!m_attributeNames.empty())
  {
    if (!object)
      return false;
    auto* attribute = static_cast<IAttribute*>(object->GetInterfaceByTypeInfo(typeid(IAttribute)));
    if (!attribute)
      return false;
    const UString name = attribute->GetName();
    return std::find(m_attributeNames.begin(), m_attributeNames.end(), name) !=
           m_attributeNames.end();
  }
  return true;
}
} // namespace Vorn::Cam
