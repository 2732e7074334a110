/*
 * Measures boxes round entities along chosen axes, builds solid blocks from such boxes, and takes
 * points and boxes from assembly to work part coordinates. An orientation is nine numbers, the x,
 * y and z axes one after the other, and a box is its low corner with three lengths along them.
 * Callers work in part units: kernel values are divided by vksfac() on the way in and multiplied
 * by it on the way out. The WCS origin and matrix are kept here too, as one state for the whole
 * process that the box functions do not read.
 */
#include "kernel/BoundBox.h"

#include "kernel/qb.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Toler.h"

#include <algorithm>
#include <limits>

namespace
{
// The WCS starts at the absolute origin with the absolute axes. The setters below store what they
// are given without checking it.
double g_wcsOrigin[3]      = {0.0, 0.0, 0.0};
double g_wcsOrientation[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};

double dot(const double a[3], const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The transform of the work part's occurrence into the assembly; identity at the top.
OCC_transform_t workTransform()
{
  const tag_t occurrence = Vorn::Part::Context::GetCoreWorkOccTag();
  return occurrence == NULL_TAG ? OCC_transform_t{} : OCC_ask_transform_of_occurrence(occurrence);
}

// The inverse rotation of the work transform applied to a vector.
void intoWork(const OCC_transform_t& t, const double v[3], double out[3])
{
  double r[3];
  // Multiplies by the transposed rotation, which is its inverse only while the rotation's axes are
  // perpendicular unit vectors. The result goes through r, so out may be the same array as v.
  for (int i = 0; i < 3; ++i)
    r[i] = t.rotation[0][i] * v[0] + t.rotation[1][i] * v[1] + t.rotation[2][i] * v[2];
  std::copy(r, r + 3, out);
}
} // namespace

int BOUNDBOX_ask_bounding_box_aligned(const std::vector<tag_t>& entities,
                                      const double orientation[9], double corner[3],
                                      double lengths[3])
{
  if (entities.empty() || orientation == nullptr || corner == nullptr || lengths == nullptr)
    return QB_ERROR_bad_argument;
  const double scale = vksfac();
  double       low[3], high[3];
  // Starting from the opposite extremes lets the first corner set both bounds. The high side needs
  // -max(), since min() of a double is the smallest positive normal number.
  std::fill(low, low + 3, std::numeric_limits<double>::max());
  std::fill(high, high + 3, -std::numeric_limits<double>::max());
  for (const tag_t entity : entities)
  {
    QB_BOX_t box{};
    // The first entity without a box ends the call with the kernel's code, leaving corner and
    // lengths unwritten.
    if (const int code = QB_TOPOL_find_box(entity, &box); code != QB_ERROR_no_errors)
      return code;
    // The absolute box's corners measured along the orientation's axes: exact for the absolute
    // axes, enclosing for any other orientation.
    for (int c = 0; c < 8; ++c)
    {
      // Each bit of c picks the low or high value of one coordinate: c = 5 takes high x, low y and
      // high z, that is coord 3, 1 and 5.
      const double p[3] = {box.coord[(c & 1) ? 3 : 0] / scale, box.coord[(c & 2) ? 4 : 1] / scale,
                           box.coord[(c & 4) ? 5 : 2] / scale};
      for (int axis = 0; axis < 3; ++axis)
      {
        const double d = dot(p, orientation + 3 * axis);
        low[axis]      = std::min(low[axis], d);
        high[axis]     = std::max(high[axis], d);
      }
    }
  }
  // low holds distances along the axes, so the corner is summed back into absolute coordinates.
  // For a box of 2 by 5 by 1 at the origin and axes turned 90 degrees about z, the lows are 0, -2,
  // 0, the corner is (2, 0, 0) and the lengths are 5, 2, 1.
  for (int i = 0; i < 3; ++i)
  {
    corner[i] = low[0] * orientation[i] + low[1] * orientation[3 + i] + low[2] * orientation[6 + i];
    lengths[i] = high[i] - low[i];
  }
  return QB_ERROR_no_errors;
}

void BOUNDBOX_convert_coords_from_assem_to_work(const double assembly[3], double work[3])
{
  const OCC_transform_t t        = workTransform();
  // The translation is taken off before the rotation is undone, the reverse of the order in which
  // the transform applies them.
  const double          moved[3] = {assembly[0] - t.translation[0], assembly[1] - t.translation[1],
                                    assembly[2] - t.translation[2]};
  intoWork(t, moved, work);
}

void BOUNDBOX_convert_box_from_assem_to_work(const double corner[3], const double orientation[9],
                                             double workCorner[3], double workOrientation[9])
{
  BOUNDBOX_convert_coords_from_assem_to_work(corner, workCorner);
  const OCC_transform_t t = workTransform();
  // Axes are directions, so they are rotated but not moved. The lengths of the box stay as they
  // are.
  for (int axis = 0; axis < 3; ++axis)
    intoWork(t, orientation + 3 * axis, workOrientation + 3 * axis);
}

int BOUNDBOX_create_boundary_ov_block(const double /*origin*/[3], const double corner[3],
                                      const double orientation[9], const double lengths[3],
                                      const double offsets[6], tag_t* block)
{
  if (corner == nullptr || orientation == nullptr || lengths == nullptr || offsets == nullptr ||
      block == nullptr)
    return QB_ERROR_bad_argument;
  *block             = NULL_TAG;
  const double scale = vksfac();
  double       size[3], base[3];
  // Offsets come in pairs for each axis, low side first, and positive values enlarge the block.
  for (int i = 0; i < 3; ++i)
    size[i] = lengths[i] + offsets[2 * i] + offsets[2 * i + 1];
  // The kernel's block is centred on its basis in x and y and stands on it in z.
  const double along[3] = {-offsets[0] + size[0] / 2, -offsets[2] + size[1] / 2, -offsets[4]};
  // For length 10 with offsets 1 and 2 in x, the size is 13 and the centre lies at -1 + 6.5 = 5.5,
  // so the block runs from -1 to 12 measured from the corner. In z the base is simply at -1.
  for (int i = 0; i < 3; ++i)
    base[i] = corner[i] + along[0] * orientation[i] + along[1] * orientation[3 + i] +
              along[2] * orientation[6 + i];
  QB_AXIS2_sf_t basis{};
  for (int i = 0; i < 3; ++i)
  {
    // Only the location is scaled to kernel units; the two directions are unit vectors and must
    // stay so.
    basis.location.coord[i]      = base[i] * scale;
    basis.axis.coord[i]          = orientation[6 + i];
    basis.ref_direction.coord[i] = orientation[i];
  }
  QB_BODY_t body = NULL_TAG;
  const int code =
      QB_BODY_create_solid_block(size[0] * scale, size[1] * scale, size[2] * scale, &basis, &body);
  // On failure the block stays NULL_TAG, as set at the start.
  if (code == QB_ERROR_no_errors)
    *block = body;
  return code;
}

void WCS_ask_origin(double origin[3])
{
  std::copy(g_wcsOrigin, g_wcsOrigin + 3, origin);
}

void WCS_set_origin(const double origin[3])
{
  std::copy(origin, origin + 3, g_wcsOrigin);
}

void WCS_ask_orientation(double matrix[9])
{
  std::copy(g_wcsOrientation, g_wcsOrientation + 9, matrix);
}

void WCS_set_orientation(const double matrix[9])
{
  std::copy(matrix, matrix + 9, g_wcsOrientation);
}

int CONTEXT_adjust_point(int from, int to, const double in[3], double out[3])
{
  constexpr int kAssembly = 3;
  constexpr int kWorkPart = 4;
  if (!in || !out)
    return 1;
  if (from == to && (from == kAssembly || from == kWorkPart))
  {
    std::copy(in, in + 3, out);
    return 0;
  }
  // Only assembly to work part is converted. The reverse and other codes return 1 and leave out
  // untouched.
  if (from != kAssembly || to != kWorkPart)
    return 1;
  double work[3];
  BOUNDBOX_convert_coords_from_assem_to_work(in, work);
  std::copy(work, work + 3, out);
  return 0;
}
