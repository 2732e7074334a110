// Hole recognition of the older recogniser: the kernel's hole details of each body become ordered,
// typed face lists that are matched against the feature definitions; every matching name gives a
// legacy recognised record.

#include "recognition/MFGFTR_recognition.h"

#include "cam/CamEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "part/Xform.h"
#include "recognition/Cam_FeatureManagerHooks.h"
#include "recognition/FTR_DEF_atom.h"
#include "recognition/FTR_DEF_set.h"
#include "recognition/mfgftr_project.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/ProgressMeter.h"
#include "sys/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

using namespace Vorn;

namespace
{
// Finds the holes of each body and makes a record for every definition that fits. The kernel's
// details are read one by one: the faces of a hole are sorted along its axis, translated into
// definition codes and matched from one end or from both. The reversed flag travels with the face
// list, so that the record and its coordinate system agree on the end the hole is read from.
// MFGFTR_recognize_holes prepares the shared context and cleans up after errors. New records
// gather in context.results, which also keeps a later hole from being recorded again on the same
// faces.
constexpr int         kErrorNoDataDirectory = 3935002;
constexpr int         kErrorBodyCheck       = 3935015;
constexpr int         kEnd                  = QB_detail_kind_lead; // an open end of the hole
constexpr int         kCylinderFace         = 4002;
constexpr std::size_t kPathLimit            = 200;

// Face-type codes of the definitions.
constexpr int kCyl = 2, kForeign = 10, kConeIn = 11, kConeOut = 12, kTorusConvexIn = 13,
              kTorusConvexOut = 14, kTorusConcaveIn = 15, kTorusConcaveOut = 16, kPlaneIn = 17,
              kPlaneOut = 18;

// The code of a face class read straight and read from the other end; nullopt for a class the
// definitions have no word for.
std::optional<std::pair<int, int>> codesOf(int faceClass)
{
  // The first code is for the kernel's order, the second for the opposite one: class 22671 gives
  // 11 read straight and 12 from the far end.
  switch (faceClass)
  {
  case 22670:
    return std::make_pair(kCyl, kCyl);
  case 22671:
    return std::make_pair(kConeIn, kConeOut);
  case 22672:
    return std::make_pair(kConeOut, kConeIn);
  case 22673:
    return std::make_pair(kTorusConcaveIn, kTorusConcaveOut);
  case 22674:
    return std::make_pair(kTorusConcaveOut, kTorusConcaveIn);
  case 22675:
    return std::make_pair(kTorusConvexIn, kTorusConvexOut);
  case 22676:
    return std::make_pair(kTorusConvexOut, kTorusConvexIn);
  case 22677:
    return std::make_pair(kPlaneIn, kPlaneOut);
  case 22678:
    return std::make_pair(kPlaneOut, kPlaneIn);
  case 22680:
    return std::make_pair(kPlaneIn, kPlaneIn);
  // One such face makes recogniseDetail give up the whole hole.
  default:
    return std::nullopt;
  }
}

// Together with isInClass this picks the reading direction. Cylinders and class 22680 belong to
// neither, so they never decide it.
bool isOutClass(int c)
{
  return c == 22672 || c == 22674 || c == 22676 || c == 22678;
}
bool isInClass(int c)
{
  return c == 22671 || c == 22673 || c == 22675 || c == 22677;
}

template <class T> bool contains(const std::vector<T>& list, const T& value)
{
  return std::find(list.begin(), list.end(), value) != list.end();
}

double dot(const double a[3], const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A frame whose z is d: x and y for breaking ties between extreme points.
void tieDirections(const double d[3], double directions[9])
{
  // The direction must not have zero length, since it is divided by its length here.
  const double len  = std::sqrt(dot(d, d));
  double       z[3] = {d[0] / len, d[1] / len, d[2] / len};
  double       a[3] = {1.0, 0.0, 0.0};
  // Near the X axis the cross product with X would almost vanish, so Y is the seed there.
  if (std::fabs(z[0]) > 0.9)
    a[0] = 0.0, a[1] = 1.0;
  double x[3] = {a[1] * z[2] - a[2] * z[1], a[2] * z[0] - a[0] * z[2], a[0] * z[1] - a[1] * z[0]};
  const double lx = std::sqrt(dot(x, x));
  for (double& v : x)
    v /= lx;
  const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                       z[0] * x[1] - z[1] * x[0]};
  // The wanted direction comes first and the two tie-breakers follow; frame() reads the first
  // three numbers as Z and the next three as X. For d = (0,0,2) the result is (0,0,1), (0,-1,0),
  // (1,0,0).
  for (int k = 0; k < 3; ++k)
  {
    directions[k]     = z[k];
    directions[3 + k] = x[k];
    directions[6 + k] = y[k];
  }
}

// The entries stand in reading order, and reversed tells whether that order starts at the far end
// of the kernel's reading.
struct FaceList
{
  std::vector<FTR_DEF_face_list_s> entries;
  bool                             reversed = false;
};

// Turns a reading around: the other end first, every sense swapped; faces of kinds that have no
// sense stay, any other kind becomes foreign.
void flip(FaceList& list)
{
  // For the codes that codesOf gives, a second flip restores the list exactly, flag included.
  list.reversed = !list.reversed;
  std::reverse(list.entries.begin(), list.entries.end());
  for (FTR_DEF_face_list_s& e : list.entries)
  {
    switch (e.type)
    {
    case 1:
    case 2:
    case 3:
      break;
    case kConeIn:
      e.type = kConeOut;
      break;
    case kConeOut:
      e.type = kConeIn;
      break;
    case kTorusConvexIn:
      e.type = kTorusConvexOut;
      break;
    case kTorusConvexOut:
      e.type = kTorusConvexIn;
      break;
    case kTorusConcaveIn:
      e.type = kTorusConcaveOut;
      break;
    case kTorusConcaveOut:
      e.type = kTorusConcaveIn;
      break;
    case kPlaneIn:
      e.type = kPlaneOut;
      break;
    case kPlaneOut:
      e.type = kPlaneIn;
      break;
    default:
      e.type = kForeign;
      break;
    }
  }
}

// Lists of different length are unequal, so a pattern has to match the whole hole, ends included.
bool classesAre(const std::vector<int>& classes, std::initializer_list<int> expected)
{
  return std::equal(classes.begin(), classes.end(), expected.begin(), expected.end());
}

// Readings that would take one hole twice or in a sense that cannot be machined from there.
bool straightAllowed(const std::vector<int>& L, bool r)
{
  // L stays in the kernel's order even when the face list was turned around; r tells which of the
  // two cases applies.
  if (!r && (classesAre(L, {kEnd, 22670, 22672, kEnd}) ||
             classesAre(L, {kEnd, 22670, 22678, 22670, kEnd})))
    return false;
  if (r && (classesAre(L, {kEnd, 22671, 22670, kEnd}) ||
            classesAre(L, {kEnd, 22670, 22677, 22670, kEnd})))
    return false;
  return true;
}

// The class a face has when the hole is read from its other end.
int swappedSense(int c)
{
  switch (c)
  {
  case 22671:
    return 22672;
  case 22672:
    return 22671;
  case 22673:
    return 22674;
  case 22674:
    return 22673;
  case 22675:
    return 22676;
  case 22676:
    return 22675;
  case 22677:
    return 22678;
  case 22678:
    return 22677;
  // An open end, a cylinder or a class without a partner reads the same from both sides.
  default:
    return c;
  }
}

// A through hole that reads the same from either end (a plain wall, also one the modeller left in
// pieces) would give every record twice.
bool readsAlikeBothWays(const std::vector<int>& L)
{
  // Compares from the outside inwards, leaving out the two ends. End, 22671, 22670, 22672, end
  // reads alike both ways; end, 22671, 22670, end does not, since 22671 meets 22670. The list
  // needs at least two entries, or the index j would wrap around; flippedAllowed tests that first.
  for (std::size_t i = 1, j = L.size() - 2; i < L.size() - 1; ++i, --j)
    if (L[i] != swappedSense(L[j]))
      return false;
  return true;
}

bool flippedAllowed(const std::vector<int>& L, bool r)
{
  // Turning around needs an opening at both ends, and a size of 3 means a single face between
  // them, which is read only once.
  if (L.size() < 2 || L.front() != kEnd || L.back() != kEnd || L.size() == 3 ||
      readsAlikeBothWays(L))
    return false;
  // These simple holes are read from one side only: a cylinder with a cone at one end, or two
  // cylinders with a plane between them, would otherwise be matched again from the opposite end.
  if (!r &&
      (classesAre(L, {kEnd, 22670, 22671, kEnd}) || classesAre(L, {kEnd, 22671, 22670, kEnd}) ||
       classesAre(L, {kEnd, 22670, 22677, 22670, kEnd})))
    return false;
  if (r && (classesAre(L, {kEnd, 22670, 22672, kEnd}) ||
            classesAre(L, {kEnd, 22670, 22678, 22670, kEnd}) ||
            classesAre(L, {kEnd, 22672, 22670, kEnd})))
    return false;
  return true;
}

// Owns the atoms array and frees it at the end of its scope, so it must not be copied, and create
// has to use the atoms while the match is still alive.
struct Match
{
  std::vector<std::string> names;
  FTR_DEF_atom**           atoms = nullptr;
  ~Match() { SM_free(atoms); }
};

void matchReading(FTR_DEF_set& set, const FaceList& list, Match& match)
{
  char** names = nullptr;
  int    count = 0;
  set.recognize_feature(list.entries.data(), static_cast<int>(list.entries.size()), &match.atoms,
                        &names, &count);
  // Each name is copied before its text is freed; the array that held the pointers goes last.
  for (int i = 0; i < count; ++i)
  {
    match.names.emplace_back(names[i]);
    SM_free(names[i]);
  }
  SM_free(names);
}

// The record's frame: on the hole's axis where the hole opens at the end it is read from (the
// far end of the kernel's reading when the faces were written from there), Z out of the material
// along the axis, in the part's units.
void frame(NCFEAT_mfgftr& record, tag_t body, const std::vector<tag_t>& kernelFaces,
           const QB_detail_def_s& detail, bool reversed)
{
  // Faces arrive sorted against the kernel's axis, so the first one is farthest out along it. With
  // axis (0,0,1) and faces at heights 10, 5 and 0, the straight reading enters at 10 with Z up,
  // and the reversed one enters at 0 with Z down.
  const double out[3] = {reversed ? -detail.axis[0] : detail.axis[0],
                         reversed ? -detail.axis[1] : detail.axis[1],
                         reversed ? -detail.axis[2] : detail.axis[2]};
  const tag_t entry    = reversed ? kernelFaces.back() : kernelFaces.front();
  const auto  cylinder = std::find_if(kernelFaces.begin(), kernelFaces.end(),
                                      [](tag_t f) { return VK_face_ask_type(f) == kCylinderFace; });
  // Without a cylinder there is no axis to place the origin on, and the record stays without a
  // coordinate system.
  if (cylinder == kernelFaces.end())
    return;
  double axisPoint[3], axisDirection[3], box[6], radius = 0.0;
  int    type = 0;
  if (VK_face_ask_data(*cylinder, &type, axisPoint, axisDirection, box, &radius, nullptr,
                       nullptr) != 0)
    return;
  double directions[9], top[3], origin[3];
  tieDirections(out, directions);
  if (VK_ask_extreme_point(entry, directions, top) != 0)
    return;
  // The extreme point lies on the rim or surface of the entry face; projecting it moves it onto
  // the axis at the same height.
  MFGFTR__project_point_on_line(origin, axisPoint, out, top);
  double kernelToPart = 1000.0, partToKernel = 0.001;
  PART_ask_ov_scale_factors(kernelFaces.front(), &kernelToPart, &partToKernel);
  // Kernel lengths become part lengths: with the default factor, 0.025 becomes 25. This comes
  // before the occurrence transform, which is given the scaled point.
  for (double& v : origin)
    v *= kernelToPart;
  if (OCC_is_occurrence(body))
  {
    // Into the assembly the occurrence places the body in.
    double moved[3];
    OCC_transform_point(body, origin, moved);
    std::copy(moved, moved + 3, origin);
    // Only Z and X are moved; Y is built afterwards from their cross product.
    for (int k : {0, 3})
    {
      OCC_transform_direction(body, directions + k, moved);
      std::copy(moved, moved + 3, directions + k);
    }
  }
  const Math::Vector3 z(directions[0], directions[1], directions[2]);
  const Math::Vector3 x(directions[3], directions[4], directions[5]);
  const tag_t         part = CONTEXT_ask_work_part();
  const tag_t xform = XFORM_create_doubles(part, 0, Math::Point3(origin[0], origin[1], origin[2]),
                                           x, Math::Cross(z, x), 1.0);
  record.SetCsystem(static_cast<unsigned>(CSYSTEM_xform_create(part, 2, xform)));
}

void create(MFGFTR_recognition_context& context, FTR_DEF_atom** atoms, const std::string& name,
            const FaceList& list, const QB_detail_def_s& detail, tag_t body,
            const std::vector<tag_t>& kernelFaces)
{
  NCFEAT_mfgftr* record = NCFEAT_mfgftrFactory::CreateLegacyFeature(
      context.definitions, atoms, CONTEXT_ask_work_part(), UString(name),
      static_cast<int>(list.entries.size()), list.entries.data(), &detail, list.reversed);
  frame(*record, body, kernelFaces, detail, list.reversed);
  // Listing the record lets excluded() see it for later holes and lets the error path of
  // MFGFTR_recognize_holes delete it.
  context.results.push_back(record->GetTag());
}

// The list is taken by value because it is turned around in place for the second reading.
void matchAndCreate(MFGFTR_recognition_context& context, FaceList list,
                    const std::vector<int>& classes, const QB_detail_def_s& detail, tag_t body,
                    const std::vector<tag_t>& kernelFaces)
{
  if (!context.definitions)
    return;
  const bool all = context.currentTypeIndex < static_cast<int>(context.typeNames.size()) &&
                   context.typeNames[context.currentTypeIndex].equal_i(UString("ALL"));
  auto read = [&](const FaceList& reading)
  {
    Match match;
    matchReading(*context.definitions, reading, match);
    if (all)
    {
      // Every matching definition gives a record, named as the definition spells it.
      for (const std::string& name : match.names)
        create(context, match.atoms, name, reading, detail, body, kernelFaces);
      return;
    }
    // Here the record gets the requested spelling of the name, and leaving the inner loop limits
    // each requested type to one record per reading.
    for (const UString& type : context.typeNames)
      for (const std::string& name : match.names)
        if (UString(name).equal_i(type))
        {
          create(context, match.atoms, type.utf8(), reading, detail, body, kernelFaces);
          break;
        }
  };
  if (straightAllowed(classes, list.reversed))
    read(list);
  // Both readings can succeed, and then one hole gives records from either end.
  if (flippedAllowed(classes, list.reversed))
  {
    flip(list);
    read(list);
    flip(list);
  }
}

bool carriesFeatureName(tag_t entity)
{
  return Attr::HasUserAttribute(entity, UString("CAM_FEATURE_NAME"), 0);
}

// Gives an empty list when the tag no longer leads to a feature; the array handed over is copied
// and freed here.
std::vector<tag_t> facesOf(tag_t record)
{
  std::vector<tag_t> faces;
  auto*              feature = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(record));
  if (!feature)
    return faces;
  int    n    = 0;
  tag_t* list = nullptr;
  feature->ask_list_of_faces(&n, &list);
  faces.assign(list, list + n);
  SM_free(list);
  return faces;
}

