/*
 * Answers questions about component structure and reference sets by scanning a part's objects and
 * filtering them by class and field; no child lists are kept here. Occurrences point up to their
 * parent, so children are found by looking for those that name it. A reference set is an object in
 * the part it describes, and an occurrence records the set it shows by name, with an empty name
 * meaning the entire part. The ZOR calls forward to the interface they are given and then make the
 * change in the object model.
 */
#include "part/Assembly.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/PartFileSection.h"
#include "part/Zor.h"
#include "sys/Error.h"

#include <algorithm>
#include <memory>

using namespace Vorn;
using namespace Vorn::OM;

namespace
{
// A named set of a component's objects.
class PART_reference_set : public TaggedObject
{
public:
  static constexpr const char* kClassName = "PART_reference_set";
  static int                   ThisClassId;
  static AttributeId           m_nameAttId, m_membersAttId;

  UString    m_name;
  Vla<tag_t> m_members;
};
// Defined ahead of kRegistered: statics of one file are initialised in order of definition, so
// registration finds these already constructed.
int         PART_reference_set::ThisClassId = 0;
AttributeId PART_reference_set::m_nameAttId, PART_reference_set::m_membersAttId;

void registerClasses()
{
  using R                                   = PART_reference_set;
  // Static because the registrant is handed a pointer to the rows, which has to stay valid after
  // this function returns.
  static const AttributeDescription kRows[] = {
      {&R::ThisClassId, &R::m_nameAttId, "m_name", nullptr, nullptr, 0x80000020u,
       Member<&R::m_name>(), kAttUString | kAttVariableStorage, TypeWord(kTypeUString), 0},
      {&R::ThisClassId, &R::m_membersAttId, "m_members", nullptr, TaggedObject::kClassName,
       0x80000021u, Member<&R::m_members>(), kAttVariableStorage,
       TypeWord(kTypeReference, kDimensionVariable), kRefWordReference},
  };
  static const auto registrant = std::make_unique<ClassRegistrant>(
      R::kClassName, 0, nullptr, &R::ThisClassId, 0x80000003u, 0x0, nullptr, 2, kRows,
      TaggedObject::kClassName, "Vorn::PART", 0, nullptr, 1, &CreateCallbackFor<R>,
      &SizeCallbackFor<R>, nullptr, 0);
  // A component opened through a set reads its members first (part/PartFile.h).
  PartFile::RegisterReferenceSetClass(&R::ThisClassId, &R::m_nameAttId, &R::m_membersAttId);
}
[[maybe_unused]] const bool kRegistered = (registerClasses(), true);

template <class T> T* as(tag_t tag)
{
  // Null when the tag resolves to nothing or to an object of another class, so callers use it as a
  // type check as well.
  return dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}

// The entire part has no set object and is not found here, so callers test for
// PART_entire_part_ref_set first.
PART_reference_set* findSet(tag_t part, const UString& name)
{
  for (tag_t t : PART_cycle_objects(part, PART_reference_set::ThisClassId))
    if (auto* set = as<PART_reference_set>(t); set && set->m_name.str() == name.str())
      return set;
  return nullptr;
}

int succeedingSwitches = 0, failingSwitches = 0;
} // namespace

std::vector<tag_t> OCC_ask_instances_of_part(tag_t part)
{
  std::vector<tag_t> out;
  if (!as<PART_part>(part))
    return out;
  // An occurrence with a parent belongs to a deeper level and is left out.
  for (tag_t t : PART_cycle_objects(part, OCC_part_occurrence::ThisClassId))
    if (auto* occ = as<OCC_part_occurrence>(t); occ && occ->m_parentOccurrence == NULL_TAG)
      out.push_back(t);
  return out;
}

std::vector<tag_t> OCC_ask_part_occs_of_instance(tag_t instance)
{
  std::vector<tag_t> out;
  if (!as<OCC_part_occurrence>(instance))
    return out;
  // The answer depends on the work part. An instance that lies in it stands for itself; for one
  // from another part, the occurrences in the work part that name it as m_sourceInstance are
  // returned, possibly several or none.
  const tag_t work = CONTEXT_ask_work_part();
  if (PART_ask_part_of_object(instance) == work)
    return {instance};
  for (tag_t t : PART_cycle_objects(work, OCC_part_occurrence::ThisClassId))
    if (as<OCC_part_occurrence>(t)->m_sourceInstance == instance)
      out.push_back(t);
  return out;
}

