#pragma once
// Vorn::Cam::FilterFeatureDirection: passes the features whose Z axis is parallel or anti-parallel
// to one of a list of directions, within an angle tolerance in degrees (1e-6 until set, so only an
// axis equal to a listed direction up to rounding passes). A null object, an object that is no
// feature, a feature without position or axis, and every object while the list is empty fail.
// Made by FilterFactory::MakeFilter with kind 2, named "FeatureDirectionFilter".

#include "engine/Cam_IFilterDirection.h"
#include "fbm/Filter.h"

namespace Vorn::Cam
{
class FilterFeatureDirection : public Mfg::Core::Filter, public IFilterDirection
{
public:
  FilterFeatureDirection();
  ~FilterFeatureDirection() override;

  void SetDirections(const std::vector<Math::Vector3>& directions) override;
  void ClearDirections() override { m_directions.clear(); }
  void SetTolerance(double degrees) override { m_tolerance = degrees; }

protected:
  using Filter::DoEvaluation;
  bool DoEvaluation(OM::Object* object) override;

private:
  std::vector<Math::Vector3> m_directions;
  double                     m_tolerance = 1e-6;
};
} // namespace Vorn::Cam
