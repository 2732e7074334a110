// The feature types the user-defined features and the modelling features of bodies offer the
// feature navigator: each type once, without regard to case.
#include "feature_groups/mfm.h"

#include "foundation/Cam_FeatureRecognizerAccess.h"

#include "kernel/GeometryFactory.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/InstanceSet.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_ftr.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "ncfeat/ncfeat_entities.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
bool isUdfGroup(tag_t frec)
{
  return frec != NULL_TAG && UDFS_frec_is_a_group(frec);
}

bool isMirrorPattern(tag_t frec)
{
  return dynamic_cast<const DM_mirror_pattern*>(FREC_ask_parms_of_frec(frec)) != nullptr;
}

bool carriesAttributes(tag_t set)
{
  // One count above zero is enough. UdfWalk::Body also relies on this test to offer a set in place
  // of the user-defined feature inside it.
  return ES_find_attribute_count(set, 0) > 0 || ES_find_attribute_count(set, 1) > 0 ||
         ES_find_attribute_count(set, 4) > 0;
}

// A feature set that offers itself: a set group, no mirror pattern, made of a design instance of a
// user-defined feature or carrying attributes of its own.
bool setQualifies(tag_t set)
{
  // Both type lists depend on this answer: UdfWalk::Body offers a set that qualifies, and
  // MFM_ask_types_from_ktfs leaves its members out. A change here moves types from one list to the
  // other.
  if (set == NULL_TAG || !FSET_frec_is_a_group(set) || isMirrorPattern(set))
    return false;
  const bool udfInstance = dynamic_cast<const DM_instance_parms*>(FREC_ask_parms_of_frec(set)) &&
                           isUdfGroup(DM_ask_initial_master(set));
  return udfInstance || carriesAttributes(set);
}

bool masterChainReachesUdf(tag_t frec)
{
  // Tests the masters but not the starting record, which callers check themselves. If 30 is an
  // instance of 20 and 20 of the user-defined group 10, the first step rejects 20 and the second
  // finds 10. The limit of 64 steps ends a chain that loops back on itself.
  for (int depth = 0; depth < 64 && DM_is_a_instance_frec(frec); ++depth)
  {
    tag_t master = NULL_TAG;
    if (DM_ask_master_of_instance(frec, &master) != 0 || master == NULL_TAG)
      return false;
    if (isUdfGroup(master))
      return true;
    frec = master;
  }
  return false;
}

tag_t partBodyOf(const NCFEAT* record)
{
  const auto body = record->GetPartBody();
  return body ? body->GetTag() : NULL_TAG;
}

// An NC feature already stands for the object on the body: a user-defined feature's record also
// names the mirror pattern it came through (group), any other record only stands when no group
// is asked for.
bool hasNcFeature(tag_t object, tag_t body, tag_t group = NULL_TAG)
{
  // Referring to the object is not enough: the record must name it as its own feature. When a body
  // is given, the record must also belong to that body, so a record without a part body does not
  // match.
  for (const OM::Referrer& referrer : OM_ask_referencing_objects(TAG_ask_pointer_of_tag(object)))
  {
    const auto* record = dynamic_cast<const NCFEAT*>(referrer.object);
    if (!record || record->ask_feature_tag() != object ||
        (body != NULL_TAG && partBodyOf(record) != body))
      continue;
    // The exact class is compared, so records of classes derived from NCFEAT_user_defined take the
    // other branch. A record of feature 12 that came through pattern 40 answers for 12 with group
    // 40, but not for 12 with no group.
    if (const auto* udf = dynamic_cast<const NCFEAT_user_defined*>(record);
        udf && record->ClassId() == NCFEAT_user_defined::ThisClassId)
    {
      if (udf->ask_mirrored_feature_tag() == group)
        return true;
    }
    else if (group == NULL_TAG)
      return true;
  }
  return false;
}

