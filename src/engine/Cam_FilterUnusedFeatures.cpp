/*
 * Asks a machining feature for its geometry groups at each evaluation and passes it when none come
 * back; no answer is remembered between calls.
 */
#include "engine/Cam_FilterUnusedFeatures.h"

#include "engine/Cam_FilterInterfaces.h"
#include "foundation/Cam_IMachiningFeature.h"

namespace Vorn::Cam
{
FilterUnusedFeatures::FilterUnusedFeatures() : Filter("UnusedFeaturesFilter") {}

FilterUnusedFeatures::~FilterUnusedFeatures() = default;

bool FilterUnusedFeatures::DoEvaluation(OM::Object* object)
{
  IMachiningFeature* feature = FilterInterfaces::Of<IMachiningFeature>(object);
  if (!feature)
    return false;
  std::vector<tag_t> groups;
  feature->GetGeometryGroups(groups);
  return groups.empty();
}
} // namespace Vorn::Cam
