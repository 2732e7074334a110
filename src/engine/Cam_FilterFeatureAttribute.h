#pragma once
// Vorn::Cam::FilterFeatureAttribute: the filter that selects feature attributes (host attribute
// objects) by two tests, both of which must pass:
//   - overridden only (off by default): the object is an overridable attribute whose override value
//     is set; a null object fails;
//   - names (empty by default): the attribute's name equals one of the names exactly; a null
//     object fails.
// A test that is not configured passes without looking at the object, so an unconfigured filter
// passes everything, a null object included. A list evaluation keeps the passing objects in input
// order (the host filter base). Made by FilterFactory::MakeFilter with kind 5.

#include "engine/Cam_IFilterAttribute.h"
#include "fbm/Filter.h"

namespace Vorn::Cam
{
class FilterFeatureAttribute : public Mfg::Core::Filter, public IFilterAttribute
{
public:
  FilterFeatureAttribute();
  ~FilterFeatureAttribute() override;

  void SetOverriddenOnly() override { m_overriddenOnly = true; }
  void ClearOverriddenOnly() override { m_overriddenOnly = false; }
  void SetAttributeNames(const std::vector<UString>& names) override;
  void ClearAttributeNames() override { m_attributeNames.clear(); }

protected:
  using Filter::DoEvaluation;
  bool DoEvaluation(OM::Object* object) override;

private:
  bool                 m_overriddenOnly = false;
  std::vector<UString> m_attributeNames;
};
} // namespace Vorn::Cam
