#pragma once
// Vorn::Cam::FeatureMixinThread: the thread data of threaded holes and bosses as parts of older
// versions kept them, in an object of their own that the threaded feature referenced. Loading
// such a part moves the data onto the feature and deletes this object; the current library
// creates none except for that conversion.
#include "foundation/Cam_FeatureStandard.h"
#include "foundation/Cam_IFeatureThread.h"

namespace Vorn::Cam
{
class FeatureMixinThread
    : public Schema::Generated<FeatureMixinThread, FeatureStandard, IFeatureThread>
{
  MF_SCHEMA_CLASS(FeatureMixinThread);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureMixinThread";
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

  bool             IsSuppressed() const override { return false; }
  IFeature*        Clone(OM::TaggedObject* owner) const override;
  OM::UpdateResult update() override { return OM::UpdateResult::Unchanged; }

  // Conversion of a threaded feature stored with its thread in this object (versions 8 and 9):
  // this object converts itself first; for version 9 its attributes are then carried onto the
  // feature (an attribute the feature has takes the value, a missing one is added as a copy
  // owned by the feature) and this object is queued for deletion. True when the feature must
  // drop its reference.
  bool ConvertInto(FeatureStandard& feature, int version);

protected:
  FeatureMixinThread() = default;
  friend struct FeatureMixinThreadFactory;
  void InitCreateFeature(OM::TaggedObject* owner);
};

// Creation of FeatureMixinThread objects (kept inside the library).
struct FeatureMixinThreadFactory
{
  static FeatureMixinThread* CreateFeature(OM::TaggedObject* owner);
};
} // namespace Vorn::Cam
