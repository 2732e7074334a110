// Face, edge and ray queries of the calculator base.
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "fbm/FbmEdgeConvexity.h"
#include "fbm/QivException.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "part/Occurrence.h"
#include "part/Toler.h"
#include "sys/Error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorn::Cam
{
namespace
{
// Runs one kernel list query and copies its answer into a vector, so callers never own kernel
// memory. A null entity, a failed query and an empty list all give an empty vector; callers cannot
// tell them apart. The kernel's pending error is cleared on failure so that it does not surface in
// a later call.
template <class Ask> std::vector<tag_t> listOf(tag_t entity, Ask ask)
{
  if (entity == NULL_TAG)
    return {};
  int    n     = 0;
  tag_t* items = nullptr;
  if (ask(entity, &n, &items) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return {};
  }
  std::vector<tag_t> out(items, items + n);
  // The array belongs to the caller of the query, so it is released here once its tags are copied.
  QB_MEMORY_free(items);
  return out;
}

// Gives 0 for a null or unreadable entity. Callers compare the result with a specific class, so 0
// simply fails their test and needs no separate error path.
int classOf(tag_t entity)
{
  int cls = 0;
  if (entity == NULL_TAG || QB_ENTITY_ask_class(entity, &cls) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return 0;
  }
  return cls;
}

QB_VECTOR_t asVector(const Math::Vector3& v)
{
  return QB_VECTOR_t{{v[0], v[1], v[2]}};
}

double length(const Math::Vector3& v)
{
  return std::sqrt(Math::Dot(v, v));
}

Math::Vector3 between(const Math::Point3& a, const Math::Point3& b)
{
  return Math::Vector3(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}
} // namespace

std::vector<tag_t> VolumeCalculatorBase::getBodyFaces(tag_t body)
{
  return listOf(body, [](tag_t b, int* n, tag_t** f) { return QB_BODY_ask_faces(b, n, f); });
}

std::vector<tag_t> VolumeCalculatorBase::getFaceEdges(tag_t face)
{
  return listOf(face, [](tag_t b, int* n, tag_t** f) { return QB_FACE_ask_edges(b, n, f); });
}

std::vector<tag_t> VolumeCalculatorBase::getEdgeFaces(tag_t edge)
{
  return listOf(edge, [](tag_t b, int* n, tag_t** f) { return QB_EDGE_ask_faces(b, n, f); });
}

// Uses a temporary kernel list as the output buffer of the periphery query. From the point where
// the list exists there is one way out, through the deletion at the end, and an early return added
// in between would leak it.
std::vector<tag_t> VolumeCalculatorBase::getOuterLoopEdges(tag_t face)
{
  tag_t list = NULL_TAG;
  if (face == NULL_TAG || QE_crlist(QB_CLASS_list, &list) != QB_ERROR_no_errors)
    return {};
  std::vector<tag_t> out;
  if (VK_face_ask_periph_edges(face, list) == 0)
  {
    int n = 0;
    QE_lenlst(list, &n);
    for (int i = 0; i < n; ++i)
    {
      // List positions count from 0. An entry that cannot be read is left out, so the result may
      // be shorter than n.
      tag_t edge = NULL_TAG;
      if (QE_gtinli(list, i, &edge) == QB_ERROR_no_errors)
        out.push_back(edge);
    }
  }
  // One clear covers both a failed periphery query and failed reads inside the loop.
  QB_ERROR_clear_last();
  QE_delent(list);
  return out;
}

// Resolves the tag to its real entity first. Without a usable occurrence that entity is the
// answer; otherwise it is looked up again in the context of the promoted occurrence.
tag_t VolumeCalculatorBase::getOccurrenceEntity(tag_t kernelTag, tag_t occurrence)
{
  const tag_t entity = OCC_ask_real_occurrence(kernelTag);
  if (entity == NULL_TAG || occurrence == NULL_TAG || !OCC_is_occurrence(occurrence))
    return entity;
  return OCC_find_occurrence(OCC_promote_lwo(occurrence), entity);
}

// Takes the first vertex whose point can be read. If there is none, point keeps the caller's value
// and nothing reports it, so callers should initialise it. Coordinates are stored as the kernel
// gives them, with no division by vksfac().
void VolumeCalculatorBase::getFaceVertexPoint(tag_t face, Math::Point3& point)
{
  for (const tag_t vertex :
       listOf(face, [](tag_t b, int*n, tag_t**v) { return QB_FACE_ask_vertices(b, n, v); }))
  {
    QB_POINT_t    p = NULL_TAG;
    QB_POINT_sf_t sf{};
    if (QB_VERTEX_ask_point(vertex, &p) == QB_ERROR_no_errors &&
        QB_POINT_ask(p, &sf) == QB_ERROR_no_errors)
    {
      point = Math::Point3(sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]);
      return;
    }
    QB_ERROR_clear_last();
  }
}

// The type is asked on the prototype, so an occurrence face can be passed as it is. Anything whose
// prototype is not a face yields VK_face_type_none.
int VolumeCalculatorBase::getFaceType(tag_t face)
{
  const tag_t kernel = getPrototypes({face}).front();
  return classOf(kernel) == QB_CLASS_face ? VK_face_ask_type(kernel) : VK_face_type_none;
}

// Only cylinders and cones have an axis here; for other surfaces the result is false and axis is
// left unchanged. The face goes straight to the kernel, so callers that may hold an occurrence
// convert it to its prototype first, as findCoaxialFace does.
bool VolumeCalculatorBase::getFaceAxis(tag_t face, Math::Vector3& axis)
{
  QB_SURF_t surface = NULL_TAG;
  if (QB_FACE_ask_surf(face, &surface) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  QB_AXIS2_sf_t basis{};
  const int     cls = classOf(surface);
  if (cls == QB_CLASS_cyl)
  {
    QB_CYL_sf_t sf{};
    if (QB_CYL_ask(surface, &sf) != QB_ERROR_no_errors)
      return false;
    basis = sf.basis_set;
  }
  else if (cls == QB_CLASS_cone)
  {
    QB_CONE_sf_t sf{};
    if (QB_CONE_ask(surface, &sf) != QB_ERROR_no_errors)
      return false;
    basis = sf.basis_set;
  }
  else
    return false;
  axis = Math::Vector3(basis.axis.coord[0], basis.axis.coord[1], basis.axis.coord[2]);
  return true;
}

// The kernel radius is turned into part units by dividing by vksfac(): with a factor of 0.001, a
// radius of 0.005 gives 2 * 0.005 / 0.001 = 10. For an edge that is not a circle, diameter stays
// untouched.
bool VolumeCalculatorBase::getCircularEdgeDiameter(tag_t edge, double& diameter)
{
  QB_CURVE_t     curve = NULL_TAG;
  QB_CIRCLE_sf_t sf{};
  if (QB_EDGE_ask_curve(edge, &curve) != QB_ERROR_no_errors || classOf(curve) != QB_CLASS_circle ||
      QB_CIRCLE_ask(curve, &sf) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  diameter = 2.0 * sf.radius / vksfac();
  return true;
}

// Despite the name, what is collected are the faces on the far side of the matching edges. They
// are appended without clearing the vector, and a neighbour sharing two matching edges appears
// twice. An edge whose convexity cannot be read is skipped.
void VolumeCalculatorBase::collectEdgesByConvexity(tag_t face, int convexity, bool outerLoopOnly,
                                                   std::vector<tag_t>& faces)
{
  for (const tag_t edge : outerLoopOnly ? getOuterLoopEdges(face) : getFaceEdges(face))
  {
    int value = 0;
    if (QB_EDGE_ask_convexity(edge, &value) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    if (value != convexity)
      continue;
    for (const tag_t other : getEdgeFaces(edge))
      if (other != face)
        faces.push_back(other);
  }
}

// Doubt counts against the face: an unreadable curve or an engine exception gives false. A null
// face, or one with no edges that is not rejected earlier, counts as simple.
bool VolumeCalculatorBase::isSimpleFace(tag_t face)
{
  if (face == NULL_TAG)
    return true;
  const std::vector<tag_t> edges = getFaceEdges(face);
  // A cone bounded by a single edge is rejected before its edges are looked at.
  if (getFaceType(face) == QB_CLASS_cone && edges.size() == 1)
    return false;
  // A face is simple unless a curved edge of it is concave in the engine's sense (a pocket's
  // floor with its corner fillets is not; a top face with hole rims is). Straight edges never
  // spoil it, whatever their convexity.
  for (const tag_t edge : edges)
  {
    QB_CURVE_t curve = NULL_TAG;
    if (QB_EDGE_ask_curve(edge, &curve) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      return false;
    }
    if (classOf(curve) == QB_CLASS_line)
      continue;
    try
    {
      if (Mfg::Core::IsConcaveEdgeConvexity(Mfg::Core::EdgeConvexity(edge)))
        return false;
    }
    catch (const QivException&)
    {
      return false;
    }
  }
  return true;
}

// Tests that the body is a sheet and has at least one edge; vertices are not examined. An edge
// list that cannot be read counts as empty and so gives false.
bool VolumeCalculatorBase::isSheetWithPlainVertices(tag_t body)
{
  int type = 0;
  if (!isEntityOfClass(body, QB_CLASS_body) || QB_BODY_ask_type(body, &type) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  return type == QB_BODY_type_sheet &&
         !listOf(body, [](tag_t b, int* n, tag_t** e) { return QB_BODY_ask_edges(b, n, e); })
              .empty();
}

// Returns the cylindrical or conical face whose box middle lies nearest the feature's origin, as
// the tag the feature itself supplied, not its prototype. A feature without geometry or position
// gives NULL_TAG.
tag_t VolumeCalculatorBase::findAxialFace(const IFeature* feature)
{
  const auto* geometry =
      feature ? dynamic_cast<const IGeometry*>(feature) : static_cast<const IGeometry*>(nullptr);
  Math::Point3 origin(0.0, 0.0, 0.0);
  if (!geometry || !feature->GetPosition(origin))
    return NULL_TAG;
  std::vector<tag_t> faces;
  geometry->GetFaces(faces);
  const double s = vksfac();
  // Nearest first: by the distance of each face's middle from the feature's origin.
  std::vector<std::pair<double, tag_t>> byDistance;
  for (const tag_t face : faces)
  {
    const tag_t kernel = getPrototypes({face}).front();
    QB_BOX_t    box{};
    if (QB_TOPOL_find_box(kernel, &box) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i)
    {
      // Box entries 0 to 2 and 3 to 5 are opposite corners in kernel units, so the origin is
      // scaled to match. With a factor of 0.001, a box from 0.01 to 0.03 has its middle at 0.02,
      // and an origin of 20 gives 0.02, a difference of 0. Squared distances are enough for
      // ordering.
      const double c = (box.coord[i] + box.coord[i + 3]) / 2.0 - origin[i] * s;
      d2 += c * c;
    }
    byDistance.emplace_back(d2, face);
  }
  // A stable sort keeps faces at equal distance in the order GetFaces gave them, so the choice
  // does not vary between runs over the same list.
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [distance, face] : byDistance)
  {
    const int type = getFaceType(face);
    if (type == QB_CLASS_cyl || type == QB_CLASS_cone)
      return face;
  }
  return NULL_TAG;
}

// Looks among the faces joined to this one by a kWallEdgeConvexity edge for a cone whose axis
// direction matches. Works on the prototype throughout, so the result is a prototype face too. A
// face without an axis gives NULL_TAG.
tag_t VolumeCalculatorBase::findCoaxialFace(tag_t face)
{
  const tag_t   kernel = getPrototypes({face}).front();
  Math::Vector3 a;
  if (!getFaceAxis(kernel, a))
    return NULL_TAG;
  std::vector<tag_t> neighbours;
  collectEdgesByConvexity(kernel, kWallEdgeConvexity, false, neighbours);
  tag_t found = NULL_TAG;
  for (const tag_t edge : getFaceEdges(kernel))
    for (const tag_t other : getEdgeFaces(edge))
    {
      Math::Vector3 b;
      if (other == kernel || getFaceType(other) != QB_CLASS_cone || !getFaceAxis(other, b))
        continue;
      // Either sense of the axis matches: (0,0,1) and (0,0,-1) differ by 2 but sum to 0. The
      // search does not stop at a match, so the last one wins.
      if ((length(b - a) <= 1e-6 || length(b + a) <= 1e-6) &&
          std::find(neighbours.begin(), neighbours.end(), other) != neighbours.end())
        found = other;
    }
  return found;
}

bool VolumeCalculatorBase::getFaceCentre(tag_t face, tag_t transform, Math::Point3& point,
                                         Math::Vector3& normal) const
{
  const int  cls   = classOf(face);
  // The && chain skips the analysis call when m_faceAnalysis is null. The result is then false and
  // point keeps the caller's value, which is why getFacesRange starts from a zero origin.
  const bool found = cls != QB_CLASS_cyl && cls != QB_CLASS_cone && m_faceAnalysis &&
                     m_faceAnalysis->AskFaceMidPointAndNormal(face, point, normal);
  if (transform != NULL_TAG)
  {
    const QB_VECTOR_t turned = transformPoint(asVector(normal), transform);
    normal                   = Math::Vector3(turned.coord[0], turned.coord[1], turned.coord[2]);
  }
  return found;
}

// Returns the position along the line in multiples of direction, which need not have unit length.
// For origin (0,0,0), direction (0,0,2) and point (3,0,6), t = 12 / 4 = 3 and projected is
// (0,0,6). A zero direction gives t = 0 and the origin itself.
double VolumeCalculatorBase::projectOntoAxis(const Math::Point3&  origin,
                                             const Math::Vector3& direction,
                                             const Math::Point3& point, Math::Point3& projected)
{
  const double dd = Math::Dot(direction, direction);
  const double t  = dd > 0.0 ? Math::Dot(direction, between(origin, point)) / dd : 0.0;
  projected       = Math::Point3(origin[0] + t * direction[0], origin[1] + t * direction[1],
                                 origin[2] + t * direction[2]);
  return t;
}

Math::Point3 VolumeCalculatorBase::projectPointOnLine(const Math::Point3&  linePoint,
                                                      const Math::Vector3& direction,
                                                      const Math::Point3&  point)
{
  Math::Point3 projected;
  projectOntoAxis(linePoint, direction, point, projected);
  return projected;
}

// Measures the faces in a frame placed at origin with its Z along direction, so the Z limits of
// each box are signed distances along that axis. With no faces, or no readable box, range is 0 to
// 0 and both points keep the caller's values.
void VolumeCalculatorBase::getFacesExtent(const std::vector<tag_t>& faces,
                                          const Math::Point3&       origin,
                                          const Math::Vector3& direction, double range[2],
                                          Math::Point3& high, Math::Point3& low)
{
  range[0] = range[1] = 0.0;
  if (faces.empty())
    return;
  const double            size = length(direction);
  const Math::Vector3     unit = size > 0.0 ? direction * (1.0 / size) : direction;
  QB_TOPOL_find_nabox_o_t options;
  options.frame.location = QB_VECTOR_t{{origin[0], origin[1], origin[2]}};
  options.frame.axis     = asVector(unit);
  QB_VECTOR_perpendicular(&options.frame.axis, &options.frame.ref_direction);
  // Starting inverted lets the first box set both limits, and hi still below lo after the loop
  // means no box was read.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const tag_t face : faces)
  {
    QB_NABOX_r_t     box{};
    const QB_TOPOL_t topol = face;
    if (QB_TOPOL_find_nabox(1, &topol, &options, &box) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    lo = std::min(lo, box.low[2]);
    hi = std::max(hi, box.high[2]);
  }
  if (hi < lo)
    return;
  // The range is in multiples of direction, like the result of projectOntoAxis, while the points
  // use true distances. For direction (0,0,2), lo = -1 and hi = 5 the range is -0.5 to 2.5, and
  // the points lie 1 below and 5 above origin.
  range[0] = lo / (size > 0.0 ? size : 1.0);
  range[1] = hi / (size > 0.0 ? size : 1.0);
  low  = Math::Point3(origin[0] + lo * unit[0], origin[1] + lo * unit[1], origin[2] + lo * unit[2]);
  high = Math::Point3(origin[0] + hi * unit[0], origin[1] + hi * unit[1], origin[2] + hi * unit[2]);
}

// The result only tells whether there were faces to measure. With an empty list range is still
// read below, so the caller must have initialised it.
bool VolumeCalculatorBase::getFacesRange(const std::vector<tag_t>& faces,
                                         const Math::Vector3& direction, double& range,
                                         Math::Point3& low, Math::Point3& high) const
{
  bool answer = false;
  if (!faces.empty())
  {
    Math::Point3  origin(0.0, 0.0, 0.0);
    Math::Vector3 normal;
    getFaceCentre(faces.front(), NULL_TAG, origin, normal);
    double extent[2] = {0.0, 0.0};
    getFacesExtent(faces, origin, direction, extent, high, low);
    range  = length(between(low, high));
    answer = true;
  }
  // A flat or empty extent is replaced by vksfac(), one part unit in kernel terms, so callers do
  // not get a length near zero.
  if (std::fabs(range) <= 1e-10)
    range = vksfac();
  return answer;
}

// Works in kernel units and does no scaling; callers convert. The distance is the unsigned length
// from point to the first pick reported, and stays unchanged when nothing is hit.
bool VolumeCalculatorBase::shootRay(const Math::Point3& point, const Math::Vector3& direction,
                                    tag_t body, int option, double& distance)
{
  if (body == NULL_TAG)
    return false;
  QB_BODY_pick_topols_o_t options;
  options.ray.location = QB_VECTOR_t{{point[0], point[1], point[2]}};
  options.ray.axis     = asVector(direction);
  options.direction    = option;
  QB_BODY_pick_topols_r_t picks{};
  const QB_BODY_t         one   = body;
  bool                    found = false;
  if (QB_BODY_pick_topols(1, &one, nullptr, &options, &picks) == QB_ERROR_no_errors)
  {
    if (picks.n_topols > 0)
    {
      const QB_VECTOR_t& hit = picks.points[0];
      distance               = std::sqrt((hit.coord[0] - point[0]) * (hit.coord[0] - point[0]) +
                                         (hit.coord[1] - point[1]) * (hit.coord[1] - point[1]) +
                                         (hit.coord[2] - point[2]) * (hit.coord[2] - point[2]));
      found                  = true;
    }
    // The hit above refers into picks, so this release has to come after the distance is computed.
    // It also runs when the pick list is empty.
    QB_BODY_pick_topols_r_f(&picks);
  }
  else
    QB_ERROR_clear_last();
  return found;
}

// Takes and returns part units around the kernel ray: with a factor of 0.001, a height of 20 is
// shot from 0.02, and a hit 0.005 away is reported as 5. On failure distance is 0.
bool VolumeCalculatorBase::getDistanceToBody(tag_t body, const Math::Point3& point,
                                             const Math::Vector3& direction, int option,
                                             double& distance)
{
  distance = 0.0;
  if (body == NULL_TAG)
    return false;
  const double s = vksfac();
  double       d = 0.0;
  if (!shootRay(Math::Point3(point[0] * s, point[1] * s, point[2] * s), direction, body, option, d))
    return false;
  // Written as a negated comparison so that a NaN distance is rejected as well.
  if (!(d / s > -1e-10))
    return false;
  distance = d / s;
  return true;
}

// Unlike getDistanceToBody, the centre goes to the ray unscaled and only the result is divided by
// vksfac(). On failure distance keeps the caller's value.
bool VolumeCalculatorBase::getDistanceFromFace(tag_t face, tag_t body, double& distance) const
{
  Math::Point3  centre;
  Math::Vector3 normal;
  double        d = 0.0;
  if (!getFaceCentre(face, NULL_TAG, centre, normal) ||
      !shootRay(centre, normal, body, QB_pick_ahead, d))
    return false;
  distance = d / vksfac();
  return true;
}
} // namespace Vorn::Cam
