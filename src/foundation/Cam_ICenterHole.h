#pragma once
// Vorn::Cam::ICenterHole: a feature seen as a centre or spot hole: depth and tip angle.
//
// The getters hand out the feature's own attributes (null when it has none of that name); the
// caller does not own them. Operations that a class does not implement raise 580203 (see
// schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class ICenterHole : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::ICenterHole";

  virtual IAttribute* GetDepth() const;
  virtual IAttribute* GetTipAngle() const;

protected:
  ICenterHole()           = default;
  ~ICenterHole() override = default;
};
} // namespace Vorn::Cam
