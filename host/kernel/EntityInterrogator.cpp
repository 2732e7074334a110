/*
 * Answers where a face, edge, vertex or body lies, how it points and how big it is, in the units
 * of its part. The factories go through make, which turns away unknown modes and entities that are
 * not live topology. The interrogator's constructor then measures everything once and stores
 * results with flags, and the getters only hand those out; thread data alone is asked for on each
 * call, through a query kept for the whole process. Kernel values are in metres until a division
 * by the part's scale factor, so code here must keep track of which side of that division a number
 * is on.
 */
#include "kernel/EntityInterrogator.h"

#include "kernel/KernelBodies.h"
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Mtx3.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
// Gives 0 for a null tag, a dead entity or a failed query, so callers can compare the result with
// a class and need no error path. Liveness is asked before the class.
int classOf(tag_t tag)
{
  logical alive = false;
  int     cls   = 0;
  if (tag == NULL_TAG || QB_ENTITY_is(tag, &alive) != 0 || !alive ||
      QB_ENTITY_ask_class(tag, &cls) != 0)
    return 0;
  return cls;
}

tag_t bodyOf(tag_t entity)
{
  if (classOf(entity) == QB_CLASS_body)
    return entity;
  // A vertex finds its body through its registry entry's owner; the other classes go through
  // ES_solid_ask_body.
  if (classOf(entity) == QB_CLASS_vertex)
  {
    const Kernel::Entity* e = Kernel::Registry::Get().Find(entity);
    return e != nullptr ? e->owner : NULL_TAG;
  }
  return ES_solid_ask_body(entity);
}

// Kernel metres per part unit of the entity's part; 1 for a body of no part.
double partToKernel(tag_t entity)
{
  const tag_t part = Kernel::AskBodyPart(bodyOf(entity));
  if (part == NULL_TAG)
    return 1.0;
  try
  {
    return PART_ask_part_to_kernel_scale(part);
  }
  catch (const Error::Exception&)
  {
    return 1.0; // the owning part has gone: answer in kernel units
  }
}

// Extreme point along d with the ties of the frame of d, in kernel units.
bool extreme(const std::vector<tag_t>& entities, const double d[3], double point[3])
{
  double frame[9];
  if (MTX3_init_z(d, frame) != 0)
    return false;
  // The frame's Z row, which is the search direction, goes first; its X and Y rows follow as the
  // tie-breakers.
  const double dirs[9] = {frame[6], frame[7], frame[8], frame[0], frame[1],
                          frame[2], frame[3], frame[4], frame[5]};
  try
  {
    return Kernel::ExtremePoint(entities, dirs, point);
  }
  catch (...)
  {
    // A throw from the kernel becomes a plain false, which the callers treat as no point found.
    return false;
  }
}

IEntityInterrogator::ThreadQuery& threadQuery()
{
  // Null until SetThreadQuery assigns through the returned reference; GetThreadData reads the same
  // variable.
  static IEntityInterrogator::ThreadQuery query = nullptr;
  return query;
}

// The Z axis of a coordinate-system object; false for anything else.
bool referenceAxis(tag_t csys, double z[3])
{
  const CSYSTEM* system = csys != NULL_TAG ? OM::TagToTypedPointer<CSYSTEM>(csys) : nullptr;
  if (!system)
    return false;
  double matrix[9];
  system->GetMatrix(matrix);
  // The third row of the matrix is the Z axis.
  for (int i = 0; i < 3; ++i)
    z[i] = matrix[6 + i];
  return true;
}

// A snapshot: apart from thread data, later changes to the entity do not show in an existing
// object.
class KernelEntityInterrogator final : public IEntityInterrogator
{
public:
  // The reference is copied because the caller's array lives only for the call, and it must be
  // stored before measure runs, since orient reads it.
  KernelEntityInterrogator(tag_t entity, int reverse, const double* reference) : m_entity(entity)
  {
    if (reference)
    {
      m_hasReference = true;
      for (int i = 0; i < 3; ++i)
        m_reference[i] = reference[i];
    }
    measure(reverse);
  }

