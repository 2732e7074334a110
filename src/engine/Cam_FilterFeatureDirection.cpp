/*
 * Compares a feature's Z axis with a configured list of directions. The setters only store values;
 * each evaluation builds its direction test from them.
 */
#include "engine/Cam_FilterFeatureDirection.h"

#include "engine/Cam_FilterInterfaces.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_VectorDirection.h"

namespace Vorn::Cam
{
FilterFeatureDirection::FilterFeatureDirection() : Filter("FeatureDirectionFilter") {}

FilterFeatureDirection::~FilterFeatureDirection() = default;

void FilterFeatureDirection::SetDirections(const std::vector<Math::Vector3>& directions)
{
  if (&directions != &m_directions)
    m_directions = directions;
}

bool FilterFeatureDirection::DoEvaluation(OM::Object* object)
{
  const IFeature* feature = FilterInterfaces::Of<IFeature>(object);
  if (!feature)
    return false;
  // Built anew for each object, so a changed list or tolerance takes effect at the next evaluation
  // without any order between the setters.
  const VectorDirection allowed(m_directions, m_tolerance);
  Math::Point3          position;
  Math::Vector3         axis;
  if (!feature->GetPosition(position) || !feature->GetAxisZ(axis))
    return false;
  return allowed.IsDirectionAllowed(position, axis);
}
} // namespace Vorn::Cam