// Filled once per run, for all bodies together, before any hole is turned into a record.
struct Collected
{
  bool               done = false;
  std::vector<tag_t> faces, edges;
};

// A hole is dropped when a single record already covers all its faces, whatever keepExisting says.
// Faces 1 and 2 are covered by a record with 1, 2 and 3, but not by one with only 1 and 4.
bool excluded(const MFGFTR_recognition_context& context, const std::vector<tag_t>& faces,
              const Collected& collected)
{
  for (const std::vector<tag_t>* records : {&context.existingFeatures, &context.results})
    for (const tag_t record : *records)
    {
      const std::vector<tag_t> theirs = facesOf(record);
      if (!theirs.empty() &&
          std::all_of(faces.begin(), faces.end(), [&](tag_t f) { return contains(theirs, f); }))
        return true;
    }
  // Here one face or edge is enough. The feature name attribute counts in every case, the
  // collected entities only when existing features are not kept.
  for (const tag_t face : faces)
  {
    if (carriesFeatureName(face))
      return true;
    if (context.keepExisting == 0 && contains(collected.faces, face))
      return true;
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(face, edges);
    for (const tag_t edge : edges)
      if (carriesFeatureName(edge) ||
          (context.keepExisting == 0 && contains(collected.edges, edge)))
        return true;
  }
  return false;
}