  bool GetDescriptor(EntityDescriptor& descriptor) const override
  {
    descriptor = m_descriptor;
    return true;
  }
  bool GetPosition(double position[3]) const override
  {
    return copy(m_hasPosition, m_position, position);
  }
  bool GetAxisZ(double axis[3]) const override { return copy(m_hasAxis, m_axis, axis); }
  bool GetAxisX(double axis[3]) const override { return copy(m_hasAxis, m_x, axis); }
  bool GetSignedValue(double& value) const override
  {
    // Unlike GetDepth and GetDiameter, this writes the output even when it returns false; the
    // value is then 0.
    value = m_value;
    return m_hasValue;
  }
  bool GetDepth(double& depth) const override
  {
    if (!m_hasDepth)
      return false;
    depth = m_depth;
    return true;
  }
  bool GetDiameter(double& diameter) const override
  {
    if (!m_hasDiameter)
      return false;
    diameter = m_diameter;
    return true;
  }
  bool GetSize(double& size) const override { return GetDiameter(size); }
  bool GetThreadData(EntityThread& thread) const override
  {
    const ThreadQuery query = threadQuery();
    if (!query || classOf(m_entity) != QB_CLASS_face)
      return false;
    EntityThread found;
    if (!query(m_entity, found))
      return false;
    // flag1 is set for a concave face, so a hole takes the minor diameter and a boss the major
    // one. The caller's struct is written only after the query has succeeded.
    found.diameter = m_descriptor.flag1 ? found.minorDiameter : found.majorDiameter;
    thread         = found;
    return true;
  }

private:
  static bool copy(bool has, const double from[3], double to[3])
  {
    if (!has || to == nullptr)
      return false;
    for (int i = 0; i < 3; ++i)
      to[i] = from[i];
    return true;
  }

  void measure(int reverse)
  {
    const int    cls = classOf(m_entity);
    const double f   = partToKernel(m_entity);
    if (cls == QB_CLASS_vertex)
    {
      QB_POINT_t    point = 0;
      QB_POINT_sf_t sf{};
      if (QB_VERTEX_ask_point(m_entity, &point) == 0 && QB_POINT_ask(point, &sf) == 0)
        setPosition(sf.position.coord, f);
      // The kind is 6 even if the point could not be read; GetPosition then returns false.
      m_descriptor.kind = 6;
      return;
    }
    if (cls == QB_CLASS_face)
      measureFace(f, reverse);
    else if (cls == QB_CLASS_edge)
      measureEdge(f, reverse);
    else
      centroid(f);
  }

  void centroid(double f)
  {
    // If the mass properties fail, the position flag stays false and GetPosition reports that.
    QB_MASS_PROPS_r_t props{};
    if (QB_TOPOL_eval_mass_props(1, &m_entity, 1.0, nullptr, &props) == 0)
      setPosition(props.c_of_g.coord, f);
  }

  // The reverse flag that turns the direction along the reference's Z, when there is one.
  int orient(const double d[3], int reverse) const
  {
    // A reference overrides the caller's flag completely. With d = (0,0,-1) and a reference of
    // (0,0,1), along is -1 and the axis is turned; a direction square to the reference gives 0 and
    // is kept.
    if (!m_hasReference)
      return reverse;
    const double along = d[0] * m_reference[0] + d[1] * m_reference[1] + d[2] * m_reference[2];
    return along < 0.0 ? -1 : 1;
  }

