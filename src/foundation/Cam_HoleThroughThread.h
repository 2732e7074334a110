#pragma once
// Vorn::Cam::HoleThroughThread: a threaded through hole of older parts ("ZQHOLETHREAD"), loaded and
// used as a FeatureHoleThread. Creating one from an owner is reported as a misuse (FeatureHole is
// the class of today) and still gives an initialised object.
#include "foundation/Cam_FeatureHoleThread.h"
#include "foundation/Cam_IFeatureHoleThrough.h"

namespace Vorn::Cam
{
class HoleThroughThread
    : public Schema::Generated<HoleThroughThread, FeatureHoleThread, IFeatureHoleThrough>
{
  MF_SCHEMA_CLASS(HoleThroughThread);

public:
  static constexpr const char* kClassName = "Vorn::Cam::HoleThroughThread";
  static int                   ThisClassId;
  IAttribute*                  GetBottomChamferAngle() const override;
  IAttribute*                  GetBottomChamferDepth() const override;
  IFeature*                    Clone(OM::TaggedObject* owner) const override;

protected:
  HoleThroughThread() = default;
  friend struct HoleThroughThreadFactory;
  void InitCreateFeature(OM::TaggedObject* owner);
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureHoleThread::InitCreateFeature(feature, operation);
    SetObjectTypeImpl("ZQHOLETHREAD");
  }
};

// Creation of HoleThroughThread objects.
struct HoleThroughThreadFactory
{
  static HoleThroughThread* CreateFeature(OM::TaggedObject* owner);
  static HoleThroughThread* CreateFeature(const IMachiningFeature* machiningFeature,
                                          const OPR*               operation);
};
} // namespace Vorn::Cam
