#pragma once
// Vorn::Cam::MachAccessDirection: from where a tool may reach a feature. One question: is this
// direction, at this point of a feature, allowed? The recogniser uses it to choose between
// alternative feature directions, the engine filters to filter by direction, process generation to
// keep the features that the machine coordinate system reaches.
//
// A small family of immutable value objects (no object-model class): AxisDirection,
// PointDirection, VectorDirection and McsDirection. Callers keep them by value or through the
// host's shared pointer and copy them with Clone. Directions are expected as unit vectors, points
// in part units.

#include "sys/Point3.h"
#include "sys/Vector3.h"

namespace Vorn::Cam
{
class MachAccessDirection
{
public:
  virtual ~MachAccessDirection() = default;
  // A new copy of the object's own kind; the caller owns it.
  virtual MachAccessDirection* Clone() const                                            = 0;
  virtual bool                 IsDirectionAllowed(const Math::Point3&  point,
                                                  const Math::Vector3& direction) const = 0;

protected:
  MachAccessDirection()                                      = default;
  MachAccessDirection(const MachAccessDirection&)            = default;
  MachAccessDirection& operator=(const MachAccessDirection&) = default;
};
} // namespace Vorn::Cam