std::string upper(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void addType(tag_t object, std::vector<std::string>& types)
{
  const std::string type = NCFEAT_ask_feature_type(object).str();
  if (type.empty())
    return;
  // The first spelling met is the one kept: after "HOLE", a later "Hole" is dropped. The walks
  // below rely on this, since they may reach the same feature many times.
  if (std::none_of(types.begin(), types.end(),
                   [&](const std::string& t) { return upper(t) == upper(type); }))
    types.push_back(type);
}

// Limits nested mirror patterns and chains of mirrored bodies, so that records referring back to
// each other cannot keep the walk going forever.
constexpr int kMaxChain = 64;

struct UdfWalk
{
  // Stays the body the caller asked about, even while Body walks the bodies it was mirrored from.
  // The check for an existing NC feature is therefore made against the asked body and not the
  // source body.
  tag_t                     body;
  bool                      onlyNew;
  std::vector<std::string>& types;

  void Yield(tag_t object, tag_t group = NULL_TAG)
  {
    if (object != NULL_TAG && !(onlyNew && hasNcFeature(object, body, group)))
      addType(object, types);
  }

  // The user-defined features among a mirror pattern's masters, nested patterns walked alike.
  void MirrorPattern(tag_t pattern, int depth)
  {
    // The map leads from instance to master, and just the masters matter here. Each user-defined
    // feature is offered together with the pattern that directly holds it, which for nested
    // patterns is the inner one.
    std::map<tag_t, tag_t> masters;
    if (depth > kMaxChain || DM_ask_frec_map(pattern, &masters) != 0)
      return;
    for (const auto& [instance, master] : masters)
    {
      if (const tag_t udf = UDFS_frec_ask_group(master); udf != NULL_TAG)
        Yield(udf, pattern);
      else if (FSET_frec_is_a_member(master) &&
               isMirrorPattern(FSET_frec_ask_group_of_member(master)))
        MirrorPattern(FSET_frec_ask_group_of_member(master), depth + 1);
    }
  }

  void Body(tag_t walked, int depth)
  {
    // The records are read from the prototype, so an entity that has none contributes nothing.
    const tag_t prototype = NCFEAT_ask_prototype_of_entity(walked);
    if (prototype == NULL_TAG || depth > kMaxChain)
      return;
    for (const tag_t frec : BREF_ask_all_frecs_of_bref(BREF_ask_bref_of_eidbody(prototype)))
    {
      // The order of these branches decides what is offered. A record that belongs to a
      // user-defined feature is settled here, even if it is also a set member or an instance.
      if (const tag_t udf = UDFS_frec_ask_group(frec); udf != NULL_TAG)
      {
        const tag_t set =
            FSET_frec_is_a_member(udf) ? FSET_frec_ask_group_of_member(udf) : NULL_TAG;
        // A user-defined feature inside a set with attributes of its own is represented by that
        // set; otherwise it stands for itself.
        Yield(set != NULL_TAG && carriesAttributes(set) ? set : udf);
      }
      else if (FSET_frec_is_a_member(frec))
      {
        const tag_t set = FSET_frec_ask_group_of_member(frec);
        // Has to come before setQualifies, which rejects mirror patterns and would lose the
        // features among their masters.
        if (isMirrorPattern(set))
          MirrorPattern(set, 0);
        else if (setQualifies(set))
          Yield(set);
      }
      else if (ISET_is_an_instance_frec(frec))
      {
        const tag_t master = ISET_ask_iset_initial_master(frec);
        if (isUdfGroup(master))
          Yield(master);
        else if (FSET_frec_is_a_member(master))
          Yield(FSET_frec_ask_group_of_member(master));
      }
      else if (dynamic_cast<const MODL_mirror_body_parms*>(FREC_ask_parms_of_frec(frec)))
        MirroredFrom(frec, prototype, depth);
    }
  }

  // The bodies a mirrored body was mirrored from, up the chain of mirror records.
  void MirroredFrom(tag_t mirror, tag_t self, int depth)
  {
    // If C was mirrored from B and B from A, the first step walks B and takes B's own mirror
    // record, and the second walks A. The climb ends at a body whose first copy record is no
    // mirror, or at a defining body that is missing, unloaded or the same as the current one.
    for (int step = 0; mirror != NULL_TAG && step < kMaxChain; ++step)
    {
      const tag_t defining = COPY_BODY_ask_defining_body(mirror);
      if (defining == NULL_TAG || defining == self || TAG_ask_tag_loaded(defining) == 0)
        return;
      Body(defining, depth + 1);
      const tag_t next = NCFEAT_ask_first_copy_body_frec(BREF_ask_bref_of_eidbody(defining));
      mirror = dynamic_cast<const MODL_mirror_body_parms*>(FREC_ask_parms_of_frec(next)) ? next
                                                                                         : NULL_TAG;
      self   = defining;
    }
  }
};

void namesOut(const std::vector<std::string>& types, char*** names, int* count)
{
  *names = nullptr;
  *count = 0;
  if (types.empty())
    return;
  *names = static_cast<char**>(SM_alloc(types.size() * sizeof(char*)));
  for (const std::string& type : types)
    (*names)[(*count)++] = SM_string_copy(type.c_str());
}
} // namespace

