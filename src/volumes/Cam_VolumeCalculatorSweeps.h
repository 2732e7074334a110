#pragma once
// Solids swept from a planar profile sheet: straight along a vector (ExtrudeSheet) or round an axis
// (SpinSheet). The profile is left as it is; the swept solid is the caller's.

#include "volumes/Cam_VolumeCalculatorBase.h"

namespace Vorn::Cam
{
class VolumeCalculatorExtrudeSheet : public VolumeCalculatorBase
{
public:
  // Raises 3935035 without a profile and 3935036 for an extrusion of no length.
  bool        CheckInput() override;
  const char* GetName() const override { return "ExtrudeSheet"; }
  // Direction times distance, kernel units.
  void SetExtrusion(const Math::Vector3& extrusion) { m_extrusion = extrusion; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  Math::Vector3 m_extrusion{0.0, 0.0, 1.0};
};

class VolumeCalculatorSpinSheet : public VolumeCalculatorBase
{
public:
  // Raises 3935035 without a profile, 3935040 for an axis of no length or an angle outside
  // (0, 2 pi].
  bool        CheckInput() override;
  const char* GetName() const override { return "SpinSheet"; }
  // The axis point in part units, the angle in radians.
  void SetAxis(const Math::Point3& point, const Math::Vector3& direction)
  {
    m_point     = point;
    m_direction = direction;
  }
  void SetAngle(double angle) { m_angle = angle; }

protected:
  std::vector<int> doCreateFeatureBodies() override;

private:
  Math::Point3  m_point{0.0, 0.0, 0.0};
  Math::Vector3 m_direction{0.0, 0.0, 1.0};
  double        m_angle = 6.283185307179586;
};
} // namespace Vorn::Cam
