/*
 * Classifies solid entities and measures along an axis line. Each query narrows the one before:
 * SolidSubtype admits solid entities, FaceClass admits faces among them, and FaceAxis admits
 * cylinders and cones before it reads surface data. Project is the shared step for comparing axes
 * and for measuring extents. No state is kept between calls.
 */
#include "ncfeat/ncfeat_axis_geometry.h"

#include "kernel/EntityInterrogator.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"

#include <cmath>

namespace Vorn::NcfeatGeometry
{
namespace
{
// Axes closer than this (part units) are one line: the width the section walk of a hole also
// allows between two touching faces.
constexpr double kCoaxialDistance = 1e-5;
} // namespace

double PartToKernel(tag_t entity)
{
  const tag_t part = Kernel::AskBodyPart(ES_solid_ask_body(entity));
  if (part == NULL_TAG)
    return 1.0;
  try
  {
    return PART_ask_part_to_kernel_scale(part);
  }
  catch (const Error::Exception&)
  {
    return 1.0; // the owning part has gone: read in kernel units
  }
}

std::vector<tag_t> EntitiesOf(NCFEAT* record)
{
  std::vector<tag_t> entities;
  if (!record)
    return entities;
  int    count = 0;
  tag_t* tags  = nullptr;
  // The call hands over an allocated array, so the tags are copied out before it is freed here.
  record->ask_list_of_faces(&count, &tags);
  entities.assign(tags, tags + count);
  SM_free(tags);
  return entities;
}

int SolidSubtype(tag_t entity)
{
  int type = 0, subtype = 0;
  if (entity == NULL_TAG || !ES_solid_ask_type_and_subtype(entity, &type, &subtype) ||
      type != VK_solid_entity_type)
    return -1;
  return subtype;
}

int FaceClass(tag_t face)
{
  // Keeps tags that are not faces away from the kernel's face query; 0 matches none of the surface
  // class constants.
  if (SolidSubtype(face) != VK_solid_face_subtype)
    return 0;
  return VK_face_ask_type(face);
}

bool FaceAxis(tag_t face, Math::Point3* point, Math::Vector3* axis)
{
  const int faceClass = FaceClass(face);
  if (faceClass != kCylinderClass && faceClass != kConeClass)
    return false;
  double p[3], d[3];
  if (VK_face_ask_data(face, nullptr, p, d, nullptr, nullptr, nullptr, nullptr) != 0)
    return false;
  // The inverse factor turns kernel lengths into part lengths: at 0.001 metres per millimetre, f
  // is 1000 and 0.01 becomes 10. The direction is not a length and stays unscaled.
  const double f = 1.0 / PartToKernel(face);
  if (point)
    *point = Math::Point3(p[0] * f, p[1] * f, p[2] * f);
  if (axis)
    *axis = Math::Vector3(d[0], d[1], d[2]);
  return true;
}

tag_t FirstCylinder(const std::vector<tag_t>& entities)
{
  for (tag_t entity : entities)
    if (FaceClass(entity) == kCylinderClass)
      return entity;
  return NULL_TAG;
}

bool IsCoaxial(const Math::Point3& p1, const Math::Vector3& d1, const Math::Point3& p2,
               const Math::Vector3& d2)
{
  if (!VEC3_is_parallel(d1.Data(), d2.Data(), EQ_ask_angle_tolerance()))
    return false;
  // Parallel axes may have their points at different heights, so the distance is taken from p2 to
  // its foot on the first axis. With p1 at the origin, d1 along Z and p2 at (0, 0, 7), the foot is
  // p2 and the distance 0.
  return Project(p2, p1, d1).Distance(p2) <= kCoaxialDistance;
}

Math::Point3 Project(const Math::Point3& x, const Math::Point3& p, const Math::Vector3& d)
{
  const double dd = Dot(d, d);
  // Written as a negated test so that a NaN length also ends here, as a zero direction does,
  // before the division.
  if (!(dd > 0.0))
    return p;
  // Dividing by dd means d need not be a unit vector: for p at the origin, d = (0, 0, 2) and x =
  // (3, 0, 5), the factor is 10 / 4 and the foot (0, 0, 5).
  return p + d * (Dot(x - p, d) / dd);
}

bool ProjectedExtent(tag_t entity, const Math::Point3& p, const Math::Vector3& d, Math::Point3* top,
                     Math::Point3* bottom)
{
  double       high[3], low[3];
  const double against[3] = {-d.X(), -d.Y(), -d.Z()};
  using Cam::IEntityInterrogator;
  // Both extremes must be found before either output is written, so a failure leaves top and
  // bottom untouched.
  if (!IEntityInterrogator::GetExtremePointOfEntities({entity}, d.Data(), high) ||
      !IEntityInterrogator::GetExtremePointOfEntities({entity}, against, low))
    return false;
  *top    = Project(Math::Point3(high), p, d);
  *bottom = Project(Math::Point3(low), p, d);
  return true;
}
} // namespace Vorn::NcfeatGeometry