// The unnamed tag list and its length play no part in the result. A null bodies pointer gives an
// empty list.
void MFM_ask_types_from_udfs(const tag_t* bodies, int nBodies, const tag_t*, int, bool onlyNew,
                             char*** names, int* count)
{
  std::vector<std::string> types;
  Cam::GetFeatureRecognizer();
  for (int b = 0; bodies && b < nBodies; ++b)
    UdfWalk{bodies[b], onlyNew, types}.Body(bodies[b], 0);
  namesOut(types, names, count);
}

void MFM_ask_types_from_ktfs(const tag_t* bodies, int nBodies, const tag_t*, int, bool onlyNew,
                             char*** names, int* count)
{
  std::vector<std::string> types;
  // The types come from the work part's recogniser, made here when it is not yet.
  Cam::GetFeatureRecognizer();
  for (int b = 0; bodies && b < nBodies; ++b)
  {
    const tag_t body      = bodies[b];
    const tag_t prototype = NCFEAT_ask_prototype_of_entity(body);
    if (prototype == NULL_TAG)
      continue;
    for (const tag_t frec : BREF_ask_all_frecs_of_bref(BREF_ask_bref_of_eidbody(prototype)))
    {
      // Instance sets and suppressed records are left out, as are user-defined groups and
      // instances that lead back to one; those groups are what MFM_ask_types_from_udfs looks for.
      if (ISET_is_an_iset_frec(frec) || isUdfGroup(frec) || SUP_is_feature_suppressed(frec) ||
          masterChainReachesUdf(frec))
        continue;
      if (FSET_frec_is_a_member(frec) && setQualifies(FSET_frec_ask_group_of_member(frec)))
        continue;
      if (ISET_is_an_instance_frec(frec))
      {
        // An instance is dropped when its initial master is a member of any feature set, whether
        // or not that set qualifies.
        const tag_t master = ISET_ask_iset_initial_master(frec);
        if (isUdfGroup(master) || FSET_frec_is_a_member(master))
          continue;
      }
      if (onlyNew && hasNcFeature(frec, body))
        continue;
      addType(frec, types);
    }
    // Symbolic threads on the body's faces, new or not.
    for (const tag_t frec : FREC_ask_frecs_of_part(PART_ask_part_of_object(prototype)))
    {
      tag_t face = NULL_TAG;
      // The order of the tests matters: FEAT_ask_cyl_face_of_thread must succeed and fill in the
      // face before the last test asks for that face's body.
      if (!THD_is_symb_thd_frec(frec) || isUdfGroup(frec) || FSET_frec_is_a_member(frec) ||
          SUP_is_feature_suppressed(frec) || FEAT_ask_cyl_face_of_thread(frec, &face) != 0 ||
          VK_face_ask_body_sm(face) != prototype)
        continue;
      addType(frec, types);
    }
  }
  namesOut(types, names, count);
}
