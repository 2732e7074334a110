#pragma once
// Vorn::Cam::IFeatureStandard: a feature seen as a standard machining feature: the sense in which
// the tool meets it and its location (position and axes, part units, Z the machining direction).
//
// Answered by the standard feature classes ("Vorn::Cam::IFeatureStandard") and by the feature
// adapters, which present any feature this way. Operations that a class does not implement raise
// 580203 (see schema/Schema.h).

#include "om/Object.h"
#include "sys/Point3.h"
#include "sys/Vector3.h"

namespace Vorn::Cam
{
class IFeatureStandard : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureStandard";

  // Kept in a standard feature's sub-type ("SenseForward", "SenseBackward"); anything else is none.
  enum SenseType : int
  {
    SENSE_NONE     = 0,
    SENSE_FORWARD  = 1,
    SENSE_BACKWARD = 2,
  };

  virtual SenseType GetSense() const;
  virtual void      SetSense(SenseType sense);
  virtual bool      GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                                Math::Vector3& axisZ) const;

protected:
  IFeatureStandard()           = default;
  ~IFeatureStandard() override = default;
};
} // namespace Vorn::Cam
