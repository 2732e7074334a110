/*
 * Creates planes and keeps their offset in two steps: SetOffsetDistance stores the text as given,
 * and Update later turns the stored text into the numeric offset. A text that is no number is
 * therefore accepted first and refused by Update, which leaves the old offset in place.
 */
#include "cam/CamPlanes.h"

#include "cam/GeometryGroups.h"
#include "om/ObjectStore.h"
#include "part/Zor.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

using namespace Vorn::CamHost;

namespace
{
CAM_plane* planeOf(tag_t plane)
{
  return dynamic_cast<CAM_plane*>(OM_ask_object_of_tag(plane));
}
} // namespace

namespace Vorn::CamHost
{
void DefinePlaneParameters()
{
  ParamDescriptor offset;
  offset.index                = kParamPlaneOffset;
  offset.name                 = "Offset Distance";
  offset.type                 = kParamDouble;
  offset.hasDefault           = true;
  offset.defaultValue.doubles = {0.0};
  ParamDescriptor expression;
  expression.index = kParamPlaneOffsetExpression;
  expression.name  = "Offset Distance Expression";
  expression.type  = kParamText;
  PARAM_define_class_params(CAM_plane::ThisClassId, {offset, expression});
}
} // namespace Vorn::CamHost

int CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(const double point[3],
                                                            const double direction[3], tag_t* plane)
{
  if (!plane)
    return 1;
  *plane = NULL_TAG;
  if (!point || !direction)
    return 1;
  CAM_plane* made = CAM_create_plane(point, direction);
  if (!made)
    return 1;
  *plane = made->Tag();
  return 0;
}

bool ZOR_IPlane_SetOffsetDistance(Vorn::ZOR::Interface* planes, tag_t plane,
                                  const Vorn::UString& distance)
{
  if (!planes)
    return false;
  // The call is recorded before the tag is looked up, so it is recorded for a tag that names no
  // plane as well.
  planes->Call("SetOffsetDistance", {plane}, {distance.str()});
  CAM_plane* p = planeOf(plane);
  return p && p->set_string_value(kParamPlaneOffsetExpression, distance);
}

bool ZOR_IPlane_Update(Vorn::ZOR::Interface* planes, tag_t plane)
{
  if (!planes)
    return false;
  planes->Call("Update", {plane});
  CAM_plane*    p = planeOf(plane);
  Vorn::UString text;
  if (!p || !p->ask_string_value(kParamPlaneOffsetExpression, &text) || text.str().empty())
    return false;
  char* end          = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would look like a
  // failure.
  errno              = 0;
  const double value = std::strtod(text.str().c_str(), &end);
  // "12.5" ends at the 0 and passes, "12.5mm" stops at the m and fails; inf and nan parse fully,
  // hence isfinite.
  if (errno != 0 || *end != '\0' || !std::isfinite(value))
    return false;
  return p->set_double_value(kParamPlaneOffset, value);
}
