#pragma once
// Vorn::Cam::HoleThrough: a through hole of older parts ("ZQHOLE"), loaded and used as a
// FeatureHole.
#include "foundation/Cam_FeatureHole.h"
#include "foundation/Cam_IFeatureHoleThrough.h"

namespace Vorn::Cam
{
class HoleThrough : public Schema::Generated<HoleThrough, FeatureHole, IFeatureHoleThrough>
{
  MF_SCHEMA_CLASS(HoleThrough);

public:
  static constexpr const char* kClassName = "Vorn::Cam::HoleThrough";
  static int                   ThisClassId;
  // Also the hole's own getters of the same names.
  IAttribute* GetBottomChamferAngle() const override;
  IAttribute* GetBottomChamferDepth() const override;
  IFeature*   Clone(OM::TaggedObject* owner) const override;

protected:
  HoleThrough() = default;
  friend struct HoleThroughFactory;
  void InitCreateFeature(OM::TaggedObject* owner)
  {
    Feature::InitCreateFeature(owner);
    SetObjectType("ZQHOLE");
  }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureHole::InitCreateFeature(feature, operation, "ZQHOLE");
  }
};

// Creation of HoleThrough objects (kept inside the library).
struct HoleThroughFactory
{
  static HoleThrough* CreateFeature(OM::TaggedObject* owner);
  static HoleThrough* CreateFeature(const IMachiningFeature* machiningFeature,
                                    const OPR*               operation);
};
} // namespace Vorn::Cam
