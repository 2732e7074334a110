#pragma once
// Vorn::Cam::GrooveFeature: the base of linear and radial grooves.
#include "foundation/Cam_FeatureStandard.h"

namespace Vorn::Cam
{
class GrooveFeature : public Schema::Generated<GrooveFeature, FeatureStandard>
{
  MF_SCHEMA_CLASS(GrooveFeature);

public:
  static constexpr const char* kClassName = "Vorn::Cam::GrooveFeature";
  static int                   ThisClassId;

protected:
  GrooveFeature() = default;
};
} // namespace Vorn::Cam
