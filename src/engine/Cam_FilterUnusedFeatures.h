#pragma once
// Vorn::Cam::FilterUnusedFeatures: passes the machining features that belong to no feature
// geometry group, i.e. that no group has taken for machining yet. A null object and an object
// that is no machining feature fail. Made by FilterFactory::MakeFilter with kind 3, named
// "UnusedFeaturesFilter"; it has nothing to configure.

#include "fbm/Filter.h"

namespace Vorn::Cam
{
class FilterUnusedFeatures : public Mfg::Core::Filter
{
public:
  FilterUnusedFeatures();
  ~FilterUnusedFeatures() override;

protected:
  using Filter::DoEvaluation;
  bool DoEvaluation(OM::Object* object) override;
};
} // namespace Vorn::Cam
