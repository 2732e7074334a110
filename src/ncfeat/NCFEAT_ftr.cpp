/*
 * Works out which faces and thread curves a machining feature covers, starting from the modelling
 * record it stands for, and keeps them as links on the feature. A walk through sets and symbolic
 * threads collects the entities; they are then carried through body copies and mirrors and, where
 * the feature's body is an occurrence, into that occurrence. One tag list on the object holds the
 * modelling record, the mirror and the mirror path, and the mirror type read from it picks the way
 * the faces are found. The links act as a cache: ask_list_of_faces answers from them while there
 * are any, so update removes them before it derives faces again. The remaining methods build on
 * the same record tag to give the type name, the master, suppression, equality, matching entities
 * and the records that carry user attributes.
 */
#include "ncfeat/NCFEAT_ftr.h"

#include "cam/Param.h"
#include "engine/DBC.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "kernel/QBPlus.h"
#include "kernel/SolidEntity.h"
#include "kernel/vk.h"
#include "modl/CopyBody.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/InstanceSet.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/ncfeat_entity_matching.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/CopyContext.h"
#include "part/Csystem.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Vorn
{
int             NCFEAT_ftr::ThisClassId = 0;
OM::AttributeId NCFEAT_ftr::defining_body_tagAttId;
OM::AttributeId NCFEAT_ftr::colorAttId;

namespace
{
constexpr std::uint32_t kBodyChangeFlags   = 0x40003;
// Layout of the feature_frec_tag list: slot 0 is the feature's own record, slot 1 the mirror, and
// the mirror path runs from slot 2 to the end. After init_object with record f and path {A, B} the
// list reads {f, A, A, B}, because the front of the path is also stored as the mirror.
constexpr int           kFirstMirrorEntry  = 1;
constexpr int           kFirstPathEntry    = 2;
constexpr int           kFeatureRecordSlot = 0;

// A null tag counts as not loaded, so callers can pass a tag straight on without a null test of
// their own.
bool isLoaded(tag_t tag)
{
  return tag != NULL_TAG && TAG_ask_tag_loaded(tag) == 1;
}

tag_t prototypeOf(tag_t entity)
{
  return entity != NULL_TAG && OCC_is_occurrence(entity) ? OCC_ask_prototype_of_occ(entity)
                                                         : entity;
}

// The state of a model object; kernel entities that are no object of the model count as alive
// while the kernel has them.
PART_entity_state_t stateOf(tag_t entity)
{
  // Null reads as condemned, which lets isUsable and isAsleep turn it down without a separate
  // test.
  if (entity == NULL_TAG)
    return PART_state_condemned;
  if (TAG_ask_pointer_of_tag(entity) != nullptr)
    return PART_ask_entity_state(entity);
  return QBPlus::EntityIsAlive(entity) ? PART_state_alive : PART_state_condemned;
}

bool isAsleep(tag_t entity)
{
  return stateOf(entity) == PART_state_asleep;
}

// Alive for the host: it exists, is not logged for deletion and, for a face, edge or body, the
// kernel still has it.
bool isLive(tag_t entity)
{
  if (entity == NULL_TAG || stateOf(entity) == PART_state_condemned ||
      UPDATE_is_entity_logged_to_delete(entity))
    return false;
  // A solid entity can still have its host object after the kernel entity is gone, so the object
  // alone does not prove it is alive. A tag without a host object is decided by the kernel.
  const OM::Object* object = TAG_ask_pointer_of_tag(entity);
  if (const auto* solid = dynamic_cast<const Solid::SolidEntity*>(object))
    return solid->KernelTag() != NULL_TAG;
  return object != nullptr || QBPlus::EntityIsAlive(entity);
}

// A face or curve that may be handed out as a face of a feature: alive or out of date.
bool isUsable(tag_t entity)
{
  // Asleep entities fail here, while isLive does not test for sleep. Code that relies on isLive
  // therefore asks isAsleep as well.
  const PART_entity_state_t state = stateOf(entity);
  return state == PART_state_alive || state == PART_state_out_of_date;
}

void addOnce(std::vector<tag_t>& list, tag_t tag)
{
  if (tag != NULL_TAG && std::find(list.begin(), list.end(), tag) == list.end())
    list.push_back(tag);
}

// Faces of a modelling record, into faces (once each, in the order found).
void collectFacesOfFrec(tag_t frec, std::vector<tag_t>& faces, int depth = 0)
{
  // Sets nest only a few levels; the bound guards against a damaged file whose sets loop.
  if (!isLoaded(frec) || depth > 64)
    return;
  // The status tested is that of the record at this level of the recursion: a set member that is
  // not ok adds nothing, while its sibling members still give their faces.
  const auto take = [&faces, frec](tag_t face)
  {
    if (face != NULL_TAG && FEAT_ask_object_status(frec) == FEAT_status_ok && isUsable(face))
      addOnce(faces, face);
  };
  // Containers are tested before plain records and return at once, so a set contributes the faces
  // of its members and is not asked for top faces of its own.
  if (UDFS_is_a_udfs(frec))
  {
    for (const tag_t member : UDFS_ask_udf_features(frec))
      collectFacesOfFrec(member, faces, depth + 1);
    return;
  }
  if (FSET_frec_is_a_group(frec))
  {
    for (const tag_t member : FSET_ask_group_members(frec))
      collectFacesOfFrec(member, faces, depth + 1);
    return;
  }
  // A symbolic thread gives the entities listed in its parameters and then the cylinder face it
  // lies on. If the parameters cannot be read it gives nothing.
  if (THD_is_symb_thd_frec(frec))
  {
    THD_symb_thd_parms_t parms;
    if (THD_get_symb_thd_parms(frec, &parms) != 0)
      return;
    for (const std::vector<tag_t>& entry : parms.entries)
      for (const tag_t entity : entry)
        if (isLive(entity))
          take(entity);
    // The cylinder is stored as a face reference, so it is resolved to the current entity first; a
    // null result is dropped by take.
    take(ASSO_ask_kt_eid_of_fref(parms.cyl_face));
    return;
  }
  for (const FREF_face_label_s_t& label : FREC_ask_top_faces(frec))
    take(vklook(label));
}

// The occurrence of a prototype entity in the part occurrence of an occurrence body; 0 when the
// part occurrence holds none.
tag_t occurrenceInBody(tag_t entity, tag_t body)
{
  const tag_t partOccurrence = OCC_ask_part_occurrence(body);
  if (partOccurrence == NULL_TAG || entity == NULL_TAG)
    return NULL_TAG;
  // A face or edge is placed in its part once its host object exists.
  OM_ask_object_of_tag(entity);
  const tag_t occurrence = NCFEAT_ask_occurrence_of_entity(entity, partOccurrence);
  // Getting the same tag back counts as not found. Otherwise a prototype face could slip into a
  // list that is meant to hold occurrences.
  return occurrence != entity ? occurrence : NULL_TAG;
}

// The copy record that made the body (its prototype for an occurrence); 0 for a body no copy made.
tag_t copyRecordOf(tag_t body)
{
  const tag_t prototype = prototypeOf(body);
  return prototype != NULL_TAG ? COPY_BODY_ask_frec_of_object(prototype) : NULL_TAG;
}

void replaceAll(std::vector<tag_t>& faces, tag_t from, tag_t to)
{
  std::replace(faces.begin(), faces.end(), from, to);
}
} // namespace

// ---- creation and plain data ----

void NCFEAT_ftr::init_object(tag_t owner, const UString& type, tag_t featureRecord, tag_t body,
                             const std::vector<tag_t>& mirrorPath)
{
  const tag_t tagFeature = featureRecord;
  DBC_ASSERT(tagFeature != NULL_TAG);
  // The base goes first, and the tag list is then filled in slot order: record, mirror, path.
  NCFEAT::init_object(owner, type, {}, body);
  set_feature_tag(featureRecord);
  AddDependentFeatureAttributes();
  if (!mirrorPath.empty())
  {
    // The front of the path doubles as the mirror, so GetMirrorType has to look at slot 1 only.
    set_mirrored_feature_tag(mirrorPath.front());
    SetMirrorPath(mirrorPath);
  }
  // The record starts without a coordinate system and without links; its faces are derived when
  // ask_list_of_faces is first called.
  SetCsystem(0);
  RemoveAllLinks();
  std::vector<tag_t> udaFeatures;
  // This reads the feature tag, so it has to come after set_feature_tag.
  CollectUdaFeatures(udaFeatures);
  SetUdaFeatures(udaFeatures);
}

void NCFEAT_ftr::AddDependentFeatureAttributes()
{
  // The only dependent attributes are diagnostics of a sweep along a helix guide (its turns,
  // pitch, radius and rotation, and its profile arc), written while debugging the identification
  // of sweeps. The sweeps of this modelling history run along their sketch normal or about an axis
  // and have no guide curve, so no record has a helix to describe and nothing is added.
}

void NCFEAT_ftr::SetDefiningBody(tag_t body)
{
  OM::SetReferencedObject(this, defining_body_tagAttId, body);
}

std::optional<int> NCFEAT_ftr::GetColorAttribute() const
{
  // A missing attribute, an empty value and a first item that is not an int all read as no colour,
  // so the caller needs a single test.
  if (!OM_is_opt_att_present(this, colorAttId))
    return std::nullopt;
  const OM::Value value = OM_ask_opt_att(this, colorAttId);
  if (value.items.empty())
    return std::nullopt;
  if (const int* color = std::get_if<int>(&value.items.front()))
    return *color;
  return std::nullopt;
}

void NCFEAT_ftr::SetColorAttribute(int color)
{
  OM_set_opt_att(this, colorAttId, OM::Value{{OM::Scalar(color)}});
}

tag_t NCFEAT_ftr::ask_mirrored_feature_tag() const
{
  // A list that ends before slot 1 belongs to a feature without a mirror; the length is tested so
  // that no slot past the end is read.
  return OM_vask_array_length(this, feature_frec_tagAttId) > kFirstMirrorEntry
             ? OM::TagVla::GetTagValue(this, feature_frec_tagAttId, kFirstMirrorEntry)
             : NULL_TAG;
}

void NCFEAT_ftr::set_mirrored_feature_tag(tag_t mirror)
{
  // The list is written in order: a record without feature tag keeps an empty slot 0.
  if (OM_vask_array_length(this, feature_frec_tagAttId) == kFeatureRecordSlot)
    OM::TagVla::SetTwoWayTagValue(this, feature_frec_tagAttId, kFeatureRecordSlot, NULL_TAG);
  OM::TagVla::SetTwoWayTagValue(this, feature_frec_tagAttId, kFirstMirrorEntry, mirror);
}

void NCFEAT_ftr::SetMirrorPath(const std::vector<tag_t>& path)
{
  // An empty path changes nothing, so a path stored earlier stays in place.
  if (path.empty())
    return;
  // Fills the slots before the path with null where they do not exist yet. A list {f} given the
  // path {A, B} becomes {f, 0} here and {f, 0, A, B} after the loop below.
  while (OM_vask_array_length(this, feature_frec_tagAttId) < kFirstPathEntry)
    OM::TagVla::SetTwoWayTagValue(this, feature_frec_tagAttId,
                                  OM_vask_array_length(this, feature_frec_tagAttId), NULL_TAG);
  // A shorter path must not leave entries of an earlier, longer one behind.
  OM_vset_array_length(this, feature_frec_tagAttId, kFirstPathEntry);
  for (std::size_t i = 0; i < path.size(); ++i)
    OM::TagVla::SetTwoWayTagValue(this, feature_frec_tagAttId,
                                  kFirstPathEntry + static_cast<int>(i), path[i]);
}

void NCFEAT_ftr::GetMirrorPath(std::vector<tag_t>& path) const
{
  // The entries are appended in stored order and the caller's vector is not cleared, so callers
  // pass an empty one.
  const int count = OM_vask_array_length(this, feature_frec_tagAttId);
  for (int i = kFirstPathEntry; i < count; ++i)
    path.push_back(OM::TagVla::GetTagValue(this, feature_frec_tagAttId, i));
}

tag_t NCFEAT_ftr::GetDefiningBody() const
{
  // The two body getters fall back on each other's source. ask_feature_body_tag uses the field
  // rather than this method, which keeps them from calling each other without end.
  return defining_body_tag != NULL_TAG ? defining_body_tag : ask_feature_body_tag();
}

tag_t NCFEAT_ftr::ask_feature_body_tag() const
{
  const tag_t body = NCFEAT::ask_feature_body_tag();
  return body != NULL_TAG ? body : defining_body_tag;
}

NCFEAT_ftr::MirrorType NCFEAT_ftr::GetMirrorType() const
{
  const tag_t mirror = ask_mirrored_feature_tag();
  if (mirror == NULL_TAG)
    return kNotMirrored;
  const tag_t body_tag = GetDefiningBody();
  DBC_ASSERT(body_tag != NULL_TAG);
  // The defining body is looked at first: if a mirror body feature made it, the answer is settled
  // without reading the mirror record, even when that record is not loaded.
  if (const tag_t copy = copyRecordOf(body_tag))
    if (const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(copy);
        parms && parms->IsKindOf(MODL_mirror_body_parms::ThisClassId))
    {
      tag_t root = NULL_TAG, meta = NULL_TAG;
      FREC_ask_root_and_meta_of_frec(copy, &root, &meta);
      // A meta record on the copy marks the united case, whose faces go through two copies instead
      // of one.
      return meta != NULL_TAG ? kUnitedMirroredBody : kMirroredBody;
    }
  // The tests below read the mirror's parameters, so a mirror that is not loaded counts as no
  // mirror.
  if (!isLoaded(mirror))
    return kNotMirrored;
  const auto isKind = [](tag_t frec, int classId)
  {
    const FEATURE_PARMS* parms = frec != NULL_TAG ? FREC_ask_parms_of_frec(frec) : nullptr;
    return parms != nullptr && parms->IsKindOf(classId);
  };
  if (isKind(mirror, MODL_mirror_body_parms::ThisClassId))
    return kMirroredBody;
  // The mirror tag may be the mirror pattern itself or a member of its group, and both give the
  // same answer.
  if (isKind(mirror, DM_mirror_pattern::ThisClassId) ||
      isKind(FSET_frec_ask_group_of_member(mirror), DM_mirror_pattern::ThisClassId))
    return kMirroredSet;
  return kNotMirrored;
}

// ---- feature and master records ----

tag_t NCFEAT_ftr::ask_feature_tag() const
{
  const tag_t feature = NCFEAT::ask_feature_tag();
  // A loaded record that is no longer live reads as null, and callers such as IsSuppressed count
  // on that. The tag of a record that is not loaded is kept, since its state cannot be judged.
  if (feature != NULL_TAG && isLoaded(feature) && !isLive(feature))
    return NULL_TAG;
  return feature;
}

tag_t NCFEAT_ftr::ask_master_feature_tag() const
{
  const tag_t base = NCFEAT::ask_master_feature_tag();
  if (base == NULL_TAG)
    return base;
  if (ISET_is_an_instance_frec(base))
    return ISET_ask_initial_master_of_ins(base);
  if (FSET_frec_is_a_group(base) && DM_is_a_instance_frec(base))
  {
    const std::vector<tag_t> members = FSET_ask_group_members(base);
    if (members.empty())
      return base;
    // Follows a set that is an instance back to the set it came from, by way of its last member.
    // If the last member of set C has its master in set B, and B is itself an instance whose
    // master member is in set A, the answer is A once A is no instance. A failed step ends the
    // walk with the last set reached, at worst base.
    tag_t answer  = base;
    tag_t feature = members.back();
    // The bound ends the walk when the masters form a loop.
    for (int guard = 0; guard < 64; ++guard)
    {
      tag_t master = NULL_TAG;
      if (DM_ask_master_of_instance(feature, &master) != 0 || master == NULL_TAG)
        break;
      const tag_t set = UDFS_frec_ask_group(master);
      if (set == NULL_TAG)
        break;
      answer = set;
      if (!DM_is_a_instance_frec(set))
        break;
      feature = master;
    }
    return answer;
  }
  return base;
}

FEATURE_RECORD* NCFEAT_ftr::GetNamingFrec() const
{
  const tag_t feature = ask_feature_tag();
  if (!isLoaded(feature))
    return nullptr;
  // An instance is named after its master, so a patterned feature gets the same type as the one it
  // repeats. One step is taken, not the whole chain.
  tag_t master = NULL_TAG;
  if (DM_is_a_instance_frec(feature) && DM_ask_master_of_instance(feature, &master) == 0 &&
      master != NULL_TAG)
    return FREC_ask_frec(master);
  return FREC_ask_frec(feature);
}

UString NCFEAT_ftr::FindType(bool legacy) const
{
  // Without a loaded modelling record the user's object name stands in for the type. With a record
  // but no recogniser the type is empty.
  if (FEATURE_RECORD* naming = GetNamingFrec())
  {
    const Cam::IFeatureRecognizer* recognizer = Cam::GetFeatureRecognizer();
    return recognizer ? recognizer->GetFeatureType(naming, legacy) : UString();
  }
  return GetUserObjectName();
}

UString NCFEAT_ftr::GetName() const
{
  const UString type = GetType();
  return type.empty() ? FindType(true) : type;
}

bool NCFEAT_ftr::IsModelingFeature(FEATURE_RECORD* record)
{
  if (NCFEAT::IsModelingFeature(record))
    return true;
  if (!record)
    return false;
  // The records on the mirror path count as belonging to this feature too, beside those the base
  // accepts.
  std::vector<tag_t> path;
  GetMirrorPath(path);
  return std::find(path.begin(), path.end(), record->Tag()) != path.end();
}

bool NCFEAT_ftr::IsPartOfPattern() const
{
  const tag_t feature = ask_feature_tag();
  return isLoaded(feature) && ModlFeature::GetPatternOwner(feature) != NULL_TAG;
}

// ---- faces ----

void NCFEAT_ftr::HandOut(const std::vector<tag_t>& faces, int* count, tag_t** out)
{
  *count = static_cast<int>(faces.size());
  *out   = nullptr;
  // An empty list is handed out as count 0 with a null pointer. Otherwise the array comes from
  // SM_alloc and the caller releases it with SM_free.
  if (faces.empty())
    return;
  *out = static_cast<tag_t*>(SM_alloc(faces.size() * sizeof(tag_t)));
  std::copy(faces.begin(), faces.end(), *out);
}

// Takes over the array: it is freed here and the caller must not use the pointer again. Count 0
// with a null pointer gives an empty vector.
std::vector<tag_t> NCFEAT_ftr::TakeFaces(int count, tag_t* faces)
{
  std::vector<tag_t> taken(faces, faces + count);
  SM_free(faces);
  return taken;
}

void NCFEAT_ftr::CarryFacesThroughCopies(tag_t body, const std::vector<tag_t>& copies,
                                         std::vector<tag_t>& faces)
{
  if (faces.empty())
    return;
  // For an occurrence body the faces go down to their prototypes, through the copies in the given
  // order, and back up into the occurrence. The copy maps are thus applied to prototype tags, not
  // to occurrences.
  const bool inOccurrence = body != NULL_TAG && OCC_is_occurrence(body);
  if (inOccurrence)
    for (tag_t& face : faces)
      face = prototypeOf(face);
  for (const tag_t copy : copies)
    MapFacesThroughCopy(copy, faces);
  if (inOccurrence)
    MapFacesIntoOccurrence(body, faces);
}

void NCFEAT_ftr::MapFacesIntoOccurrence(tag_t body, std::vector<tag_t>& faces)
{
  // Faces without an occurrence in the body's part occurrence are left out, so the result can be
  // shorter than the input.
  std::vector<tag_t> mapped;
  for (const tag_t face : faces)
    if (const tag_t occurrence = occurrenceInBody(face, body))
      mapped.push_back(occurrence);
  faces = std::move(mapped);
}

void NCFEAT_ftr::MapFacesThroughCopy(tag_t copyRecord, std::vector<tag_t>& faces)
{
  if (copyRecord == NULL_TAG || !COPY_BODY_is_copy_frec(copyRecord))
    return;
  // Where the record has a body, the copy record found from that body takes the place of the one
  // passed in, and the maps are asked of it.
  tag_t copy = copyRecord;
  if (const tag_t produced = FREC_ask_body_of_frec(copyRecord))
    if (const tag_t maker = COPY_BODY_ask_frec_of_object(produced))
      copy = maker;
  tag_t master = NULL_TAG;
  if (DM_is_a_instance_frec(copy) && DM_ask_master_of_instance(copy, &master) == 0 &&
      master != NULL_TAG)
  {
    // The instance's faces stand where the master's are mapped to.
    std::map<tag_t, tag_t> map;
    if (FREC_ask_map_between_frecs(master, copy, &map) == 0)
      for (const auto& [from, to] : map)
        replaceAll(faces, from, to);
    // An instance is mapped by this record map alone, and the face and edge maps of the copy are
    // not applied on top.
    return;
  }
  std::vector<std::pair<tag_t, tag_t>> faceMap, edgeMap;
  // A face whose target is asleep or dead keeps its source tag instead of being replaced by an
  // entity that cannot be used.
  if (COPY_BODY_ask_face_map(copy, &faceMap) == 0)
    for (const auto& [source, target] : faceMap)
      if (source != NULL_TAG && target != NULL_TAG && !isAsleep(target) && isLive(target))
        replaceAll(faces, source, target);
  // The list can also hold thread curves, which are edges, so the edge map is applied to it as
  // well.
  if (COPY_BODY_ask_edge_map(copy, &edgeMap) == 0)
    for (const auto& [source, target] : edgeMap)
      if (source != NULL_TAG && target != NULL_TAG)
        replaceAll(faces, source, target);
}

void NCFEAT_ftr::GetFacesOfFeature(tag_t /*body*/, tag_t frec, int* count, tag_t** faces)
{
  *count = 0;
  *faces = nullptr;
  if (frec == NULL_TAG)
    return;
  std::vector<tag_t> found;
  try
  {
    collectFacesOfFrec(frec, found);
    // Thread curves are added for features that are not mirrored; a mirrored one answers with what
    // the walk over the record found.
    if (GetMirrorType() == kNotMirrored)
    {
      int    nCurves = 0;
      tag_t* curves  = nullptr;
      NCFEAT_ask_thread_curves_of_frec(frec, &nCurves, &curves);
      for (int i = 0; i < nCurves; ++i)
        found.push_back(curves[i]);
      SM_free(curves);
    }
  }
  catch (...)
  {
    // Whatever was thrown is turned into a severe error that carries this place, and then passed
    // on.
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Rethrow();
  }
  const tag_t        recordBody   = ask_feature_body_tag();
  const bool         inOccurrence = recordBody != NULL_TAG && OCC_is_occurrence(recordBody);
  std::vector<tag_t> answer;
  for (const tag_t entity : found)
  {
    // The thread curves have not been through the checks of the walk, so the whole list is
    // filtered once more. For an occurrence body, entities it does not show are dropped as well.
    if (isAsleep(entity) || !isLive(entity))
      continue;
    if (!inOccurrence)
      answer.push_back(entity);
    else if (const tag_t occurrence = occurrenceInBody(entity, recordBody))
      answer.push_back(occurrence);
  }
  HandOut(answer, count, faces);
}

void NCFEAT_ftr::GetFacesOfMirroredBody(tag_t body, tag_t frec, tag_t mirror, int* count,
                                        tag_t** faces)
{
  int    n     = 0;
  tag_t* first = nullptr;
  GetFacesOfFeature(body, frec, &n, &first);
  std::vector<tag_t> found = TakeFaces(n, first);
  std::vector<tag_t> path;
  GetMirrorPath(path);
  // Without a stored path the mirror passed in is the single copy to go through. A stored path is
  // reversed, since the front is the mirror itself: {A, B} takes the faces through B first and
  // then through A.
  if (path.empty())
    path.push_back(mirror);
  else
    std::reverse(path.begin(), path.end());
  CarryFacesThroughCopies(ask_feature_body_tag(), path, found);
  HandOut(found, count, faces);
}

void NCFEAT_ftr::GetFacesOfMirroredSet(tag_t body, tag_t frec, tag_t /*mirror*/, int* count,
                                       tag_t** faces)
{
  // No copy map is applied: the faces are those of the feature's own record.
  GetFacesOfFeature(body, frec, count, faces);
}

void NCFEAT_ftr::GetFacesOfUnitedMirroredBody(int* count, tag_t** faces)
{
  const tag_t body  = ask_feature_body_tag();
  int         n     = 0;
  tag_t*      first = nullptr;
  // Two stages: the faces are first carried through the copy that made the defining body, or
  // through the stored path if there is one, and the result then goes through the mirrored
  // feature.
  GetFacesOfMirroredBody(body, ask_feature_tag(), copyRecordOf(GetDefiningBody()), &n, &first);
  std::vector<tag_t> found = TakeFaces(n, first);
  CarryFacesThroughCopies(body, {ask_mirrored_feature_tag()}, found);
  HandOut(found, count, faces);
}

void NCFEAT_ftr::ask_list_of_faces(int* count, tag_t** faces)
{
  if (GetEntityCount() > 0)
  {
    NCFEAT::ask_list_of_faces(count, faces);
    return;
  }
  *count              = 0;
  *faces              = nullptr;
  const tag_t feature = ask_feature_tag();
  const tag_t body    = ask_feature_body_tag();
  // Leaving here adds no links, so a later call tries again once the record and body are loaded.
  if (feature == NULL_TAG || body == NULL_TAG || !Cam::FeatureUtils::IsLoaded(feature) ||
      !Cam::FeatureUtils::IsLoaded(body))
    return;
  const tag_t      mirror     = ask_mirrored_feature_tag();
  const MirrorType mirrorType = GetMirrorType();
  switch (mirrorType)
  {
  case kNotMirrored:
    GetFacesOfFeature(body, feature, count, faces);
    break;
  case kMirroredSet:
    GetFacesOfMirroredSet(body, feature, mirror, count, faces);
    break;
  case kMirroredBody:
    GetFacesOfMirroredBody(body, feature, mirror, count, faces);
    break;
  case kUnitedMirroredBody:
    GetFacesOfUnitedMirroredBody(count, faces);
    break;
  }
  // A feature on a plain copy of a body is machined on the copy: its faces are carried over to
  // the copy rather than answered on the source body.
  if (mirrorType == kNotMirrored && *count > 0)
    if (const tag_t copy = copyRecordOf(GetDefiningBody()))
    {
      // TakeFaces frees the first array before HandOut puts the new one in its place, so the
      // caller still has one array to release.
      std::vector<tag_t> found = TakeFaces(*count, *faces);
      CarryFacesThroughCopies(body, {copy}, found);
      HandOut(found, count, faces);
    }
  // Linking the result makes the next call take the short way at the top. An entity with a host
  // object is linked through that object; a tag without one is linked if the kernel knows it as a
  // solid entity.
  for (int i = 0; i < *count; ++i)
  {
    const tag_t tagFace = (*faces)[i];
    DBC_ASSERT(tagFace != NULL_TAG);
    if (tagFace == NULL_TAG)
      continue;
    int kind = 0, subtype = 0;
    if (auto* link = OM::TagToTypedPointer<OM::TaggedObject>(tagFace))
      InsertLink(link);
    else if (ES_solid_ask_type_and_subtype(tagFace, &kind, &subtype))
      InsertEntity(tagFace);
  }
}

void NCFEAT_ftr::GetFaces(std::vector<tag_t>& faces) const
{
  if (GetEntityCount() == 0)
  {
    int    count = 0;
    tag_t* found = nullptr;
    // The call is made for the links it leaves behind, which the base method below reads. The
    // const is cast away because a first question may have to fill them.
    const_cast<NCFEAT_ftr*>(this)->ask_list_of_faces(&count, &found);
    SM_free(found);
  }
  NCFEAT::GetFaces(faces);
}

bool NCFEAT_ftr::is_entity_member(tag_t entity)
{
  if (NCFEAT::is_entity_member(entity))
    return true;
  // The base did not find the entity, so the full list is asked for, which also derives the faces
  // if there are no links yet. An empty list gives false.
  int    count = 0;
  tag_t* faces = nullptr;
  ask_list_of_faces(&count, &faces);
  const bool member = std::find(faces, faces + count, entity) != faces + count;
  SM_free(faces);
  return member;
}

// ---- entities of another record ----

bool NCFEAT_ftr::ask_matching_entity(tag_t otherFeature, tag_t entity, tag_t* match)
{
  *match = NULL_TAG;
  if (otherFeature == NULL_TAG || entity == NULL_TAG)
    return false;
  auto* other = OM::TagToTypedPointer<NCFEAT_ftr>(otherFeature);
  if (!other)
    return false;
  // The lookups below work on the records' own entities, so an occurrence is replaced by its
  // prototype first.
  entity             = prototypeOf(entity);
  const tag_t mine   = ask_feature_tag();
  const tag_t theirs = other->ask_feature_tag();
  if (mine == NULL_TAG || theirs == NULL_TAG)
    return false;

  // Thread curves correspond by their place in the two threads' lists. The host draws them as
  // edges of the thread's wire body, so they are told by the list rather than by their type.
  int    nMine = 0, nTheirs = 0;
  tag_t *curvesMine = nullptr, *curvesTheirs = nullptr;
  NCFEAT_ask_thread_curves_of_frec(mine, &nMine, &curvesMine);
  NCFEAT_ask_thread_curves_of_frec(theirs, &nTheirs, &curvesTheirs);
  const tag_t* curve         = std::find(curvesMine, curvesMine + nMine, entity);
  const bool   isThreadCurve = curve != curvesMine + nMine;
  // Place n in one list answers to place n in the other only when both have the same length; with
  // 3 curves against 4 there is no match.
  if (isThreadCurve && nMine == nTheirs)
    *match = curvesTheirs[curve - curvesMine];
  SM_free(curvesMine);
  SM_free(curvesTheirs);

  // Any other entity that is no face or edge of a solid has no counterpart.
  int type = 0, subtype = 0;
  if (!isThreadCurve && ES_solid_ask_type_and_subtype(entity, &type, &subtype) &&
      type == VK_solid_entity_type)
  {
    std::map<tag_t, tag_t> map;
    // The map pairs face and edge references, not entities. The entity is turned into its
    // reference, looked up, and the partner reference is turned back into an entity.
    NCFEAT_map_frec_entities(mine, theirs, map);
    tag_t reference = NULL_TAG;
    if (subtype == VK_solid_edge_subtype)
      reference = EREF_ask_eref_of_edge(entity);
    else if (subtype == VK_solid_face_subtype)
      reference = FREF_ask_fref_of_face(entity);
    const auto it = reference != NULL_TAG ? map.find(reference) : map.end();
    if (it != map.end())
      *match = subtype == VK_solid_edge_subtype ? EREF_ask_kt_eid_of_eref(it->second)
                                                : FREF_ask_kt_eid_of_fref(it->second);
    if (*match != NULL_TAG && (isAsleep(*match) || !isLive(*match)))
      *match = NULL_TAG;
  }
  if (*match != NULL_TAG)
  {
    // The match so far is a prototype entity. If the other feature lies on an occurrence body it
    // is moved there, and it becomes null, which means no match, when that occurrence does not
    // show it.
    const tag_t body = other->ask_feature_body_tag();
    if (body != NULL_TAG && OCC_is_occurrence(body))
      *match = occurrenceInBody(*match, body);
  }
  return *match != NULL_TAG;
}

tag_t NCFEAT_ftr::LastInstanceOf(tag_t record)
{
  // Climbs from an instance to the master of its set for as long as that master is an instance
  // too. If i2 repeats i1 and i1 repeats the plain feature f, the answer is i1; a record that is
  // no instance gives null.
  tag_t last = NULL_TAG;
  // Sets nest only a few levels; the bound guards against a damaged file whose sets loop.
  for (int guard = 0; guard < 64 && record != NULL_TAG && ISET_is_an_instance_frec(record); ++guard)
  {
    last   = record;
    record = ISET_ask_master_of_iset(ISET_ask_iset_of_instance(record));
  }
  return last;
}

// ---- suppression and equality ----

bool NCFEAT_ftr::IsFrecSuppressed(tag_t frec)
{
  if (frec == NULL_TAG)
    return true;
  if (TAG_ask_pointer_of_tag(frec) == nullptr)
    return true; // deleted
  // Whether a record that is not loaded is suppressed cannot be told, so it counts as not
  // suppressed. The test for a deleted record has to come before this one.
  if (!isLoaded(frec))
    return false;
  if (!isLive(frec))
    return true;
  if (OCC_is_occurrence(frec))
  {
    // Suppression is a property of the prototype record, which may itself not be loaded even
    // though its occurrence is.
    frec = OCC_ask_prototype_of_occ(frec);
    if (!isLoaded(frec))
      return false;
  }
  if (isAsleep(frec))
    return true;
  return FREC_ask_frec(frec) != nullptr && SUP_is_feature_suppressed(frec);
}

bool NCFEAT_ftr::IsSuppressed() const
{
  // ask_feature_tag gives null for a dead record and IsFrecSuppressed answers true for null, so a
  // feature that has lost its record counts as suppressed.
  return NCFEAT::IsSuppressed() || IsFrecSuppressed(ask_feature_tag());
}

bool NCFEAT_ftr::IsEqual(const Cam::IFeature* other)
{
  const auto* ftr = dynamic_cast<const NCFEAT_ftr*>(other);
  if (!ftr)
    return false;
  std::vector<tag_t> mine, theirs;
  GetMirrorPath(mine);
  ftr->GetMirrorPath(theirs);
  // Equality is about the source and not the faces: same record, body, defining body, mirror, and
  // the same path in the same order.
  return ftr->ask_feature_tag() == ask_feature_tag() &&
         ftr->ask_feature_body_tag() == ask_feature_body_tag() &&
         ftr->GetDefiningBody() == GetDefiningBody() &&
         ftr->ask_mirrored_feature_tag() == ask_mirrored_feature_tag() && mine == theirs;
}

// ---- copy, update and notifications ----

Cam::IMachiningFeature* NCFEAT_ftr::CreateInstance(Cam::CopyContext* context)
{
  Cam::IMachiningFeature* copy = NCFEAT::CreateInstance(context);
  auto*                   ftr  = copy ? dynamic_cast<NCFEAT_ftr*>(copy) : nullptr;
  if (!ftr || defining_body_tag == NULL_TAG || !context)
    return copy;
  tag_t      matchingTag = NULL_TAG;
  const bool bFound =
      PARAM_find_matching_tag(defining_body_tag, context->GetDestinationTag(), &matchingTag);
  DBC_ASSERT(bFound || matchingTag == NULL_TAG);
  // The defining body of the copy is moved to its counterpart in the destination. With no
  // counterpart the copy stays as the base made it.
  if (matchingTag != NULL_TAG && matchingTag != ftr->GetDefiningBody())
    ftr->SetDefiningBody(matchingTag);
  return copy;
}

OM::UpdateResult NCFEAT_ftr::update()
{
  OM::UpdateResult result = OM::UpdateResult::Unchanged;
  // A feature already marked not valid is left alone, so this method does not bring it back.
  if (GetStatusImpl() == kNotValid)
    return result;
  const UString type = GetType();
  // A modelling record that no longer makes this type of feature: the record says it is not
  // valid, and that is its update.
  if (type.collate(FindType(false)) != 0 && type.collate(FindType(true)) != 0)
  {
    SetStatus(kNotValid);
    result = OM::UpdateResult::Updated;
  }
  // Faces of a feature that is suppressed or not fully loaded cannot be derived reliably, so its
  // links are left as they are.
  if (!IsFullyLoaded() || IsSuppressed())
    return result;
  // Faces the history has built again are new entities: links to the old ones are derived anew.
  bool stale = GetEntityCount() == 0;
  // One dead link is enough to derive all of them again.
  for (int i = 0; !stale && i < GetEntityCount(); ++i)
    stale = !isLive(GetEntity(i));
  if (stale)
  {
    // The links have to go first, because ask_list_of_faces would otherwise answer from the old
    // ones. The array it returns is not needed, only the new links.
    RemoveAllLinks();
    int    count = 0;
    tag_t* faces = nullptr;
    ask_list_of_faces(&count, &faces);
    SM_free(faces);
  }
  return NCFEAT::update();
}

void NCFEAT_ftr::implement_notify_on_update(OM::MethodicObject*, const OM::AttributeId&  attribute,
                                            OM::MethodicObject*, const OM::ChangedFlags& flags,
                                            bool* mustUpdate)
{
  if (attribute == defining_body_tagAttId && (flags.Bits() & kBodyChangeFlags) != 0 && mustUpdate &&
      IsFullyLoaded() && !IsSuppressed())
    *mustUpdate = true;
  // A face the history built again under a new tag: the record updates from its source.
  if (attribute == Cam::GeometrySet::m_entitiesAttId && flags.HasAnyMajorFlags() &&
      IsFullyLoaded() && !IsSuppressed())
    UPDATE_log_object_to_update(this);
}

void NCFEAT_ftr::implement_on_reference_deleted(OM::MethodicObject*,
                                                const OM::AttributeId& attribute,
                                                OM::MethodicObject*,
                                                OM_deleted_ref_action_t* action)
{
  if (attribute == defining_body_tagAttId)
  {
    // Without its defining body the feature cannot be placed, so it turns not valid and the
    // reference is set to null.
    SetStatus(kNotValid);
    if (action)
      *action = OM_deleted_ref_null;
    return;
  }
  if (attribute == m_ThreadsAttId)
  {
    SetStatus(kNotValid);
    return;
  }
  // A face the history rebuilt: the faces are derived again when the record updates.
  if (attribute == Cam::GeometrySet::m_entitiesAttId)
    UPDATE_log_object_to_update(this);
}

// ---- conversion and user-defined-attribute features ----

void NCFEAT_ftr::ZQ8ConvertAttributes()
{
  NCFEAT::ZQ8ConvertAttributes();
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  ask_vectors(directions, points);
  // A coordinate system is built only if the feature has none and the base can name both a
  // direction and a point.
  if (!directions.empty() && !points.empty() && GetCsystem() == 0)
  {
    const Math::Vector3& z     = directions.front();
    const double         zv[3] = {z.X(), z.Y(), z.Z()};
    double               xv[3] = {0, 0, 0};
    if (VEC3_ask_perpendicular(zv, xv) == 0)
    {
      const Math::Vector3 x(xv);
      // Taking y as z cross x makes the system right-handed: z = (0, 0, 1) and x = (1, 0, 0) give
      // y = (0, 1, 0).
      const Math::Vector3 y     = Math::Cross(z, x);
      const tag_t         xform = XFORM_create_doubles(Tag(), 0, points.front(), x, y, 1.0);
      SetCsystem(static_cast<unsigned>(CSYSTEM_xform_create(Tag(), 2, xform)));
    }
  }
  if (const std::optional<int> color = GetColorAttribute())
  {
    // A negative colour is not carried over. The old attribute is removed in either case, so a
    // second conversion finds nothing to convert.
    if (*color >= 0)
      AddAttributeIntegerValue(UString("COLOR"), false, *color);
    OM_remove_opt_att(this, colorAttId);
  }
}

void NCFEAT_ftr::CollectUdaFeatures(std::vector<tag_t>& features) const
{
  // The record's user attributes live on the modelling records themselves.
  const tag_t owner = ask_feature_tag();
  if (owner == NULL_TAG || !isLoaded(owner))
    return;
  // The order is the record, its outermost instance, the end of its master chain and the master
  // feature. For a plain record several of these are the same tag, and addOnce keeps one.
  addOnce(features, owner);
  addOnce(features, LastInstanceOf(owner));
  tag_t reached = owner;
  for (int guard = 0; guard < 64 && reached != NULL_TAG && DM_is_a_instance_frec(reached); ++guard)
  {
    tag_t master = NULL_TAG;
    if (DM_ask_master_of_instance(reached, &master) != 0)
      master = NULL_TAG;
    reached = master;
  }
  addOnce(features, reached);
  addOnce(features, ask_master_feature_tag());
}
} // namespace Vorn
