#pragma once
// Vorn::Cam::IFeatureSetMutator: adds features to and removes them from a feature set, and (as an
// attribute-set mutator) its common attributes. Added features go to the end of the set.
//
// Answered by "Vorn::Cam::IFeatureSetMutator". Operations that a class does not implement raise
// 580203 (see foundation/schema/Schema.h).

#include "foundation/Cam_IAttributeSetMutator.h"

namespace Vorn::Cam
{
class IFeature;

class IFeatureSetMutator : public IAttributeSetMutator
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureSetMutator";

  // False when the feature has no object, lives in another part or is in the set already.
  virtual bool InsertFeature(IFeature* feature);
  // False when the feature is not in the set.
  virtual bool RemoveFeature(IFeature* feature);

protected:
  IFeatureSetMutator()           = default;
  ~IFeatureSetMutator() override = default;
};
} // namespace Vorn::Cam
