/*
 * Groups history records into feature sets and builds mirror patterns, which are sets whose
 * members are instances of other records. Membership is kept in one place, the owner link of each
 * member, and the member lists are worked out by scanning the part. Changes to a set pass through
 * checkMembers first and then FREC_set_owner. A mirror pattern holds its plane as six numbers in
 * its parameters; its instances point back to it and take their motion from that plane, so they
 * follow when the plane is changed.
 */
#include "modl/FeatureSet.h"

#include "modl/FeatureRecord.h"
#include "modl/History.h"
#include "modl/InstanceSet.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         PROM_method_parms::ThisClassId = 0;
int         FSET_parms::ThisClassId        = 0;
AttributeId FSET_parms::m_hiddenAttId;
int         UDFS_parms::ThisClassId        = 0;
int         DM_mirror_pattern::ThisClassId = 0;
int         DM_instance_parms::ThisClassId = 0;
AttributeId DM_instance_parms::m_patternAttId;

namespace
{
// For parameter classes without attributes of their own; FSET_parms and DM_instance_parms each
// have one and so need a registrant with a row table.
template <class T> void reg(const char* parent, std::uint32_t number)
{
  Modl::RegisterParmsClass(T::kClassName, parent, &T::ThisClassId, number, false,
                           &CreateCallbackFor<T>, &SizeCallbackFor<T>);
}

void registerBases()
{
  // Given no create or size callback, unlike the other classes here: it serves as the parent class
  // of FSET_parms.
  Modl::RegisterParmsClass(PROM_method_parms::kClassName, FEATURE_PARMS::kClassName,
                           &PROM_method_parms::ThisClassId, 309, true, nullptr, nullptr);
  using F                                   = FSET_parms;
  static const AttributeDescription kRows[] = {
      {&F::ThisClassId, &F::m_hiddenAttId, "m_hidden", nullptr, nullptr, 3022,
       Member<&F::m_hidden>(), 0x0, TypeWord(kTypeLogical), 0},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      F::kClassName, 0, nullptr, &F::ThisClassId, 310, 0, nullptr, 1, kRows,
      PROM_method_parms::kClassName, "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<F>,
      &SizeCallbackFor<F>, nullptr, 0);
}

// The comma operator runs these from left to right, so FSET_parms is registered before the two
// classes that name it as their parent.
[[maybe_unused]] const bool kRegistered =
    (registerBases(), reg<UDFS_parms>(FSET_parms::kClassName, 311),
     reg<DM_mirror_pattern>(FSET_parms::kClassName, 312), true);

void registerInstance()
{
  using I                                   = DM_instance_parms;
  // A plain reference, not an owned sub-object: many instances can share one pattern, and none of
  // them owns it.
  static const AttributeDescription kRows[] = {
      {&I::ThisClassId, &I::m_patternAttId, "m_pattern", nullptr, FEATURE_RECORD::kClassName, 3021,
       Member<&I::m_pattern>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      I::kClassName, 0, nullptr, &I::ThisClassId, 313, 0, nullptr, 1, kRows,
      INSTANCE_FEATURE_parms::kClassName, "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<I>,
      &SizeCallbackFor<I>, nullptr, 0);
}

[[maybe_unused]] const bool kInstanceRegistered = (registerInstance(), true);

template <class T> bool parmsAre(tag_t frec)
{
  const FEATURE_PARMS* p = FREC_ask_parms_of_frec(frec);
  return p && p->IsKindOf(T::ThisClassId);
}

// Null for an ordinary set as well as for a tag that is no record; the plane queries use this to
// tell a mirror pattern from other sets.
const DM_mirror_pattern* patternParms(tag_t set)
{
  return dynamic_cast<const DM_mirror_pattern*>(FREC_ask_parms_of_frec(set));
}

// Raises on the first bad member and changes nothing itself. Callers run it before they set any
// owner, so a refused list leaves the set as it was.
void checkMembers(tag_t set, const std::vector<tag_t>& members)
{
  const tag_t part = PART_ask_part_of_object(set);
  for (tag_t m : members)
  {
    FREC_ask_frec_checked(m);
    if (PART_ask_part_of_object(m) != part)
      ERROR_RAISE(Modl::kErrorWrongPart, "%s belongs to another part",
                  FREC_ask_displayed_legacy_name(m).str().c_str());
    if (m == set)
      ERROR_RAISE(Modl::kErrorBadParameter, "a set cannot be its own member");
  }
  // Nor a member of its own: a set that holds this set, however far up, would make a ring that
  // every walk over members follows for ever. The walk up stops at a ring already there.
  std::vector<tag_t> holders;
  for (tag_t up = FSET_frec_ask_group_of_member(set);
       up != NULL_TAG && std::find(holders.begin(), holders.end(), up) == holders.end();
       up = FSET_frec_ask_group_of_member(up))
    holders.push_back(up);
  // With set A inside B and B inside C, the holders of A are B and C, so adding C to A is refused.
  for (tag_t m : members)
    if (std::find(holders.begin(), holders.end(), m) != holders.end())
      ERROR_RAISE(Modl::kErrorBadParameter, "%s holds the set and cannot be its member",
                  FREC_ask_displayed_legacy_name(m).str().c_str());
}
} // namespace

// The index is that of the parameter value: 0 to 2 are the point on the plane and 3 to 5 its
// normal, as DM_ask_mirror_plane_on_fly reads them. Any other index gives an empty name.
const char* DM_mirror_pattern::ParameterName(int index) const
{
  static const char* const kNames[] = {"X", "Y", "Z", "NORMAL_X", "NORMAL_Y", "NORMAL_Z"};
  return index >= 0 && index < 6 ? kNames[index] : "";
}

Modl::Motion DM_instance_parms::MotionFromMaster() const
{
  double point[3], normal[3];
  // Without a pattern to read a plane from, the copy stays where its master is.
  if (DM_ask_mirror_plane_on_fly(m_pattern, point, normal) != 0)
    return Modl::IdentityMotion();
  return Modl::Reflection(point, normal);
}

// Makes plain sets and UDFS sets; the mirror pattern class is refused, because it needs a plane
// and instances and is made by DM_create_mirror_pattern.
tag_t FSET_create_fset(tag_t part, const std::vector<tag_t>& members, int setClassId)
{
  if (setClassId != FSET_parms::ThisClassId && setClassId != UDFS_parms::ThisClassId)
    ERROR_RAISE(Modl::kErrorBadParameter, "class %d is not a feature set class", setClassId);
  // Checked before the set is created, so a member from another part does not leave an empty set
  // in the history.
  for (tag_t m : members)
    if (PART_ask_part_of_object(FREC_ask_frec_checked(m)->Tag()) != part)
      ERROR_RAISE(Modl::kErrorWrongPart, "%s belongs to another part",
                  FREC_ask_displayed_legacy_name(m).str().c_str());
  const tag_t set = MODL_create_feature(part, setClassId, {});
  FSET_append_members(set, members);
  return set;
}

void FSET_append_members(tag_t set, const std::vector<tag_t>& members)
{
  if (!FSET_frec_is_a_group(set))
    ERROR_RAISE(Modl::kErrorNotARecord, "tag %u is not a feature set", static_cast<unsigned>(set));
  checkMembers(set, members);
  // A record has one owner, so a member of another set is moved out of that set and into this one.
  for (tag_t m : members)
    FREC_set_owner(m, set);
}

// Replacing {A, B} by {B, C} releases A, keeps B and takes in C. An empty list releases all
// members and leaves the set itself in place.
void FSET_replace_members(tag_t set, const std::vector<tag_t>& members)
{
  if (!FSET_frec_is_a_group(set))
    ERROR_RAISE(Modl::kErrorNotARecord, "tag %u is not a feature set", static_cast<unsigned>(set));
  checkMembers(set, members);
  // Walks a list made before the first release, so clearing owners on the way does not disturb it.
  for (tag_t m : FSET_ask_group_members(set))
    if (std::find(members.begin(), members.end(), m) == members.end())
      FREC_set_owner(m, NULL_TAG);
  for (tag_t m : members)
    FREC_set_owner(m, set);
}

// The array must hold count tags. Only a flag of exactly 1 hides the set, and an empty name leaves
// it with its proper name.
tag_t FSET_create_fset(tag_t part, const tag_t* members, int count, int flag, const UString& name)
{
  const tag_t set = FSET_create_fset(part, std::vector<tag_t>(members, members + count));
  if (flag == 1)
    FSET_set_hidden_flag(set, 1);
  if (!name.empty())
    FREC_set_custom_name(set, name);
  return set;
}

void FSET_append_members(tag_t set, const std::vector<tag_t>& members, bool, bool, bool)
{
  FSET_append_members(set, members);
}

void FSET_set_hidden_flag(tag_t set, int hidden)
{
  if (!FSET_frec_is_a_group(set))
    ERROR_RAISE(Modl::kErrorNotARecord, "tag %u is not a feature set", static_cast<unsigned>(set));
  // The plain cast rests on the group test above, which has shown that the parameters are
  // FSET_parms or derived from it. The parameters are logged rather than the record, since the
  // flag is stored in them.
  auto* p = static_cast<FSET_parms*>(FREC_ask_parms_of_frec(set));
  OM__log(p);
  p->m_hidden = hidden != 0;
}

bool FSET_ask_hidden_flag(tag_t set)
{
  const auto* p = dynamic_cast<const FSET_parms*>(FREC_ask_parms_of_frec(set));
  return p && p->m_hidden;
}

// True for UDFS sets and mirror patterns too, as their parameter classes derive from FSET_parms.
bool FSET_frec_is_a_group(tag_t frec)
{
  return parmsAre<FSET_parms>(frec);
}

bool FSET_FrecIsFeatureGroup(tag_t frec)
{
  return FSET_frec_is_a_group(frec);
}

std::vector<tag_t> FSET_GetMembersOfFeatureSet(tag_t set)
{
  return FSET_ask_group_members(set);
}

tag_t FSET_AskFirstFeatureOfGroup(tag_t set)
{
  const std::vector<tag_t> members = FSET_ask_group_members(set);
  return members.empty() ? NULL_TAG : members.front();
}

// A record named by several sets is listed once, and the result is in history order whatever the
// order of the sets. A set that is itself a member is listed as a record; its own members are not
// added.
std::vector<tag_t> FSET_get_frecs_of_fsets(const std::vector<tag_t>& sets)
{
  std::vector<tag_t> result;
  for (tag_t s : sets)
    for (tag_t m : FSET_ask_group_members(s))
      if (std::find(result.begin(), result.end(), m) == result.end())
        result.push_back(m);
  std::sort(result.begin(), result.end(),
            [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  return result;
}

bool FSET_frec_is_a_member(tag_t frec)
{
  return FSET_frec_ask_group_of_member(frec) != NULL_TAG;
}

// Scans the whole part, so a caller that needs the members more than once should keep the list.
// The order is that of the history, not the order in which members were added.
std::vector<tag_t> FSET_ask_group_members(tag_t set)
{
  std::vector<tag_t> result;
  if (!FSET_frec_is_a_group(set))
    return result;
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(set)))
    if (FREC_ask_owner(r) == set)
      result.push_back(r);
  return result;
}

tag_t FSET_frec_ask_group_of_member(tag_t frec)
{
  if (!FREC_ask_frec(frec))
    return NULL_TAG;
  const tag_t owner = FREC_ask_owner(frec);
  // An owner that is a record but not a set does not count as a group.
  return FSET_frec_is_a_group(owner) ? owner : NULL_TAG;
}

// An ordinary set has no motion of its own and gives the identity; a mirror pattern gives its
// reflection. For a tag that is no set, motion is left untouched.
int FSET_ask_motion_of_set(tag_t set, double motion[16])
{
  if (!FSET_frec_is_a_group(set))
    return Modl::kErrorNotARecord;
  Modl::Motion m = Modl::IdentityMotion();
  double       point[3], normal[3];
  if (DM_ask_mirror_plane_on_fly(set, point, normal) == 0)
    m = Modl::Reflection(point, normal);
  std::copy(m.begin(), m.end(), motion);
  return 0;
}

bool UDFS_is_a_udfs(tag_t frec)
{
  return parmsAre<UDFS_parms>(frec);
}

bool UDFS_frec_is_a_group(tag_t frec)
{
  return UDFS_is_a_udfs(frec);
}

std::vector<tag_t> UDFS_ask_udf_features(tag_t set)
{
  return UDFS_is_a_udfs(set) ? FSET_ask_group_members(set) : std::vector<tag_t>();
}

// Looks at the direct owner alone: a member of a plain set that lies inside a UDFS set gives
// NULL_TAG.
tag_t UDFS_frec_ask_group(tag_t frec)
{
  const tag_t set = FSET_frec_ask_group_of_member(frec);
  return UDFS_is_a_udfs(set) ? set : NULL_TAG;
}

tag_t DM_create_mirror_pattern(tag_t part, const std::vector<tag_t>& masters, const double point[3],
                               const double normal[3], std::vector<tag_t>* instances)
{
  if (masters.empty())
    ERROR_RAISE(Modl::kErrorBadParameter, "a mirror pattern needs a master");
  // Compares the squared length, so normals shorter than 1e-10 are refused. The normal may
  // otherwise have any length and is stored as given.
  if (normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2] < 1e-20)
    ERROR_RAISE(Modl::kErrorBadParameter, "the mirror plane needs a normal");
  for (tag_t m : masters)
  {
    if (PART_ask_part_of_object(FREC_ask_frec_checked(m)->Tag()) != part)
      ERROR_RAISE(Modl::kErrorWrongPart, "%s belongs to another part",
                  FREC_ask_displayed_legacy_name(m).str().c_str());
    // The test is made on the initial master, because an instance has no placement parameters of
    // its own. This lets an instance be mirrored again.
    if (!Modl::IsPlaceable(FREC_ask_parms_of_frec(FEAT_ask_initial_master(m))))
      ERROR_RAISE(Modl::kErrorBadParameter, "%s cannot be mirrored",
                  FREC_ask_displayed_legacy_name(m).str().c_str());
  }
  // Made after the masters have been checked and before the instances, since each instance must
  // refer to it.
  const tag_t set =
      MODL_create_feature(part, DM_mirror_pattern::ThisClassId,
                          {point[0], point[1], point[2], normal[0], normal[1], normal[2]});
  for (tag_t m : masters)
  {
    // The master is passed as the new record's parent, so the copy works on the same body as the
    // master's chain.
    const tag_t    instance = MODL_create_feature(part, DM_instance_parms::ThisClassId, {}, m);
    FEATURE_PARMS* p        = FREC_ask_parms_of_frec(instance);
    // Master and pattern are set on the instance's parameters, while the owner below is set on its
    // record. Both links to the set are needed: the pattern gives the motion, the owner gives the
    // membership.
    SetReferencedObject(p, INSTANCE_FEATURE_parms::m_masterAttId, m);
    SetReferencedObject(p, DM_instance_parms::m_patternAttId, set);
    FREC_set_owner(instance, set);
    // Appends to the caller's list without clearing it, one instance per master in the order of
    // the masters.
    if (instances)
      instances->push_back(instance);
  }
  return set;
}

