// The legacy per-kind feature lists of the older geometry-group workflow: the NC features of one
// source kind that a group may take, from the whole work part or from the selection.
#include "feature_groups/mfm.h"

#include "foundation/Cam_IGeometry.h"
#include "kernel/GeometryFactory.h"
#include "kernel/vk.h"
#include "modl/FeatureRecord.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "sys/Memory.h"

#include <algorithm>
#include <strings.h>

using namespace Vorn;

namespace
{
// What the caller narrows a list by. The pointers are borrowed for the length of the call. A null
// type admits every name, and the arc and point lists leave the bodies and faces at their null
// defaults.
struct Scope
{
  const char*  type    = nullptr;
  const tag_t* bodies  = nullptr;
  int          nBodies = 0;
  const tag_t* faces   = nullptr;
  int          nFaces  = 0;
};

// Null tags or a count of 0 or less contain nothing, so without bodies no UDF or KTF feature
// passes.
bool among(const tag_t* tags, int count, tag_t tag)
{
  return tags && count > 0 && std::find(tags, tags + count, tag) != tags + count;
}

// NULL_TAG stands for a feature without a part body.
tag_t partBodyOf(const NCFEAT* feature)
{
  const auto body = feature->GetPartBody();
  return body ? body->GetTag() : NULL_TAG;
}

// Copies the feature's entity list and frees the original, so callers have nothing to release.
std::vector<tag_t> entitiesOf(NCFEAT* feature)
{
  int    count = 0;
  tag_t* list  = nullptr;
  feature->ask_list_of_faces(&count, &list);
  std::vector<tag_t> out(list, list + count);
  SM_free(list);
  return out;
}

// The test of a kind beyond kind, group and name (existing: a search of the work part).
bool passes(NCFEAT* feature, MFM_source_type_e kind, const Scope& scope, bool existing)
{
  switch (kind)
  {
  case MFM_SOURCE_MFGFTR:
  {
    // A search of the work part takes these features whatever the bodies and faces are; only a
    // selection is narrowed by them.
    if (existing)
      return true;
    const std::vector<tag_t> faces    = entitiesOf(feature);
    // One face on one of the bodies is enough. A feature without faces fails here.
    const bool               onBodies = std::any_of(
                      faces.begin(), faces.end(),
                      [&](tag_t face) { return among(scope.bodies, scope.nBodies, VK_face_ask_body_sm(face)); });
    return onBodies &&
           NCFEAT_is_feature_adjacent_to_faces(feature->Tag(), NULL_TAG, scope.faces, scope.nFaces);
  }
  case MFM_SOURCE_TAGGED_EDGE:
  case MFM_SOURCE_TAGGED_FACE:
  {
    // Both sides are compared by their real occurrence, so two different tags that resolve to the
    // same one still match. A feature whose body resolves to none is refused.
    const tag_t real = OCC_ask_real_occurrence(partBodyOf(feature));
    const bool  onBody =
        real != NULL_TAG && scope.bodies &&
        std::any_of(scope.bodies, scope.bodies + std::max(scope.nBodies, 0),
                    [&](tag_t body) { return OCC_ask_real_occurrence(body) == real; });
    const std::vector<tag_t> entities = entitiesOf(feature);
    // Only the first entity is tested against the faces, and NULL_TAG is passed when the feature
    // has none.
    return onBody &&
           NCFEAT_is_entity_adjacent_to_faces(entities.empty() ? NULL_TAG : entities.front(),
                                              partBodyOf(feature), scope.faces, scope.nFaces);
  }
  case MFM_SOURCE_UDF:
  case MFM_SOURCE_KTF:
    // Body tags are compared directly here, without resolving occurrences, and the faces of the
    // scope play no part. Features whose modelling feature is suppressed are left out.
    return among(scope.bodies, scope.nBodies, partBodyOf(feature)) &&
           !SUP_is_feature_suppressed(feature->ask_feature_tag());
  case MFM_SOURCE_TAGGED_POINT:
  case MFM_SOURCE_TAGGED_ARC:
  case MFM_SOURCE_OTHER:
    return true;
  }
  // Reached only with a value that none of the cases names.
  return true;
}

// Keeps the candidates that pass every test, in their given order and with any duplicates. The
// caller owns the array, which is null with a count of 0 when nothing passes. It grows by one tag
// per match: with 2 found, room is made for 3, the tag goes to index 2 and the count becomes 3.
void collect(const std::vector<tag_t>& candidates, MFM_source_type_e kind, const Scope& scope,
             bool existing, tag_t** out, int* count)
{
  *out   = nullptr;
  *count = 0;
  for (const tag_t tag : candidates)
  {
    auto* feature = dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag));
    // A selection may hold tags of other objects; these and features of another kind are passed
    // over.
    if (!feature || MFM_ask_ncfeat_type(feature) != kind)
      continue;
    int groups = 0;
    MFM_ask_list_of_geometry_groups(feature, nullptr, &groups);
    // A feature that already belongs to a geometry group is not offered again.
    if (groups != 0)
      continue;
    // Letter case is ignored, so HOLE matches Hole. An empty type is not the same as null: it
    // matches only an empty name.
    if (scope.type && ::strcasecmp(feature->GetName().utf8(), scope.type) != 0)
      continue;
    // Comes last because it may have to fetch the feature's entities, which the tests above can
    // spare.
    if (!passes(feature, kind, scope, existing))
      continue;
    *out = static_cast<tag_t*>(
        SM_realloc_persistent(*out, static_cast<std::size_t>(*count + 1) * sizeof(tag_t)));
    (*out)[(*count)++] = tag;
  }
}

