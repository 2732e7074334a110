#pragma once
// Vorn::Cam::FeatureList: the concrete feature container, with the positional changes by which
// the user reorders a set's features, and its clone. Made by FeatureListFactory::Create
// (foundation/Cam_FeatureSetServices.h), which this subsystem serves once it is loaded.

#include "feature_sets/Cam_FeatureContainer.h"
#include "feature_sets/Cam_IFeatureListMutator.h"

namespace Vorn::Cam
{
class FeatureList : public Schema::Generated<FeatureList, FeatureContainer, IFeatureListMutator>
{
  MF_SCHEMA_CLASS(FeatureList);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureList";
  static int                   ThisClassId;

  // A new list initialised in the owner (the work part for none); null when none can be made.
  static FeatureList* Create(OM::TaggedObject* owner);

  // ---- IFeatureSet ----
  // A new list in the owner (the work part for none) with this list's features and attributes;
  // null when none could be made.
  IFeatureSet* Clone(OM::TaggedObject* owner) const override;

  // ---- IFeatureListMutator ----
  bool InsertFeatureAt(int index, IFeature* feature) override;
  bool SwapFeatures(IFeature* first, IFeature* second) override;

protected:
  FeatureList() = default;
};

// Serves the feature-list entries of the feature-set services (FeatureListFactory::Create); runs
// when the library loads, and may run again (tests).
void RegisterFeatureListServices();
} // namespace Vorn::Cam
