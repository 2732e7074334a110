#pragma once
// Vorn::Cam::ChamferHole: the chamfer at a hole's edge; its type is its creator's.
#include "foundation/Cam_FeatureStandard.h"
#include "foundation/Cam_IChamferHole.h"

namespace Vorn::Cam
{
class ChamferHole : public Schema::Generated<ChamferHole, FeatureStandard, IChamferHole>
{
  MF_SCHEMA_CLASS(ChamferHole);

public:
  static constexpr const char* kClassName = "Vorn::Cam::ChamferHole";
  static int                   ThisClassId;
  IAttribute*                  GetDiameter() const override;
  IAttribute*                  GetCSinkDiameter() const override;
  IAttribute*                  GetTipAngle() const override;
  bool                         IsRelevantParamIndex(int index) const override;
  void                         FlipDirectionImpl(bool keepReference) override;
  IFeature*                    Clone(OM::TaggedObject* owner) const override;
  // Only a chamfer of a through hole whose machined area starts on the hole's cylinder wall can
  // be machined from the other side.
  bool CanFlipDirection() override;

protected:
  ChamferHole() = default;
  friend struct ChamferHoleFactory;
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation,
                         const UString& type)
  {
    FeatureStandard::InitCreateFeature(feature, operation, type);
  }
};

// Creation of ChamferHole objects.
struct ChamferHoleFactory
{
  static ChamferHole* CreateFeature(OM::TaggedObject* owner);
  static ChamferHole* CreateFeature(const IMachiningFeature* machiningFeature, const OPR* operation,
                                    const UString& type);
};
} // namespace Vorn::Cam
