/*
 * Builds or reshapes bodies by sweeping, spinning, offsetting and trimming, with one class for
 * each kind of work. CheckInput tests the vectors, angles and lists that doCreateFeatureBodies
 * then uses without testing them again, for example as divisors, so it has to come first. Kernel
 * errors are cleared where they occur and mostly show up as an empty result, whereas bad input and
 * a refused offset raise an error. Trimming is the one compound step: it picks a face of the body,
 * moves it with the offset calculator and then sections the body, face after face. Lengths given
 * in part units are multiplied by vksfac() before they reach the kernel.
 */
#include "volumes/Cam_VolumeCalculatorSweeps.h"

#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "part/Toler.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"

#include <cmath>
#include <numbers>

namespace Vorn::Cam
{
namespace
{
// Turns "no body" into an empty list, so a null tag never reaches a caller as if it were a body.
std::vector<int> resultOf(tag_t body)
{
  return body == NULL_TAG ? std::vector<int>() : std::vector<int>{static_cast<int>(body)};
}

double length(const Math::Vector3& v)
{
  return std::sqrt(Math::Dot(v, v));
}

bool finite(const Math::Vector3& v)
{
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(v[i]) < 1e19))
      return false;
  return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool VolumeCalculatorExtrudeSheet::CheckInput()
{
  checkBodies();
  // A vector with a NaN component gets past this test, since NaN <= 1e-10 is false; the finite()
  // test below turns it down without raising an error.
  if (length(m_extrusion) <= 1e-10)
    ERROR_RAISE(3935036, "Extrude Depth must be greater then 0.0");
  return finite(m_extrusion);
}

std::vector<int> VolumeCalculatorExtrudeSheet::doCreateFeatureBodies()
{
  // Splits the vector into a unit direction and a distance: (0, 3, 4) becomes the path (0, 0.6,
  // 0.8) with distance 5. The division relies on CheckInput having refused a zero length.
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
  // The direction is later divided by its length, so both a zero and an infinite vector have to be
  // stopped here.
  if (length(m_direction) <= 1e-10 || !finite(m_direction))
    ERROR_RAISE(3935040, "Spin axis vector must be non-zero and finite");
  if (m_angle < 1e-10 || m_angle > 6.283185307279586)
    ERROR_RAISE(3935040, "Spin angle must be 0 < angle <= 2*pi");
  return true;
}

std::vector<int> VolumeCalculatorSpinSheet::doCreateFeatureBodies()
{
  // The spin turns the sheet it is given into the solid, so it works on a copy and the caller's
  // profile survives.
  const tag_t profile = copyBody(getBodies().front());
  if (profile == NULL_TAG)
    return {};
  const double  s = vksfac(), l = length(m_direction);
  QB_AXIS1_sf_t axis{};
  for (int i = 0; i < 3; ++i)
  {
    // Only the location is a length and gets scaled. The direction is made a unit vector instead,
    // so (0, 0, 2) becomes (0, 0, 1).
    axis.location.coord[i] = m_point[i] * s;
    axis.axis.coord[i]     = m_direction[i] / l;
  }
  if (QB_BODY_spin(profile, &axis, m_angle) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    // The copy belongs to this method until it is returned, so a failed spin has to delete it.
    QBPlus::DeleteBrevikEntity(profile);
    return {};
  }
  // The tag of the copy is now the tag of the solid, and it passes to the caller.
  return {static_cast<int>(profile)};
}

// ---------------------------------------------------------------------------------------------

bool VolumeCalculatorSweepFaces::CheckInput()
{
  if (m_faces.empty())
    ERROR_RAISE(3935035, "No faces defined");
  // The negated comparison also refuses a vector whose length is NaN.
  if (!(length(m_sweep) > 1e-10))
    ERROR_RAISE(3935047, "Sweep vector must be longer than 0.0");
  return true;
}

std::vector<int> VolumeCalculatorSweepFaces::doCreateFeatureBodies()
{
  // The path is not normalised, because its length is the sweep distance: (0, 0, 5) moves the
  // faces by 5 kernel units.
  const QB_VECTOR_t path{{m_sweep[0], m_sweep[1], m_sweep[2]}};
  if (QB_FACE_sweep(static_cast<int>(m_faces.size()), m_faces.data(), path, nullptr) !=
      QB_ERROR_no_errors)
    QB_ERROR_clear_last();
  // The sweep changes the body that owns the faces, so there is no new body to hand out.
  return {};
}

// ---------------------------------------------------------------------------------------------

bool VolumeCalculatorOffsetFaces::CheckInput()
{
  if (m_faces.empty())
    ERROR_RAISE(3935035, "No faces defined");
  if (!(std::fabs(m_distance) > EQ_ask_length_tolerance()))
    ERROR_RAISE(3935048, "Offset value must be unequal to 0.0");
  return true;
}

std::vector<int> VolumeCalculatorOffsetFaces::doCreateFeatureBodies()
{
  const double              s = vksfac();
  // The kernel takes one offset per face; here all faces get the same signed distance, converted
  // to kernel units.
  const std::vector<double> offsets(m_faces.size(), m_distance * s);
  QB_FACE_offset_o_t        options;
  QB_TRACK_r_t              tracking{};
  QB_TOPOL_local_r_t        results{};
  const QB_ERROR_code_t     code =
      QB_FACE_offset_2(static_cast<int>(m_faces.size()), m_faces.data(), offsets.data(),
                       TOLER_ask_distance_tol() * s, &options, &tracking, &results);
  QB_TOPOL_track_r_f(&tracking);
  // The status is read before the result structure is freed. Both structures are freed before the
  // test below, because raising the error would otherwise skip their release.
  const int status = results.status;
  QB_TOPOL_local_r_f(&results);
  if (code != QB_ERROR_no_errors ||
      (status != QB_local_status_ok && status != QB_local_status_unchecked))
  {
    QB_ERROR_clear_last();
    ERROR_RAISE(3935039, "Offset failed");
  }
  // The offset can remove faces, so this looks for the first one that is still a face and belongs
  // to a body. If none is left, the result is empty.
  for (const tag_t face : m_faces)
  {
    QB_BODY_t body = NULL_TAG;
    if (isEntityOfClass(face, QB_CLASS_face) &&
        QB_FACE_ask_body(face, &body) == QB_ERROR_no_errors && body != NULL_TAG)
      return resultOf(body);
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

bool VolumeCalculatorTrimFaces::CheckInput()
{
  if (m_faces.empty())
    ERROR_RAISE(3935040, "No faces defined");
  if (getBodies().empty())
    ERROR_RAISE(3935035, "No target body defined");
  return true;
}

// The faces trim in turn, each working on what the previous one left, so the result is the
// material behind all the planes together.
std::vector<int> VolumeCalculatorTrimFaces::doCreateFeatureBodies()
{
  const std::vector<tag_t>& input   = getBodies();
  std::vector<tag_t>        working = input;
  for (const tag_t face : m_faces)
  {
    std::vector<tag_t> next = trimBodiesAtFace(working, face);
    // A step that keeps nothing hands back copies: the copies an earlier step made go, the
    // caller's own bodies stay.
    std::vector<tag_t> dropped;
    // Say input {10} becomes the copy {20} in one step and {30} in the next. Then 20 is deleted as
    // an intermediate, while 10 stays because it belongs to the caller. The class test passes over
    // bodies that are already gone.
    for (const tag_t body : working)
      if (!contains(body, next) && !contains(body, input) && isEntityOfClass(body, QB_CLASS_body))
        dropped.push_back(body);
    QBPlus::DeleteBrevikEntityList(dropped);
    working = std::move(next);
  }
  std::vector<int> out;
  for (const tag_t body : working)
    out.push_back(static_cast<int>(body));
  return out;
}

// Handles each body in three steps: measure how far one of its vertices is from the foot point,
// move the face picked there by that distance, then section the body with the surface of the trim
// face. If no body yields a kept part, copies of the input are returned.
std::vector<tag_t> VolumeCalculatorTrimFaces::trimBodiesAtFace(const std::vector<tag_t>& bodies,
                                                               tag_t                     face)
{
  // Only a plane trims; any other face would lose every body the trims before it kept.
  if (!getFaceAnalysis() || !getFaceAnalysis()->IsPlanarFace(face))
    return bodies;
  Math::Point3  centre;
  Math::Vector3 normal;
  if (!getFaceAnalysis()->AskFaceMidPointAndNormal(face, centre, normal))
    return bodies;
  std::vector<tag_t> out;
  for (const tag_t body : bodies)
  {
    int          n        = 0;
    QB_VERTEX_t* vertices = nullptr;
    // A body can have no vertices at all, as a full sphere does, so n == 0 has to be caught before
    // vertices[0] is read.
    if (QB_BODY_ask_vertices(body, &n, &vertices) != QB_ERROR_no_errors || n == 0)
    {
      QB_ERROR_clear_last();
      QB_MEMORY_free(vertices);
      continue;
    }
    QB_POINT_t    point = NULL_TAG;
    QB_POINT_sf_t sf{};
    const bool    read = QB_VERTEX_ask_point(vertices[0], &point) == QB_ERROR_no_errors &&
                      QB_POINT_ask(point, &sf) == QB_ERROR_no_errors;
    QB_MEMORY_free(vertices);
    if (!read)
    {
      QB_ERROR_clear_last();
      continue;
    }
    double foot[3] = {};
    int    status  = 0;
    h635(sf.position.coord, centre.Data(), normal.Data(), centre.Data(), &status, foot);
    // Distance from the vertex to its foot point, in kernel units. At or below the length
    // tolerance no face is moved and the section follows directly.
    const double d = std::sqrt((sf.position.coord[0] - foot[0]) * (sf.position.coord[0] - foot[0]) +
                               (sf.position.coord[1] - foot[1]) * (sf.position.coord[1] - foot[1]) +
                               (sf.position.coord[2] - foot[2]) * (sf.position.coord[2] - foot[2]));
    if (d > EQ_ask_length_tolerance())
      if (const tag_t picked =
              pickFaceAlongNormal(body, face, QB_VECTOR_t{{foot[0], foot[1], foot[2]}}))
      {
        // The offset calculator expects part units and multiplies by vksfac() itself, so d is
        // divided by it first. With a factor of 0.001, d = 0.05 is passed as 50 and comes out as
        // 0.05 again.
        auto offset =
            std::make_unique<VolumeCalculatorOffsetFaces>(std::vector<tag_t>{picked}, d / vksfac());
        offset->CreateFeatureBodies();
      }
    QB_SURF_t surface     = NULL_TAG;
    logical   orientation = 1;
    if (QB_FACE_ask_oriented_surf(face, &surface, &orientation) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    QB_BODY_section_with_surf_o_t options;
    // The section goes by the surface's own direction, which may run against that of the face.
    // Choosing the side by orientation keeps the material behind the face in both cases.
    options.side = orientation ? QB_section_keep_back : QB_section_keep_front;
    QB_section_r_t results{};
    if (QB_BODY_section_with_surf(body, surface, &options, &results) == QB_ERROR_no_errors)
    {
      for (int i = 0; i < results.n_first; ++i)
        out.push_back(results.first[i]);
      // What the plane cut off in front of it goes; a body the plane did not cut stays whole.
      if (results.n_first > 0)
        for (int i = 0; i < results.n_second; ++i)
          QBPlus::DeleteBrevikEntity(results.second[i]);
    }
    else
      QB_ERROR_clear_last();
    // Releases only the result arrays; the kept tags were copied to out before.
    QB_section_r_f(&results);
  }
  return out.empty() ? copyBodies(bodies) : out;
}

// Shoots a ray from the point along the surface normal and returns the first face of the body
// reported as hit, or NULL_TAG when nothing is hit or a kernel call fails.
tag_t VolumeCalculatorTrimFaces::pickFaceAlongNormal(tag_t body, tag_t face,
                                                     const QB_VECTOR_t& point)
{
  QB_SURF_t   surface     = NULL_TAG;
  logical     orientation = 1;
  QB_VECTOR_t normal{};
  logical     sense = 1;
  if (QB_FACE_ask_oriented_surf(face, &surface, &orientation) != QB_ERROR_no_errors ||
      QE_outsur(surface, &point, &normal, &sense) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return NULL_TAG;
  }
  if (const tag_t inverse = getInverseOccurrenceTransform(getPartBody()))
    normal = transformPoint(normal, inverse);
  // The sense flag decides the direction of the ray: when it is set, all three components are
  // negated.
  if (sense)
    for (double& c : normal.coord)
      c = -c;
  QB_BODY_pick_topols_o_t options;
  options.ray.location = point;
  options.ray.axis     = normal;
  QB_BODY_pick_topols_r_t picks{};
  const QB_BODY_t         one    = body;
  tag_t                   picked = NULL_TAG;
  if (QB_BODY_pick_topols(1, &one, nullptr, &options, &picks) == QB_ERROR_no_errors)
  {
    // The hit is copied out before the pick structure that holds it is freed.
    if (picks.n_topols > 0)
      picked = picks.topols[0];
    QB_BODY_pick_topols_r_f(&picks);
  }
  else
    QB_ERROR_clear_last();
  return picked;
}

// ---------------------------------------------------------------------------------------------

std::vector<int> VolumeCalculatorSheetFromEdges::doCreateFeatureBodies()
{
  // If no sheet can be made from the edges, the null tag becomes an empty list.
  return resultOf(createSheetFromEdges(m_edges));
}

std::vector<int> VolumeCalculatorSheetFromWire::doCreateFeatureBodies()
{
  return resultOf(createSheetFromWire(m_wire));
}
} // namespace Vorn::Cam
