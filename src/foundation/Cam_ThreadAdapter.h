#pragma once
// Vorn::Cam::ThreadAdapter: any feature seen as a thread. Threaded standard features name their
// thread attributes "ThreadPitch" and so on, recognised features "THREAD_PITCH"; the first name
// is tried first. The tap-drill size falls back to the diameter of the feature seen as a hole,
// else as a boss. Every answer is an attribute of the feature (not owned by the caller).

#include "foundation/Cam_FeatureAdapter.h"
#include "foundation/Cam_IFeatureThread.h"

namespace Vorn::Cam
{
class ThreadAdapter : public FeatureAdapter, public IFeatureThread
{
public:
  explicit ThreadAdapter(IFeature* pFeature) : FeatureAdapter(pFeature) {}

  const OM::Object* GetBaseOMObject() const override { return FeatureAdapter::GetBaseOMObject(); }
  OM::Object*       GetBaseOMObject() override { return FeatureAdapter::GetBaseOMObject(); }

  IAttribute* GetThreadPitch() const override;
  IAttribute* GetThreadForm() const override;
  IAttribute* GetThreadLength() const override;
  IAttribute* GetThreadMajorDiameter() const override;
  IAttribute* GetThreadMinorDiameter() const override;
  IAttribute* GetThreadRightHanded() const override;
  IAttribute* GetThreadTapered() const override;
  IAttribute* GetThreadNrOfStarts() const override;
  IAttribute* GetThreadTableForm() const override;
  IAttribute* GetThreadTableCallOut() const override;
  IAttribute* GetThreadTableStandard() const override;
  IAttribute* GetThreadTableRadialEngage() const override;
  IAttribute* GetTapDrillSize() const override;

  // This adapter as a thread when the feature has a pitch, form, length and both diameters; null
  // otherwise.
  IFeatureThread* GetThread();

private:
  IAttribute* either(const char* first, const char* second) const;
};
} // namespace Vorn::Cam