  void measureFace(double f, int reverse)
  {
    int    type = 0, normDir = 0;
    double point[3], dir[3], radius = 0, radData = 0;
    if (VK_face_ask_data(m_entity, &type, point, dir, nullptr, &radius, &radData, &normDir) != 0)
      return;
    // Must come before any use of reverse below, so that axis, X, position and plane offset all
    // follow one sense.
    reverse        = orient(dir, reverse);
    QB_SURF_t surf = 0;
    QB_FACE_ask_surf(m_entity, &surf);
    if (type == QB_CLASS_plane)
    {
      centroid(f);
      m_descriptor.kind = 2;
      setAxis(dir, reverse);
      QB_PLANE_sf_t plane{};
      QB_PLANE_ask(surf, &plane);
      setX(plane.basis_set.ref_direction.coord, reverse);
      // Needs the centroid and the turned axis already stored. For a centroid at z = 10 the value
      // is 10 with the axis along +Z and -10 with it reversed.
      m_value = (m_position[0] * m_axis[0] + m_position[1] * m_axis[1] + m_position[2] * m_axis[2]);
      m_hasValue = true;
      return;
    }
    if (type != QB_CLASS_cyl && type != QB_CLASS_cone)
    {
      centroid(f);
      return;
    }
    // Axis point halfway between the face's extreme points along the axis.
    double top[3], bottom[3], back[3] = {-dir[0], -dir[1], -dir[2]};
    // Without both extreme points the face stays at kind 0 with no position, axis or depth.
    if (!extreme({m_entity}, dir, top) || !extreme({m_entity}, back, bottom))
      return;
    auto along = [&](const double p[3]) {
      return (p[0] - point[0]) * dir[0] + (p[1] - point[1]) * dir[1] + (p[2] - point[2]) * dir[2];
    };
    // Halfway along the face, or at its end along the reference's Z when there is one.
    const double high = std::max(along(top), along(bottom));
    const double low  = std::min(along(top), along(bottom));
    // low and high are measured along the unturned dir, so a turned axis has its far end at low.
    // For a face from 0 to 20 the position is at 10 without a reference, at 20 when dir runs with
    // the reference and at 0 when it runs against it.
    const double at   = !m_hasReference ? 0.5 * (high + low) : reverse < 0 ? low : high;
    double       centre[3];
    for (int i = 0; i < 3; ++i)
      centre[i] = point[i] + dir[i] * at;
    setPosition(centre, f);
    setAxis(dir, reverse);
    // Only the difference counts, so it does not matter where point lies on the axis. An extent of
    // 0.02 m at a scale of 0.001 gives a depth of 20.
    m_depth    = (high - low) / f;
    m_hasDepth = true;
    QB_CYL_sf_t   cyl{};
    QB_CONE_sf_t  cone{};
    // For a cone this expression also fills the cone struct, which radial reads further down.
    const double* x = type == QB_CLASS_cyl && QB_CYL_ask(surf, &cyl) == 0
                          ? cyl.basis_set.ref_direction.coord
                          : (QB_CONE_ask(surf, &cone), cone.basis_set.ref_direction.coord);
    setX(x, reverse);
    if (type == QB_CLASS_cyl)
      setDiameter(2.0 * radius, f);
    else
    {
      // The cone's radius changes along its own axis from its basis circle by its semi-angle;
      // the diameter is the one at the face's wide end.
      const double* c      = cone.basis_set.location.coord;
      const double* a      = cone.basis_set.axis.coord;
      auto          radial = [&](const double p[3])
      {
        // t is the signed distance from the basis circle along the cone's axis. With radius 5 and
        // a semi-angle of 45 degrees, t = 3 gives 8; t = -7 lies past the apex and gives |5 - 7| =
        // 2.
        const double t = (p[0] - c[0]) * a[0] + (p[1] - c[1]) * a[1] + (p[2] - c[2]) * a[2];
        return std::fabs(cone.radius + t * std::tan(cone.semi_angle));
      };
      setDiameter(2.0 * std::max(radial(top), radial(bottom)), f);
    }
    m_descriptor.kind  = type == QB_CLASS_cyl ? 1 : 3;
    m_descriptor.flag1 = normDir < 0;
    m_descriptor.flag2 = fullTurn();
    // The radius is a length and is divided by the scale, while the cone's angle is not. A hole of
    // radius 0.005 m at a scale of 0.001 gives -5.
    m_value            = (type == QB_CLASS_cyl ? radius / f : radData) * (normDir < 0 ? -1.0 : 1.0);
    m_hasValue         = true;
  }

