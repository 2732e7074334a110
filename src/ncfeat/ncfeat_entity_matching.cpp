#include "ncfeat/ncfeat_entity_matching.h"

#include "kernel/vk.h"
#include "modl/CopyBody.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/InstanceSet.h"
#include "modl/SketchParms.h"
#include "modl/SymbolicThread.h"
#include "om/ObjectStore.h"
#include "sys/Memory.h"

#include <algorithm>
#include <vector>

namespace
{
// Inserts key -> value, replacing what the key mapped to before.
void put(NCFEAT_object_map_t& map, tag_t key, tag_t value)
{
  if (key != NULL_TAG && value != NULL_TAG)
    map[key] = value;
}

void sortByHistory(std::vector<tag_t>& frecs)
{
  if (!frecs.empty())
    NCFEAT_sort_frecs(frecs.data(), static_cast<int>(frecs.size()));
}

const std::vector<tag_t>& faceReferencesOf(tag_t frec)
{
  static const std::vector<tag_t> kNone;
  const FEATURE_RECORD*           record = FREC_ask_frec(frec);
  return record ? record->m_faceRefs : kNone;
}

const std::vector<tag_t>& edgeReferencesOf(tag_t frec)
{
  static const std::vector<tag_t> kNone;
  const FEATURE_RECORD*           record = FREC_ask_frec(frec);
  return record ? record->m_edgeRefs : kNone;
}

// The two face references of the faces on either side of the edge behind an edge reference.
std::vector<tag_t> adjacentFaceReferences(tag_t eref)
{
  std::vector<tag_t> frefs;
  const tag_t        edge = EREF_ask_kt_eid_of_eref(eref);
  if (edge == NULL_TAG)
    return frefs;
  std::vector<tag_t> faces;
  VK_edge_ask_faces_sm(edge, faces);
  for (const tag_t face : faces)
    frefs.push_back(FREF_ask_fref_of_face(face));
  return frefs;
}

tag_t recordOfFref(tag_t fref)
{
  FREF_face_label_s_t label;
  return fref != NULL_TAG && FREF_ask_label_of_fref(fref, &label) ? label.frec : NULL_TAG;
}

// The record whose parent selections stand for this one: an instance's initial instance, a
// feature-set member's initial master.
tag_t selectingRecord(tag_t frec)
{
  tag_t record = NCFEAT_ask_initial_instance_frec(frec);
  if (FSET_frec_is_a_member(record))
    if (const tag_t master = DM_ask_initial_master(record); master != NULL_TAG)
      record = master;
  return record;
}

std::vector<CMCP_parent_select_c> parentSelectionsOf(tag_t frec)
{
  int                   n          = 0;
  CMCP_parent_select_c* selections = nullptr;
  if (FREC_ask_parent_selections(frec, &n, &selections) != 0)
    return {};
  std::vector<CMCP_parent_select_c> out(selections, selections + n);
  CMCP_free_cmcp_parent_select_array(selections);
  return out;
}

// A face the target should see in place of the source's face reference that has no image: the
// target's parent selection at the source selection's place, when it plays the same role.
tag_t selectedCounterpart(tag_t fref, tag_t source, tag_t target)
{
  const std::vector<CMCP_parent_select_c> from = parentSelectionsOf(selectingRecord(source));
  const std::vector<CMCP_parent_select_c> to   = parentSelectionsOf(selectingRecord(target));
  for (std::size_t i = 0; i < std::min(from.size(), to.size()); ++i)
    if (from[i].object == fref)
      return from[i].name == to[i].name &&
                     Vorn::OM::TagToTypedPointer<FACE_REFERENCE>(to[i].object) != nullptr
                 ? to[i].object
                 : NULL_TAG;
  return NULL_TAG;
}

// The edge the target makes between the counterparts of the source edge's two faces: each face's
// image in the map, else its parent-selection counterpart, else the face itself (a face of a record
// outside the match, such as the block both holes are drilled in). Several shared edges: the one
// carrying the source's label number when there is one, else the first.
tag_t edgeBetweenCounterparts(tag_t eref, const NCFEAT_map_context_s& context)
{
  const std::vector<tag_t> frefs = adjacentFaceReferences(eref);
  if (frefs.size() != 2)
    return NULL_TAG;
  tag_t faces[2] = {NULL_TAG, NULL_TAG};
  bool  replaced = false;
  for (int i = 0; i < 2; ++i)
  {
    tag_t counterpart = frefs[i];
    if (const auto image = context.map->find(frefs[i]); image != context.map->end())
      counterpart = image->second;
    else if (const tag_t selected = selectedCounterpart(frefs[i], context.source, context.target);
             selected != NULL_TAG)
      counterpart = selected;
    replaced = replaced || counterpart != frefs[i];
    faces[i] = ASSO_ask_kt_eid_of_fref(counterpart);
    if (faces[i] == NULL_TAG)
      return NULL_TAG;
  }
  if (!replaced)
    return NULL_TAG; // the edge's own faces: nothing of the target to look at
  std::vector<tag_t> first, second;
  VK_face_ask_edges_sm(faces[0], first);
  VK_face_ask_edges_sm(faces[1], second);
  const EDGE_REFERENCE* reference = Vorn::OM::TagToTypedPointer<EDGE_REFERENCE>(eref);
  tag_t                 chosen    = NULL_TAG;
  for (const tag_t edge : first)
  {
    if (std::find(second.begin(), second.end(), edge) == second.end())
      continue;
    const tag_t candidate = EREF_ask_eref_of_edge(edge);
    if (candidate == NULL_TAG || candidate == eref)
      continue;
    const EDGE_REFERENCE* other = Vorn::OM::TagToTypedPointer<EDGE_REFERENCE>(candidate);
    if (chosen == NULL_TAG || (reference && other && other->m_label == reference->m_label))
      chosen = candidate;
  }
  return chosen;
}

int parmsClassOf(tag_t frec)
{
  const FEATURE_PARMS* parms = frec != NULL_TAG ? FREC_ask_parms_of_frec(frec) : nullptr;
  return parms ? parms->ClassId() : 0;
}
} // namespace

