#pragma once
// Vorn::Cam::HoleBlindThread: a threaded blind hole of older parts ("ZQHOLETHREAD"), loaded and
// used as a FeatureHoleThread. Creating one from an owner is reported as a misuse (FeatureHole is
// the class of today) and still gives an initialised object.
#include "foundation/Cam_FeatureHoleThread.h"
#include "foundation/Cam_IFeatureHoleBlind.h"

namespace Vorn::Cam
{
class HoleBlindThread
    : public Schema::Generated<HoleBlindThread, FeatureHoleThread, IFeatureHoleBlind>
{
  MF_SCHEMA_CLASS(HoleBlindThread);

public:
  static constexpr const char* kClassName = "Vorn::Cam::HoleBlindThread";
  static int                   ThisClassId;
  IAttribute*                  GetBottomTipDepth() const override;
  IFeature*                    Clone(OM::TaggedObject* owner) const override;

protected:
  HoleBlindThread() = default;
  friend struct HoleBlindThreadFactory;
  void InitCreateFeature(OM::TaggedObject* owner);
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureHoleThread::InitCreateFeature(feature, operation);
    SetObjectTypeImpl("ZQHOLETHREAD");
  }
};

// Creation of HoleBlindThread objects.
struct HoleBlindThreadFactory
{
  static HoleBlindThread* CreateFeature(OM::TaggedObject* owner);
  static HoleBlindThread* CreateFeature(const IMachiningFeature* machiningFeature,
                                        const OPR*               operation);
};
} // namespace Vorn::Cam
