/*
 * Patterns a master by making one set record, which holds count and step, and a separate instance
 * record for each copied member and step. An instance stores just its index and its references; at
 * build time it asks the set for the step, repeats it index times and leaves the geometry to the
 * base class. Edits to the count or step therefore reach existing instances without touching their
 * records. The set keeps no list of its instances: they are found by scanning the part for records
 * that refer to it, so both references must be set right after an instance is created.
 */
#include "modl/InstanceSet.h"

#include "modl/HolePackage.h"

#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

int         ISET_parms::ThisClassId          = 0;
int         ISET_linear_parms::ThisClassId   = 0;
int         ISET_circular_parms::ThisClassId = 0;
int         ISET_instance_parms::ThisClassId = 0;
AttributeId ISET_parms::m_masterAttId, ISET_instance_parms::m_isetAttId;

namespace
{
// The linear and circular classes add no attributes to the abstract set class and go through
// RegisterParmsClass. The set and instance classes each hold a reference, so they describe it in a
// row of their own.
void registerSets()
{
  using S                                    = ISET_parms;
  static const AttributeDescription kSRows[] = {
      {&S::ThisClassId, &S::m_masterAttId, "m_master", nullptr, FEATURE_RECORD::kClassName, 3011,
       Member<&S::m_master>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
  };
  static const auto set = std::make_unique<ClassRegistrant>(
      S::kClassName, 0, nullptr, &S::ThisClassId, 301, kClassAbstract, nullptr, 1, kSRows,
      FEATURE_PARMS::kClassName, "Vorn::Modl", 0, nullptr, 1, nullptr, nullptr, nullptr, 0);
  Modl::RegisterParmsClass(
      ISET_linear_parms::kClassName, S::kClassName, &ISET_linear_parms::ThisClassId, 302, false,
      &CreateCallbackFor<ISET_linear_parms>, &SizeCallbackFor<ISET_linear_parms>);
  Modl::RegisterParmsClass(
      ISET_circular_parms::kClassName, S::kClassName, &ISET_circular_parms::ThisClassId, 303, false,
      &CreateCallbackFor<ISET_circular_parms>, &SizeCallbackFor<ISET_circular_parms>);
  using I                                    = ISET_instance_parms;
  static const AttributeDescription kIRows[] = {
      {&I::ThisClassId, &I::m_isetAttId, "m_iset", nullptr, FEATURE_RECORD::kClassName, 3012,
       Member<&I::m_iset>(), 0x0, TypeWord(kTypeReference), kRefWordReference},
  };
  // The parent is given by name; it registers in another source file, whose static initialisation
  // may run before or after this one.
  static const auto instance = std::make_unique<ClassRegistrant>(
      I::kClassName, 0, nullptr, &I::ThisClassId, 304, 0, nullptr, 1, kIRows,
      INSTANCE_FEATURE_parms::kClassName, "Vorn::Modl", 0, nullptr, 1, &CreateCallbackFor<I>,
      &SizeCallbackFor<I>, nullptr, 0);
}

[[maybe_unused]] const bool kRegistered = (registerSets(), true);

const ISET_parms* isetParms(tag_t frec)
{
  return dynamic_cast<const ISET_parms*>(FREC_ask_parms_of_frec(frec));
}

// Matches instances made by a set only, not other kinds of INSTANCE_FEATURE_parms.
const ISET_instance_parms* instanceParms(tag_t frec)
{
  return dynamic_cast<const ISET_instance_parms*>(FREC_ask_parms_of_frec(frec));
}
} // namespace

const char* ISET_linear_parms::ParameterName(int index) const
{
  static const char* const kNames[] = {"COUNT", "DX", "DY", "DZ"};
  // The order of the names must match the value indices read in StepMotion; an index out of range
  // gives an empty name.
  return index >= 0 && index < 4 ? kNames[index] : "";
}

Modl::Motion ISET_linear_parms::StepMotion() const
{
  // Value 0 is the count, so the offset starts at 1.
  const double offset[3] = {Value(1), Value(2), Value(3)};
  return Modl::Translation(offset);
}

const char* ISET_circular_parms::ParameterName(int index) const
{
  static const char* const kNames[] = {"COUNT", "X", "Y", "Z", "DIR_X", "DIR_Y", "DIR_Z", "ANGLE"};
  return index >= 0 && index < 8 ? kNames[index] : "";
}

Modl::Motion ISET_circular_parms::StepMotion() const
{
  // Point, direction and angle follow the count: values 1 to 3, 4 to 6 and 7. The direction may
  // have any length but zero, as Rotation normalises it.
  const double point[3] = {Value(1), Value(2), Value(3)};
  const double dir[3]   = {Value(4), Value(5), Value(6)};
  return Modl::Rotation(point, dir, Value(7));
}

const char* ISET_instance_parms::ParameterName(int index) const
{
  return index == 0 ? "INDEX" : "";
}

// Repeats the set's present step INDEX times: with a step of (10, 0, 0), index 3 moves the master
// by (30, 0, 0). Without a set the motion is identity.
Modl::Motion ISET_instance_parms::MotionFromMaster() const
{
  Modl::Motion m = Modl::IdentityMotion();
  if (const ISET_parms* set = isetParms(m_iset))
  {
    const Modl::Motion step = set->StepMotion();
    for (int i = 0; i < static_cast<int>(Value(0)); ++i)
      m = Modl::Compose(step, m);
  }
  return m;
}

int ISET_instance_parms::Build(MODL_build_context_t& context)
{
  // Checked here because MotionFromMaster would answer identity without a set, and the copy would
  // then be built on top of its master.
  const ISET_parms* set = isetParms(m_iset);
  if (!set)
  {
    context.message = "the instance has no instance set";
    return Modl::kErrorNoTarget;
  }
  // Beyond the set's count now: this copy is not made.
  if (static_cast<int>(Value(0)) >= set->Count())
  {
    // With a count of 3, indices 1 and 2 build while index 3 hands the body on unchanged. The
    // record stays, so raising the count brings the copy back.
    context.resultBody = context.targetBody;
    return 0;
  }
  return INSTANCE_FEATURE_parms::Build(context);
}

namespace
{
// The members a pattern copies: the master itself, the holes of a hole package, or the members of
// a user-defined feature set in history order.
std::vector<tag_t> copiedMembers(tag_t master)
{
  if (std::vector<tag_t> holes = ModlFeature::HolePackageUtils::HolePackageAskMemberRecords(master);
      !holes.empty())
    return holes;
  if (!UDFS_is_a_udfs(master))
    return {master};
  // Sorted so that each copy repeats the members in the order in which the originals are built.
  std::vector<tag_t> members = FSET_ask_group_members(master);
  std::stable_sort(members.begin(), members.end(),
                   [](tag_t a, tag_t b) { return FREC_sort_frecs(a, b) < 0; });
  return members;
}

// Copies from..count-1 of the master's members, copy by copy; the copies of a user-defined feature
// set are grouped in one set, the pattern's group, which copies made later join.
std::vector<tag_t> makeInstances(tag_t part, tag_t iset, tag_t master, int from, int count)
{
  // The outer loop runs over copies, so members A and B with a count of 3 give A1, B1, A2, B2.
  std::vector<tag_t> made;
  for (int i = from; i < count; ++i)
    for (const tag_t member : copiedMembers(master))
    {
      const tag_t instance =
          MODL_create_feature(part, ISET_instance_parms::ThisClassId, {double(i)}, member);
      FEATURE_PARMS* p = FREC_ask_parms_of_frec(instance);
      SetReferencedObject(p, INSTANCE_FEATURE_parms::m_masterAttId, member);
      // The scan for the set's instances, used below and by ISET_edit_count, finds a record only
      // once this reference is set.
      SetReferencedObject(p, ISET_instance_parms::m_isetAttId, iset);
      made.push_back(instance);
    }
  if (UDFS_is_a_udfs(master) && !made.empty())
  {
    // Looks for an instance from an earlier call that already belongs to a group. The new ones
    // must be skipped, as they have not been grouped yet; when no older one has a group, a new set
    // is made.
    tag_t group = NULL_TAG;
    for (const tag_t instance : ISET_ask_instance_frecs_of_iset(iset))
      if (std::find(made.begin(), made.end(), instance) == made.end() &&
          (group = FSET_frec_ask_group_of_member(instance)) != NULL_TAG)
        break;
    if (group != NULL_TAG)
      FSET_append_members(group, made);
    else
      FSET_create_fset(part, made);
  }
  return made;
}
} // namespace

tag_t ISET_create_iset(tag_t part, int isetClassId, const std::vector<double>& values, tag_t master,
                       std::vector<tag_t>* instances)
{
  // All checks come before the first record is made, so a refused call leaves no partial pattern
  // in the part.
  if (!IsSubClass(isetClassId, ISET_parms::ThisClassId))
    ERROR_RAISE(Modl::kErrorBadParameter, "class %d is no kind of instance set", isetClassId);
  if (values.empty() || values[0] < 2.0)
    ERROR_RAISE(Modl::kErrorBadParameter, "an instance set needs a count of at least 2");
  FREC_ask_frec_checked(master);
  const std::vector<tag_t> members = copiedMembers(master);
  if (members.empty())
    ERROR_RAISE(Modl::kErrorBadParameter, "%s has nothing to instance",
                FREC_ask_displayed_legacy_name(master).str().c_str());
  // A member may itself be an instance, so the test looks at the record its chain starts from, as
  // Build will.
  for (const tag_t member : members)
    if (!Modl::IsPlaceable(FREC_ask_parms_of_frec(FEAT_ask_initial_master(member))))
      ERROR_RAISE(Modl::kErrorBadParameter, "%s cannot be instanced",
                  FREC_ask_displayed_legacy_name(member).str().c_str());
  if (PART_ask_part_of_object(master) != part)
    ERROR_RAISE(Modl::kErrorWrongPart, "the master belongs to another part");
  // The set is made before its instances, which need its tag and must follow it in the history.
  const tag_t iset = MODL_create_feature(part, isetClassId, values);
  SetReferencedObject(FREC_ask_parms_of_frec(iset), ISET_parms::m_masterAttId, master);
  // Index 0 is the master itself, so a count of 4 makes indices 1, 2 and 3. A fractional count is
  // cut down to a whole number.
  const std::vector<tag_t> made = makeInstances(part, iset, master, 1, static_cast<int>(values[0]));
  // Appends, keeping whatever the caller's vector already holds.
  if (instances)
    instances->insert(instances->end(), made.begin(), made.end());
  return iset;
}

std::vector<tag_t> ISET_edit_count(tag_t iset, int count)
{
  auto* set = dynamic_cast<ISET_parms*>(FREC_ask_parms_of_frec(iset));
  if (!set)
    ERROR_RAISE(Modl::kErrorNotARecord, "tag %u is not an instance set",
                static_cast<unsigned>(iset));
  if (count < 2)
    ERROR_RAISE(Modl::kErrorBadParameter, "an instance set needs a count of at least 2");
  const tag_t part  = PART_ask_part_of_object(iset);
  // One past the highest index in use, or 1 when there are no instances. Going from 5 to 3 and
  // then to 6 finds indices 1 to 4, so only index 5 is made; 3 and 4 build again by themselves. A
  // count not above known makes nothing.
  int         known = 1;
  for (tag_t in : ISET_ask_instance_frecs_of_iset(iset))
    known = std::max(known, static_cast<int>(FREC_ask_parms_of_frec(in)->Value(0)) + 1);
  set->SetValue(0, count);
  return makeInstances(part, iset, set->m_master, known, count);
}

bool ISET_is_an_iset_frec(tag_t frec)
{
  return isetParms(frec) != nullptr;
}

// StepMotion is pure virtual in the base class, so every set has a motion and the test is the same
// as for any set.
bool ISET_is_a_transform_iset_frec(tag_t frec)
{
  return isetParms(frec) != nullptr;
}

bool ISET_is_an_instance_frec(tag_t frec)
{
  return instanceParms(frec) != nullptr;
}

tag_t ISET_ask_iset_of_instance(tag_t instance)
{
  const ISET_instance_parms* p = instanceParms(instance);
  return p ? p->m_iset : NULL_TAG;
}

tag_t ISET_ask_master_of_iset(tag_t iset)
{
  const ISET_parms* p = isetParms(iset);
  return p ? p->m_master : NULL_TAG;
}

std::vector<tag_t> ISET_ask_instance_frecs_of_iset(tag_t iset)
{
  std::vector<tag_t> result;
  // Without this test a null iset would match every record that is no instance, because those
  // answer NULL_TAG too.
  if (!isetParms(iset))
    return result;
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(iset)))
    if (ISET_ask_iset_of_instance(r) == iset)
      result.push_back(r);
  return result;
}

