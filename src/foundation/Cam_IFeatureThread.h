#pragma once
// Vorn::Cam::IFeatureThread: a feature seen as a thread: pitch, form, length, diameters, hand,
// taper, starts, the thread table entries and the tap drill size.
//
// The getters hand out the feature's own attributes (null when it has none of that name); the
// caller does not own them. Operations that a class does not implement raise 580203 (see
// schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class IFeatureThread : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureThread";

  virtual IAttribute* GetThreadPitch() const;
  virtual IAttribute* GetThreadForm() const;
  virtual IAttribute* GetThreadLength() const;
  virtual IAttribute* GetThreadMajorDiameter() const;
  virtual IAttribute* GetThreadMinorDiameter() const;
  virtual IAttribute* GetThreadRightHanded() const;
  virtual IAttribute* GetThreadTapered() const;
  virtual IAttribute* GetThreadNrOfStarts() const;
  virtual IAttribute* GetThreadTableForm() const;
  virtual IAttribute* GetThreadTableCallOut() const;
  virtual IAttribute* GetThreadTableStandard() const;
  virtual IAttribute* GetThreadTableRadialEngage() const;
  virtual IAttribute* GetTapDrillSize() const;

protected:
  IFeatureThread()           = default;
  ~IFeatureThread() override = default;
};
} // namespace Vorn::Cam