// A selected face of the hole itself also qualifies, since it shares its own edges.
bool nextToSelection(const MFGFTR_recognition_context& context, tag_t body,
                     const std::vector<tag_t>& kernelFaces)
{
  std::vector<tag_t> detailEdges;
  for (const tag_t face : kernelFaces)
  {
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(face, edges);
    detailEdges.insert(detailEdges.end(), edges.begin(), edges.end());
  }
  for (tag_t selected : context.selectedFaces)
  {
    if (OCC_is_occurrence(selected))
    {
      // The body is compared while the tag is still the occurrence; the edges are then read from
      // the prototype, because those of the hole are prototype edges as well.
      if (VK_face_ask_body_sm(selected) != body)
        continue;
      selected = OCC_ask_prototype_of_occ(selected);
    }
    else if (VK_face_ask_body_sm(selected) != body)
      continue;
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(selected, edges);
    for (const tag_t edge : edges)
      if (contains(detailEdges, edge))
        return true;
  }
  return false;
}

// The details of a body with one identification record: the holes, classified.
bool identify(tag_t kernelBody, const QB_BODY_identify_details_o_t& options,
              QB_BODY_details_r_t& details, QB_FACE_details_r_t& classified)
{
  const int type = QB_detail_type_hole;
  if (QB_BODY_identify_details(kernelBody, 1, &type, &options, &details) != 0)
    return false;
  // Stepped holes are renamed before classification, so that they are handled as ordinary holes
  // from here on.
  for (int i = 0; i < details.n_details; ++i)
    if (details.types[i] == QB_detail_type_through_steps ||
        details.types[i] == QB_detail_type_blind_steps)
      details.types[i] = QB_detail_type_hole;
  QB_FACE_classify_details_o_t classify;
  if (QB_FACE_classify_details(&details, &classify, &classified) != 0)
    return false;
  // Finding no details counts as failure, which lets the caller try the options for older bodies.
  return classified.n_details > 0;
}

