// Module functions of the feature geometry groups beside the classification.
#include "feature_groups/fbm_geom_module.h"

#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/mfm.h"

#include "cam/Kbe.h"
#include "cam/Param.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/ObjectStore.h"
#include "part/Curves.h"
#include "part/Part.h"
#include "part/SleepState.h"
#include "sys/Memory.h"
#include "sys/Vector3.h"

#include <algorithm>

using namespace Vorn;

namespace
{
// Copying access vectors, emptying a group and reclassifying it walk this list, so a kind missing
// here would be passed over by all three.
constexpr int kKinds[] = {FBM_geom_user_defined, FBM_geom_standard, FBM_geom_edge,  FBM_geom_face,
                          FBM_geom_point,        FBM_geom_arc,      FBM_geom_mfgftr};

// Null when the tag's object is of another class, so callers test the result before they use it.
NCFEAT* ncfeatOf(tag_t tag)
{
  return dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
}

// Goes through the NCFEAT cast first, so an object of another class gives null even if it could
// offer the feature interface.
Cam::IFeature* featureOf(tag_t tag)
{
  NCFEAT* record = ncfeatOf(tag);
  return record ? Cam::Schema::GetInterface<Cam::IFeature>(record) : nullptr;
}
} // namespace

void FBM_geom_ask_multiple_types(PARAM* group, std::vector<UString>& types)
{
  // Cleared before the null check, so a null group leaves an empty list and not the caller's
  // earlier entries.
  types.clear();
  if (!group)
    return;
  if (group->is_object_kbe_adopted())
    CAM_KBE_ask_string_list_attr_value(group->Tag(), "feature_types", types);
  else
    group->ask_string_vla(FBM_geom::kTemplateTypesIndex, &types);
}

// Works kind by kind between the two representatives. A kind for which either group has no
// representative, or the source has no vectors, is skipped and the target keeps what it had there.
void FBM_geom_copy_access_vectors(PARAM* source, PARAM* target)
{
  auto* from = dynamic_cast<FBM_geom*>(source);
  auto* to   = dynamic_cast<FBM_geom*>(target);
  if (!from || !to)
    return;
  for (const int kind : kKinds)
  {
    NCFEAT* fromRep = ncfeatOf(from->ask_rep_feature_of_type(kind));
    NCFEAT* toRep   = ncfeatOf(to->ask_rep_feature_of_type(kind));
    const int count = fromRep && toRep ? from->ask_num_of_access_vecs(kind) : 0;
    if (count <= 0)
      continue;
    // ask_access_vecs writes into the caller's array, so the array must have its full size of
    // count before the call.
    std::vector<tag_t> tags(static_cast<std::size_t>(count), NULL_TAG);
    from->ask_access_vecs(kind, tags.data());
    // An entry without a counterpart becomes 0 in its place and is not removed, so the positions
    // and the count passed on stay those of the source: a, 0, b becomes a', 0, b'.
    for (tag_t& tag : tags)
      tag = tag ? fromRep->map_smart_tag(tag, toRep) : NULL_TAG;
    to->set_access_vecs(kind, count, tags.data());
  }
}

void FBM_geom_remove_access_vectors(PARAM* group, PARAM* param)
{
  auto* geometry = dynamic_cast<FBM_geom*>(group);
  if (!geometry || !param)
    return;
  // The maps belong to the group's data object and are keyed by param and representative, so the
  // vectors held for other params are not named in these calls.
  FBM_geom_data*     data = FBM_geom_ask_fbm_geom_data(geometry);
  std::vector<tag_t> reps;
  geometry->ask_rep_features(reps);
  for (const tag_t rep : reps)
    if (rep)
      data->remove_map_by_index(param, rep, FBM_geom::kAccessVectorMapIndex);
}

