// Link-only bodies of the generator's parameter transfer, geometry features, cut levels and
// step-overs, which are built elsewhere; each does nothing and answers that nothing was set.
#include "process/Cam_FeatureProcessGeneration.h"

namespace Vorn::Cam
{
bool FeatureProcessGeneration::DistributeFeatureGeometry(FeatureGeometry*)
{
  return false;
}
bool FeatureProcessGeneration::SetCutLevels(OPR*, const std::string&)
{
  return false;
}
void FeatureProcessGeneration::SetStepOvers(OPR*, const std::string&) {}
} // namespace Vorn::Cam
