#pragma once
// Vorn::Cam::PointDirection: directions that point from the feature point towards a point, or away
// from it when reversed. At the point itself every direction is allowed.

#include "foundation/Cam_MachAccessDirection.h"

namespace Vorn::Cam
{
class PointDirection : public MachAccessDirection
{
public:
  PointDirection(const Math::Point3& point, bool reversed);
  PointDirection(const PointDirection&) = default;

  MachAccessDirection* Clone() const override;
  bool IsDirectionAllowed(const Math::Point3& point, const Math::Vector3& direction) const override;

private:
  Math::Point3 m_point;
  bool         m_reversed = false;
};
} // namespace Vorn::Cam
