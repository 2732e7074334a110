#pragma once
// Vorn::Cam::IChamferHole: a feature seen as the chamfer at a hole edge: hole diameter, countersink
// diameter, included angle.
//
// The getters hand out the feature's own attributes (null when it has none of that name); the
// caller does not own them. Operations that a class does not implement raise 580203 (see
// schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class IChamferHole : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IChamferHole";

  virtual IAttribute* GetDiameter() const;
  virtual IAttribute* GetCSinkDiameter() const;
  virtual IAttribute* GetTipAngle() const;

protected:
  IChamferHole()           = default;
  ~IChamferHole() override = default;
};
} // namespace Vorn::Cam
