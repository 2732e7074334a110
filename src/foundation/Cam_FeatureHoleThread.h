#pragma once
// Vorn::Cam::FeatureHoleThread: a threaded hole ("ZQHOLETHREAD"). Its thread data are typed
// attributes of the feature itself; parts of older versions kept them in a FeatureMixinThread
// that the feature referenced (m_threadFeature), which loading merges and deletes.
#include "foundation/Cam_FeatureHole.h"
#include "foundation/Cam_FeatureMixinThread.h"
#include "foundation/Cam_IFeatureThread.h"

namespace Vorn::Cam
{
class FeatureHoleThread : public Schema::Generated<FeatureHoleThread, FeatureHole, IFeatureThread>
{
  MF_SCHEMA_CLASS(FeatureHoleThread);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureHoleThread";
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
  bool                         IsRelevantParamIndex(int index) const override;
  // Older files: moves the thread data of the held FeatureMixinThread onto the hole.
  void Convert(int version) override;
  // Also suppressed when the linked model entity no longer matches the thread.
  bool IsSuppressed() const override;
  // A copy stays a threaded hole with this hole's attributes.
  IFeature* Clone(OM::TaggedObject* owner) const override;

  static OM::AttributeId m_threadFeatureAttId;
  tag_t                  m_threadFeature = NULL_TAG;

protected:
  FeatureHoleThread() = default;
  friend struct FeatureHoleThreadFactory;
  using FeatureHole::InitCreateFeature;
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureHole::InitCreateFeature(feature, operation, "ZQHOLETHREAD");
  }
  FeatureMixinThread* GetThread() const;
  void                SetThread(FeatureMixinThread* thread);
};

// Creation of FeatureHoleThread objects.
struct FeatureHoleThreadFactory
{
  static FeatureHoleThread* CreateFeature(OM::TaggedObject* owner);
  static FeatureHoleThread* CreateFeature(const IMachiningFeature* machiningFeature,
                                          const OPR*               operation);
};
} // namespace Vorn::Cam
