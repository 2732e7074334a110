// Link-only body of the feature geometry distribution, built elsewhere.
#include "process/Cam_FeatureProcessGeneration.h"

namespace Vorn::Cam
{
bool FeatureProcessGeneration::DistributeFeatureGeometry(FeatureGeometry*)
{
  return false;
}
} // namespace Vorn::Cam