// With own kinds 1, 2 and 5 and the given list 2, the kinds 1 and 5 are emptied. A null list or a
// count of 0 or less keeps nothing, so each kind the group has is emptied.
void FBM_geom_clear_other_types(PARAM* group, int count, const int* kinds)
{
  auto* geometry = dynamic_cast<FBM_geom*>(group);
  if (!geometry)
    return;
  // The kinds are copied out before anything is cleared, so emptying one inside the loop below
  // cannot disturb the walk.
  std::vector<int> own(static_cast<std::size_t>(geometry->ask_num_of_types()), 0);
  geometry->ask_list_of_types(own.data());
  const std::vector<int> kept(kinds, kinds + (kinds && count > 0 ? count : 0));
  for (const int kind : own)
    if (std::find(kept.begin(), kept.end(), kind) == kept.end())
      geometry->set_nc_features(kind, 0, nullptr, NULL_TAG);
}

// Reads a class as a ring of kinds whose nodes each hold a subring of feature nodes. Kinds the
// class does not mention are left untouched; FBM_geom_clear_other_types is the function that
// empties those.
void FBM_geom_set_nc_features_from_group(PARAM* group, RING_header_s* cls, tag_t source)
{
  auto* geometry = dynamic_cast<FBM_geom*>(group);
  if (!geometry)
    return;
  if (!cls || !cls->first)
  {
    for (const int kind : kKinds)
      geometry->set_nc_features(kind, 0, nullptr, NULL_TAG);
    return;
  }
  for (RING_node_s* t = cls->first; t; t = t->next)
  {
    RING_header_s*     ring = RING_ask_node_subring(t);
    std::vector<tag_t> tags;
    for (RING_node_s* f = ring ? ring->first : nullptr; f; f = f->next)
      tags.push_back(FBM_geom_ask_tag_of_node(f));
    // A kind without features is passed over, since calling set_nc_features with a count of 0 is
    // how this module empties a kind.
    if (tags.empty())
      continue;
    // The kind is read from the subring itself, so the order of the kinds within the class does
    // not matter.
    geometry->set_nc_features(FBM_geom_ask_type_of_ring(ring), static_cast<int>(tags.size()),
                              tags.data(), source);
    geometry->update_classification_data(tags.front());
  }
}

void FBM_geom_create_nc_features(PARAM* group)
{
  // A group that already holds features is left as it is, which makes a second call on a filled
  // group do nothing.
  FBM_geom_data* data = FBM_geom_ask_fbm_geom_data(group);
  if (!data || !data->GetFeatures().empty())
    return;
  tag_t* selected = nullptr;
  int    count    = 0;
  MFM_ask_selected_fea_list(&selected, &count);
  // The selection arrives in memory this function has to release, so it is copied and freed before
  // the loop and no later path needs to free it.
  const std::vector<tag_t> tags(selected, selected + count);
  SM_free(selected);
  // Stays true until a tag yields a feature, so the type name comes from the first usable feature
  // even when tags before it are skipped. It is set before that feature is inserted.
  bool first = true;
  for (const tag_t tag : tags)
    if (Cam::IFeature* feature = featureOf(tag))
    {
      if (first)
        data->SetName(feature->GetType());
      first = false;
      if (!data->GetNcfeatListOfNcfeat(tag))
        data->InsertFeature(feature);
    }
  // Making features on the bodies is the fallback for when nothing from the selection ended up in
  // the group; one inserted feature is enough to stop here.
  if (!data->GetFeatures().empty())
    return;
  const std::vector<tag_t> bodies = group->GetGeometry(3000, 70, 0);
  const std::vector<tag_t> areas  = group->GetGeometry(3008, 70, 2);
  // Bodies are required but cut areas are optional: without areas the call below gets a null
  // pointer and a length of 0.
  if (bodies.empty())
    return;
  tag_t* made = nullptr;
  int    n    = 0;
  MFM_create_nc_features_from_ktfs(
      data->GetUserObjectName().utf8(), bodies.data(), static_cast<int>(bodies.size()),
      areas.empty() ? nullptr : areas.data(), static_cast<int>(areas.size()), &made, &n);
  for (int i = 0; i < n; ++i)
    if (Cam::IFeature* feature = featureOf(made[i]))
      data->InsertFeature(feature);
  // Frees the array of tags, not the features behind them, which the group now refers to.
  SM_free(made);
}