QB_BODY_identify_details_o_t olderBodiesRecord()
{
  // Starts from the default options and replaces only the fields set below.
  QB_BODY_identify_details_o_t o;
  o.hole_mode     = QB_detail_hole_mode_older;
  o.blend_mode    = 22226;
  o.n_blends      = 0;
  o.max_blend     = 0.0;
  o.selections[2] = 22600;
  o.selections[3] = 23370;
  o.selections[4] = 23380;
  return o;
}

void recogniseDetail(MFGFTR_recognition_context& context, tag_t body, tag_t kernelBody,
                     const QB_detail_def_s& detail, const Collected& collected)
{
  // A copy is sorted, so the detail keeps its own order. From here on kernelFaces serves the
  // geometry and faces the record, index by index.
  std::vector<tag_t> kernelFaces(detail.faces, detail.faces + detail.n_faces);
  if (!context.selectedFaces.empty() && !nextToSelection(context, body, kernelFaces))
    return;
  // The axis points out of the hole, so sorting against it puts the faces in order from the
  // opening inwards.
  const double along[3] = {-detail.axis[0], -detail.axis[1], -detail.axis[2]};
  MFGFTR__sort_faces_along(kernelFaces, along);
  std::vector<tag_t> faces;
  const tag_t        partOccurrence = body != kernelBody ? OCC_ask_part_occurrence(body) : NULL_TAG;
  for (const tag_t face : kernelFaces)
  {
    tag_t host = face;
    if (partOccurrence != NULL_TAG)
      host = NCFEAT_ask_occurrence_of_entity(face, partOccurrence);
    // A face without a counterpart in the assembly drops the hole, as a record with a gap would no
    // longer line up with the classes.
    if (host == NULL_TAG)
      return;
    const tag_t promoted = OCC_promote_lwo(host);
    faces.push_back(promoted != NULL_TAG ? promoted : host);
  }

  const std::vector<int> classes = [&]
  {
    std::vector<int> c;
    for (int i = 0; i < detail.n_segments; ++i)
      c.push_back(detail.segments[i].kind);
    return c;
  }();
  // An opening at the start has a segment but no face. For end, 22671, 22670, end and two faces,
  // lead is 1 and the first face gets 22671.
  const std::size_t lead = !classes.empty() && classes.front() == kEnd ? 1 : 0;
  // Guards the lookup of classes[lead + k] below.
  if (classes.size() < lead + faces.size())
    return;
  FaceList list;
  // Only a hole open at both ends can be read from either side; the first class with a sense
  // decides. End, 22670, 22672, end starts with an out class, so it becomes codes 2, 11 and,
  // turned around, 11, 2, the same as end, 22671, 22670, end read straight.
  if (classes.size() >= 3 && classes.front() == kEnd && classes.back() == kEnd)
    for (std::size_t i = 1; i < classes.size(); ++i)
    {
      if (isOutClass(classes[i]))
      {
        list.reversed = true;
        break;
      }
      if (isInClass(classes[i]))
        break;
    }
  for (std::size_t k = 0; k < faces.size(); ++k)
  {
    const std::optional<std::pair<int, int>> codes = codesOf(classes[lead + k]);
    if (!codes)
      return;
    list.entries.push_back({faces[k], list.reversed ? codes->second : codes->first});
  }
  // Only the entries turn; kernelFaces keeps the kernel's order, which is why frame() takes its
  // last face for a reversed list.
  if (list.reversed)
    std::reverse(list.entries.begin(), list.entries.end());
  // Tested once per hole before matching, so several definitions that fit the same hole don't
  // exclude each other.
  if (excluded(context, faces, collected))
    return;
  matchAndCreate(context, std::move(list), classes, detail, body, kernelFaces);
}
} // namespace

