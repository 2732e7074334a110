// The matching schemes: version 0 (journal identifier of the part face a sweep face lies on, found
// by rays along the face normal) and versions 1 and 2 (surface and stand to the tool axis in the
// label, rays across the axis, a fixed numbering order).
#include "inprocess/Cam_SIPW.h"

#include "cam/Opr.h"
#include "cam/SmartCopyUtils.h"
#include "engine/DBC.h"
#include "inprocess/GeomAttr.h"
#include "kernel/QBPlus.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/CamRecords.h"
#include "modl/FeatureRecord.h"
#include "om/ObjectStore.h"
#include "part/Assembly.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Toler.h"
#include "part/UserAttribute.h"
#include "part/Zor.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"

#include <climits>
#include <cmath>

namespace Vorn::Cam::SIPW
{
namespace
{
using Math::Point3;
using Math::Vector3;

// Same value as the default distance of FaceHit and RangeResult, so a search starting from it
// takes the first real distance it meets.
constexpr double kNothing = 1e19;

// Part-to-kernel and kernel-to-part factors of the part the entity is in (the work part's for an
// entity of no part).
double partToKernel(tag_t entity)
{
  // The start values stand if the call leaves them alone. The result is a divisor in toPart and
  // elsewhere, so a factor that is not positive is replaced by vksfac().
  double k2p = 1000.0, p2k = 0.001;
  PART_ask_ov_scale_factors(entity, &k2p, &p2k);
  return p2k > 0.0 ? p2k : vksfac();
}

QB_VECTOR_t toKernel(const Point3& p, double p2k)
{
  // With p2k = 0.001 the part point (250, 0, 0) becomes (0.25, 0, 0). A point must go back through
  // toPart with the same factor.
  return QB_VECTOR_t{{p[0] * p2k, p[1] * p2k, p[2] * p2k}};
}

Point3 toPart(const QB_VECTOR_t& v, double p2k)
{
  return Point3(v.coord[0] / p2k, v.coord[1] / p2k, v.coord[2] / p2k);
}

// A zero vector comes back unchanged instead of being divided by zero, so callers that need a real
// direction must test the length themselves.
Vector3 unit(const Vector3& v)
{
  const double length = v.Length();
  return length > 0.0 ? v / length : v;
}

// The kernel topology of a solid or face as seen where it is: its prototype's for an occurrence.
tag_t kernelTopologyOf(tag_t solid)
{
  // For an occurrence the topology lies in the prototype's space. Points handed to the kernel with
  // it must be untransformed first and results transformed back, as RangeToSolid does.
  return OCC_is_occurrence(solid) ? OCC_ask_prototype_of_occ(solid) : solid;
}

// The axis is read from the kernel face under the plain attribute name, without a version. Callers
// test the result for zero before using it as a direction.
Vector3 toolAxisOf(tag_t face)
{
  return ::GeomAttr::GetVectorAttributeValue(VK_ask_ptag_of_kt_eid(face), kToolAxisOfMotion);
}
} // namespace

// ---- version 0 ----

void MatchingSchemeV0::LabelFaces(const Input* pInput)
{
  // The cast gives null both for a null input and for an input of another class, so either one
  // ends the call with no face labelled.
  const auto* pV0toVxInput = dynamic_cast<const MatchingInputV0toVx*>(pInput);
  DBC_REQUIRE(pV0toVxInput != nullptr);
  if (!pV0toVxInput)
    return;
  LabelBodies(pV0toVxInput->GetBodies(), pV0toVxInput->GetOperation());
}

void MatchingSchemeV0::LabelBodies(std::vector<tag_t> bodies, const PARAM* geometrySource)
{
  // The part's bodies are gathered once and serve every sweep body. Without any of them no face is
  // visited, so labels already present stay as they are.
  const std::vector<tag_t> counter = GetCounterBodies(geometrySource);
  if (counter.empty() || bodies.empty())
    return;
  for (tag_t solidBodyTag : bodies)
  {
    DBC_ASSERT(solidBodyTag != NULL_TAG);
    if (solidBodyTag == NULL_TAG)
      continue;
    std::vector<tag_t> faces;
    VK_body_ask_faces_sm(solidBodyTag, faces);
    for (tag_t face : faces)
    {
      const tag_t product = FindProductFace(face, counter);
      // A face of the work part itself stands for itself; one seen through a component for its
      // prototype in the component.
      tag_t reference = NULL_TAG;
      if (product != NULL_TAG)
        reference = OCC_is_occurrence(product) ? OCC_ask_prototype_of_occ(product) : product;
      // The name is written only when a part face was found. GetProductFaceName is virtual, so
      // version 1 adds its words here without changing this loop.
      if (reference != NULL_TAG)
        SetVersionedUserAttribute(face, UString(kNameOfProductFace),
                                  GetProductFaceName(face, reference));
      SetProductFaceTag(face, reference);
    }
  }
}

std::vector<tag_t> MatchingSchemeV0::GetCounterBodies(const PARAM* geometrySource)
{
  std::vector<tag_t> counter;
  // A null source gives an empty list, which LabelBodies takes as nothing to do.
  if (!geometrySource)
    return counter;
  for (tag_t entity : SmartCopyUtils::GetGeometry(geometrySource, 3000, 70, 0))
    if (entity != NULL_TAG && IsDirectChildOfRoot(entity))
      counter.push_back(entity);
  return counter;
}

bool IsDirectChildOfRoot(tag_t object)
{
  if (object == NULL_TAG)
    return false;
  // A body that is no occurrence belongs to the part itself and counts at once. For an occurrence
  // the owning part occurrence must have no parent; one nested a level deeper has a parent and is
  // left out.
  if (!OCC_is_occurrence(object))
    return true;
  const tag_t partOccurrence = OCC_ask_part_occurrence(object);
  return partOccurrence != NULL_TAG && OCC_ask_parent_part_occ(partOccurrence) == NULL_TAG;
}

void MatchingSchemeV0::SetProductFaceTag(tag_t tTargetFace, tag_t tProductFace)
{
  DBC_REQUIRE(tTargetFace != NULL_TAG);
  // The tag is a debugging aid, written only with debugging enabled and the flag set to 1. A null
  // product face is accepted here, so LabelBodies can call this for each face without a test.
  if (tProductFace == NULL_TAG || !RDEBUG__enabled ||
      RDEBUG_ask_flag("VQX_SIPW_ProductBasedMatching", 1) != 1)
    return;
  SetVersionedUserAttribute(tTargetFace, UString(kTagOfProductFace),
                            static_cast<int>(tProductFace));
}

UString MatchingSchemeV0::GetProductFaceName(tag_t, tag_t tReferenceFace)
{
  DBC_REQUIRE(tReferenceFace != NULL_TAG);
  // The object is looked up by its tag first and through the solid model only when that gives
  // nothing.
  OM::Object* object = TAG_ask_pointer_of_tag(tReferenceFace);
  if (!object)
    object = Solid::ObjectOf(tReferenceFace);
  return ZOR_ask_sid_by_handle(object);
}

void MatchingSchemeV0::SetVersionedUserAttribute(tag_t object, const UString& strAttribute,
                                                 const UString& value)
{
  DBC_REQUIRE(object != NULL_TAG);
  DBC_REQUIRE(!strAttribute.empty());
  // The conditions are tested again because a failed contract check only reports and processing
  // goes on. The version in the attribute name keeps one scheme from overwriting the labels of
  // another.
  if (object != NULL_TAG && !strAttribute.empty())
    Attr::SetUserAttribute(object, MakeVersionedAttributeName(strAttribute, GetVersion()), value);
}

void MatchingSchemeV0::SetVersionedUserAttribute(tag_t object, const UString& strAttribute,
                                                 int value)
{
  DBC_REQUIRE(object != NULL_TAG);
  DBC_REQUIRE(!strAttribute.empty());
  if (object != NULL_TAG && !strAttribute.empty())
    Attr::SetUserAttribute(object, MakeVersionedAttributeName(strAttribute, GetVersion()), value);
}

// Tries one well-chosen point first and the 25 sample points only when that ray gives no hit
// within the tolerance. The search stops at the first hit within it; otherwise the nearest hit
// found is answered, however far away it is.
tag_t MatchingSchemeV0::FindProductFace(tag_t face, const std::vector<tag_t>& vecCounterBodies)
{
  if (!ERROR_ALWAYS(!vecCounterBodies.empty()))
    return NULL_TAG;
  const double tol  = TOLER_ask_distance_tol();
  const double p2k  = partToKernel(face);
  double       m[3] = {}, n[3] = {};
  if (VK_face_ask_normal_at_midpoint(face, m, n) != 0)
    return NULL_TAG;
  const Point3 midpoint(m[0] / p2k, m[1] / p2k, m[2] / p2k);
  Point3       start   = midpoint;
  // The face's midpoint may lie far from the part although another spot of the face touches it. So
  // the part point nearest to the midpoint is found first, then the face point nearest to that
  // part point.
  RangeResult  closest = FindClosestPoint(vecCounterBodies, midpoint);
  if (closest.found && closest.distance < kNothing)
  {
    double distance = closest.distance;
    Point3 onFace;
    // The start moves only if the face point is nearer by more than the tolerance. With the
    // midpoint 5 from the part and a face point 1 from the closest part point it moves; with the
    // midpoint already on the part it stays.
    if (UpdateClosestPoint(face, closest.point, onFace, distance))
      start = onFace;
  }
  FaceHit best = FindProductFaceFromPoint(face, start, midpoint, vecCounterBodies);
  if (best.face != NULL_TAG && std::fabs(best.distance) <= tol)
    return best.face;
  for (const Point3& sample : SampleFacePoints(face))
  {
    const FaceHit hit = FindProductFaceFromPoint(face, sample, midpoint, vecCounterBodies);
    // A new hit must be nearer by more than the tolerance, so near ties keep the earlier face.
    // With a tolerance of 0.01 and a best of 0.5, a hit at 0.495 is ignored and one at 0.2 is
    // taken. If the first ray hit nothing, best.distance is 1e19 and the first hit of a sample is
    // taken.
    if (hit.face != NULL_TAG && best.distance - tol > hit.distance)
    {
      best = hit;
      if (std::fabs(best.distance) <= tol)
        break;
    }
  }
  return best.face;
}

FaceHit MatchingSchemeV0::FindProductFaceFromPoint(tag_t face, const Point3& point,
                                                   const Point3&             midpoint,
                                                   const std::vector<tag_t>& vecCounterBodies)
{
  // The order matters: the origin may be moved off an edge, and the direction is then evaluated at
  // the moved origin, not at the given point.
  const Point3  origin    = GetRayOrigin(face, point, midpoint);
  const Vector3 direction = GetRayDirection(face, origin);
  // Without a usable direction there is nothing to cast, and the empty hit lets the caller go on
  // with its next point.
  if (direction.Length() <= EQ_ask_systol())
    return FaceHit{};
  return PickFace(origin, direction, vecCounterBodies);
}

FaceHit MatchingSchemeV0::PickFace(const Point3& origin, const Vector3& vecDirection,
                                   const std::vector<tag_t>& vecZqCounterBodies)
{
  DBC_REQUIRE(!vecDirection.IsZero(EQ_ask_systol()));
  DBC_REQUIRE(!vecZqCounterBodies.empty());
  FaceHit best;
  if (vecDirection.IsZero(EQ_ask_systol()) || vecZqCounterBodies.empty())
    return best;
  // Bodies of the part itself take one cast; a body seen through a component is cast against in
  // its component's space and its hit face answered as the face's occurrence.
  std::vector<tag_t> own;
  for (tag_t body : vecZqCounterBodies)
    if (!OCC_is_occurrence(body))
      own.push_back(body);
  // The casts share best, so each replaces the answer only with a strictly nearer hit; at equal
  // distance the earlier cast wins, and the part's own bodies go first. The list must not be
  // empty, and the scale factor of its first body is used for all of them.
  auto cast = [&](const std::vector<tag_t>& bodies, const Point3& from, const Vector3& along,
                  tag_t partOccurrence)
  {
    const double      p2k  = partToKernel(bodies.front());
    const QB_VECTOR_t o    = toKernel(from, p2k);
    const double      d[3] = {along[0], along[1], along[2]};
    // Ahead of the origin; a face through the origin itself counts, within the tolerance.
    VK_BODY_pick_options options;
    options.min_distance = -TOLER_ask_distance_tol_metres();
    VK_BODY_picked picked;
    if (VK_BODY_pick_topols(bodies, o.coord, d, options, picked) != 0)
      return;
    ERROR_ALWAYS(picked.GetFaces().size() == picked.GetDistances().size());
    if (picked.GetFaces().empty() || picked.GetDistances().empty())
      return;
    const double distance = picked.GetDistances().front() / p2k;
    if (best.face == NULL_TAG || distance < best.distance)
    {
      const tag_t face = picked.GetFaces().front();
      // A body seen through a component was cast against as its prototype, so the hit face is a
      // prototype face and is turned into its occurrence under that component.
      best = FaceHit{partOccurrence != NULL_TAG ? OCC_find_occurrence(partOccurrence, face) : face,
                     distance};
    }
  };
  if (!own.empty())
    cast(own, origin, unit(vecDirection), NULL_TAG);
  for (tag_t body : vecZqCounterBodies)
  {
    if (!OCC_is_occurrence(body))
      continue;
    const tag_t prototype      = OCC_ask_prototype_of_occ(body);
    const tag_t partOccurrence = OCC_ask_part_occurrence(body);
    if (prototype == NULL_TAG)
      continue;
    double from[3]  = {origin[0], origin[1], origin[2]},
           along[3] = {vecDirection[0], vecDirection[1], vecDirection[2]};
    double localFrom[3], localAlong[3];
    OCC_untransform_point(body, from, localFrom);
    OCC_untransform_direction(body, along, localAlong);
    // The direction is normalised after the transform, so this ray too is cast with a unit vector.
    // Each such body needs a cast of its own because the ray is expressed in that body's space.
    cast({prototype}, Point3(localFrom[0], localFrom[1], localFrom[2]),
         unit(Vector3(localAlong[0], localAlong[1], localAlong[2])), partOccurrence);
  }
  return best;
}

Point3 MatchingSchemeV0::GetRayOrigin(tag_t face, const Point3& point, const Point3& midpoint)
{
  const double p2k = partToKernel(face);
  QB_VECTOR_t  q   = toKernel(point, p2k);
  // Away from any edge the point is used exactly as given. On an edge neighbouring faces meet, and
  // a ray from there could hit the neighbour's counterpart instead.
  const tag_t  e   = QBP_EDGE_FindMatchEdge(VK_ask_ptag_of_kt_eid(face), q.coord);
  if (e == QB_ENTITY_null)
    return point;
  QB_TOPOL_range_vector_r_t onEdge{};
  if (QB_TOPOL_range_vector(e, &q, &onEdge) == 0 && onEdge.result == QB_range_found &&
      onEdge.distance <= TOLER_ask_distance_tol_metres())
  {
    // With the midpoint 100 units away, a ratio of 0.001 moves the origin by 0.1 and a ratio of
    // 0.01 by 1. The straight step can leave a curved or trimmed face, so the moved point is then
    // pulled back onto the face.
    const Point3              moved = point + GetEdgeOffsetRatio() * (midpoint - point);
    const QB_VECTOR_t         p     = toKernel(moved, p2k);
    QB_TOPOL_range_vector_r_t onFace{};
    // Without a nearest point of the face the moved point itself is the origin.
    q = QB_TOPOL_range_vector(face, &p, &onFace) == 0 && onFace.result == QB_range_found
            ? onFace.point
            : p;
  }
  return toPart(q, p2k);
}

Vector3 MatchingSchemeV0::GetRayDirection(tag_t face, const Point3& origin)
{
  // The kernel evaluates the normal in its own units, so the origin is converted back with the
  // factor of this face.
  const QB_VECTOR_t q         = toKernel(origin, partToKernel(face));
  double            normal[3] = {};
  if (QBP_FACE_evaluate_normal(VK_ask_ptag_of_kt_eid(face), q.coord, normal) != 0)
    return {};
  return Vector3(normal[0], normal[1], normal[2]);
}

// ---- version 1 ----

UString MatchingSchemeV1::GetProductFaceName(tag_t tTargetFace, tag_t tReferenceFace)
{
  DBC_REQUIRE(tTargetFace != NULL_TAG);
  // The identifier from version 0 stays the first part of the label; the words about the sweep
  // face itself follow it.
  const UString base   = MatchingSchemeV0::GetProductFaceName(tTargetFace, tReferenceFace);
  const auto*   target = dynamic_cast<const Solid::Face*>(Solid::ObjectOf(tTargetFace));
  std::string   words  = target ? GetSurfaceTypeName(target) : "<unknown>";
  double        n[3]   = {};
  // Here a nonzero return means a planar face with its normal in n, unlike the kernel calls where
  // 0 is success. Other surfaces get their type name alone.
  if (VK_get_planar_face_normal(tTargetFace, n) != 0)
  {
    const Vector3 a = toolAxisOf(tTargetFace);
    // Without a tool axis the stand cannot be told, so the label keeps just the surface name.
    if (!ERROR_ALWAYS(!a.IsZero(EQ_ask_systol())))
      ;
    else
    {
      // The absolute value makes the sign of normal and axis irrelevant. For the axis (0, 0, -1)
      // the normal (0, 0, 1) gives 1, "Horizontal"; (1, 0, 0) gives 0, "Vertical"; (0.6, 0, 0.8)
      // gives 0.8, "Slanted".
      const double c = std::fabs(Math::Dot(unit(Vector3(n[0], n[1], n[2])), unit(a)));
      const char*  orientation =
          c <= EQ_ask_systol() ? "Vertical"
                                : (std::fabs(c - 1.0) <= EQ_ask_systol() ? "Horizontal" : "Slanted");
      words = std::string(orientation) + " " + words;
    }
  }
  // A wall's label reads as the identifier followed by "Vertical Plane", a round face's as the
  // identifier followed by "Cylinder".
  return UString::Format("%U %s", &base, words.c_str());
}

Vector3 MatchingSchemeV1::GetRayDirection(tag_t face, const Point3& origin)
{
  DBC_ASSERT(face != NULL_TAG);
  DBC_ASSERT(VK_ask_ptag_of_kt_eid(face) != QB_ENTITY_null);
  Vector3       n = MatchingSchemeV0::GetRayDirection(face, origin);
  const Vector3 a = toolAxisOf(face);
  // Without a tool axis there is nothing to project against, so the ray falls back to version 0's
  // normal.
  if (!ERROR_ALWAYS(!a.IsZero(EQ_ask_systol())))
    return n;
  const Vector3 nu       = unit(n);
  const Vector3 au       = unit(a);
  const double  c        = Math::Dot(nu, au);
  const bool    parallel = std::fabs(std::fabs(c) - 1.0) <= EQ_ask_systol();
  // A floor keeps its normal, since no part of it lies across the axis. A normal square to the
  // axis already lies across it. The remaining cases are projected below.
  if ((parallel && VK_is_face_planar(face)) || std::fabs(c) <= EQ_ask_systol())
    return nu;
  Vector3 p;
  // The cross product of parallel vectors vanishes, so for a curved face whose normal runs along
  // the axis at this point any perpendicular serves as the first base vector.
  if (parallel)
  {
    const double axis[3]          = {au[0], au[1], au[2]};
    double       perpendicular[3] = {};
    if (VEC3_ask_perpendicular(axis, perpendicular) != 0)
      return nu;
    p = Vector3(perpendicular[0], perpendicular[1], perpendicular[2]);
  }
  else
    p = Math::Cross(nu, au);
  // p and q are square to each other and to the axis, so together they span the plane across it.
  // Neither is of unit length in general, hence the divisions by pp and qq, which the next test
  // keeps from being near zero.
  const Vector3 q  = Math::Cross(p, au);
  const double  pp = Math::Dot(p, p), qq = Math::Dot(q, q);
  if (pp <= EQ_ask_systol() || qq <= EQ_ask_systol())
    return nu;
  // Projects the normal onto that plane. For nu = (0.6, 0, 0.8) and au = (0, 0, 1), p is (0, -0.6,
  // 0) and q is (-0.6, 0, 0); the sum is (0.6, 0, 0), and the ray goes along (1, 0, 0).
  const Vector3 across = (Math::Dot(nu, p) / pp) * p + (Math::Dot(nu, q) / qq) * q;
  // Where the normal runs along the axis nothing of it lies across: what the projection leaves is
  // rounding noise, which must not become a ray direction.
  if (across.Length() <= EQ_ask_systol())
    return nu;
  return unit(across);
}

// ---- version 2 ----

void MatchingSchemeV2::SortFacesForLabeling(FEATURE_RECORD* pFeature, std::vector<tag_t>& faces)
{
  DBC_REQUIRE(pFeature != nullptr);
  if (!pFeature || faces.empty())
    return;
  const FREF_face_label_s_t label{pFeature->Tag(), 0};
  // The sort takes its count as an int. A longer list is reported and left in the order it came
  // in.
  if (!ERROR_ALWAYS(faces.size() <= static_cast<std::size_t>(INT_MAX)))
    return;
  // Sorts the caller's vector in place, against a label made from the feature's tag.
  ASSO_sort_ref_tags(label, faces.data(), static_cast<int>(faces.size()));
}

// ---- helpers ----

std::vector<Point3> SampleFacePoints(tag_t zqFace)
{
  DBC_REQUIRE(zqFace != NULL_TAG);
  std::vector<Point3> points;
  const tag_t         qbFace = VK_ask_ptag_of_kt_eid(zqFace);
  DBC_REQUIRE(qbFace != QB_ENTITY_null && QBPlus::EntityIsAlive(qbFace));
  QB_SURF_t surface = QB_ENTITY_null;
  // Each kernel failure up to the grid gives an empty list, and FindProductFace then stays with
  // the hit of its first ray.
  if (qbFace == QB_ENTITY_null || QB_FACE_ask_surf(qbFace, &surface) != 0 ||
      surface == QB_ENTITY_null)
    return points;
  QB_UVBOX_t box{};
  if (QB_FACE_find_uvbox(qbFace, &box) != 0)
    return points;
  double u[5], v[5];
  for (int i = 0; i < 5; ++i)
  {
    // Five values with both ends included: a range from 0 to 8 gives 0, 2, 4, 6 and 8. Outer
    // points can therefore fall on the face's edges, which GetRayOrigin deals with.
    u[i] = box.param[0] + i * (box.param[2] - box.param[0]) / 4.0;
    v[i] = box.param[1] + i * (box.param[3] - box.param[1]) / 4.0;
  }
  QB_VECTOR_t grid[25];
  if (QB_SURF_eval_grid(surface, 5, u, 5, v, grid) != 0)
    return points;
  // The grid covers the whole parameter box, so points can lie in a hole or outside the trimmed
  // outline.
  logical onFace[25] = {};
  if (QB_FACE_contains_vectors(qbFace, 25, grid, onFace) != 0)
  {
    // Sampling goes on as if no point lay on the face: each is pulled onto it.
    ERROR_lprintf("Cam_SIPW: the face's sample points could not be tested (kernel error)\n");
    for (logical& on : onFace)
      on = false;
  }
  const double p2k = partToKernel(zqFace);
  for (int i = 0; i < 25; ++i)
  {
    QB_VECTOR_t point = grid[i];
    if (!onFace[i])
    {
      QB_TOPOL_range_vector_r_t range{};
      // If no nearest point is found, the grid point itself is kept, so the list still has 25
      // entries.
      if (QB_TOPOL_range_vector(qbFace, &grid[i], &range) == 0 && range.result == QB_range_found)
        point = range.point;
    }
    points.push_back(toPart(point, p2k));
  }
  return points;
}

RangeResult FindClosestPoint(const std::vector<tag_t>& solids, const Point3& point)
{
  RangeResult result;
  double      distance = kNothing;
  Point3      closest;
  // Distance and point carry over from solid to solid, so each call can only bring the result
  // nearer.
  for (tag_t solid : solids)
    UpdateClosestPoint(solid, point, closest, distance);
  // Found says only that there were solids to ask. If none of them could be measured the distance
  // is still 1e19, which is why FindProductFace tests both.
  result.found    = !solids.empty();
  result.distance = distance;
  result.point    = closest;
  DBC_ENSURE(!result.found || distance < kNothing - EQ_ask_systol());
  return result;
}

bool UpdateClosestPoint(tag_t solid, const Point3& point, Point3& closest, double& distance)
{
  const double tol = TOLER_ask_distance_tol();
  // A point already within the tolerance cannot be improved in a way that matters, so the kernel
  // query is saved.
  if (std::fabs(distance) <= tol)
    return false;
  const RangeResult r = RangeToSolid(solid, point);
  // On false both outputs keep their values, which lets callers chain calls with the same
  // variables.
  if (!r.found || !(distance - tol > r.distance))
    return false;
  closest  = r.point;
  distance = r.distance;
  return true;
}

RangeResult RangeToSolid(tag_t solid, const Point3& point)
{
  RangeResult result;
  ERROR_ALWAYS(solid != NULL_TAG);
  // For an occurrence the query runs on the prototype, so the point goes into its space before the
  // call and the point found comes back out afterwards.
  const tag_t qbTopol = kernelTopologyOf(solid);
  if (!ERROR_ALWAYS(qbTopol != QB_ENTITY_null))
    return result;
  const double p2k   = partToKernel(solid);
  double       at[3] = {point[0], point[1], point[2]};
  if (OCC_is_occurrence(solid))
  {
    const double in[3] = {at[0], at[1], at[2]};
    OCC_untransform_point(solid, in, at);
  }
  const QB_VECTOR_t         q = toKernel(Point3(at[0], at[1], at[2]), p2k);
  QB_TOPOL_range_vector_r_t range{};
  // A failed query returns the default result, not found at 1e19, and UpdateClosestPoint then
  // skips this solid.
  if (QB_TOPOL_range_vector(qbTopol, &q, &range) != 0 || range.result != QB_range_found)
    return result;
  double found[3] = {range.point.coord[0] / p2k, range.point.coord[1] / p2k,
                     range.point.coord[2] / p2k};
  if (OCC_is_occurrence(solid))
  {
    const double in[3] = {found[0], found[1], found[2]};
    OCC_transform_point(solid, in, found);
  }
  result.found    = true;
  // The distance needs only the change of units; just the point is carried back through the
  // occurrence's transform.
  result.distance = range.distance / p2k;
  result.point    = Point3(found[0], found[1], found[2]);
  return result;
}

// From version 1 on these strings are stored in the labels that pair old and new faces. Changing
// one, even its spelling, would keep new labels from matching those already stored.
const char* GetSurfaceTypeName(const Solid::Face* face)
{
  DBC_REQUIRE(face != nullptr);
  // A null face is given 17, which has no case of its own and so ends at the default name.
  switch (face ? face->AskFaceType() : 17)
  {
  case 16:
    return "FacetedFace";
  case 20:
    return "RubberFace";
  case 21:
    return "Plane";
  case 22:
    return "Cylinder";
  case 23:
    return "Cone";
  case 24:
    return "Sphere";
  case 25:
    return "Torus";
  case 26:
    return "BSurface";
  case 27:
    return "BlendingSurface";
  case 28:
    return "OffsetSurface";
  case 29:
    return "SwepthSurface";
  case 30:
    return "SwungSurface";
  case 31:
    return "ForeignSurface";
  default:
    return "<unknown>";
  }
}
} // namespace Vorn::Cam::SIPW