std::vector<tag_t> OCC_ask_children_of_part_occ(tag_t partOccurrence)
{
  // A part is accepted in place of an occurrence, so a walk down the tree can start at the part
  // and go on with the tags it gets back. Each call answers one level only.
  if (as<PART_part>(partOccurrence))
    return OCC_ask_instances_of_part(partOccurrence);
  std::vector<tag_t> out;
  if (!as<OCC_part_occurrence>(partOccurrence))
    return out;
  for (tag_t t : PART_cycle_objects(PART_ask_part_of_object(partOccurrence),
                                    OCC_part_occurrence::ThisClassId))
    if (as<OCC_part_occurrence>(t)->m_parentOccurrence == partOccurrence)
      out.push_back(t);
  return out;
}

tag_t OCC_ask_parent_part_occ(tag_t partOccurrence)
{
  const auto* occ = as<OCC_part_occurrence>(partOccurrence);
  return occ ? occ->m_parentOccurrence : NULL_TAG;
}

UString OCC_ask_part_occ_display_name(tag_t partOccurrence)
{
  const auto* occ = as<OCC_part_occurrence>(partOccurrence);
  if (!occ)
    return UString();
  UString own = UserObjectName::Get(occ);
  if (!own.empty())
    return own;
  // Without a name of its own the occurrence shows its component's; with no component either, own
  // is returned, which is empty here.
  const tag_t component = OCC_ask_prototype_of_occ(partOccurrence);
  return component != NULL_TAG ? UserObjectName::Get(TAG_ask_pointer_of_tag(component)) : own;
}

tag_t PART_create_reference_set(tag_t part, const UString& name, const std::vector<tag_t>& members)
{
  if (!as<PART_part>(part))
    ERROR_RAISE(Part::kErrorNotAPart, "a reference set needs a part");
  // Checked before anything is created, so a refused name leaves no half-made set behind. The
  // entire-part name is reserved because it is listed and resolved without an object.
  if (name.empty() || name.str() == PART_entire_part_ref_set || findSet(part, name))
    ERROR_RAISE(kErrorValueOutOfRange, "reference set name \"%s\" is empty or taken", name.utf8());
  // CreateObject is given no part, so the work part is switched first; the saver's scope covers
  // the creation and the filling of the set.
  Part::Context::CoreContextStateSaver saver;
  Part::Context::SetWorkPart(part);
  auto* set = static_cast<PART_reference_set*>(
      ObjectFactory::CreateObject(PART_reference_set::ThisClassId, 1, nullptr));
  SetAttributeValue(set, PART_reference_set::m_nameAttId, Value{{Scalar(name)}});
  // Advances only for members that are taken, so the slots stay without gaps: of three members
  // with the second in another part, slots 0 and 1 are filled.
  int i = 0;
  for (tag_t member : members)
    if (PART_ask_part_of_object(member) == part)
      TagVla::SetTwoWayTagValue(set, PART_reference_set::m_membersAttId, i++, member);
  return set->Tag();
}

std::vector<UString> PART_ask_reference_set_names(tag_t part)
{
  std::vector<UString> out;
  if (!as<PART_part>(part))
    return out;
  out.emplace_back(PART_entire_part_ref_set);
  for (tag_t t : PART_cycle_objects(part, PART_reference_set::ThisClassId))
    out.push_back(as<PART_reference_set>(t)->m_name);
  return out;
}

std::vector<tag_t> PART_ask_reference_set_members(tag_t part, const UString& name)
{
  if (name.str() == PART_entire_part_ref_set)
    return PART_cycle_objects(part);
  // An unknown name and a set without members both answer an empty list.
  const PART_reference_set* set = findSet(part, name);
  return set ? set->m_members : std::vector<tag_t>{};
}

bool OCC_ask_part_occ_ref_set_name(tag_t partOccurrence, UString* name)
{
  const auto* occ = as<OCC_part_occurrence>(partOccurrence);
  if (!occ || !name)
    return false;
  *name = occ->m_referenceSet.empty() ? UString(PART_entire_part_ref_set)
                                      : UString(occ->m_referenceSet);
  return true;
}

tag_t OCC_ask_occ_of_proto_in_part_occ(tag_t prototype, tag_t partOccurrence)
{
  // The prototype must lie in the very component this occurrence shows; an object of another part
  // answers NULL_TAG.
  if (!as<OCC_part_occurrence>(partOccurrence) || prototype == NULL_TAG ||
      PART_ask_part_of_object(prototype) != OCC_ask_prototype_of_occ(partOccurrence))
    return NULL_TAG;
  return OCC_find_lwo(partOccurrence, prototype);
}

