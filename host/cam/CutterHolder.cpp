/*
 * Answers from a tool's numeric parameters how far it reaches, and builds its holder as a kernel
 * cylinder. Parameters are read through one helper that turns an unusable value into 0, so each
 * query is a chain of fallbacks on "greater than 0". The holder test comes first in building the
 * shape, which then shares the offset rule with the maximum height, so both place the holder's
 * lower end at the same distance.
 */
#include "cam/CutterHolder.h"

#include "cam/Cutter.h"
#include "cam/Param.h"
#include "cam/ToolPathChecker.h"
#include "kernel/qb.h"
#include "part/Part.h"

#include <cmath>

using namespace Vorn::CamHost;

namespace
{
// An unset, zero, negative or NaN value comes back as 0. The tool must not be null.
double positive(const CUTTER* tool, int index)
{
  double value = 0.0;
  return tool->ask_double_value(index, &value) && value > 0.0 ? value : 0.0;
}
} // namespace

void Vorn::CamHost::DefineCutterHolderParameters()
{
  std::vector<ParamDescriptor> rows;
  for (const auto& [index, name] : {std::pair{kParamHolderDiameter, "Holder Diameter"},
                                    std::pair{kParamHolderLength, "Holder Length"},
                                    std::pair{kParamHolderOffset, "Holder Offset"}})
  {
    ParamDescriptor d;
    d.index = index;
    d.name  = name;
    d.type  = kParamDouble;
    rows.push_back(d);
  }
  PARAM_define_class_params(CUTTER::ThisClassId, rows);
}

double CUTTER_ask_flute_length(const CUTTER* tool)
{
  if (!tool)
    return 0.0;
  const double flutes = positive(tool, 1002);
  return flutes > 0.0 ? flutes : positive(tool, 1001);
}

bool CUTTER_has_holder(const CUTTER* tool)
{
  return tool && positive(tool, kParamHolderDiameter) > 0.0 &&
         positive(tool, kParamHolderLength) > 0.0;
}

namespace
{
double holderOffset(const CUTTER* tool)
{
  const double offset = positive(tool, kParamHolderOffset);
  return offset > 0.0 ? offset : positive(tool, 1001);
}
} // namespace

double CUTTER_ask_maximum_height(const CUTTER* tool)
{
  if (!tool)
    return 0.0;
  return CUTTER_has_holder(tool) ? holderOffset(tool) : positive(tool, 1001);
}

double CUTTER_drill_ask_shoulder_dist(const CUTTER* tool)
{
  if (!tool || tool->ask_type() != 2)
    return 0.0;
  double diameter = positive(tool, 1000);
  if (diameter <= 0.0)
    diameter = positive(tool, 1176);
  const double angle = positive(tool, 1016);
  // An angle of pi or more has no cone. Diameter 10 with an angle of pi/2 gives 5 / tan(pi/4) = 5.
  if (diameter <= 0.0 || angle <= 0.0 || angle >= M_PI)
    return 0.0;
  return diameter / 2.0 / std::tan(angle / 2.0);
}

TOOL_s* CUTTER_create_holder_shape(const CUTTER* tool, double change)
{
  if (!CUTTER_has_holder(tool))
    return nullptr;
  // The change applies to the radius, in part units: diameter 40 with a change of -20 leaves 0 and
  // yields null. The length stays as it is.
  const double radius = positive(tool, kParamHolderDiameter) / 2.0 + change;
  if (!(radius > 0.0))
    return nullptr;
  const tag_t   part  = PART_ask_part_of_object(tool->Tag());
  const double  scale = part != NULL_TAG ? PART_ask_part_to_kernel_scale(part) : 0.001;
  QB_AXIS2_sf_t basis{};
  basis.location.coord[0]      = holderOffset(tool) * scale;
  basis.axis.coord[0]          = 1.0;
  basis.ref_direction.coord[1] = 1.0;
  tag_t solid                  = NULL_TAG;
  if (QB_BODY_create_solid_cyl(radius * scale, positive(tool, kParamHolderLength) * scale, &basis,
                               &solid) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return nullptr;
  }
  auto* shape    = new TOOL_s;
  shape->solid   = solid;
  shape->type    = tool->ask_type();
  shape->subtype = tool->ask_subtype();
  shape->part    = part;
  return shape;
}
