/*
 * Answers geometric questions about faces: which feature faces lie against the part, which way
 * planar faces point and where the middle of a face is. AskAdjacentFaces swaps part-level faces
 * for prototype faces, hands both lists with their placements to AskClosedAdjacent and maps the
 * answers back. AskClosedAdjacent runs one kernel clash, judges each record by its type and leaves
 * abutting pairs to areaTouches, which measures the intersection of two sheet copies. The
 * questions about normals all rest on AskFaceMidPointAndNormal. Loading the library registers a
 * factory for this class, so callers reach it through the entry table.
 */
#include "volumes/Cam_FaceAnalysis.h"

#include "cam/UndoScope.h"
#include "foundation/Cam_VolumeCalculatorEntries.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Toler.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"
#include "volumes/Cam_VolumeCalculatorBase.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace Vorn::Cam
{
namespace
{
bool contains(const std::vector<tag_t>& list, tag_t tag)
{
  return std::find(list.begin(), list.end(), tag) != list.end();
}

// Tolerates null tags and bodies that are already gone, so cleanup can name every body it started
// with, even one that the boolean has used up.
void deleteIfAlive(tag_t body)
{
  logical alive = 0;
  if (body != NULL_TAG && QB_ENTITY_is(body, &alive) == QB_ERROR_no_errors && alive)
    QBPlus::DeleteBrevikEntity(body);
}

void moveSheet(tag_t sheet, tag_t transform)
{
  if (sheet == NULL_TAG || transform == NULL_TAG)
    return;
  // The tolerance is a part-unit length, so it is multiplied by vksfac() before it goes to the
  // kernel. The tracking data belongs to the kernel and is released whatever the transform
  // returned.
  QB_TRACK_r_t tracking{};
  QB_BODY_transform_2(sheet, transform, TOLER_ask_distance_tol() * vksfac(), &tracking);
  QB_TOPOL_track_r_f(&tracking);
}

double distance(const Math::Vector3& a, const Math::Vector3& b)
{
  const Math::Vector3 d = a - b;
  return std::sqrt(Math::Dot(d, d));
}

// The kernel face of a part face (its prototype's for an occurrence).
tag_t kernelFace(tag_t face)
{
  return OCC_is_occurrence(face) ? OCC_ask_prototype_of_occ(face) : face;
}

// The kernel transform that places a part face's occurrence in the work part; 0 for none.
tag_t occurrenceTransform(tag_t face)
{
  return VolumeCalculatorBase::getOccurrenceTransform(face);
}
} // namespace

std::unique_ptr<IFaceAnalysis> FaceAnalysis::Create()
{
  return std::make_unique<FaceAnalysis>();
}

// Gives names for the log only. The results are string literals, so the caller must not free them.
const char* FaceAnalysis::GetClashTypeName(int type)
{
  switch (type)
  {
  case QB_TOPOL_clash_a_in_b:
    return "QB_TOPOL_clash_a_in_b";
  case QB_TOPOL_clash_b_in_a:
    return "QB_TOPOL_clash_b_in_a";
  case QB_TOPOL_clash_abut_no_class:
    return "QB_TOPOL_clash_abut_no_class";
  case QB_TOPOL_clash_abut_b_in_a:
    return "QB_TOPOL_clash_abut_b_in_a";
  case QB_TOPOL_clash_abut_b_out_a:
    return "QB_TOPOL_clash_abut_b_out_a";
  case QB_TOPOL_clash_interfere:
    return "QB_TOPOL_clash_interfere";
  default:
    return "unknown";
  }
}

void FaceAnalysis::log(const char* format, ...) const
{
  // Checking the switch first keeps the formatting cost away from normal runs.
  if (!m_logProgress || !format)
    return;
  try
  {
    static char buffer[4096];
    va_list     args;
    va_start(args, format);
    // The size limit cuts a message after 4095 characters and still ends it with a zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    base_ListWin_OutputLine(buffer);
  }
  catch (...)
  {
    // A failure to print is reported and stops here, so switching the log on cannot break off an
    // analysis.
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp("Cam_FaceAnalysis", __LINE__);
    error.Report();
  }
}

// Both lists must hold kernel faces, each with its own transform; a null transform pointer means
// no placement. New faces are appended to closed, which is not emptied first, so entries the
// caller left in it count towards the result.
bool FaceAnalysis::AskClosedAdjacent(const std::vector<tag_t>& featureFaces,
                                     const tag_t*              featureTransform,
                                     const std::vector<tag_t>& partFaces,
                                     const tag_t* partTransform, std::vector<tag_t>& closed)
{
  if (featureFaces.empty() || partFaces.empty())
    return false;
  const tag_t tF = featureTransform ? *featureTransform : NULL_TAG;
  const tag_t tP = partTransform ? *partTransform : NULL_TAG;
  try
  {
    QB_BODY_t tool = NULL_TAG;
    // The body of the first feature face stands for the whole feature, so all the feature faces
    // should belong to that one body.
    if (QB_FACE_ask_body(featureFaces.front(), &tool) != QB_ERROR_no_errors || tool == NULL_TAG)
      ERROR_RAISE(QB_ERROR_bad_argument, "the feature face %u has no body", featureFaces.front());
    QB_TOPOL_clash_o_t options;
    options.find_containment      = true;
    options.find_abutting         = true;
    int                   n       = 0;
    QB_TOPOL_clash_t*     clashes = nullptr;
    // The part faces are the targets and the feature body is the single tool. The records still
    // name single faces on the tool side, which lets the loop below tell the feature faces apart.
    const QB_ERROR_code_t code =
        QB_TOPOL_clash(static_cast<int>(partFaces.size()), partFaces.data(), tP, 1, &tool, tF,
                       &options, &n, &clashes);
    if (code != QB_ERROR_no_errors)
      ERROR_RAISE(code, "the kernel refused the clash of %zu part faces", partFaces.size());
    // The clash records go back to the kernel however the loop ends.
    std::unique_ptr<QB_TOPOL_clash_t, void (*)(void*)> owned(clashes, &QB_MEMORY_free);
    for (int i = 0; i < n; ++i)
    {
      const tag_t partFace    = clashes[i].target;
      const tag_t featureFace = clashes[i].tool;
      const int   type        = clashes[i].type;
      // One feature face can clash with several part faces. Once it is closed, further records are
      // skipped, which avoids duplicates and needless area tests.
      if (contains(closed, featureFace))
        continue;
      log("Clash %d: feature face %d with part face %d of type %s", i,
          static_cast<int>(featureFace), static_cast<int>(partFace), GetClashTypeName(type));
      // Records can name entities outside the two lists, as the tool is the whole body. Only pairs
      // with both sides in the lists count.
      if (!contains(partFaces, partFace) || !contains(featureFaces, featureFace))
        continue;
      bool isClosed = false;
      switch (type)
      {
      // Containment and crossing settle the matter without measuring anything.
      case QB_TOPOL_clash_a_in_b:
      case QB_TOPOL_clash_b_in_a:
      case QB_TOPOL_clash_interfere:
        isClosed = true;
        break;
      // Abutting alone is not enough, since two faces that share only an edge or a point abut too.
      // The area test separates these from real contact.
      case QB_TOPOL_clash_abut_no_class:
      case QB_TOPOL_clash_abut_b_in_a:
      case QB_TOPOL_clash_abut_b_out_a:
        isClosed = areaTouches(i, partFace, featureFace, tP, tF);
        break;
      default:
        break;
      }
      if (isClosed)
        closed.push_back(featureFace);
    }
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp("Cam_FaceAnalysis", __LINE__);
    // A kernel error still pending here is cleared so that a later caller does not take it for its
    // own. An exception without a pending kernel error skips the assertion.
    QB_ERROR_sf_t last{};
    if (QB_ERROR_ask_last(&last) == QB_ERROR_no_errors && last.code != QB_ERROR_no_errors)
    {
      if (System::Assert::IsChecking())
        System::Assert::FailedWithMessage(__FILE__, __LINE__, "false",
                                          "Brevik error in FaceAnalysis::AskClosedAdjacent");
      QB_ERROR_clear_last();
    }
  }
  return !closed.empty();
}

// Makes a sheet body from each face, places both in the common space, intersects them and adds up
// the area of what is left. Contact along an edge leaves no area and gives false. The index is
// used only in the log line.
bool FaceAnalysis::areaTouches(int index, tag_t partFace, tag_t featureFace, tag_t partTransform,
                               tag_t featureTransform)
{
  // Opened before the first sheet is made, so it also covers the early return below, where one of
  // the two sheets may already exist.
  OvAutoUndoScope scope;
  QB_BODY_t       target = NULL_TAG, tool = NULL_TAG;
  QB_FACE_make_sheet_body(partFace, &target);
  QB_FACE_make_sheet_body(featureFace, &tool);
  if (System::Assert::IsChecking())
  {
    if (target == NULL_TAG)
      System::Assert::Failed(__FILE__, __LINE__, "qbFaceTarget != QB_ENTITY_null");
    if (tool == NULL_TAG)
      System::Assert::Failed(__FILE__, __LINE__, "qbFaceTool != QB_ENTITY_null");
  }
  if (target == NULL_TAG || tool == NULL_TAG)
  {
    QB_ERROR_clear_last();
    return false;
  }
  // The clash applied the transforms itself, but the sheets are made in their prototypes'
  // positions. Without these moves, the intersection would compare faces in the wrong places.
  moveSheet(target, partTransform);
  moveSheet(tool, featureTransform);

  QB_BODY_boolean_o_t options;
  options.function      = QB_boolean_intersect;
  options.face_matching = 18212;
  options.non_manifold  = QB_boolean_non_manifold_refuse_c;
  options.heal_result   = 23470;
  QB_TRACK_r_t       tracking{};
  QB_boolean_r_t     result{};
  std::vector<tag_t> bodies;
  // The tags are copied out because the result record is released right below. A refused boolean
  // leaves the list empty, which counts as no contact.
  if (QB_BODY_boolean_2(target, 1, &tool, &options, &tracking, &result) == QB_ERROR_no_errors)
    bodies.assign(result.bodies, result.bodies + result.n_bodies);
  else
    QB_ERROR_clear_last();
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&result);

  // The threshold starts at the squared length tolerance and grows by the accuracy of each
  // measured face. With a tolerance of 1e-6 and two faces of accuracy 1e-7, the area must exceed
  // 1.2e-6.
  double area = 0.0, accuracy = EQ_ask_length_squared_tolerance();
  for (const tag_t body : bodies)
  {
    int        n     = 0;
    QB_FACE_t* faces = nullptr;
    if (QB_BODY_ask_faces(body, &n, &faces) != QB_ERROR_no_errors)
      continue;
    for (int f = 0; f < n; ++f)
    {
      QB_TOPOL_eval_mass_props_o_t props;
      QB_MASS_PROPS_r_t            measured{};
      const QB_TOPOL_t             face = faces[f];
      if (QB_TOPOL_eval_mass_props(1, &face, 1.0, &props, &measured) == QB_ERROR_no_errors)
      {
        area += measured.amount;
        accuracy += measured.accuracy;
      }
    }
    QB_MEMORY_free(faces);
  }
  const bool found = std::fabs(area) > accuracy;
  if (found)
    log("Clash %d interscetion found: area %lf, accuracy %lf", index, area, accuracy);
  // A result body may be the target or tool itself. Those two are left to the calls after the
  // loop, which also remove them when the boolean gave nothing.
  for (const tag_t body : bodies)
    if (body != target && body != tool)
      deleteIfAlive(body);
  deleteIfAlive(target);
  deleteIfAlive(tool);
  return found;
}

