/*
 * Answers which faces, master group and naming record belong to a feature that is a group of
 * history records, also when that group is patterned or mirrored. Face queries for instanced
 * groups meet in groupMemberFaces, which walks the sorted members of the group from the asked one
 * on. GetFacesOfMirroredBody builds on those answers and carries the faces through one copy record
 * after another. The helpers in the unnamed namespace settle which group stands for a member and
 * where a chain of instances begins. Faces are gathered in vectors and leave through HandOut as a
 * count and an array.
 */
#include "ncfeat/NCFEAT_user_defined.h"

#include "engine/DBC.h"
#include "foundation/Cam_IFeatureRecognizer.h"
#include "kernel/QBPlus.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/DatumCsysParms.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/InstanceSet.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/L10N.h"
#include "sys/Memory.h"

#include <algorithm>
#include <map>
#include <utility>

namespace Vorn
{
int NCFEAT_user_defined::ThisClassId = 0;

namespace
{
// Entity attribute kinds through which a group carries attributes of its own.
constexpr int kAttributeKinds[] = {0, 1, 4};

bool isLoaded(tag_t tag)
{
  return tag != NULL_TAG && TAG_ask_tag_loaded(tag) == 1;
}

bool carriesAttributes(tag_t group)
{
  DBC_ASSERT(FSET_frec_is_a_group(group));
  for (const int kind : kAttributeKinds)
    if (ES_find_attribute_count(group, kind) > 0)
      return true;
  return false;
}

// The kind is read from the parameters, so a null record or one without parameters counts as no
// mirror pattern.
bool isMirrorPattern(tag_t frec)
{
  const FEATURE_PARMS* parms = frec != NULL_TAG ? FREC_ask_parms_of_frec(frec) : nullptr;
  return parms != nullptr && parms->IsKindOf(DM_mirror_pattern::ThisClassId);
}

// The group that stands for a member: its group, or the group holding a user-defined set when
// that outer group carries attributes.
tag_t effectiveGroup(tag_t member)
{
  // Only a user-defined set looks one level further out. If the outer group is missing or has no
  // attributes, the inner group stands.
  const tag_t group = FSET_frec_ask_group_of_member(member);
  if (group != NULL_TAG && UDFS_is_a_udfs(group))
    if (const tag_t outer = FSET_frec_ask_group_of_member(group);
        outer != NULL_TAG && carriesAttributes(outer))
      return outer;
  return group;
}

// The first record up the instance chains (mirrors and patterns) that is no instance; 0 for a
// record that is no instance.
tag_t initialMaster(tag_t frec)
{
  tag_t reached = frec;
  // The bound of 64 steps ends the walk even if the chain of masters loops back on itself.
  for (int guard = 0; guard < 64; ++guard)
  {
    tag_t master = NULL_TAG;
    if (DM_is_a_instance_frec(reached))
    {
      if (DM_ask_master_of_instance(reached, &master) != 0)
        master = NULL_TAG;
    }
    else if (ISET_is_an_instance_frec(reached))
      master = ISET_ask_initial_master_of_ins(reached);
    else
      break;
    // A chain that breaks off gives null, so that callers do not take the last instance reached
    // for the master.
    if (master == NULL_TAG)
      return NULL_TAG;
    reached = master;
  }
  // For a pattern instance C of a mirror B of a record A, reached goes from C to B to A, and A is
  // returned. For A itself the loop breaks at once, reached still equals frec, and the answer is
  // null.
  return reached == frec ? NULL_TAG : reached;
}

std::vector<tag_t> sortedMembers(tag_t group)
{
  std::vector<tag_t> members = FSET_get_frecs_of_fsets({group});
  // groupMemberFaces depends on this order twice: it walks onward from one member, and it looks
  // for the sketch at the front. Members that compare equal keep the order in which the set listed
  // them.
  std::stable_sort(members.begin(), members.end(),
                   [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  return members;
}

bool isAwakeAndValid(tag_t entity)
{
  if (entity == NULL_TAG)
    return false;
  // An entity with a pointer in memory is judged by its part state; only one without a pointer is
  // put to QBPlus.
  if (TAG_ask_pointer_of_tag(entity) != nullptr)
  {
    const PART_entity_state_t state = PART_ask_entity_state(entity);
    return state != PART_state_asleep && state != PART_state_condemned;
  }
  return QBPlus::EntityIsAlive(entity);
}

void appendFrefEntities(tag_t frec, std::vector<tag_t>& faces)
{
  const FEATURE_RECORD* record = FREC_ask_frec(frec);
  if (!record)
    return;
  // The search covers what earlier members already added to faces, so a face shared by two members
  // is listed once, at its first place.
  for (const tag_t fref : record->m_faceRefs)
    if (const tag_t face = ASSO_ask_kt_eid_of_fref(fref); isAwakeAndValid(face))
      if (std::find(faces.begin(), faces.end(), face) == faces.end())
        faces.push_back(face);
}

// The earliest copy record that works on the body, or 0.
tag_t firstCopyRecordOfBody(tag_t body)
{
  for (const tag_t frec : BREF_ask_frecs_of_bref(BREF_ask_bref_of_eidbody(body)))
    if (COPY_BODY_is_copy_frec(frec))
      return frec;
  return NULL_TAG;
}
} // namespace

NCFEAT_user_defined* NCFEAT_user_definedFactory::object(tag_t owner, const UString& type,
                                                        tag_t featureRecord, tag_t body,
                                                        const std::vector<tag_t>& mirrorPath)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_user_defined>();
  record->init_object(owner, type, featureRecord, body, mirrorPath);
  return record;
}

void NCFEAT_user_defined::init_object(tag_t owner, const UString& type, tag_t featureRecord,
                                      tag_t body, const std::vector<tag_t>& mirrorPath)
{
  // The base initialisation runs first, so the status set after it is the one that remains.
  NCFEAT_ftr::init_object(owner, type, featureRecord, body, mirrorPath);
  SetStatus(kUpToDate);
}

CSO* NCFEAT_user_defined::create_dup(const char* /*name*/)
{
  // The duplicate is built anew through the factory from this record's type, feature, body and
  // mirror path; the name is ignored.
  std::vector<tag_t> path;
  GetMirrorPath(path);
  return NCFEAT_user_definedFactory::object(Part::Context::GetCoreWorkPartTag(), GetType(),
                                            ask_feature_tag(), ask_feature_body_tag(), path);
}

UString NCFEAT_user_defined::GetSourceType() const
{
  return UString(System::L10N::Localize("NCFEAT_user_defined", "SourceType", "UDF",
                                        "source of a feature made from a user-defined feature",
                                        nullptr));
}

tag_t NCFEAT_user_defined::ask_master_feature_tag() const
{
  // The call names NCFEAT to pass over the nearer base class. The answer of NCFEAT_ftr serves as
  // fallback when there is no master, when the chain breaks off, or when the record reached is in
  // no group.
  tag_t reached = NCFEAT::ask_master_feature_tag();
  if (reached == NULL_TAG)
    return NCFEAT_ftr::ask_master_feature_tag();
  // Mirrored and patterned copies alike lead to the record they copy.
  for (int guard = 0;
       guard < 64 && (DM_is_a_instance_frec(reached) || ISET_is_an_instance_frec(reached)); ++guard)
  {
    tag_t master = NULL_TAG;
    if (ISET_is_an_instance_frec(reached))
      master = ISET_ask_initial_master_of_ins(reached);
    else if (DM_ask_master_of_instance(reached, &master) != 0)
      master = NULL_TAG;
    if (master == NULL_TAG)
      return NCFEAT_ftr::ask_master_feature_tag();
    reached = master;
  }
  if (FSET_frec_is_a_member(reached))
    return FSET_frec_ask_group_of_member(reached);
  return NCFEAT_ftr::ask_master_feature_tag();
}

bool NCFEAT_user_defined::IsModelingFeature(FEATURE_RECORD* record)
{
  if (NCFEAT_ftr::IsModelingFeature(record))
    return true;
  const tag_t feature = ask_feature_tag();
  if (!record || feature == NULL_TAG)
    return false;
  // A feature that is no member may itself be the group, so it is compared directly.
  const tag_t group = FSET_frec_is_a_member(feature) ? effectiveGroup(feature) : feature;
  return group == record->Tag();
}

FEATURE_RECORD* NCFEAT_user_defined::GetNamingFrec() const
{
  // The tag must be loaded before its record is asked for.
  const tag_t feature = ask_feature_tag();
  if (!isLoaded(feature))
    return nullptr;
  FEATURE_RECORD* record = FREC_ask_frec(feature);
  if (const Cam::IFeatureRecognizer* recognizer = GetFeatureRecognizer())
  {
    bool first = false;
    return recognizer->GetUdfOfFeature(record, first);
  }
  return record;
}

std::vector<tag_t> NCFEAT_user_defined::groupMemberFaces(tag_t body, tag_t frec, tag_t group) const
{
  std::vector<tag_t>       faces;
  const std::vector<tag_t> members         = sortedMembers(group);
  const std::size_t        n_group_members = members.size();
  DBC_ASSERT(n_group_members != 0);
  // The master's group supplies the member count that limits the walk below. Without a master that
  // sits in a group, the result is empty.
  const tag_t master = initialMaster(frec);
  if (master == NULL_TAG || !FSET_frec_is_a_member(master))
    return faces;
  tag_t masterGroup = FSET_frec_ask_group_of_member(master);
  // While limited is set, the walk ends after as many members as one master group has, even if
  // more follow frec. When an outer group with attributes takes over as master group, the limit
  // stays only if group is a mirror pattern; otherwise the walk runs to the last member.
  bool  limited     = true;
  if (const tag_t outer = FSET_frec_ask_group_of_member(masterGroup);
      outer != NULL_TAG && carriesAttributes(outer))
  {
    masterGroup = outer;
    limited     = isMirrorPattern(group);
  }
  const std::vector<tag_t> masterMembers = sortedMembers(masterGroup);
  const std::size_t        member_count  = masterMembers.size();
  DBC_ASSERT(member_count != 0);
  std::size_t count = member_count;
  // A template whose first member is its sketch makes one member fewer that has faces.
  if (count > 0)
    if (const FEATURE_PARMS* first = FREC_ask_parms_of_frec(masterMembers.front());
        first && std::string(first->KindName()) == "SKETCH")
      --count;

  // A frec that is not in the group gives the end position, so the loop does not run and no faces
  // are found.
  auto        start     = std::find(members.begin(), members.end(), frec);
  std::size_t collected = 0;
  for (auto it = start; it != members.end(); ++it)
  {
    // With a master group of a sketch and three further members, count is 3, so the walk stops
    // before a fourth counted member.
    if (limited && collected >= count)
      break;
    const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(*it);
    // Skipping here also passes over the increment below, so a datum coordinate system does not
    // use up the limit.
    if (parms && parms->IsKindOf(DATUM_CSYS_parms::ThisClassId))
      continue;
    // The faces of an instance set are taken from its instances, yet the whole set counts as one
    // member.
    if (ISET_is_an_iset_frec(*it))
      for (const tag_t instance : ISET_ask_instance_frecs_of_iset(*it))
        appendFrefEntities(instance, faces);
    else
      appendFrefEntities(*it, faces);
    ++collected;
  }
  if (body != NULL_TAG && OCC_is_occurrence(body))
    MapFacesIntoOccurrence(body, faces);
  return faces;
}

void NCFEAT_user_defined::GetFacesOfFeature(tag_t body, tag_t frec, int* count, tag_t** faces)
{
  if (frec != NULL_TAG && FSET_frec_is_a_member(frec))
  {
    const tag_t group  = effectiveGroup(frec);
    const tag_t master = initialMaster(frec);
    // Either the group is itself a mirrored instance, or the member leads back to a master inside
    // a group. Other records go to the base class.
    if (group != NULL_TAG &&
        (DM_is_a_instance_frec(group) || (master != NULL_TAG && FSET_frec_is_a_member(master))))
    {
      HandOut(groupMemberFaces(body, frec, group), count, faces);
      return;
    }
  }
  NCFEAT_ftr::GetFacesOfFeature(body, frec, count, faces);
}

void NCFEAT_user_defined::GetFacesOfMirroredSet(tag_t body, tag_t frec, tag_t group, int* count,
                                                tag_t** faces)
{
  // The caller's group is used as given, without looking for an outer group that stands for it.
  HandOut(groupMemberFaces(body, frec, group), count, faces);
}

void NCFEAT_user_defined::carryThroughCopy(tag_t copy, tag_t body, std::vector<tag_t>& faces)
{
  tag_t defining = body;
  // The defining body is the body of the master for a mirrored copy record, and the recorded
  // defining body for any other copy record. For a group member it comes from the group if that is
  // a copy record, else from the member's own body. In all other cases it stays the body passed
  // in.
  tag_t master   = NULL_TAG;
  if (COPY_BODY_is_copy_frec(copy))
    defining = DM_is_a_instance_frec(copy) && DM_ask_master_of_instance(copy, &master) == 0
                   ? FREC_ask_body_of_frec(master)
                   : COPY_BODY_ask_defining_body(copy);
  else if (FSET_frec_is_a_member(copy))
  {
    const tag_t group = FSET_frec_ask_group_of_member(copy);
    defining          = COPY_BODY_is_copy_frec(group) ? COPY_BODY_ask_defining_body(group)
                                                      : FREC_ask_body_of_frec(copy);
  }
  // The defining body may itself have come from a copy, so the faces pass through its first copy
  // record before the step below. That is left out when the record is copy itself.
  if (defining != NULL_TAG)
    if (const tag_t first = firstCopyRecordOfBody(defining); first != NULL_TAG && first != copy)
      MapFacesThroughCopy(first, faces);
  tag_t copied = FREC_ask_body_of_frec(copy);
  if (copied == NULL_TAG)
    copied = defining;
  MapFacesThroughCopy(copied != NULL_TAG ? COPY_BODY_ask_frec_of_object(copied) : NULL_TAG, faces);
}

void NCFEAT_user_defined::GetFacesOfMirroredBody(tag_t body, tag_t frec, tag_t mirror, int* count,
                                                 tag_t** faces)
{
  *count       = 0;
  *faces       = nullptr;
  tag_t master = NULL_TAG;
  // An instance is replaced by its master, call by call, until a record is reached that is no
  // instance.
  if (mirror != NULL_TAG && DM_is_a_instance_frec(mirror) &&
      DM_ask_master_of_instance(mirror, &master) == 0 && master != NULL_TAG)
  {
    GetFacesOfMirroredBody(body, frec, master, count, faces);
    return;
  }
  std::vector<tag_t> found;
  int                n     = 0;
  tag_t*             array = nullptr;
  if (!FSET_frec_is_a_member(frec))
  {
    GetFacesOfFeature(body, frec, &n, &array);
    found = TakeFaces(n, array);
  }
  else
  {
    const tag_t group = FSET_frec_ask_group_of_member(frec);
    DBC_ASSERT(group != NULL_TAG);
    if (group == NULL_TAG)
      return;
    if (!isMirrorPattern(group) && !DM_is_a_instance_frec(group))
      for (const tag_t member : FSET_ask_group_members(group))
      {
        // n and array are reused for each member, so TakeFaces has to collect one answer before
        // the next call overwrites it.
        GetFacesOfFeature(body, member, &n, &array);
        for (const tag_t face : TakeFaces(n, array))
          found.push_back(face);
      }
    else
      found = groupMemberFaces(body, frec, group);
  }
  // The outputs were cleared at the top, so returning here answers an empty list.
  if (found.empty())
    return;
  // The copy steps work on prototype faces, so faces of an occurrence are taken back to their
  // prototypes first and mapped into the component again at the end.
  const bool inOccurrence = body != NULL_TAG && OCC_is_occurrence(body);
  if (inOccurrence)
    for (tag_t& face : found)
      face = OCC_ask_prototype_of_occ(face);
  std::vector<tag_t> path;
  GetMirrorPath(path);
  // A recorded path replaces the mirror argument and is walked from its back: with a path of A, B
  // the faces go through B, then A. Each step works on the faces the previous one left.
  if (path.empty())
    carryThroughCopy(mirror, body, found);
  else
    for (auto it = path.rbegin(); it != path.rend(); ++it)
      carryThroughCopy(*it, body, found);
  if (inOccurrence)
    MapFacesIntoOccurrence(body, found);
  HandOut(found, count, faces);
}
} // namespace Vorn
