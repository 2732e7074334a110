#pragma once
// Vorn::Cam::FeatureGroupClassify: which attributes a feature process group classifies the
// features it machines together by: the attributes of the first feature that every feature has
// with an equal value (1e-10), leaving out position and orientation, in collating order. Process
// generation calls it while it builds groups; the names go to the group
// (FBM_geom::SetClassificationAttributes), also when none is kept.

#include "sys/UString.h"

#include <vector>

namespace Vorn::Cam
{
class IFeature;
class FeatureProcessGeometry;

namespace FeatureGroupClassify
{
void ClassifyByEqualNames(FeatureProcessGeometry* group, std::vector<IFeature*> features);
// The coordinate-system attributes ("X_POSITION" .. "Z_ORIENTATION_L"), without regard to case.
bool IsPositionOrOrientationName(const UString& name);
// The number (1 to 9) of a coordinate-system attribute name, without regard to case; 0 for any
// other name.
int GetPositionAttributeIndex(const UString& name);
} // namespace FeatureGroupClassify
} // namespace Vorn::Cam
