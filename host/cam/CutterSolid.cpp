// The tool solid of a CUTTER, built with the solid kernel.

#include "cam/Cutter.h"

#include "kernel/qb.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <cmath>

namespace
{
[[noreturn]] void fail(const CUTTER* tool, const char* what)
{
  ERROR_RAISE(Vorn::CamHost::kErrorToolSolid, "tool %s: %s", tool->GetName().utf8(), what);
}

QB_AXIS2_sf_t basisAt(double z)
{
  QB_AXIS2_sf_t basis{};
  basis.location      = {{0.0, 0.0, z}};
  basis.axis          = {{0.0, 0.0, 1.0}};
  basis.ref_direction = {{1.0, 0.0, 0.0}};
  return basis;
}
} // namespace

tag_t CUTTER::CreateToolSolid() const
{
  double diameter = 0.0;
  if (!ask_double_value(1000, &diameter) && !ask_double_value(1176, &diameter))
    fail(this, "the diameter is not set");
  double length = 0.0;
  if (!ask_double_value(1001, &length))
    fail(this, "the length is not set");
  if (!(diameter > 0.0) || !(length > 0.0))
    fail(this, "diameter and length must be positive");

  // Part units to kernel metres.
  const tag_t  part  = PART_ask_part_of_object(Tag());
  const double scale = part != NULL_TAG ? PART_ask_part_to_kernel_scale(part) : 0.001;
  const double r     = 0.5 * diameter * scale;
  const double l     = length * scale;

  double tip        = 0.0;
  double pointAngle = 0.0;
  if (m_type == 2 && ask_double_value(1016, &pointAngle))
  {
    if (!(pointAngle > 0.0) || !(pointAngle < M_PI))
      fail(this, "the point angle must lie between 0 and 180 degrees");
    tip = r / std::tan(0.5 * pointAngle);
    if (!(tip < l))
      fail(this, "the drill point is longer than the tool");
  }

  const QB_AXIS2_sf_t shank = basisAt(tip);
  QB_BODY_t           body  = QB_ENTITY_null;
  if (QB_BODY_create_solid_cyl(r, l - tip, &shank, &body) != QB_ERROR_no_errors)
    fail(this, "the kernel could not make the shank");
  if (tip > 0.0)
  {
    const QB_AXIS2_sf_t apex = basisAt(0.0);
    QB_BODY_t           cone = QB_ENTITY_null;
    if (QB_BODY_create_solid_cone(0.0, tip, 0.5 * pointAngle, &apex, &cone) != QB_ERROR_no_errors)
    {
      QB_ENTITY_delete(1, &body);
      fail(this, "the kernel could not make the drill point");
    }
    QB_BODY_boolean_o_t options;
    options.function = QB_boolean_unite;
    QB_boolean_r_t results{};
    if (QB_BODY_boolean_2(body, 1, &cone, &options, nullptr, &results) != QB_ERROR_no_errors ||
        results.result != QB_boolean_result_success || results.n_bodies != 1)
    {
      QB_boolean_r_f(&results);
      QB_ENTITY_delete(1, &body);
      fail(this, "the kernel could not unite shank and point");
    }
    body = results.bodies[0];
    QB_boolean_r_f(&results);
  }
  return body;
}
