#pragma once
// Vorn::Cam::CenterHole: a centre or spot hole ("ZQHOLECENTER").
#include "foundation/Cam_FeatureStandard.h"
#include "foundation/Cam_ICenterHole.h"

namespace Vorn::Cam
{
class CenterHole : public Schema::Generated<CenterHole, FeatureStandard, ICenterHole>
{
  MF_SCHEMA_CLASS(CenterHole);

public:
  static constexpr const char* kClassName = "Vorn::Cam::CenterHole";
  static int                   ThisClassId;
  IAttribute*                  GetDepth() const override;
  IAttribute*                  GetTipAngle() const override;
  bool                         IsRelevantParamIndex(int index) const override;
  void                         FlipDirectionImpl(bool keepReference) override;
  IFeature*                    Clone(OM::TaggedObject* owner) const override;
  // By the machining feature's type: a hole (not machined at its chamfer) can turn over, a pocket
  // cannot; other kinds ask their NC feature record whether they go through.
  bool CanFlipDirection() override;

protected:
  CenterHole() = default;
  friend struct CenterHoleFactory;
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureStandard::InitCreateFeature(feature, operation, "ZQHOLECENTER");
  }
};

// Creation of CenterHole objects.
struct CenterHoleFactory
{
  static CenterHole* CreateFeature(OM::TaggedObject* owner);
  static CenterHole* CreateFeature(const IMachiningFeature* machiningFeature, const OPR* operation);
};
} // namespace Vorn::Cam