void MFGFTR__sort_faces_along(std::vector<tag_t>& faces, const double d[3])
{
  // With a direction of almost no length, or fewer than two faces, the order stays as it was.
  if (std::sqrt(dot(d, d)) <= 1e-6 || faces.size() < 2)
    return;
  const auto cylinder = std::find_if(faces.begin(), faces.end(),
                                     [](tag_t f) { return VK_face_ask_type(f) == kCylinderFace; });
  // The cylinder supplies the axis for the projection, so without one the faces also stay as they
  // are.
  if (cylinder == faces.end())
    return;
  double axisPoint[3] = {0, 0, 0}, axisDir[3], box[6], radius = 0.0;
  int    type = 0;
  VK_face_ask_data(*cylinder, &type, axisPoint, axisDir, box, &radius, nullptr, nullptr);
  double forward[9], backward[9];
  tieDirections(d, forward);
  const double minus[3] = {-d[0], -d[1], -d[2]};
  tieDirections(minus, backward);
  std::vector<std::pair<tag_t, std::array<double, 3>>> placed;
  // Each face is placed at the middle of its extent along the axis: one reaching from 2 to 10
  // counts as 6.
  for (const tag_t face : faces)
  {
    double hi[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, a[3], b[3];
    VK_ask_extreme_point(face, forward, hi);
    VK_ask_extreme_point(face, backward, lo);
    MFGFTR__project_point_on_line(a, axisPoint, d, hi);
    MFGFTR__project_point_on_line(b, axisPoint, d, lo);
    placed.push_back({face, {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])}});
  }
  // Adjacent faces change places when the second lies behind the first along d: the sign of the
  // step's component along d, with the tolerance of an angle of 90.000001 degrees.
  const double len  = std::sqrt(dot(d, d));
  const double tol  = std::cos((90.0 + 1e-6) * M_PI / 180.0); // negative
  bool         swap = true;
  // Passes repeat until one makes no exchange: 6, 2, 9 becomes 2, 6, 9 in the first, and the
  // second confirms it. Faces at the same place have a step of zero length and are never
  // exchanged, so the loop ends and their order is kept.
  while (swap)
  {
    swap = false;
    for (std::size_t i = 0; i + 1 < placed.size(); ++i)
    {
      const std::array<double, 3>& p1      = placed[i].second;
      const std::array<double, 3>& p2      = placed[i + 1].second;
      const double                 step[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
      const double                 s       = std::sqrt(dot(step, step));
      if (s > 0.0 && dot(step, d) / (s * len) <= tol)
      {
        std::swap(placed[i], placed[i + 1]);
        swap = true;
      }
    }
  }
  for (std::size_t i = 0; i < faces.size(); ++i)
    faces[i] = placed[i].first;
}

