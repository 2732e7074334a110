#pragma once
// Vorn::Cam::IFeatureHole: a feature seen as a hole: depth, diameters, chamfers, tip and whether it
// goes through.
//
// Answered by the hole feature classes ("Vorn::Cam::IFeatureHole") and by the hole adapters. The
// attribute getters hand out the feature's own attributes (null when it has none of that name);
// the caller does not own them. Values are doubles in part units and degrees. Operations that a
// class does not implement raise 580203 (see schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class IFeatureHole : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureHole";

  virtual IAttribute* GetDepth() const;
  virtual IAttribute* GetDiameter() const;
  virtual IAttribute* GetStartDiameter() const;
  virtual IAttribute* GetTopChamferAngle() const;
  virtual IAttribute* GetTopChamferDepth() const;
  virtual IAttribute* GetBottomChamferDepth() const;
  virtual IAttribute* GetBottomChamferAngle() const;
  virtual IAttribute* GetBottomChamferRadius() const;
  virtual IAttribute* GetIsThrough() const;
  virtual IAttribute* GetTipAngle() const;
  virtual bool        IsThrough() const;
  virtual bool        GetDepthValue(double& depth) const;
  // angle: the included tip angle in degrees; tipDepth: the tip's axial height.
  virtual bool GetTipAngleValue(double& angle, double& tipDepth) const;

protected:
  IFeatureHole()           = default;
  ~IFeatureHole() override = default;
};
} // namespace Vorn::Cam
