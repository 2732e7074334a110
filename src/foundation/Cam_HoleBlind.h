#pragma once
// Vorn::Cam::HoleBlind: a blind hole of older parts, loaded and used as a FeatureHole; no new ones
// are made.
#include "foundation/Cam_FeatureHole.h"
#include "foundation/Cam_IFeatureHoleBlind.h"

namespace Vorn::Cam
{
class HoleBlind : public Schema::Generated<HoleBlind, FeatureHole, IFeatureHoleBlind>
{
  MF_SCHEMA_CLASS(HoleBlind);

public:
  static constexpr const char* kClassName = "Vorn::Cam::HoleBlind";
  static int                   ThisClassId;
  IAttribute*                  GetBottomTipDepth() const override;
  IFeature*                    Clone(OM::TaggedObject*) const override { return nullptr; }

protected:
  HoleBlind() = default;
};
} // namespace Vorn::Cam