std::vector<tag_t> workPartFeatures()
{
  return PART_cycle_objects(CONTEXT_ask_work_part(), NCFEAT::ThisClassId);
}

// Null or a count of 0 or less gives an empty list, so an empty selection yields an empty result
// and not a search of the part.
std::vector<tag_t> listOf(const tag_t* tags, int count)
{
  return tags && count > 0 ? std::vector<tag_t>(tags, tags + count) : std::vector<tag_t>();
}

// Takes its candidates from the whole work part; the true tells passes to skip the geometry test
// for MFGFTR features.
void existing(MFM_source_type_e kind, const Scope& scope, tag_t** out, int* count)
{
  collect(workPartFeatures(), kind, scope, true, out, count);
}

// Takes its candidates from the caller's selection, so the result follows the order of selection.
void chosen(const tag_t* selected, int nSelected, MFM_source_type_e kind, const Scope& scope,
            tag_t** out, int* count)
{
  collect(listOf(selected, nSelected), kind, scope, false, out, count);
}
} // namespace

// Defines two functions for one kind, the first searching the work part and the second the
// selection. The braces fill Scope by position, so the order of its fields must stay as it is.
#define MFM_LEGACY_LISTS_WITH_GEOMETRY(existingName, selectedName, kind)                           \
  void existingName(const char* type, const tag_t* bodies, int nBodies, const tag_t* faces,        \
                    int nFaces, tag_t** features, int* count)                                      \
  {                                                                                                \
    existing(kind, {type, bodies, nBodies, faces, nFaces}, features, count);                       \
  }                                                                                                \
  void selectedName(const tag_t* selected, int nSelected, const char* type, const tag_t* bodies,   \
                    int nBodies, const tag_t* faces, int nFaces, tag_t** features, int* count)     \
  {                                                                                                \
    chosen(selected, nSelected, kind, {type, bodies, nBodies, faces, nFaces}, features, count);    \
  }

MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_mfgftr_ncfeats, MFM_ask_selected_mfgftr_ncfeats,
                               MFM_SOURCE_MFGFTR)
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_tagged_edge_ncfeats, MFM_ask_selected_tagged_edge_ncfeats,
                               MFM_SOURCE_TAGGED_EDGE)
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_tagged_face_ncfeats, MFM_ask_selected_tagged_face_ncfeats,
                               MFM_SOURCE_TAGGED_FACE)
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_udf_ncfeats, MFM_ask_selected_udf_ncfeats, MFM_SOURCE_UDF)
MFM_LEGACY_LISTS_WITH_GEOMETRY(MFM_ask_ktf_ncfeats, MFM_ask_selected_ktf_ncfeats, MFM_SOURCE_KTF)
#undef MFM_LEGACY_LISTS_WITH_GEOMETRY

void MFM_ask_tagged_arc_ncfeats(const char* type, tag_t** features, int* count)
{
  // Only the type is given: passes accepts every arc, so kind, group membership and name alone
  // decide. The point lists below work the same way.
  existing(MFM_SOURCE_TAGGED_ARC, {type}, features, count);
}

void MFM_ask_selected_tagged_arc_ncfeats(const tag_t* selected, int nSelected, const char* type,
                                         tag_t** features, int* count)
{
  chosen(selected, nSelected, MFM_SOURCE_TAGGED_ARC, {type}, features, count);
}

void MFM_ask_tagged_point_ncfeats(const char* type, tag_t** features, int* count)
{
  existing(MFM_SOURCE_TAGGED_POINT, {type}, features, count);
}

void MFM_ask_selected_tagged_point_ncfeats(const tag_t* selected, int nSelected, const char* type,
                                           tag_t** features, int* count)
{
  chosen(selected, nSelected, MFM_SOURCE_TAGGED_POINT, {type}, features, count);
}