// A cursor: start with NULL_TAG, pass each answer back in, and stop when NULL_TAG comes out; the
// end of the cycle also returns 0. With objects 11, 12 and 13, of which 12 is not loaded, the
// answers are 11, 13 and NULL_TAG.
int ES_cycle_entities_by_type(tag_t part, int type, tag_t* entity)
{
  if (!as<PART_part>(part))
    return Part::kErrorNotAPart;
  if (!entity)
    return 0;
  const std::vector<tag_t> objects = PART_cycle_objects(part, 0, type);
  auto                     it      = objects.begin();
  if (*entity != NULL_TAG)
  {
    // The list is built anew on each call, so an entity that has left it since is not found and
    // the cycle ends. Fetch the next entity before deleting the current one.
    it = std::find(objects.begin(), objects.end(), *entity);
    if (it != objects.end())
      ++it;
  }
  for (; it != objects.end(); ++it)
    if (TAG_ask_tag_loaded(*it))
    {
      *entity = *it;
      return 0;
    }
  *entity = NULL_TAG;
  return 0;
}

bool Vorn::MultiplePartsUtils::ValidateAndLoadPartOcc(tag_t partOccurrence, bool loadFully,
                                                      tag_t* part)
{
  // Set first, so that each failure below leaves NULL_TAG in the output.
  if (part)
    *part = NULL_TAG;
  if (!as<OCC_part_occurrence>(partOccurrence) || OCC_is_part_occ_suppressed(partOccurrence))
    return false;
  const tag_t component = OCC_ask_prototype_of_occ(partOccurrence);
  if (component == NULL_TAG)
    return false;
  // Without loadFully no load is attempted, and the component is answered in whatever state it is.
  if (loadFully && PART_load_on_demand(component, 0) != 0)
    return false;
  if (part)
    *part = component;
  return true;
}

bool ZOR_IZQObject_SetName(ZOR::Interface* object, tag_t target, const UString& name)
{
  // The interface gets the call even when the target or the name is refused below; only the change
  // in the object model is held back.
  if (object)
    object->Call("SetName", {target}, {name.str()});
  Object* found = TAG_ask_pointer_of_tag(target);
  if (!object || !found || name.empty())
    return false;
  UserObjectName::Set(found, name);
  return true;
}

namespace
{
bool switchSet(tag_t assembly, tag_t partOccurrence, const std::string& name)
{
  auto* occ = as<OCC_part_occurrence>(partOccurrence);
  if (!occ || OCC_ask_root_of_occ_part(assembly) == NULL_TAG)
    return false;
  // After ZOR_fail_reference_set_switches_for_testing(2, 1), two switches go on to the checks
  // below, the third answers false and the fourth behaves normally again. A switch refused above
  // uses up neither count.
  if (succeedingSwitches > 0)
    --succeedingSwitches;
  else if (failingSwitches > 0)
  {
    --failingSwitches;
    return false;
  }
  const tag_t component = OCC_ask_prototype_of_occ(partOccurrence);
  // The set now shown is read when the component was opened through another one.
  if (component != NULL_TAG && PART_load_reference_set(component, name) != 0)
    return false;
  // A named set must exist in the component, or the occurrence would name one that findSet cannot
  // resolve. The occurrence is written only after this check, so a refusal leaves its set name as
  // it was.
  if (name != PART_entire_part_ref_set && (component == NULL_TAG || !findSet(component, name)))
    return false;
  // The entire part is stored as an empty name, which OCC_ask_part_occ_ref_set_name turns back
  // into PART_entire_part_ref_set.
  SetAttributeValue(occ, OCC_part_occurrence::m_referenceSetAttId,
                    Value{{Scalar(name == PART_entire_part_ref_set ? std::string() : name)}});
  return true;
}
} // namespace

bool ZOR_ComponentAssembly_ReplaceReferenceSetWithEntirePart(ZOR::Interface* assemblies,
                                                             tag_t assembly, tag_t partOccurrence)
{
  if (!assemblies)
    return false;
  assemblies->Call("ReplaceReferenceSetWithEntirePart", {assembly, partOccurrence});
  return switchSet(assembly, partOccurrence, PART_entire_part_ref_set);
}

bool ZOR_ComponentAssembly_ReplaceReferenceSet(ZOR::Interface* assemblies, tag_t assembly,
                                               tag_t partOccurrence, const UString& name)
{
  if (!assemblies)
    return false;
  assemblies->Call("ReplaceReferenceSet", {assembly, partOccurrence}, {name.str()});
  return switchSet(assembly, partOccurrence, name.str());
}

void ZOR_fail_reference_set_switches_for_testing(int succeed, int fail)
{
  // The counts are replaced, not added to, so passing 0 and 0 brings back normal switching.
  succeedingSwitches = succeed;
  failingSwitches    = fail;
}
