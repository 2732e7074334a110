#pragma once
// Vorn::Cam::AxisDirection: directions perpendicular to an axis that point from the feature point
// towards the axis (a bore reached from its centre line), or away from it when reversed (a boss
// reached from outside).

#include "foundation/Cam_MachAccessDirection.h"

namespace Vorn::Cam
{
class AxisDirection : public MachAccessDirection
{
public:
  // axis: a unit vector.
  AxisDirection(const Math::Point3& origin, const Math::Vector3& axis, bool reversed);
  AxisDirection(const AxisDirection&) = default;

  MachAccessDirection* Clone() const override;
  // False for a direction not perpendicular to the axis (within 1e-6) and for a point that lies
  // on the plane through the origin normal to the direction.
  bool IsDirectionAllowed(const Math::Point3& point, const Math::Vector3& direction) const override;

private:
  Math::Point3  m_origin;
  Math::Vector3 m_axis;
  bool          m_reversed = false;
};
} // namespace Vorn::Cam
