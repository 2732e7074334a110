// Face and pocket recognition of the older recogniser: planar faces open along their normal
// become "FACE" records, planar floors of one plane with the walls standing on them "POCKET"
// records.

#include "recognition/MFGFTR_recognition.h"

#include "cam/Camgeom.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "recognition/Cam_FeatureManagerHooks.h"
#include "sys/ProgressMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace Vorn;

namespace
{
// Turns planar faces of each body into records in three stages. Candidates come from the caller's
// selection or, without one, from a ray test over all faces of the body. blindPockets then groups
// them by plane and by the walls standing on them; a group without walls becomes a "FACE" record
// and one with walls a "POCKET" record. Unless existing features are to be kept as they are, a
// group that touches one of them, or is covered by records already in the part, is left out. Each
// new record gets its coordinate system from the first face of its list.
constexpr int                  kPlane             = 4001;
constexpr double               kGeometryTolerance = 1e-6;
// Limits both the difference of each normal component and the distance between two planes.
constexpr double               kPlaneTolerance    = 1e-10;
constexpr NCFEAT::SearchMethod kOlderRecogniser   = 2;

template <class T> bool contains(const std::vector<T>& list, const T& value)
{
  return std::find(list.begin(), list.end(), value) != list.end();
}

struct Plane
{
  std::array<double, 3> point{}, normal{};
};

// The plane of a face from its point and normal as the interrogator reads them.
std::optional<Plane> planeOf(tag_t face)
{
  const auto interrogator = Cam::IEntityInterrogatorFactory::Create(face, NULL_TAG, 7);
  Plane      p;
  // One failed reading makes the plane unknown: accessible then answers false, and blindPockets
  // does not join the face to a group.
  if (!interrogator || !interrogator->GetPosition(p.point.data()) ||
      !interrogator->GetAxisZ(p.normal.data()))
    return std::nullopt;
  return p;
}

// Opposite normals do not match, even in one plane. With normal (0,0,1), the points (0,0,5) and
// (10,3,5) give offset 0 and the same plane; (10,3,6) gives offset 1 and another plane.
bool samePlane(const Plane& a, const Plane& b)
{
  double offset = 0.0;
  for (int k = 0; k < 3; ++k)
  {
    if (std::fabs(a.normal[k] - b.normal[k]) > kPlaneTolerance)
      return false;
    offset += (b.point[k] - a.point[k]) * a.normal[k];
  }
  return std::fabs(offset) <= kPlaneTolerance;
}

// A planar face is open along its normal when no ray cast from just inside its boundary along the
// normal meets another face of the body.
bool accessible(tag_t face, tag_t body)
{
  if (!VK_is_face_planar(face))
    return false;
  const std::optional<Plane> plane = planeOf(face);
  if (!plane)
    return false;
  // A face that is planar in shape but not stored as a plane is taken as open without casting
  // rays.
  if (VK_face_ask_type(face) != kPlane)
    return true;
  double kernelToPart = 1000.0, partToKernel = 0.001;
  PART_ask_ov_scale_factors(face, &kernelToPart, &partToKernel);
  const tag_t  part   = CONTEXT_ask_work_part();
  // The inset is in part units and is scaled to kernel units below: with the default factor 0.001,
  // 0.075 becomes 0.000075.
  const double offset = part != NULL_TAG && PART_ask_units(part) == 0 ? 0.075 : 0.03;
  std::vector<std::array<double, 3>> points;
  // When no inset boundary can be made there is nowhere to cast from, and the face counts as open.
  if (VK_face_ask_offset_boundary(face, offset * partToKernel, points) != 0)
    return true;
  VK_BODY_pick_options options;
  // The face itself lies at the ray's origin: what is ahead of it counts.
  options.min_distance = 1e-7;
  for (const auto& p : points)
  {
    VK_BODY_picked picked;
    // A ray that can't be cast is passed over and does not block the face.
    if (VK_BODY_pick_topols({body}, p.data(), plane->normal.data(), options, picked) != 0)
      continue;
    // A single hit on the face itself is allowed; a second face or a different one closes it.
    const std::vector<tag_t>& hit = picked.GetFaces();
    if (hit.size() > 1 || (hit.size() == 1 && hit.front() != face))
      return false;
  }
  return true;
}

// The floors lie in one plane and share the same walls, so floors.front() can stand for the whole
// group when planes are compared. Empty walls mark an open face.
struct Group
{
  int                count = 0;
  std::vector<tag_t> floors, walls;
};

// Order does not matter: equal sizes and every wall found in the other list make the sets equal,
// as long as no wall is repeated.
bool sameWalls(const std::vector<tag_t>& a, const std::vector<tag_t>& b)
{
  return a.size() == b.size() &&
         std::all_of(a.begin(), a.end(), [&](tag_t w) { return contains(b, w); });
}

std::vector<Group> blindPockets(tag_t body, const std::vector<tag_t>& candidates,
                                Cam::ProgressMeter* progress)
{
  RING_header_s*  bodyList = CAMGEOM_create_list();
  CAMGEOM_item_s* bodyItem = CAMGEOM_create_item(bodyList);
  CAMGEOM_init_item(bodyItem, body, kGeometryTolerance, CAMGEOM_hole_none, 0);
  // Sized for the worst case of one group per candidate, so joined and g stay valid while groups
  // are filled; started counts those in use, and the rest are cut off at the end.
  std::vector<Group> groups(candidates.size());
  std::size_t        started = 0;
  for (const tag_t face : candidates)
  {
    // Each candidate gets a list of its own against the shared body list; it can be deleted at
    // once because the walls are already in the vector.
    RING_header_s*  faceList = CAMGEOM_create_list();
    CAMGEOM_item_s* item     = CAMGEOM_create_item(faceList);
    CAMGEOM_init_item(item, face, kGeometryTolerance, CAMGEOM_hole_none, 0);
    std::vector<tag_t> walls;
    CAMGEOM_compute_walls(item, bodyList, kGeometryTolerance, kGeometryTolerance, walls);
    CAMGEOM_delete_list(faceList);
    Group* joined = nullptr;
    // Faces without walls are never joined, so two open faces in the same plane give two groups.
    if (!walls.empty())
    {
      const std::optional<Plane> plane = planeOf(face);
      for (std::size_t g = 0; g < started && !joined; ++g)
      {
        // Walls are compared first, which saves reading the plane of groups that can't match.
        if (!sameWalls(groups[g].walls, walls))
          continue;
        const std::optional<Plane> first = planeOf(groups[g].floors.front());
        if (plane && first && samePlane(*plane, *first))
          joined = &groups[g];
      }
    }
    if (joined)
      joined->floors.push_back(face);
    else
    {
      Group& g = groups[started++];
      g.count  = 1;
      g.floors = {face};
      // A face of another surface type keeps no walls here, so it is later handled as an open face
      // and no later candidate joins it.
      if (VK_face_ask_type(face) == kPlane)
        g.walls = walls;
    }
    if (progress)
      progress->AdvanceCurrentStep(1);
  }
  CAMGEOM_delete_list(bodyList);
  groups.resize(started);
  return groups;
}

struct Existing
{
  bool               done = false;
  std::vector<tag_t> faces, edges;
};

// Sharing an edge is enough, so a face that merely borders an existing feature also counts when
// that edge was collected.
bool touchesExisting(const std::vector<tag_t>& faces, const Existing& existing)
{
  for (const tag_t face : faces)
  {
    if (contains(existing.faces, face))
      return true;
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(face, edges);
    for (const tag_t edge : edges)
      if (contains(existing.edges, edge))
        return true;
  }
  return false;
}

// Whether every face is among the faces of some legacy record that no other object owns.
bool allInRecords(const std::vector<tag_t>& faces)
{
  const tag_t part = CONTEXT_ask_work_part();
  if (part == NULL_TAG)
    return false;
  std::vector<NCFEAT_mfgftr*> records;
  for (const tag_t tag : PART_cycle_objects(part, NCFEAT_mfgftr::ThisClassId))
    if (auto* record = dynamic_cast<NCFEAT_mfgftr*>(OM_ask_object_of_tag(tag)))
      records.push_back(record);
  // The faces may be spread over several records: a floor in one and its wall in another still
  // count as covered.
  return std::all_of(faces.begin(), faces.end(),
                     [&](tag_t face)
                     {
                       return std::any_of(records.begin(), records.end(),
                                          [face](NCFEAT_mfgftr* r)
                                          { return r->is_entity_member(face); });
                     });
}

// Every early return leaves the record in place without a coordinate system.
void frame(NCFEAT_mfgftr& record, const std::vector<tag_t>& faces)
{
  const auto interrogator = Cam::IEntityInterrogatorFactory::Create(faces.front(), NULL_TAG, 7);
  double     p[3], x[3], z[3], origin[3];
  if (!interrogator || !interrogator->GetPosition(p) || !interrogator->GetAxisX(x) ||
      !interrogator->GetAxisZ(z))
    return;
  if (!Cam::IEntityInterrogator::GetExtremePointOfEntities(faces, z, origin))
    return;
  const Math::Vector3 X(x[0], x[1], x[2]), Z(z[0], z[1], z[2]);
  // Z cross X completes a right-handed frame: Z (0,0,1) and X (1,0,0) give Y (0,1,0).
  const Math::Vector3 Y    = Math::Cross(Z, X);
  const tag_t         part = CONTEXT_ask_work_part();
  const tag_t         xform =
      XFORM_create_doubles(part, 0, Math::Point3(origin[0], origin[1], origin[2]), X, Y, 1.0);
  record.SetCsystem(static_cast<unsigned>(CSYSTEM_xform_create(part, 2, xform)));
}

// The frame takes its axes from faces.front(), so callers put a floor ahead of the walls.
void create(const char* type, const std::vector<tag_t>& faces, std::vector<tag_t>& features)
{
  NCFEAT_mfgftr* record = MFGFTR_create_a_milling_feature(UString(type), faces);
  frame(*record, faces);
  features.push_back(record->Tag());
}
} // namespace