void NCFEAT_sort_frecs(tag_t* frecs, int count)
{
  if (!frecs || count < 1)
    return;
  std::stable_sort(frecs, frecs + count,
                   [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
}

NCFEAT_object_map_t NCFEAT_invert_object_map(const NCFEAT_object_map_t& map)
{
  NCFEAT_object_map_t inverted;
  for (const auto& [key, value] : map)
    inverted.emplace(value, key); // emplace keeps the first key seen
  return inverted;
}

tag_t NCFEAT_ask_initial_instance_frec(tag_t frec)
{
  if (!ISET_is_an_instance_frec(frec))
    return frec;
  const tag_t master = ISET_ask_initial_master_of_ins(frec);
  for (const tag_t set : ISET_ask_isets_of_master(master))
    if (ISET_is_a_transform_iset_frec(set))
    {
      const std::vector<tag_t> instances = ISET_ask_instance_frecs_of_iset(set);
      return instances.empty() ? frec : instances.front();
    }
  return frec;
}

void NCFEAT_map_eref_pair(NCFEAT_object_map_t& map, tag_t source, tag_t target)
{
  put(map, source, target);
  const tag_t sourceEdge = ASSO_ask_kt_eid_of_eref(source);
  const tag_t targetEdge = ASSO_ask_kt_eid_of_eref(target);
  if (sourceEdge != NULL_TAG && targetEdge != NULL_TAG)
    put(map, sourceEdge, targetEdge);
}

void NCFEAT_map_fref(tag_t fref, const NCFEAT_map_context_s& context)
{
  FREF_face_label_s_t label;
  if (!context.map || fref == NULL_TAG || !FREF_ask_label_of_fref(fref, &label))
    return;
  // Labels are numbered within their record, so the same number names the target's face.
  if (label.frec == context.source)
    label.frec = context.target;
  const tag_t targetFref = FREF_find_fref_of_face_label(label);
  if (targetFref == NULL_TAG)
    return;
  put(*context.map, fref, targetFref);
  const tag_t sourceFace = ASSO_ask_kt_eid_of_fref(fref);
  const tag_t targetFace = ASSO_ask_kt_eid_of_fref(targetFref);
  if (sourceFace != NULL_TAG && targetFace != NULL_TAG)
    put(*context.map, sourceFace, targetFace);
}

void NCFEAT_map_eref(tag_t eref, const NCFEAT_map_context_s& context)
{
  if (!context.map || eref == NULL_TAG)
    return;
  const EDGE_REFERENCE* reference = Vorn::OM::TagToTypedPointer<EDGE_REFERENCE>(eref);
  if (!reference)
    return;
  // An edge is where its two faces meet: the target's edge between their counterparts.
  if (const tag_t targetEref = edgeBetweenCounterparts(eref, context); targetEref != NULL_TAG)
  {
    NCFEAT_map_eref_pair(*context.map, eref, targetEref);
    return;
  }
  // Else by the edge's own label: the record that labelled it stands where the map puts it (the
  // target, while the source is mapped to it).
  EREF_edge_label_s_t label;
  label.frec  = reference->m_record;
  label.label = reference->m_label;
  if (const auto image = context.map->find(label.frec); image != context.map->end())
    label.frec = image->second;
  else if (label.frec == context.source)
    label.frec = context.target;
  if (const tag_t targetEref = EREF_find_eref_of_edge_label(label); targetEref != NULL_TAG)
    NCFEAT_map_eref_pair(*context.map, eref, targetEref);
  else
    NCFEAT_map_eref_by_faces(eref, *context.map);
}

void NCFEAT_map_eref_by_faces(tag_t eref, NCFEAT_object_map_t& map)
{
  const std::vector<tag_t> frefs = adjacentFaceReferences(eref);
  if (frefs.size() != 2)
    return;
  const tag_t recordA = recordOfFref(frefs[0]);
  const tag_t recordB = recordOfFref(frefs[1]);
  if (recordA == recordB)
    return;
  std::vector<tag_t> candidates;
  {
    const NCFEAT_object_map_t inverted = NCFEAT_invert_object_map(map);
    const auto                isImage  = [&inverted](tag_t t) { return inverted.count(t) != 0; };
    for (const tag_t fref : frefs)
    {
      if (map.count(recordOfFref(fref)) == 0)
        continue;
      const auto image = map.find(fref);
      if (image == map.end())
        continue;
      for (const tag_t candidate : FREF_ask_all_eref_of_fref(image->second))
      {
        if (isImage(candidate))
          continue;
        const std::vector<tag_t> sides = adjacentFaceReferences(candidate);
        if (sides.size() == 2 && isImage(sides[0]) && isImage(sides[1]))
          continue;
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
          candidates.push_back(candidate);
      }
    }
  }
  if (candidates.empty())
    return;
  const int classA = parmsClassOf(recordA);
  const int classB = parmsClassOf(recordB);
  tag_t     chosen = candidates.front();
  for (const tag_t candidate : candidates)
  {
    const std::vector<tag_t> sides = adjacentFaceReferences(candidate);
    if (sides.size() != 2)
      continue;
    const int a = parmsClassOf(recordOfFref(sides[0]));
    const int b = parmsClassOf(recordOfFref(sides[1]));
    if ((a == classA && b == classB) || (a == classB && b == classA))
    {
      chosen = candidate;
      break;
    }
  }
  NCFEAT_map_eref_pair(map, eref, chosen);
}

void NCFEAT_map_group_members(tag_t sourceGroup, tag_t targetGroup, NCFEAT_object_map_t& map)
{
  std::vector<tag_t> sources = FSET_ask_group_members(sourceGroup);
  std::vector<tag_t> targets = FSET_ask_group_members(targetGroup);
  sortByHistory(sources);
  sortByHistory(targets);
  const std::size_t n = std::min(sources.size(), targets.size());
  for (std::size_t i = 0; i < n; ++i)
    NCFEAT_map_frec_entities(sources[i], targets[i], map);
}

void NCFEAT_map_frec_entities(tag_t source, tag_t target, NCFEAT_object_map_t& map)
{
  if (source == NULL_TAG || FREC_ask_frec(source) == nullptr)
    return;
  if (FSET_frec_is_a_group(source))
  {
    tag_t group = NULL_TAG;
    if (FSET_frec_is_a_member(target))
    {
      const tag_t outer = FSET_frec_ask_group_of_member(target);
      if (UDFS_is_a_udfs(outer))
        group = outer;
    }
    else if (FSET_frec_is_a_group(target))
      group = target;
    if (group != NULL_TAG)
      NCFEAT_map_group_members(source, group, map);
    return;
  }
  if (target == NULL_TAG || FREC_ask_frec(target) == nullptr)
    return;
  if (ISET_is_an_iset_frec(source))
  {
    const std::vector<tag_t> sources = ISET_ask_instance_frecs_of_iset(source);
    const std::vector<tag_t> targets = ISET_ask_instance_frecs_of_iset(target);
    const std::size_t        n       = std::min(sources.size(), targets.size());
    for (std::size_t i = 0; i < n; ++i)
    {
      NCFEAT_object_map_t pairs;
      if (FREC_ask_map_between_frecs(sources[i], targets[i], &pairs) == 0)
        for (const auto& [from, to] : pairs)
          put(map, from, to);
    }
    return;
  }
  if (FREC_is_a_meta_frec(source))
  {
    int    nSource = 0, nTarget = 0;
    tag_t *sourceFrefs = nullptr, *targetFrefs = nullptr;
    SC_FACE_ask_feature_faces(1, &source, &nSource, &sourceFrefs);
    SC_FACE_ask_feature_faces(1, &target, &nTarget, &targetFrefs);
    for (int i = 0; i < std::min(nSource, nTarget); ++i)
    {
      const tag_t sourceFace = ASSO_ask_kt_eid_of_fref(sourceFrefs[i]);
      const tag_t targetFace = ASSO_ask_kt_eid_of_fref(targetFrefs[i]);
      if (sourceFace != NULL_TAG && targetFace != NULL_TAG)
      {
        put(map, sourceFrefs[i], targetFrefs[i]);
        put(map, sourceFace, targetFace);
      }
    }
    SM_free(sourceFrefs);
    SM_free(targetFrefs);
    return;
  }
  if (THD_is_symb_thd_frec(source) && THD_is_symb_thd_frec(target))
  {
    THD_symb_thd_parms_t sourceParms, targetParms;
    if (THD_get_symb_thd_parms(source, &sourceParms) != 0 ||
        THD_get_symb_thd_parms(target, &targetParms) != 0 || sourceParms.entries.empty() ||
        targetParms.entries.empty())
      return;
    // A target thread that lists fewer entities leaves the rest of the source unmatched.
    const std::vector<tag_t>& from = sourceParms.entries.front();
    const std::vector<tag_t>& to   = targetParms.entries.front();
    for (std::size_t i = 0; i < std::min(from.size(), to.size()); ++i)
      put(map, from[i], to[i]);
    return;
  }

  // The source stands for the target while its labels are taken over, so that labels naming the
  // source record name the target.
  const bool temporary = map.count(source) == 0;
  if (temporary)
    map[source] = target;
  const NCFEAT_map_context_s context{source, target, &map};
  for (const tag_t fref : faceReferencesOf(source))
    NCFEAT_map_fref(fref, context);
  for (const tag_t eref : edgeReferencesOf(source))
    NCFEAT_map_eref(eref, context);
  if (temporary)
    if (const auto it = map.find(source); it != map.end() && it->second == target)
      map.erase(it);
  // Curves (of sketches) pair by their place in the records' curve lists.
  const std::vector<tag_t> sourceCurves = FREC_collect_all_dcurve(source);
  const std::vector<tag_t> targetCurves = FREC_collect_all_dcurve(target);
  for (std::size_t i = 0; i < std::min(sourceCurves.size(), targetCurves.size()); ++i)
    put(map, sourceCurves[i], targetCurves[i]);
}