// ---- manual holes ----------------------------------------------------------------------------

namespace
{
// Type codes as VK_edge_ask_type and VK_face_ask_type return them; the first is compared with
// edges, the second with faces.
constexpr int    kCircularEdge    = 3002;
constexpr int    kCylindricalFace = 4002;
// A distance in part units, since both points compared have already been scaled by
// FBM_geom_ask_manual_hole_point.
constexpr double kSameTop         = 1e-10;

// Having a body is what marks the entity as an edge of a solid. Callers ask this before they put
// edge questions to the kernel.
bool isSolidEdge(tag_t entity)
{
  return VK_edge_ask_body_sm(entity) != NULL_TAG;
}

// Takes the first match in the kernel's order, so for an edge between two cylindrical faces that
// order decides which one defines the hole.
tag_t cylindricalFaceOf(tag_t edge)
{
  std::vector<tag_t> faces;
  VK_edge_ask_faces_sm(edge, faces);
  for (const tag_t face : faces)
    if (VK_face_ask_type(face) == kCylindricalFace)
      return face;
  return NULL_TAG;
}

Math::Vector3 toVector(const double v[3])
{
  return Math::Vector3(v[0], v[1], v[2]);
}

// The point of the entity furthest along the direction (kernel units).
Math::Vector3 extreme(tag_t entity, const Math::Vector3& along)
{
  // The kernel call takes three directions in one array of nine: the wanted one comes first,
  // followed by the fixed X and Y directions.
  const double directions[9] = {along.X(), along.Y(), along.Z(), 1, 0, 0, 0, 1, 0};
  double       point[3]      = {0, 0, 0};
  VK_ask_extreme_point(entity, directions, point);
  return toVector(point);
}

// The centre of a circular edge: the middle of its extent along each axis (kernel units).
Math::Vector3 circleCentre(tag_t edge)
{
  // A full circle reaches equally far to both sides of its centre along each axis, tilted or not.
  // With centre (5, 2, 0) and radius 3 in the XY plane, X runs from 2 to 8 and gives 5, Y from -1
  // to 5 gives 2, and Z gives 0.
  double c[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
  {
    double axis[3]  = {0, 0, 0};
    axis[i]         = 1;
    const double hi = extreme(edge, toVector(axis))[i];
    axis[i]         = -1;
    const double lo = extreme(edge, toVector(axis))[i];
    c[i]            = (hi + lo) / 2;
  }
  return toVector(c);
}

// Drops the point perpendicularly onto the axis, which must have length 1 or the distance along it
// comes out scaled. With the origin at 0 and the axis along Z, the point (3, 4, 7) becomes (0, 0,
// 7).
Math::Vector3 onAxis(const Math::Vector3& point, const Math::Vector3& origin,
                     const Math::Vector3& axis)
{
  return origin + axis * Math::Dot(point - origin, axis);
}

// The end of the edge's cylindrical face on the edge's side, on the face's axis (kernel units).
Math::Vector3 cylinderTop(tag_t edge, tag_t face)
{
  double origin[3] = {0, 0, 0}, dir[3] = {0, 0, 1};
  VK_face_ask_data(face, nullptr, origin, dir, nullptr, nullptr, nullptr, nullptr);
  const Math::Vector3 o        = toVector(origin);
  Math::Vector3       a        = toVector(dir);
  // onAxis needs a unit vector; a direction of length 0 falls back to Z, which avoids a division
  // by zero.
  a                            = a.Length() > 0 ? a / a.Length() : Math::Vector3(0, 0, 1);
  // Extreme points lie on the cylinder's wall, not on its axis. Projecting all four onto the axis
  // removes the radial part, so the lengths compared below are differences in height alone.
  const Math::Vector3 faceUp   = onAxis(extreme(face, a), o, a);
  const Math::Vector3 faceDown = onAxis(extreme(face, a * -1.0), o, a);
  // Take a face from 0 to 10 along the axis. An edge from 9 to 10 is 9 away from the lower end and
  // 0 from the upper, so faceUp is returned; an edge from 0 to 1 gives 0 against 9 and so
  // faceDown. A tie also gives faceDown.
  const Math::Vector3 edgeUp   = onAxis(extreme(edge, a), o, a);
  const Math::Vector3 edgeDown = onAxis(extreme(edge, a * -1.0), o, a);
  // The edge lies at the face's end it is nearer to.
  return (edgeDown - faceDown).Length() > (edgeUp - faceUp).Length() ? faceUp : faceDown;
}

// Returns a list of its own, empty for a null group or one that is not a feature geometry, so
// callers need no check of the group's class.
std::vector<tag_t> featuresOf(PARAM* group)
{
  std::vector<tag_t> tags;
  if (auto* geometry = dynamic_cast<Cam::FeatureGeometry*>(group))
    geometry->GetFeatures(tags);
  return tags;
}
} // namespace

bool FBM_geom_is_manual_hole_valid(PARAM* group, tag_t entity)
{
  if (!group || entity == NULL_TAG)
    return false;
  const int type = ES_ask_entity_type(entity);
  // Points and arcs are accepted on their entity type alone, before any kernel question is asked.
  if (type == ES_point_type || type == ES_arc_type)
    return true;
  if (!isSolidEdge(entity))
    return false;
  // The faces are searched only when the edge is not circular. An edge that passes here is one
  // that FBM_geom_ask_manual_hole_point can find a point for, so the two conditions must be
  // changed together.
  return VK_edge_ask_type(entity) == kCircularEdge || cylindricalFaceOf(entity) != NULL_TAG;
}

// An entity that suits no branch gives the origin, which a real hole may also have as its point.
// Ask FBM_geom_is_manual_hole_valid first when the difference matters.
Math::Point3 FBM_geom_ask_manual_hole_point(tag_t entity)
{
  if (entity == NULL_TAG)
    return Math::Point3(0, 0, 0);
  const int type = ES_ask_entity_type(entity);
  if (type == ES_point_type)
    return PT_ask_position(entity);
  if (type == ES_arc_type)
  {
    // back and centre start without values: h110 has to fill back before h100 reads it, so the
    // order of these calls matters.
    double own[3] = {0, 0, 0}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, back[9], centre[3];
    ES_ask_centre_of_arc(entity, own);
    ES_ask_matrix_values_of_entity(entity, matrix);
    h110(matrix, back);
    h100(own, back, centre);
    return Math::Point3(centre[0], centre[1], centre[2]);
  }
  if (!isSolidEdge(entity))
    return Math::Point3(0, 0, 0);
  // The edge branches compute in kernel units and scale once at the end; with a toPart of 1000, a
  // kernel X of 0.012 becomes 12. Points and arcs have returned before this and are not scaled.
  double toPart = 1.0, toKernel = 1.0;
  PART_ask_ov_scale_factors(entity, &toPart, &toKernel);
  Math::Vector3 point;
  // Circularity is tested first, so a circular edge that also bounds a cylindrical face gives its
  // own centre and not the end of that face.
  if (VK_edge_ask_type(entity) == kCircularEdge)
    point = circleCentre(entity);
  else if (const tag_t face = cylindricalFaceOf(entity))
    point = cylinderTop(entity, face);
  else
    return Math::Point3(0, 0, 0);
  return Math::Point3(point.X() * toPart, point.Y() * toPart, point.Z() * toPart);
}

Math::Point3 FBM_geom_ask_manual_hole_top(PARAM*, NCFEAT* feature)
{
  int    count = 0;
  tag_t* faces = nullptr;
  if (feature)
    feature->ask_list_of_faces(&count, &faces);
  // The single entity is read out before the list is freed; none or several entities leave a null
  // tag here and so the origin below.
  const tag_t entity = count == 1 && faces ? faces[0] : NULL_TAG;
  SM_free(faces);
  return entity ? FBM_geom_ask_manual_hole_point(entity) : Math::Point3(0, 0, 0);
}

bool FBM_geom_has_manual_hole_top(PARAM* group, tag_t entity)
{
  const std::vector<tag_t> features = featuresOf(group);
  if (entity == NULL_TAG || features.empty())
    return false;
  // Membership is tried over the whole group first, as it needs no geometry; points are compared
  // only when no feature holds the entity itself.
  for (const tag_t tag : features)
    if (NCFEAT* feature = ncfeatOf(tag); feature && feature->is_entity_member(entity))
      return true;
  // Worked out once for the entity and then compared with the top of each feature. Two different
  // entities can match this way, such as a point at (10, 5, 0) and a circular edge centred there,
  // while a gap of 1e-9 is already too wide.
  const Math::Point3 point = FBM_geom_ask_manual_hole_point(entity);
  for (const tag_t tag : features)
    if (NCFEAT* feature = ncfeatOf(tag))
      if ((FBM_geom_ask_manual_hole_top(group, feature) - point).Length() <= kSameTop)
        return true;
  return false;
}

NCFEAT* FBM_geom_add_manual_hole(PARAM* group, tag_t entity)
{
  // Both checks come before the factory call, so a refused entity leaves no new feature object
  // behind.
  if (!FBM_geom_is_manual_hole_valid(group, entity) || FBM_geom_has_manual_hole_top(group, entity))
    return nullptr;
  NCFEAT* hole = NCFEAT_mfgftrFactory::object(CONTEXT_ask_work_part(), UString("MANUAL_HOLE"),
                                              {entity}, NULL_TAG, 4);
  Cam::IFeature* feature = hole ? Cam::Schema::GetInterface<Cam::IFeature>(hole) : nullptr;
  FBM_geom_data* data    = FBM_geom_ask_fbm_geom_data(group);
  if (!feature || !data)
    return nullptr;
  // The default name is given while the feature is still outside the group; the insert follows as
  // the last step.
  Cam::FeatureUtils::SetDefaultFeatureName(feature);
  data->InsertFeature(feature);
  return hole;
}

// Looks for the entity itself and not for its position. For an entity that merely shares its top
// with a hole, FBM_geom_has_manual_hole_top answers true while this returns null.
NCFEAT* FBM_geom_ask_manual_hole(PARAM* group, tag_t entity)
{
  if (entity == NULL_TAG)
    return nullptr;
  for (const tag_t tag : featuresOf(group))
    if (NCFEAT* feature = ncfeatOf(tag); feature && feature->is_entity_member(entity))
      return feature;
  return nullptr;
}

bool FBM_geom_is_manual_hole(PARAM* group, tag_t entity)
{
  return FBM_geom_ask_manual_hole(group, entity) != nullptr;
}

// ---- the group's bodies and the legacy search of its features --------------------------------

namespace
{
// Keeps the order of the input and any duplicates in it. The tests run from left to right: the tag
// must be set before its object is looked up, and the object must exist before its sleep state is
// asked.
std::vector<tag_t> liveOf(const std::vector<tag_t>& entities)
{
  std::vector<tag_t> out;
  for (const tag_t entity : entities)
    if (entity != NULL_TAG && OM_ask_object_of_tag(entity) && RM_ask_sleep_state(entity) == 0)
      out.push_back(entity);
  return out;
}

// Cut areas are sheet bodies.
constexpr int kSheetBody = 2;

using Search = void (*)(const char*, const tag_t*, int, const tag_t*, int, tag_t**, int*);
using Filter = void (*)(const tag_t*, int, const char*, const tag_t*, int, const tag_t*, int,
                        tag_t**, int*);

// The NC features of one kind the older workflow finds for the group: of the selection when there
// is one, else of the work part; none without a feature type name.
std::vector<tag_t> legacySearch(FBM_geom* group, int kind, const std::vector<tag_t>& selection)
{
  char name[134] = "";
  if (!group->ask_feature_name(name))
    return {};
  tag_t* found = nullptr;
  int    count = 0;
  // Points and arcs are searched by name alone, without bodies or cut areas, so their functions
  // have other signatures and cannot stand in the tables below.
  if (kind == FBM_geom_point || kind == FBM_geom_arc)
  {
    if (selection.empty())
      (kind == FBM_geom_point ? MFM_ask_tagged_point_ncfeats
                              : MFM_ask_tagged_arc_ncfeats)(name, &found, &count);
    else
      (kind == FBM_geom_point ? MFM_ask_selected_tagged_point_ncfeats
                              : MFM_ask_selected_tagged_arc_ncfeats)(
          selection.data(), static_cast<int>(selection.size()), name, &found, &count);
  }
  else
  {
    // Indexed directly by kind, so each entry must sit at its kind's value. Slot 0 is no kind, and
    // the slots for point and arc are null because those kinds take the branch above.
    static const Search      searches[] = {nullptr,
                                           MFM_ask_udf_ncfeats,
                                           MFM_ask_ktf_ncfeats,
                                           MFM_ask_tagged_edge_ncfeats,
                                           MFM_ask_tagged_face_ncfeats,
                                           nullptr,
                                           nullptr,
                                           MFM_ask_mfgftr_ncfeats};
    // The same layout as searches, for use with a selection; the two tables must be kept in step.
    static const Filter      filters[]  = {nullptr,
                                           MFM_ask_selected_udf_ncfeats,
                                           MFM_ask_selected_ktf_ncfeats,
                                           MFM_ask_selected_tagged_edge_ncfeats,
                                           MFM_ask_selected_tagged_face_ncfeats,
                                           nullptr,
                                           nullptr,
                                           MFM_ask_selected_mfgftr_ncfeats};
    const std::vector<tag_t> bodies     = FBM_geom_get_list_of_bodies(group);
    const std::vector<tag_t> areas      = FBM_geom_get_list_of_cut_areas(group);
    if (selection.empty())
      searches[kind](name, bodies.data(), static_cast<int>(bodies.size()), areas.data(),
                     static_cast<int>(areas.size()), &found, &count);
    else
      filters[kind](selection.data(), static_cast<int>(selection.size()), name, bodies.data(),
                    static_cast<int>(bodies.size()), areas.data(), static_cast<int>(areas.size()),
                    &found, &count);
  }
  // A null result gives an empty range whatever the count says. The tags are copied before the
  // kernel-side array is freed.
  std::vector<tag_t> out(found, found + (found ? count : 0));
  SM_free(found);
  return out;
}
} // namespace

std::vector<tag_t> FBM_geom_get_list_of_bodies(PARAM* group)
{
  return group ? liveOf(group->GetGeometry(3000, VK_solid_entity_type, VK_solid_body_subtype))
               : std::vector<tag_t>();
}

std::vector<tag_t> FBM_geom_get_list_of_cut_areas(PARAM* group)
{
  return group ? liveOf(group->GetGeometry(3008, VK_solid_entity_type, kSheetBody))
               : std::vector<tag_t>();
}

void FBM_geom_reclassify(PARAM* group, RING_header_s* supergroup)
{
  auto* geometry = dynamic_cast<FBM_geom*>(group);
  if (!geometry || !supergroup)
    return;
  tag_t* selected = nullptr;
  int    count    = 0;
  MFM_ask_selected_fea_list(&selected, &count);
  // An empty selection is not an error: legacySearch then looks through the work part instead.
  const std::vector<tag_t> selection(selected, selected + (selected ? count : 0));
  SM_free(selected);
  FBM_geom_data* data  = FBM_geom_ask_fbm_geom_data(geometry);
  bool           found = false;
  for (const int kind : kKinds)
  {
    const std::vector<tag_t> tags = legacySearch(geometry, kind, selection);
    if (tags.empty())
      continue;
    found = true;
    std::vector<tag_t> current;
    // Read before this kind's inserts, so the feature whose data is handed on is one the group
    // already had. A kind new to the group has none, and its features come in without copied data.
    geometry->ask_nc_features(kind, current);
    NCFEAT* first = current.empty() ? nullptr : ncfeatOf(current.front());
    for (const tag_t tag : tags)
      if (NCFEAT* record = ncfeatOf(tag))
      {
        // Features already in the group receive the data as well; the comparison keeps the first
        // one from being copied onto itself.
        if (first && first != record)
          first->copy_map_data(record);
        if (!data->GetNcfeatListOfNcfeat(tag))
          data->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(record));
      }
  }
  // The accessibility step runs when the search found features of some kind, and comes before the
  // classification so that this works on what remains. The classification itself runs even when
  // nothing was found.
  if (found)
    FBM_geom_classify_by_accessibility(geometry);
  FBM_geom_classify(geometry, supergroup);
}

