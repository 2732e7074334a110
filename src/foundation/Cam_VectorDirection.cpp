/*
 * Tests a direction against a stored list and accepts it at the first parallel entry.
 */
#include "foundation/Cam_VectorDirection.h"

#include "sys/Vec3.h"

namespace Vorn::Cam
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
}

VectorDirection::VectorDirection(const std::vector<Math::Vector3>& directions,
                                 double                            toleranceDegrees)
    : m_directions(directions), m_tolerance(toleranceDegrees)
{
}

MachAccessDirection* VectorDirection::Clone() const
{
  // The caller owns the copy, which has its own list of directions.
  return new VectorDirection(*this);
}

bool VectorDirection::IsDirectionAllowed(const Math::Point3&, const Math::Vector3& direction) const
{
  // The parallel test gets its tolerance in radians: 2 degrees become about 0.0349.
  const double tolerance = m_tolerance * kPi / 180.0;
  for (const Math::Vector3& allowed : m_directions)
    if (VEC3_is_parallel(direction.Data(), allowed.Data(), tolerance))
      return true;
  return false;
}
} // namespace Vorn::Cam
