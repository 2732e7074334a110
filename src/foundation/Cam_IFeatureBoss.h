#pragma once
// Vorn::Cam::IFeatureBoss: a feature seen as a boss: height, diameter and wall thickness.
//
// The getters hand out the feature's own attributes (null when it has none of that name); the
// caller does not own them. Operations that a class does not implement raise 580203 (see
// schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class IFeatureBoss : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureBoss";

  virtual IAttribute* GetHeight() const;
  virtual IAttribute* GetDiameter() const;
  virtual IAttribute* GetThickness() const;

protected:
  IFeatureBoss()           = default;
  ~IFeatureBoss() override = default;
};
} // namespace Vorn::Cam
