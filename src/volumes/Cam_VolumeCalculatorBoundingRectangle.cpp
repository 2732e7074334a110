/*
 * Measures a body in the frame of a plane and lays a rectangular sheet over the extent found. The
 * plane's frame, reversed when the orientation flag is false, steers the box search. The box comes
 * back with a frame of its own, and the sheet's centre is computed from that one. A failed kernel
 * call ends in an empty result.
 */
#include "volumes/Cam_VolumeCalculatorBoundingRectangle.h"

#include "engine/DBC.h"
#include "kernel/qb.h"
#include "part/Toler.h"

namespace Vorn::Cam
{
namespace
{
bool isClass(tag_t entity, int wanted)
{
  int cls = 0;
  // A tag the kernel cannot classify counts as the wrong class, and the error is cleared so that
  // it does not linger.
  if (entity == NULL_TAG || QB_ENTITY_ask_class(entity, &cls) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  return cls == wanted;
}

QB_VECTOR_t reversed(const QB_VECTOR_t& v)
{
  return QB_VECTOR_t{{-v.coord[0], -v.coord[1], -v.coord[2]}};
}
} // namespace

bool VolumeCalculatorBoundingRectangle::CheckInput()
{
  return isClass(m_plane, QB_CLASS_plane) && isClass(m_body, QB_CLASS_body);
}

std::vector<int> VolumeCalculatorBoundingRectangle::doCreateFeatureBodies()
{
  QB_PLANE_sf_t plane{};
  if (QB_PLANE_ask(m_plane, &plane) != QB_ERROR_no_errors)
    return {};
  QB_TOPOL_find_nabox_o_t options;
  options.frame = plane.basis_set;
  if (!m_orientation)
  {
    // Reversing both directions is a half turn about the third axis: the cross product of two
    // negated vectors is unchanged, so the frame stays right-handed.
    options.frame.axis          = reversed(options.frame.axis);
    options.frame.ref_direction = reversed(options.frame.ref_direction);
  }
  QB_NABOX_r_t     box{};
  const QB_TOPOL_t body = m_body;
  if (QB_TOPOL_find_nabox(1, &body, &options, &box) != QB_ERROR_no_errors)
    return {};
  const double width = box.high[0] - box.low[0], height = box.high[1] - box.low[1];
  DBC_REQUIRE(width > 1e-10);
  DBC_REQUIRE(height > 1e-10);
  DBC_REQUIRE(m_enlargement >= -1e-10);
  // The low and high values are coordinates in the box's frame, so the centre need not be its
  // origin. With x from 0 to 40, y from 0 to 20 and an enlargement of 10, the centre is (20, 10),
  // f is 1.1 and the sheet is 44 by 22.
  const double       cx = 0.5 * (box.low[0] + box.high[0]), cy = 0.5 * (box.low[1] + box.high[1]);
  const double       f = m_enlargement / 100.0 + 1.0;
  const QB_VECTOR_t& o = box.frame.location;
  const QB_VECTOR_t& n = box.frame.axis;
  const QB_VECTOR_t& x = box.frame.ref_direction;
  const QB_VECTOR_t  y{{n.coord[1] * x.coord[2] - n.coord[2] * x.coord[1],
                        n.coord[2] * x.coord[0] - n.coord[0] * x.coord[2],
                        n.coord[0] * x.coord[1] - n.coord[1] * x.coord[0]}};
  // cx and cy are already in kernel units; m_offset is in part units and needs vksfac().
  QB_AXIS2_sf_t      centre = box.frame;
  for (int i = 0; i < 3; ++i)
    centre.location.coord[i] =
        o.coord[i] + n.coord[i] * m_offset * vksfac() + x.coord[i] * cx + y.coord[i] * cy;
  QB_BODY_t sheet = NULL_TAG;
  if (QB_BODY_create_sheet_rectangle(width * f, height * f, &centre, &sheet) != QB_ERROR_no_errors)
    return {};
  const std::vector<tag_t> result = makeResultList(sheet);
  return {result.begin(), result.end()};
}
} // namespace Vorn::Cam