void FaceAnalysis::AskAdjacentFaces(const std::vector<tag_t>& featureFaces,
                                    const std::vector<tag_t>& partFaces, std::vector<tag_t>& out)
{
  try
  {
    std::vector<tag_t> part, feature;
    for (const tag_t face : partFaces)
      part.push_back(kernelFace(face));
    // Leads from the prototype face back to the caller's face, because the analysis knows only
    // prototypes. Two occurrences of one prototype face share a key, and the later one is kept.
    std::map<tag_t, tag_t> partLevel;
    for (const tag_t face : featureFaces)
    {
      const tag_t kernel = kernelFace(face);
      feature.push_back(kernel);
      partLevel[kernel] = face;
    }
    // The transform of the first face serves its whole list, so the faces of one list must share
    // one occurrence.
    const tag_t tP = partFaces.empty() ? NULL_TAG : occurrenceTransform(partFaces.front());
    const tag_t tF = featureFaces.empty() ? NULL_TAG : occurrenceTransform(featureFaces.front());
    std::vector<tag_t> closed;
    if (AskClosedAdjacent(feature, &tF, part, &tP, closed))
      for (const tag_t face : closed)
        out.push_back(partLevel[face]);
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp("Cam_FaceAnalysis", __LINE__);
    if (System::Assert::IsChecking())
      System::Assert::FailedWithMessage(__FILE__, __LINE__, "false",
                                        "error in NCFEAT::AskAdjacentFaces");
  }
}