bool DM_is_a_instance_frec(tag_t frec)
{
  return parmsAre<DM_instance_parms>(frec);
}

// Climbs through mirror instances and instance set members alike, so a mirrored copy of a pattern
// instance leads back to the modelled record. A record that is no instance is its own initial
// master. The count ends a chain that loops.
tag_t DM_ask_initial_master(tag_t frec)
{
  tag_t t = frec;
  for (int guard = 0; guard < 1000 && (DM_is_a_instance_frec(t) || ISET_is_an_instance_frec(t));
       ++guard)
    t = FEAT_ask_master_of_instance(t);
  return t;
}

// Answers for mirror instances alone and leaves master untouched for any other record.
int DM_ask_master_of_instance(tag_t instance, tag_t* master)
{
  if (!DM_is_a_instance_frec(instance))
    return Modl::kErrorNotARecord;
  *master = FEAT_ask_master_of_instance(instance);
  return 0;
}

// Maps each mirror instance of the set to its direct master, which may be an instance too. Other
// members are skipped, so an ordinary set can give an empty map and still return 0.
int DM_ask_frec_map(tag_t set, std::map<tag_t, tag_t>* map)
{
  if (!FSET_frec_is_a_group(set))
    return Modl::kErrorNotARecord;
  map->clear();
  for (tag_t m : FSET_ask_group_members(set))
    if (DM_is_a_instance_frec(m))
      (*map)[m] = FEAT_ask_master_of_instance(m);
  return 0;
}