  // Judged by loops, not by angle: the face counts as a full turn when VK_face_ask_other_loops
  // leaves at least one entry in the list. The list belongs to this method, which deletes it after
  // reading its length.
  bool fullTurn() const
  {
    tag_t list = 0;
    if (QE_crlist(QB_CLASS_list, &list) != 0)
      return false;
    int n = 0;
    VK_face_ask_other_loops(m_entity, list);
    QE_lenlst(list, &n);
    QE_delent(list);
    return n > 0;
  }

  void measureEdge(double f, int reverse)
  {
    QB_CURVE_t     curve = 0;
    QB_CIRCLE_sf_t circle{};
    // QB_CIRCLE_ask doubles as the test for a circular edge; any other curve falls through to the
    // centroid. An arc is placed at its circle's centre, not at the middle of the arc.
    if (QB_EDGE_ask_curve(m_entity, &curve) == 0 && QB_CIRCLE_ask(curve, &circle) == 0)
    {
      reverse = orient(circle.basis_set.axis.coord, reverse);
      setPosition(circle.basis_set.location.coord, f);
      setAxis(circle.basis_set.axis.coord, reverse);
      setX(circle.basis_set.ref_direction.coord, reverse);
      setDiameter(2.0 * circle.radius, f);
      m_descriptor.kind = 5;
      m_value           = circle.radius / f;
      m_hasValue        = true;
      return;
    }
    centroid(f);
  }

  void setPosition(const double p[3], double f)
  {
    // Dividing turns metres into part units: 0.025 at a scale of 0.001 is 25.
    for (int i = 0; i < 3; ++i)
      m_position[i] = p[i] / f;
    m_hasPosition = true;
  }
  void setAxis(const double d[3], int reverse)
  {
    for (int i = 0; i < 3; ++i)
      m_axis[i] = reverse < 0 ? -d[i] : d[i];
    m_hasAxis = true;
  }
  // X turns together with Z, which leaves Z x X unchanged and the frame right-handed. It has no
  // flag of its own, as GetAxisX relies on the one setAxis sets, so the two must be called
  // together.
  void setX(const double d[3], int reverse)
  {
    for (int i = 0; i < 3; ++i)
      m_x[i] = reverse < 0 ? -d[i] : d[i];
  }
  void setDiameter(double kernelDiameter, double f)
  {
    m_diameter    = std::fabs(kernelDiameter) / f;
    m_hasDiameter = true;
  }

  tag_t            m_entity;
  EntityDescriptor m_descriptor;
  bool             m_hasPosition = false, m_hasAxis = false, m_hasValue = false;
  bool             m_hasDepth = false, m_hasDiameter = false, m_hasReference = false;
  double           m_position[3] = {0, 0, 0}, m_axis[3] = {0, 0, 1}, m_x[3] = {1, 0, 0};
  double           m_reference[3] = {0, 0, 1};
  double           m_value = 0.0, m_depth = 0.0, m_diameter = 0.0;
};

bool knownMode(int mode)
{
  return mode == 1 || mode == 3 || mode == 4 || mode == 5 || mode == 7 || mode == 11;
}

std::unique_ptr<IEntityInterrogator> make(tag_t entity, int mode, int reverse,
                                          tag_t reference = NULL_TAG)
{
  const int cls = classOf(entity);
  if (!knownMode(mode) || (cls != QB_CLASS_face && cls != QB_CLASS_edge && cls != QB_CLASS_vertex &&
                           cls != QB_CLASS_body))
    return nullptr;
  double     z[3];
  // z is filled only when referenceAxis succeeds, so it may be passed on only under this flag. In
  // the other modes, or with a tag that is no coordinate system, the reverse argument decides.
  const bool oriented = mode == 11 && referenceAxis(reference, z);
  return std::make_unique<KernelEntityInterrogator>(entity, reverse, oriented ? z : nullptr);
}

