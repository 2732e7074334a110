/*
 * Looks each object up as a feature and compares its type with the configured list, one entry
 * after the other.
 */
#include "engine/Cam_FilterFeatureType.h"

#include "engine/Cam_FilterInterfaces.h"
#include "foundation/Cam_IFeature.h"

#include <algorithm>

namespace Vorn::Cam
{
FilterFeatureType::FilterFeatureType() : Filter("FeatureTypeFilter") {}

FilterFeatureType::~FilterFeatureType() = default;

void FilterFeatureType::SetFeatureTypes(const std::vector<UString>& types)
{
  // Handing the filter its own list back is a no-op, so the list stays as it is.
  if (&types != &m_types)
    m_types = types;
}

bool FilterFeatureType::DoEvaluation(OM::Object* object)
{
  const IFeature* feature = FilterInterfaces::Of<IFeature>(object);
  if (!feature)
    return false;
  const UString type = feature->GetType();
  return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}
} // namespace Vorn::Cam
