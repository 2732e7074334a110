// Link-only bodies of the generator's parameter transfer, geometry features, cut levels and
// step-overs, which are built elsewhere; each does nothing and answers that nothing was set.
#include "process/Cam_FeatureProcessGeneration.h"

namespace Vorn::Cam
{
bool FeatureProcessGeneration::SetParamParameters(int, PARAM*, const std::string&)
{
  return true;
}
bool FeatureProcessGeneration::SetParamUnits(int, PARAM*, const std::string&)
{
  return true;
}
bool FeatureProcessGeneration::SetListParameters(int, PARAM*, const std::string&,
                                                 std::vector<UString>&)
{
  return true;
}
bool FeatureProcessGeneration::SetKnowledgeAttributes(OPR*, const PARAM*, const std::string&)
{
  return false;
}
bool FeatureProcessGeneration::SetGeometryFeature(OPR*, PARAM*, const std::string&, IFeature*)
{
  return false;
}
bool FeatureProcessGeneration::CopyGeometryFeature(PARAM*, IFeature*)
{
  return false;
}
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