bool cylinderWithSense(tag_t face, int sense)
{
  // The type is checked first because cones have a normal direction too and must not count as
  // holes or bosses.
  if (VK_face_ask_type(face) != QB_CLASS_cyl)
    return false;
  int normDir = 0;
  return VK_face_ask_data(face, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &normDir) ==
             0 &&
         normDir == sense;
}
} // namespace

bool IEntityInterrogator::IsHoleGeometry(tag_t face)
{
  return cylinderWithSense(face, -1);
}

bool IEntityInterrogator::IsBossGeometry(tag_t face)
{
  return cylinderWithSense(face, 1);
}

bool IEntityInterrogator::GetExtremePointOfEntities(const std::vector<tag_t>& entities,
                                                    const double direction[3], double point[3])
{
  if (entities.empty() || direction == nullptr || point == nullptr)
    return false;
  double kernelPoint[3];
  if (!extreme(entities, direction, kernelPoint))
    return false;
  // One scale serves the whole list, so the answer is in the units of the first entity's part even
  // if others belong elsewhere.
  const double f = partToKernel(entities.front());
  for (int i = 0; i < 3; ++i)
    point[i] = kernelPoint[i] / f;
  return true;
}

void IEntityInterrogator::SortFacesByDistance(std::vector<tag_t>& faces, const CSYS_s& frame)
{
  std::vector<std::pair<double, tag_t>> byDistance;
  for (const tag_t face : faces)
  {
    QB_BOX_t     box{};
    const double f = partToKernel(face);
    double       d = 0.0;
    // Squared distances give the same order without a root. A box from 0.01 to 0.03 at a scale of
    // 0.001 has its middle at 20; with the origin at 5 that axis adds 225. A face whose box cannot
    // be found keeps 0 and sorts to the front.
    if (QB_TOPOL_find_box(face, &box) == QB_ERROR_no_errors)
      for (int i = 0; i < 3; ++i)
      {
        const double c = (box.coord[i] + box.coord[i + 3]) / 2.0 / f - frame.origin[i];
        d += c * c;
      }
    else
      QB_ERROR_clear_last();
    byDistance.emplace_back(d, face);
  }
  // Only the distance is compared; comparing whole pairs would order equal distances by tag
  // instead of keeping the input order.
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < faces.size(); ++i)
    faces[i] = byDistance[i].second;
}

tag_t IEntityInterrogator::GetQbTagFromZqTag(tag_t entity)
{
  return ES_solid_ask_brevik_tag(entity);
}

int IEntityInterrogator::GetGeometryTypeOfEntity(tag_t entity)
{
  // The mode and sense do not affect the kind, so any known mode would do. The entity is fully
  // measured for this one number.
  const std::unique_ptr<IEntityInterrogator> interrogator = make(entity, 1, 1);
  EntityDescriptor                           descriptor;
  return interrogator && interrogator->GetDescriptor(descriptor) ? descriptor.kind : 0;
}

void IEntityInterrogator::SetThreadQuery(ThreadQuery query)
{
  threadQuery() = query;
}

std::unique_ptr<IEntityInterrogator> IEntityInterrogatorFactory::Create(tag_t entity, tag_t csys,
                                                                        int mode)
{
  return make(entity, mode, 1, csys);
}

std::unique_ptr<IEntityInterrogator>
IEntityInterrogatorFactory::CreateWithSense(tag_t entity, bool sense, int mode)
{
  // No reference is passed, so the sense alone sets the direction, in mode 11 too.
  return make(entity, mode, sense ? 1 : -1);
}
} // namespace Vorn::Cam
