#pragma once
// Vorn::Cam::VectorDirection: a list of allowed directions; a direction is allowed when it is
// parallel or anti-parallel to one of them within an angle tolerance in degrees. The point is not
// used; an empty list allows nothing.

#include "foundation/Cam_MachAccessDirection.h"

#include <vector>

namespace Vorn::Cam
{
class VectorDirection : public MachAccessDirection
{
public:
  VectorDirection(const std::vector<Math::Vector3>& directions, double toleranceDegrees);
  VectorDirection(const VectorDirection&) = default;

  MachAccessDirection* Clone() const override;
  bool IsDirectionAllowed(const Math::Point3& point, const Math::Vector3& direction) const override;

private:
  std::vector<Math::Vector3> m_directions;
  double                     m_tolerance = 0.0;
};
} // namespace Vorn::Cam