// The pattern keeps its plane as numbers and not as a datum object, so a valid pattern answers
// NULL_TAG with 0. The plane itself comes from DM_ask_mirror_plane_on_fly.
int DM_ask_mirror_plane(tag_t set, tag_t* plane)
{
  if (!patternParms(set))
    return Modl::kErrorNotARecord;
  *plane = NULL_TAG;
  return 0;
}

int DM_ask_mirror_matrix(tag_t plane, double[16])
{
  ERROR_RAISE(Modl::kErrorBadParameter, "tag %u is not a datum plane",
              static_cast<unsigned>(plane));
}

// Both arrays stay untouched when the tag is no mirror pattern, so callers must test the result
// before they use them. The normal comes back as stored, not made unit.
int DM_ask_mirror_plane_on_fly(tag_t set, double point[3], double normal[3])
{
  const DM_mirror_pattern* p = patternParms(set);
  if (!p)
    return Modl::kErrorNotARecord;
  for (int i = 0; i < 3; ++i)
  {
    point[i]  = p->Value(i);
    normal[i] = p->Value(3 + i);
  }
  return 0;
}

void DM_ask_mirror_matrix_plane(const double point[3], const double normal[3], double matrix[16])
{
  const Modl::Motion m = Modl::Reflection(point, normal);
  std::copy(m.begin(), m.end(), matrix);
}