std::vector<tag_t> ISET_ask_isets_of_master(tag_t master)
{
  std::vector<tag_t> result;
  // Likewise keeps a null master from matching the records that are no sets.
  if (!FREC_ask_frec(master))
    return result;
  for (tag_t r : FREC_ask_frecs_of_part(PART_ask_part_of_object(master)))
    if (ISET_ask_master_of_iset(r) == master)
      result.push_back(r);
  return result;
}

// Follows the member each instance copies: for a copy of the second hole of a package the answer
// is that hole, while ISET_ask_iset_initial_master answers the package. A record that is no set
// instance is returned as it is.
tag_t ISET_ask_initial_master_of_ins(tag_t instance)
{
  tag_t t = instance;
  // The record an instance copies: the set's master, or the member of a set's master group.
  for (int guard = 0; guard < 1000 && ISET_is_an_instance_frec(t); ++guard)
    t = FEAT_ask_master_of_instance(t);
  return t;
}

tag_t ISET_ask_iset_initial_master(tag_t instance)
{
  tag_t t = instance;
  // Steps from instance to set to the set's master, and goes on only while that master is an
  // instance itself. The limit stops a looped chain.
  for (int guard = 0; guard < 1000 && ISET_is_an_instance_frec(t); ++guard)
    t = ISET_ask_master_of_iset(ISET_ask_iset_of_instance(t));
  return t;
}

namespace ModlFeature
{
tag_t GetPatternOwner(tag_t frec)
{
  // Membership comes first: a copy that is patterned again answers the set that made it, not the
  // set it is master of.
  if (const tag_t iset = ISET_ask_iset_of_instance(frec); iset != NULL_TAG)
    return iset;
  const std::vector<tag_t> sets = ISET_ask_isets_of_master(frec);
  return sets.empty() ? NULL_TAG : sets.front();
}

tag_t GetMasterOfPatternDerivedFeature(tag_t frec)
{
  // Goes through the set, so a copied hole of a package answers the package and not the single
  // hole.
  return ISET_ask_master_of_iset(ISET_ask_iset_of_instance(frec));
}
} // namespace ModlFeature
