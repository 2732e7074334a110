#pragma once
// Vorn::Cam::FeatureBoss: the abstract base of bosses, a standing cylinder machined around; its
// depth is its "Height" (part units).
#include "foundation/Cam_FeatureStandard.h"
#include "foundation/Cam_IFeatureBoss.h"

namespace Vorn::Cam
{
class FeatureBoss : public Schema::Generated<FeatureBoss, FeatureStandard, IFeatureBoss>
{
  MF_SCHEMA_CLASS(FeatureBoss);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureBoss";
  static int                   ThisClassId;
  IAttribute*                  GetHeight() const override;
  IAttribute*                  GetDiameter() const override;
  IAttribute*                  GetThickness() const override;
  double                       GetFeatureDepth() const override;
  bool                         IsRelevantParamIndex(int index) const override;

protected:
  FeatureBoss() = default;
};
} // namespace Vorn::Cam
