#include "foundation/Cam_FeatureStandardFamily.h"

#include "foundation/Cam_InProcessFeature.h"

namespace Vorn::Cam
{
IFeatureSetMutator* StandardFeatureSetFactory::MakeFeatureList(OM::TaggedObject* owner)
{
  // The standard features live in the same feature lists as every in-process feature.
  return InProcessFeatureSetFactory::Create(owner);
}
} // namespace Vorn::Cam
