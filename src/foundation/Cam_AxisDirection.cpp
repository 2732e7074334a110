#include "foundation/Cam_AxisDirection.h"

#include <cmath>

namespace Vorn::Cam
{
AxisDirection::AxisDirection(const Math::Point3& origin, const Math::Vector3& axis, bool reversed)
    : m_origin(origin), m_axis(axis), m_reversed(reversed)
{
}

MachAccessDirection* AxisDirection::Clone() const
{
  return new AxisDirection(*this);
}

bool AxisDirection::IsDirectionAllowed(const Math::Point3&  point,
                                       const Math::Vector3& direction) const
{
  if (std::fabs(Math::Cross(direction, m_axis).Length() - 1.0) > 1e-6)
    return false;
  // The line through the point along the direction meets the plane through the axis that is
  // normal to the direction; a zero direction meets nothing.
  const double denominator = Math::Dot(direction, direction);
  if (denominator <= 0.0)
    return false;
  const double  t = -Math::Dot(point - m_origin, direction) / denominator;
  Math::Vector3 v = t * direction;
  if (m_reversed)
    v = -v;
  const double length = v.Length();
  if (length <= 0.0)
    return false;
  return (v / length - direction).Length() <= 1e-6;
}
} // namespace Vorn::Cam
