#pragma once
// Vorn::Cam::IFilterDirection: configuration of the feature-direction filter (kind 2 of the filter
// factory): the directions a feature's Z axis must be parallel or anti-parallel to, within an
// angle tolerance in degrees (1e-6 until set). An empty list lets nothing pass.

#include "sys/Vector3.h"

#include <vector>

namespace Vorn::Cam
{
class IFilterDirection
{
public:
  virtual void SetDirections(const std::vector<Math::Vector3>& directions) = 0;
  virtual void ClearDirections()                                           = 0;
  virtual void SetTolerance(double degrees)                                = 0;
  virtual ~IFilterDirection()                                              = default;

protected:
  IFilterDirection() = default;
};
} // namespace Vorn::Cam