bool FBM_geom_classify_feature_list(PARAM* group, const std::vector<tag_t>& tags,
                                    std::vector<std::vector<tag_t>>& classes)
{
  auto* geometry = dynamic_cast<FBM_geom*>(group);
  if (!geometry)
    return false;
  FBM_geom_data*     data       = FBM_geom_ask_fbm_geom_data(geometry);
  // The supergroup is built in this temporary pool, so what is wanted from it has to be copied out
  // before the pool is deleted at the end.
  CMEM_pool_s*       pool       = CMEM_private_create_pool(4096, "Temporary pool ");
  RING_header_s*     supergroup = FBM_geom_create_a_supergroup(geometry, pool);
  // Remembers which tags really joined. The conditions below end with the insert itself, so a
  // feature the group already had, cannot accept or fails to insert is not recorded and will not
  // be removed later.
  std::vector<tag_t> inserted;
  for (const tag_t tag : tags)
    if (NCFEAT* record = ncfeatOf(tag);
        record && !data->GetNcfeatListOfNcfeat(tag) && geometry->can_accept_ncfeat(record) &&
        data->InsertFeature(Cam::Schema::GetInterface<Cam::IFeature>(record)))
      inserted.push_back(tag);
  // Has to run while the added features are still in the group. Their removal can come before the
  // results are read, because the loops below read the rings and not the group.
  FBM_geom_classify(geometry, supergroup);
  // Only what joined for the classification leaves again: the group's own features stay.
  for (const tag_t tag : inserted)
    if (Cam::IFeature* feature = featureOf(tag))
      data->RemoveFeature(feature);
  // Three levels deep: classes, the kinds within a class, and the features of a kind. A class with
  // the kind rings a, b and c, d becomes the one list a, b, c, d, with null tags left out.
  for (RING_node_s* g = supergroup->first; g; g = g->next)
  {
    std::vector<tag_t> members;
    for (RING_node_s* t = RING_ask_node_subring(g) ? RING_ask_node_subring(g)->first : nullptr; t;
         t              = t->next)
      for (RING_node_s* f = RING_ask_node_subring(t) ? RING_ask_node_subring(t)->first : nullptr; f;
           f              = f->next)
        if (const tag_t tag = FBM_geom_ask_tag_of_node(f))
          members.push_back(tag);
    // Added behind whatever the caller's list already holds, and the return value looks at the
    // whole list, so it should be passed in empty.
    classes.push_back(std::move(members));
  }
  // The supergroup goes first, while the pool it was created in still exists.
  FBM_geom_delete_supergroup(geometry, supergroup);
  CMEM_private_delete_pool(pool);
  return !classes.empty();
}
