/*
 * Reads boss dimensions from attributes looked up by name and tells the operation when they need
 * regenerating.
 */
#include "foundation/Cam_FeatureBoss.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "foundation/Cam_CSYSUtils.h"

namespace Vorn::Cam
{
int FeatureBoss::ThisClassId = 0;

IAttribute* FeatureBoss::GetHeight() const
{
  return GetAttributeByName("Height");
}

IAttribute* FeatureBoss::GetDiameter() const
{
  return GetAttributeByName("Diameter_1");
}

IAttribute* FeatureBoss::GetThickness() const
{
  return GetAttributeByName("THICKNESS");
}

// A missing or unreadable height gives 0.0, so callers cannot tell it from a real zero.
double FeatureBoss::GetFeatureDepth() const
{
  double height = 0.0;
  return GetAttributeValue(GetHeight(), height) ? height : 0.0;
}

bool FeatureBoss::IsRelevantParamIndex(int index) const
{
  return index == 264 || index == 265 || FeatureStandard::IsRelevantParamIndex(index);
}

// Invalidates the geometry even without an operation; the argument has no effect here.
void FeatureBoss::FlipDirectionImpl(bool)
{
  SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  if (OPR* operation = GetOperationImpl())
    operation->set_update_record(PARAM_gen_regenerate);
}
} // namespace Vorn::Cam
