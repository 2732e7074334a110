#include "volumes/Cam_VolumeCalculatorSweeps.h"

#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "part/Toler.h"
#include "sys/Error.h"

#include <cmath>

namespace Vorn::Cam
{
namespace
{
double length(const Math::Vector3& v)
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool finite(const Math::Vector3& v)
{
  return std::fabs(v[0]) < 1e19 && std::fabs(v[1]) < 1e19 && std::fabs(v[2]) < 1e19;
}
} // namespace

bool VolumeCalculatorExtrudeSheet::CheckInput()
{
  checkBodies();
  if (length(m_extrusion) <= 1e-10)
    ERROR_RAISE(3935036, "Extrude Depth must be greater then 0.0");
  return finite(m_extrusion);
}

std::vector<int> VolumeCalculatorExtrudeSheet::doCreateFeatureBodies()
{
  const double      distance = length(m_extrusion);
  const QB_VECTOR_t path{
      {m_extrusion[0] / distance, m_extrusion[1] / distance, m_extrusion[2] / distance}};
  QB_BODY_extrude_o_t options;
  options.end.distance = distance;
  QB_BODY_t body       = NULL_TAG;
  if (QB_BODY_extrude(getBodies().front(), &path, &options, &body) != QB_ERROR_no_errors)
    QB_ERROR_clear_last();
  const std::vector<tag_t> result = makeResultList(body);
  return {result.begin(), result.end()};
}

bool VolumeCalculatorSpinSheet::CheckInput()
{
  checkBodies();
  if (length(m_direction) <= 1e-10 || !finite(m_direction))
    ERROR_RAISE(3935040, "Spin axis vector must be non-zero and finite");
  if (m_angle < 1e-10 || m_angle > 6.283185307279586)
    ERROR_RAISE(3935040, "Spin angle must be 0 < angle <= 2*pi");
  return true;
}

std::vector<int> VolumeCalculatorSpinSheet::doCreateFeatureBodies()
{
  const tag_t profile = copyBody(getBodies().front());
  if (profile == NULL_TAG)
    return {};
  const double  s = vksfac(), l = length(m_direction);
  QB_AXIS1_sf_t axis{};
  for (int i = 0; i < 3; ++i)
  {
    axis.location.coord[i] = m_point[i] * s;
    axis.axis.coord[i]     = m_direction[i] / l;
  }
  if (QB_BODY_spin(profile, &axis, m_angle) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    QBPlus::DeleteBrevikEntity(profile);
    return {};
  }
  return {static_cast<int>(profile)};
}
} // namespace Vorn::Cam