void MFGFTR__recognize_holes_in_bodies(const std::vector<tag_t>&   bodies,
                                       MFGFTR_recognition_context& context, bool skipBodyCheck,
                                       Cam::ProgressMeter* progress)
{
  Collected collected;
  if (progress)
    progress->StartSubStep(bodies.size());
  for (const tag_t body : bodies)
  {
    // Asked once for all bodies, ahead of the first new record, so that the holes of this run are
    // not among the collected entities.
    if (context.keepExisting == 0 && !collected.done)
    {
      if (const auto& ask = Cam::FeatureManagerHooks::Get().askFeatureEntitiesOfBodies)
        ask(bodies, collected.faces, collected.edges);
      collected.done = true;
    }
    // Geometry is examined on the prototype, while the occurrence is kept for the record's faces
    // and placement.
    const tag_t kernelBody = OCC_is_occurrence(body) ? OCC_ask_prototype_of_occ(body) : body;
    if (!skipBodyCheck)
    {
      int                    n      = 0;
      QB_BODY_check_fault_t* faults = nullptr;
      const int              code   = QB_BODY_check(kernelBody, 10, &n, &faults);
      // Freed before the test, because raising the error leaves the function.
      QB_MEMORY_free(faults);
      if (code != 0 || n > 0)
        ERROR_RAISE(kErrorBodyCheck, "Checking body %s failed during Find Features",
                    Attr::UserName::Get(body).utf8());
    }
    QB_BODY_details_r_t details;
    QB_FACE_details_r_t classified;
    bool found   = identify(kernelBody, QB_BODY_identify_details_o_t{}, details, classified);
    int  version = 0;
    // Second attempt for bodies of versions 1 to 43 only. The results of the first are released
    // before the same structures are filled again.
    if (!found && QB_BODY_ask_version(kernelBody, &version) == 0 && version >= 1 && version <= 43)
    {
      QB_FACE_details_r_f(&classified);
      QB_BODY_details_r_f(&details);
      found = identify(kernelBody, olderBodiesRecord(), details, classified);
    }
    // An error from a single hole must not leave the kernel's results unreleased, so it is caught,
    // they are freed, and it goes on to the caller.
    try
    {
      if (found)
      {
        if (progress)
          progress->StartSubStep(static_cast<std::size_t>(classified.n_details));
        for (int i = 0; i < classified.n_details; ++i)
        {
          if (classified.details[i].kind == QB_detail_class_hole)
            recogniseDetail(context, body, kernelBody, classified.details[i], collected);
          if (progress)
            progress->AdvanceCurrentStep(1);
        }
        if (progress)
          progress->EndCurrentStep();
      }
    }
    catch (...)
    {
      QB_FACE_details_r_f(&classified);
      QB_BODY_details_r_f(&details);
      throw;
    }
    QB_FACE_details_r_f(&classified);
    QB_BODY_details_r_f(&details);
    if (progress)
      progress->AdvanceCurrentStep(1);
  }
  if (progress)
    progress->EndCurrentStep();
}

