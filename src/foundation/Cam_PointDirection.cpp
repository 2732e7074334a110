/*
 * Tests a direction against the line from the feature point to a stored point, accepting the half
 * space around it.
 */
#include "foundation/Cam_PointDirection.h"

namespace Vorn::Cam
{
PointDirection::PointDirection(const Math::Point3& point, bool reversed)
    : m_point(point), m_reversed(reversed)
{
}

MachAccessDirection* PointDirection::Clone() const
{
  return new PointDirection(*this);
}

bool PointDirection::IsDirectionAllowed(const Math::Point3&  point,
                                        const Math::Vector3& direction) const
{
  Math::Vector3 v = m_point - point;
  if (v.Length() <= 1e-6)
    return true;
  if (m_reversed)
    v = -v;
  // With m_point 10 above the feature, +Z gives 1 and passes; X gives 0 and fails.
  return Math::Dot(v / v.Length(), direction) > 1e-6;
}
} // namespace Vorn::Cam
