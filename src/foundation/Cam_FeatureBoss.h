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
  // A boss is reached from either end.
  bool HasAlternativeDirection() const override { return true; }
  void FlipDirectionImpl(bool keepReference) override;

protected:
  FeatureBoss() = default;
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation,
                         const UString& type)
  {
    FeatureStandard::InitCreateFeature(feature, operation, type);
  }
};
} // namespace Vorn::Cam