void MFGFTR_recognize_holes(const std::vector<tag_t>& bodies, const std::vector<UString>& types,
                            bool keepExisting, std::vector<tag_t>& features)
{
  // Declared outside the try block so that the cleanup can still reach the records and definitions
  // after an error.
  MFGFTR_recognition_context context;
  try
  {
    // The definitions come from the feature data directory only: without it, or with a path the
    // host's bounded text would cut short (and so name another file), nothing is read.
    const System::EnvironmentVariable directory("TELV_CAM_FEATURE_DATA_DIR");
    if (!directory.IsSet())
      ERROR_RAISE(kErrorNoDataDirectory, "The %s environment variable is not set.",
                  "TELV_CAM_FEATURE_DATA_DIR");
    // The file name is appended to the value as it stands, so the directory has to end with its
    // separator.
    const std::string path = std::string(directory.GetValue().utf8()) + "feature_definitions.def";
    // The file name takes 23 characters, so a directory value of 177 just fits and one of 178 is
    // refused.
    if (path.size() > kPathLimit)
      ERROR_RAISE(kErrorNoDataDirectory, "The feature definition file name is too long: %s",
                  path.c_str());
    const tag_t part    = CONTEXT_ask_work_part();
    context.definitions = FTR_DEF_setFactory::object(path.c_str(), "test_set", part);
    // "ALL" stands at index 0, ahead of the requested types; matchAndCreate looks at the entry for
    // currentTypeIndex to decide whether every match is wanted.
    context.typeNames.emplace_back("ALL");
    context.typeNames.insert(context.typeNames.end(), types.begin(), types.end());
    context.bodies = bodies;
    // Records of this kind already in the part are gathered first, so that excluded() can drop
    // holes they cover.
    for (const tag_t tag : PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId))
    {
      int type = 0, subtype = 0;
      if (CAM_ask_entity_type_and_subtype(tag, &type, &subtype) && type == 111 && subtype == 14)
        context.existingFeatures.push_back(tag);
    }
    context.keepExisting = keepExisting ? 1 : 0;
    MFGFTR__recognize_holes_in_bodies(context.bodies, context, false, nullptr);
    // Set only on success; after an error the caller's list keeps what it held.
    features = context.results;
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    // What this call made before the error does not stay in the part unreported.
    for (const tag_t record : context.results)
      if (OM::Object* object = OM_ask_object_of_tag(record))
        UPDATE_log_object_to_delete(object);
    // The error ends here as a report and is not thrown on to the caller.
    error.Report();
  }
  // The definitions are needed only for this call and are logged for deletion after success and
  // after failure alike; the update that follows handles them together with any records logged
  // above.
  if (context.definitions)
    UPDATE_log_object_to_delete(context.definitions);
  UPDATE_do_update_hidden();
}