NCFEAT_mfgftr* MFGFTR_create_a_milling_feature(const UString& type, const std::vector<tag_t>& faces)
{
  std::vector<tag_t> promoted;
  for (const tag_t face : faces)
  {
    // When promotion gives no tag, the face itself goes into the record.
    const tag_t p = OCC_promote_lwo(face);
    promoted.push_back(p != NULL_TAG ? p : face);
  }
  return NCFEAT_mfgftrFactory::object(CONTEXT_ask_work_part(), type, promoted, NULL_TAG,
                                      kOlderRecogniser);
}

int MFGFTR__recognize_faces_and_pockets(const std::vector<tag_t>&         bodies,
                                        const MFGFTR_face_pocket_request& request,
                                        Cam::ProgressMeter* progress, std::vector<tag_t>& features)
{
  const std::string type = request.typeName.str();
  for (const tag_t body : bodies)
  {
    // Each body has two steps, finding candidates and making records; both are advanced even when
    // no candidate is found.
    if (progress)
      progress->StartSubStep(2);
    std::vector<tag_t> candidates;
    // Selected faces skip the ray test, so a covered planar face can be chosen by hand.
    if (request.faceCount >= 1 && request.faces)
    {
      if (progress)
        progress->StartSubStep(static_cast<std::size_t>(request.faceCount));
      for (int i = 0; i < request.faceCount; ++i)
      {
        const tag_t face = request.faces[i];
        // Faces and pockets stand on planar faces: a selected face of another kind is none.
        if (VK_face_ask_body_sm(face) == body && VK_is_face_planar(face))
          candidates.push_back(face);
        if (progress)
          progress->AdvanceCurrentStep(1);
      }
      if (progress)
        progress->EndCurrentStep();
    }
    else
    {
      std::vector<tag_t> faces;
      VK_body_ask_faces_sm(body, faces);
      if (progress)
        progress->StartSubStepPercent(100.0);
      for (std::size_t i = 0; i < faces.size(); ++i)
      {
        if (accessible(faces[i], body))
          candidates.push_back(faces[i]);
        // Progress is set only at multiples of five: of 40 faces, index 10 gives 25 and is shown,
        // index 11 gives 27 and is not.
        const std::size_t percent = 100 * i / faces.size();
        if (progress && percent % 5 == 0)
          progress->SetCurrentStepPercent(static_cast<double>(percent));
      }
      if (progress)
        progress->EndCurrentStep();
    }
    if (progress)
      progress->AdvanceCurrentStep(1);

    if (!candidates.empty())
    {
      if (progress)
        progress->StartSubStep(candidates.size());
      const std::vector<Group> groups = blindPockets(body, candidates, progress);
      if (progress)
        progress->EndCurrentStep();
      Existing existing;
      // Asks for existing entities only when a group first needs them. Without a hook the lists
      // stay empty, and only allInRecords can hold a group back.
      auto     collect = [&]
      {
        if (request.keepExisting != 0 || existing.done)
          return;
        if (const auto& ask = Cam::FeatureManagerHooks::Get().askFeatureEntitiesOfBodies)
          ask({body}, existing.faces, existing.edges);
        existing.done = true;
      };
      auto faces = [&]
      {
        for (const Group& g : groups)
        {
          if (!g.walls.empty() || g.floors.empty())
            continue;
          collect();
          if (request.keepExisting == 0 &&
              (touchesExisting(g.floors, existing) || allInRecords(g.floors)))
            continue;
          create("FACE", g.floors, features);
        }
      };
      auto pockets = [&]
      {
        // Clearing the lists makes the hook run again, so that records made by faces() just before
        // can be taken into account.
        existing.done = false;
        existing.faces.clear();
        existing.edges.clear();
        for (const Group& g : groups)
        {
          if (g.walls.empty())
            continue;
          std::vector<tag_t> all = g.floors;
          all.insert(all.end(), g.walls.begin(), g.walls.end());
          collect();
          if (request.keepExisting == 0 && (touchesExisting(all, existing) || allInRecords(all)))
            continue;
          create("POCKET", all, features);
        }
      };
      // The comparison is case-sensitive, and any other type text runs both kinds, open faces
      // first.
      if (type == "FACE")
        faces();
      else if (type == "POCKET")
        pockets();
      else
      {
        faces();
        pockets();
      }
    }
    if (progress)
    {
      progress->AdvanceCurrentStep(1);
      progress->EndCurrentStep();
    }
  }
  return 0;
}
