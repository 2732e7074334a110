#pragma once
// Vorn::Cam::FeatureBossThread: the abstract base of threaded bosses; thread data as typed
// attributes of the feature, or in a FeatureMixinThread in parts of older versions.
#include "foundation/Cam_FeatureBoss.h"
#include "foundation/Cam_FeatureMixinThread.h"
#include "foundation/Cam_IFeatureThread.h"

namespace Vorn::Cam
{
class FeatureBossThread : public Schema::Generated<FeatureBossThread, FeatureBoss, IFeatureThread>
{
  MF_SCHEMA_CLASS(FeatureBossThread);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureBossThread";
  static int                   ThisClassId;
  IAttribute*                  GetThreadPitch() const override;
  IAttribute*                  GetThreadForm() const override;
  IAttribute*                  GetThreadLength() const override;
  IAttribute*                  GetThreadMajorDiameter() const override;
  IAttribute*                  GetThreadMinorDiameter() const override;
  IAttribute*                  GetThreadRightHanded() const override;
  IAttribute*                  GetThreadTapered() const override;
  IAttribute*                  GetThreadNrOfStarts() const override;
  IAttribute*                  GetThreadTableForm() const override;
  IAttribute*                  GetThreadTableCallOut() const override;
  IAttribute*                  GetThreadTableStandard() const override;
  IAttribute*                  GetThreadTableRadialEngage() const override;
  IAttribute*                  GetTapDrillSize() const override;

  bool IsRelevantParamIndex(int index) const override;
  void Convert(int version) override;
  // Also suppressed when the linked model entity no longer matches the thread.
  bool IsSuppressed() const override;

  static OM::AttributeId m_threadFeatureAttId;
  tag_t                  m_threadFeature = NULL_TAG;

protected:
  FeatureBossThread() = default;
  using FeatureBoss::InitCreateFeature;
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureBoss::InitCreateFeature(feature, operation, "ZQBOSSTHREAD");
  }
  FeatureMixinThread* GetThread() const;
};
} // namespace Vorn::Cam
