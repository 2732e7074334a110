/*
 * Finds the occurrences below an assembly instance whose component holds a setup, and stores one
 * object for each. GetAllMPsFromInstance drives the work: it collects tags through IsMPInstance
 * and TraversePartOccurrence, then creates the objects and appends them to the stored list.
 * IsMPInstance consults that list first, so an occurrence already held is not reported again.
 * Names are checked against the current work part and new objects go to the current setup, so both
 * must be set before the search.
 */
#include "feature_sets/Cam_MPInstanceManager.h"

#include "cam/Setup.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Assembly.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Zor.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
// Numbers the instance names for the whole library; a name already given in the work part (by an
// earlier session whose counter started again at 1) is skipped, so names stay unique.
int nameCounter = 1;

bool nameTaken(const UString& name)
{
  for (tag_t t : PART_cycle_objects(CONTEXT_ask_work_part(), OCC_part_occurrence::ThisClassId))
    if (OM::UserObjectName::Get(TAG_ask_pointer_of_tag(t)).str() == name.str())
      return true;
  return false;
}
} // namespace

void MPInstance::SetPartOccurrence(tag_t partOccurrence)
{
  OM::SetReferencedObject(this, m_partOccurrenceAttId, partOccurrence);
}

void MPInstance::InitCreate(OM::TaggedObject* owner, tag_t partOccurrence)
{
  init_object(owner ? owner->Tag() : NULL_TAG);
  SetPartOccurrence(partOccurrence);
  const UString display = OCC_ask_part_occ_display_name(partOccurrence);
  UString       name;
  // The counter moves on with each try and is shared by all components. With the counter at 1 and
  // BRACKET_1 taken, the occurrence becomes BRACKET_2, and the next instance of whatever component
  // starts at 3.
  do
    name = UString::Format("%s_%d", display.utf8(), nameCounter++);
  while (nameTaken(name));
  ZOR_IZQObject_SetName(ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.IZQObject"),
                        partOccurrence, name);
}

void MPInstance::implement_on_reference_deleted(OM::MethodicObject*,
                                                const OM::AttributeId& attribute,
                                                OM::MethodicObject*,
                                                OM_deleted_ref_action_t* action)
{
  // When the occurrence is deleted, this object goes with it rather than outlive what it stands
  // for; other attributes leave the action as it was.
  if (attribute == m_partOccurrenceAttId && action)
    *action = OM_deleted_ref_delete_referrer;
}

MPInstance* MPInstanceManager::GetMPInstanceItem(int index) const
{
  return Schema::GetReferenceElementAs<MPInstance>(this, m_mpInstancesAttId, index);
}

std::vector<MPInstance*> MPInstanceManager::GetMPInstances() const
{
  std::vector<MPInstance*> out;
  // Keeps one entry per slot, null where the object is not an MPInstance, so positions match the
  // stored list and callers must test each entry.
  for (tag_t t : m_mpInstances)
    out.push_back(dynamic_cast<MPInstance*>(TAG_ask_pointer_of_tag(t)));
  return out;
}

void MPInstanceManager::SetMPInstanceCount(int count)
{
  OM_vset_array_length(this, m_mpInstancesAttId, std::max(count, 0));
}

void MPInstanceManager::SetMPInstanceItem(int index, MPInstance* instance)
{
  Schema::SetReferenceElement(this, m_mpInstancesAttId, index, instance);
}

bool MPInstanceManager::IsMPInstanceExist(tag_t partOccurrence) const
{
  for (const MPInstance* instance : GetMPInstances())
    if (instance && instance->GetPartOccurrence() == partOccurrence)
      return true;
  return false;
}

bool MPInstanceManager::IsMPInstance(tag_t partOccurrence)
{
  if (IsMPInstanceExist(partOccurrence))
    return false;
  tag_t component = NULL_TAG;
  if (!MultiplePartsUtils::ValidateAndLoadPartOcc(partOccurrence, false, &component))
    return false;
  if (PART_load_on_demand(component, 0) != 0)
    return false;

  UString shown;
  // Read before the switch, because the restoring call needs this name afterwards.
  OCC_ask_part_occ_ref_set_name(partOccurrence, &shown);
  // A top-level occurrence has no parent, so the part it lies in serves as the assembly.
  const tag_t     parent   = OCC_ask_parent_part_occ(partOccurrence);
  const tag_t     assembly = parent != NULL_TAG ? OCC_ask_prototype_of_occ(parent)
                                                : PART_ask_part_of_object(partOccurrence);
  ZOR::Interface* assemblies =
      ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.Assemblies.ComponentAssembly");
  // The switches are logged like any change; the mark takes both back if the reference set
  // cannot be restored.
  UNDO_mark_t mark   = 0;
  const bool  marked = UNDO_set_mark(UNDO_invisible, "look for a setup", &mark) == 0;
  const bool  switched =
      ZOR_ComponentAssembly_ReplaceReferenceSetWithEntirePart(assemblies, assembly, partOccurrence);
  tag_t setup = NULL_TAG;
  ES_cycle_entities_by_type(component, kSetupEntityType, &setup);
  // The order of the tests matters: with marked in front, a failed mark would also skip the
  // restoring call. The undo must come before the mark is deleted.
  if (switched &&
      !ZOR_ComponentAssembly_ReplaceReferenceSet(assemblies, assembly, partOccurrence, shown) &&
      marked)
    UNDO_undo_to_mark(mark);
  if (marked)
    UNDO_delete_mark(mark);
  return setup != NULL_TAG;
}

// Tests a child before going below it, and goes below even when it was taken, so nested setups are
// found too.
void MPInstanceManager::TraversePartOccurrence(tag_t partOccurrence, std::vector<tag_t>& out)
{
  for (tag_t child : OCC_ask_children_of_part_occ(partOccurrence))
  {
    if (IsMPInstance(child))
      out.push_back(child);
    TraversePartOccurrence(child, out);
  }
}

bool MPInstanceManager::GetAllMPsFromInstance(tag_t instance, std::vector<tag_t>& out)
{
  if (instance == NULL_TAG)
    return false;
  const std::size_t before = out.size();
  for (tag_t occurrence : OCC_ask_part_occs_of_instance(instance))
  {
    if (IsMPInstance(occurrence))
      out.push_back(occurrence);
    else
      TraversePartOccurrence(occurrence, out);
  }
  // Only what this call found gets an instance: what out held before may be held already.
  auto* owner = SETUP_ask_current_setup();
  // With 3 tags in out beforehand and 2 found, only indexes 3 and 4 are handled. The check catches
  // a tag appended twice in this call, as IsMPInstance knows only stored ones. Passing the count
  // as index appends.
  for (std::size_t i = before; i < out.size(); ++i)
    if (!IsMPInstanceExist(out[i]))
      SetMPInstanceItem(GetMPInstanceCount(), MPInstanceFactory::Create(owner, out[i]));
  return out.size() > before;
}

MPInstanceManager* MPInstanceManagerFactory::Create(OM::TaggedObject* owner)
{
  auto* manager = Schema::NewObject<MPInstanceManager>();
  manager->init_object(owner ? owner->Tag() : NULL_TAG);
  return manager;
}

MPInstance* MPInstanceFactory::Create(OM::TaggedObject* owner, tag_t partOccurrence)
{
  auto* instance = Schema::NewObject<MPInstance>();
  instance->InitCreate(owner, partOccurrence);
  return instance;
}
} // namespace Vorn::Cam
