#pragma once
// Vorn::Cam::IFeatureHoleThrough: a feature seen as a through hole of older parts: the bottom
// chamfer.
//
// The getters hand out the feature's own attributes (null when it has none of that name); the
// caller does not own them. Operations that a class does not implement raise 580203 (see
// schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class IFeatureHoleThrough : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureHoleThrough";

  virtual IAttribute* GetBottomChamferAngle() const;
  virtual IAttribute* GetBottomChamferDepth() const;

protected:
  IFeatureHoleThrough()           = default;
  ~IFeatureHoleThrough() override = default;
};
} // namespace Vorn::Cam
