#pragma once
// Vorn::Cam::McsDirection: the directions a machine reaches, read once from the machine coordinate
// system group (host PARAM) at construction: its tool-axis type (280: 0 the MCS Z axis, 1 a fixed
// axis (1202), 29 all axes), the coordinate system (59), which axes rotate (7490: 0 none, 2
// rotation about X with tilt about Z, 3 rotation about Z with tilt about X, otherwise rotation
// about Y with tilt about Z) and their limits in degrees (7491/7492 tilt, 7493/7494 rotation).
//
// A direction is allowed when its elevation above the plane normal to the rotation axis lies
// within the tilt limits and its angle about the rotation axis, measured from the tilt axis, within
// the rotation limits, each widened by the tolerance (degrees). Without an MCS, or when the MCS
// cannot be read (each such case a contract report), the object is unrestricted and allows every
// direction. The point is not used.

#include "foundation/Cam_MachAccessDirection.h"

class PARAM;

namespace Vorn::Cam
{
class McsDirection : public MachAccessDirection
{
public:
  static constexpr int PARAM_TLAXIS_TYPE_INDEX = 280;
  static constexpr int PARAM_MCS_INDEX         = 59;
  static constexpr int PARAM_tlaxis_type_all   = 29;
  static constexpr int kFixedToolAxisIndex     = 1202;
  static constexpr int kRotaryAxesIndex        = 7490;
  static constexpr int kTiltMinimumIndex       = 7491;
  static constexpr int kTiltMaximumIndex       = 7492;
  static constexpr int kRotationMinimumIndex   = 7493;
  static constexpr int kRotationMaximumIndex   = 7494;

  McsDirection();                          // no MCS, tolerance 0: unrestricted
  explicit McsDirection(const PARAM* mcs); // tolerance 1e-6 degree
  McsDirection(const PARAM* mcs, double toleranceDegrees);
  McsDirection(const McsDirection&) = default;

  MachAccessDirection* Clone() const override;
  bool IsDirectionAllowed(const Math::Point3& point, const Math::Vector3& direction) const override;

private:
  void SetMcsZ(const PARAM* mcs);
  void SetMcsFixedAxis(const PARAM* mcs);
  void SetMcsAllAxes(const PARAM* mcs);

  double        m_tolerance  = 0.0;
  bool          m_restricted = false;
  Math::Vector3 m_tiltAxis;
  Math::Vector3 m_rotationAxis;
  double        m_tiltMinimum     = 0.0;
  double        m_tiltMaximum     = 0.0;
  double        m_rotationMinimum = 0.0;
  double        m_rotationMaximum = 0.0;
};
} // namespace Vorn::Cam
