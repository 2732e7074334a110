#pragma once
// Vorn::Cam::FilterFeatureType: passes the features whose engine type is one of a list (exact
// text, case included). A null object, an object that is no feature and every object while the
// list is empty fail. Made by FilterFactory::MakeFilter with kind 1, named "FeatureTypeFilter".

#include "engine/Cam_IFilterType.h"
#include "fbm/Filter.h"

namespace Vorn::Cam
{
class FilterFeatureType : public Mfg::Core::Filter, public IFilterType
{
public:
  FilterFeatureType();
  ~FilterFeatureType() override;

  void SetFeatureTypes(const std::vector<UString>& types) override;
  void ClearFeatureTypes() override { m_types.clear(); }

protected:
  using Filter::DoEvaluation;
  bool DoEvaluation(OM::Object* object) override;

private:
  std::vector<UString> m_types;
};
} // namespace Vorn::Cam
