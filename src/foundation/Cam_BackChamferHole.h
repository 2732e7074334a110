#pragma once
// Vorn::Cam::BackChamferHole: a chamfer machined from the far side of the hole
// ("ZQBACKCHAMFERHOLE").
#include "foundation/Cam_ChamferHole.h"
#include "foundation/Cam_IBackHole.h"

namespace Vorn::Cam
{
class BackChamferHole : public Schema::Generated<BackChamferHole, ChamferHole, IBackHole>
{
  MF_SCHEMA_CLASS(BackChamferHole);

public:
  static constexpr const char* kClassName = "Vorn::Cam::BackChamferHole";
  static int                   ThisClassId;
  IAttribute*                  GetPreDrillDepth() const override;
  IFeature*                    Clone(OM::TaggedObject* owner) const override;
  // A back chamfer is reached from the default side up to the last front step; the back steps
  // and the entry chamfer of that step are reached from the far side.
  bool IsDefaultAccessDirectionAligned(const UString& role) const override;

protected:
  BackChamferHole() = default;
  friend struct BackChamferHoleFactory;
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    ChamferHole::InitCreateFeature(feature, operation, "ZQBACKCHAMFERHOLE");
  }
};

// Creation of BackChamferHole objects.
struct BackChamferHoleFactory
{
  static BackChamferHole* CreateFeature(OM::TaggedObject* owner);
  static BackChamferHole* CreateFeature(const IMachiningFeature* machiningFeature,
                                        const OPR*               operation);
};
} // namespace Vorn::Cam