// Appends to the three lists and returns true in every case. A planar face whose normal cannot be
// evaluated goes into none of them, so the lists may hold fewer faces than came in.
bool FaceAnalysis::ClassifyFacesByNormal(const std::vector<tag_t>& faces,
                                         const Math::Vector3& direction, std::vector<tag_t>& same,
                                         std::vector<tag_t>& other, std::vector<tag_t>& opposite)
{
  const double tol = EQ_ask_number_tolerance();
  for (const tag_t face : faces)
  {
    if (!IsPlanarFace(face))
    {
      other.push_back(face);
      continue;
    }
    Math::Point3  point;
    Math::Vector3 normal;
    if (!AskFaceMidPointAndNormal(face, point, normal))
      continue;
    // Compares the vectors themselves and not just their angle, so direction must have length 1.
    // For direction (0,0,1), a normal (0,0,-1) is at distance 2, then at 0 from the reversed
    // direction, and counts as opposite. With (0,0,2), a normal (0,0,1) would be at distances 1
    // and 3 and end up in other.
    if (!(distance(normal, direction) > tol))
      same.push_back(face);
    else if (!(distance(normal, direction * -1.0) > tol))
      opposite.push_back(face);
    else
      other.push_back(face);
  }
  return true;
}

// Null, dead and non-face tags give false before the surface is asked for. The variable cls then
// holds the class of the surface, which decides the answer.
bool FaceAnalysis::IsPlanarFace(tag_t face)
{
  logical alive = 0;
  int     cls   = 0;
  if (face == NULL_TAG || QB_ENTITY_is(face, &alive) != QB_ERROR_no_errors || !alive ||
      QB_ENTITY_ask_class(face, &cls) != QB_ERROR_no_errors || cls != QB_CLASS_face)
    return false;
  QB_SURF_t surface = NULL_TAG;
  if (QB_FACE_ask_surf(face, &surface) != QB_ERROR_no_errors || surface == NULL_TAG ||
      QB_ENTITY_ask_class(surface, &cls) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  return cls == QB_CLASS_plane;
}

bool FaceAnalysis::AskFaceMidPointAndNormal(tag_t face, Math::Point3& point, Math::Vector3& normal)
{
  QB_UVBOX_t box{};
  QB_SURF_t  surface     = NULL_TAG;
  logical    orientation = 1;
  if (QB_FACE_find_uvbox(face, &box) != QB_ERROR_no_errors ||
      QB_FACE_ask_oriented_surf(face, &surface, &orientation) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  // The box holds the low u and v, then the high u and v: (0, 0, 4, 2) gives the point (2, 1). On
  // a face with a hole, this point may lie on the surface but outside the face.
  const QB_UV_t uv{{(box.param[0] + box.param[2]) * 0.5, (box.param[1] + box.param[3]) * 0.5}};
  QB_VECTOR_t   p[4]{};
  QB_VECTOR_t   n{};
  // No derivatives are requested, so only p[0], the position, is read afterwards.
  if (QB_SURF_eval_with_normal(surface, uv, 0, 0, 0, p, &n) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  // The kernel gives the normal of the surface; a face with reversed orientation needs it negated
  // to get its own normal.
  const double sign = orientation ? 1.0 : -1.0;
  normal            = Math::Vector3(n.coord[0] * sign, n.coord[1] * sign, n.coord[2] * sign);
  point             = Math::Point3(p[0].coord[0], p[0].coord[1], p[0].coord[2]);
  return true;
}

// A face that cannot be evaluated gives false here and in IsNormalPerpendicular, so false does not
// prove that the directions differ.
bool FaceAnalysis::IsNormalParallel(tag_t face, const Math::Vector3& vector)
{
  Math::Point3  point;
  Math::Vector3 normal;
  return AskFaceMidPointAndNormal(face, point, normal) &&
         VEC3_is_parallel(normal.Data(), vector.Data(), 1e-10);
}

bool FaceAnalysis::IsNormalPerpendicular(tag_t face, const Math::Vector3& vector)
{
  Math::Point3  point;
  Math::Vector3 normal;
  return AskFaceMidPointAndNormal(face, point, normal) &&
         VEC3_is_perpendicular(normal.Data(), vector.Data(), 1e-10);
}

// Averages the corner points, not the area: corners (0,0,0), (4,0,0), (4,2,0) and (0,2,0) give
// (2,1,0). The point is reset first, so it is the origin whenever the answer is false.
bool FaceAnalysis::AskVertexCentroid(tag_t face, Math::Point3& point)
{
  point                 = Math::Point3(0.0, 0.0, 0.0);
  int          n        = 0;
  QB_VERTEX_t* vertices = nullptr;
  if (QB_FACE_ask_vertices(face, &n, &vertices) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  double sum[3] = {0.0, 0.0, 0.0};
  int    count  = 0;
  for (int i = 0; i < n; ++i)
  {
    QB_POINT_t    p = NULL_TAG;
    QB_POINT_sf_t sf{};
    if (QB_VERTEX_ask_point(vertices[i], &p) != QB_ERROR_no_errors ||
        QB_POINT_ask(p, &sf) != QB_ERROR_no_errors)
    {
      // A vertex that cannot be read is left out of both the sum and the count, so the average
      // stays right for the others.
      QB_ERROR_clear_last();
      continue;
    }
    for (int c = 0; c < 3; ++c)
      sum[c] += sf.position.coord[c];
    ++count;
  }
  QB_MEMORY_free(vertices);
  // Covers a face without vertices and one where no vertex could be read, and prevents a division
  // by zero.
  if (count == 0)
    return false;
  point = Math::Point3(sum[0] / count, sum[1] / count, sum[2] / count);
  return true;
}

void RegisterFaceAnalysisEntry()
{
  // Register takes a whole set of entries, so the current set is fetched and only one member
  // changed. The lambda makes a new analysis object at each call.
  VolumeCalculatorEntries::Entries entries = VolumeCalculatorEntries::Get();
  entries.faceAnalysis                     = [] { return FaceAnalysis::Create(); };
  VolumeCalculatorEntries::Register(entries);
}

namespace
{
// The comma expression runs the registration during static initialisation and only then gives the
// constant its value.
[[maybe_unused]] const bool kEntryRegistered = (RegisterFaceAnalysisEntry(), true);
}
} // namespace Vorn::Cam
