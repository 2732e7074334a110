// The feature types the modelling features of bodies offer the feature navigator: each type once,
// without regard to case.
#include "feature_groups/mfm.h"

#include "foundation/Cam_FeatureRecognizerAccess.h"

#include "kernel/GeometryFactory.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/InstanceSet.h"
#include "modl/SymbolicThread.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "ncfeat/ncfeat_entities.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cctype>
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
  return ES_find_attribute_count(set, 0) > 0 || ES_find_attribute_count(set, 1) > 0 ||
         ES_find_attribute_count(set, 4) > 0;
}

// A feature set that offers itself: a set group, no mirror pattern, made of a design instance of a
// user-defined feature or carrying attributes of its own.
bool setQualifies(tag_t set)
{
  if (set == NULL_TAG || !FSET_frec_is_a_group(set) || isMirrorPattern(set))
    return false;
  const bool udfInstance = dynamic_cast<const DM_instance_parms*>(FREC_ask_parms_of_frec(set)) &&
                           isUdfGroup(DM_ask_initial_master(set));
  return udfInstance || carriesAttributes(set);
}

bool masterChainReachesUdf(tag_t frec)
{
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

// An NC feature already stands for the modelling record on the body.
bool hasNcFeature(tag_t frec, tag_t body)
{
  for (const OM::Referrer& referrer : OM_ask_referencing_objects(TAG_ask_pointer_of_tag(frec)))
    if (const auto* record = dynamic_cast<const NCFEAT*>(referrer.object);
        record && record->ask_feature_tag() == frec &&
        (body == NULL_TAG || partBodyOf(record) == body) &&
        record->ClassId() != NCFEAT_user_defined::ThisClassId)
      return true;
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
  if (std::none_of(types.begin(), types.end(),
                   [&](const std::string& t) { return upper(t) == upper(type); }))
    types.push_back(type);
}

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
      if (ISET_is_an_iset_frec(frec) || isUdfGroup(frec) || SUP_is_feature_suppressed(frec) ||
          masterChainReachesUdf(frec))
        continue;
      if (FSET_frec_is_a_member(frec) && setQualifies(FSET_frec_ask_group_of_member(frec)))
        continue;
      if (ISET_is_an_instance_frec(frec))
      {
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
      if (!THD_is_symb_thd_frec(frec) || isUdfGroup(frec) || FSET_frec_is_a_member(frec) ||
          SUP_is_feature_suppressed(frec) || FEAT_ask_cyl_face_of_thread(frec, &face) != 0 ||
          VK_face_ask_body_sm(face) != prototype)
        continue;
      addType(frec, types);
    }
  }
  namesOut(types, names, count);
}
