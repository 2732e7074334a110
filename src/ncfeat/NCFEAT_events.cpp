// The user-defined events that the postprocessor writes before and after the feature in one
// operation: kept as a one-tag list in the feature's map of that operation.
#include "ncfeat/NCFEAT.h"

#include "cam/Param.h"
#include "cam/PathEntity.h"
#include "engine/DBC.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "sys/Assert.h"
#include "sys/Error.h"

#include <algorithm>

namespace Vorn
{
namespace
{
constexpr int kNotMachinedByOperation = 3935007;

// The feature's map has other uses too, so the shared methods below accept just these two indexes.
bool isEventIndex(int index)
{
  return index == PARAM_MAP_START_UDE || index == PARAM_MAP_END_UDE;
}
} // namespace

// Reads the one-tag list in two steps: first the count, then the tag. A list that does not hold
// exactly one tag gives null, which callers read as "no event"; this also keeps ask_map_tags from
// writing more than the single tag there is room for.
PATH_entity* NCFEAT::GetEvents(PARAM* pParamObject, int index) const
{
  DBC_REQUIRE(isEventIndex(index), "index == PARAM_MAP_START_UDE || index == PARAM_MAP_END_UDE");
  const int count = ask_num_map_tags(pParamObject, index);
  DBC_ASSERT(count <= 1);
  if (count != 1)
    return nullptr;
  tag_t tag   = NULL_TAG;
  int   found = 0;
  ask_map_tags(pParamObject, index, &tag, &found);
  OM::Object* pEvent = TAG_ask_pointer_of_tag(tag);
  DBC_ASSERT(!OM_is_stub(static_cast<const void*>(pEvent)));
  DBC_ASSERT(OM::DynamicCast<PATH_entity>(pEvent));
  DBC_ASSERT(pEvent != nullptr);
  // The cast gives null when the stored object is not a PATH_entity.
  return OM::DynamicCast<PATH_entity>(pEvent);
}

// Stores the event as the sole tag of the list. The slot must be empty beforehand, which is why
// SetStartEvents and SetEndEvents delete first.
bool NCFEAT::SetEvents(PARAM* pParamObject, PATH_entity* pEvent, int index)
{
  DBC_REQUIRE(isEventIndex(index), "index == PARAM_MAP_START_UDE || index == PARAM_MAP_END_UDE");
  DBC_REQUIRE(pParamObject != nullptr && pEvent != nullptr);
  // This lookup is made only when checking is switched on.
  if (MACH__checking_level > 0 && pParamObject)
    DBC_ASSERT(this->GetEvents(pParamObject, index) == nullptr,
               "Please delete the old event from feature before setting the new one.");
  // Null arguments also end in a plain false, before either pointer is used.
  if (!pParamObject || !pEvent)
    return false;
  std::vector<tag_t> operations;
  GetOperations(operations);
  // The operation has to be among those that machine the feature. The error is raised before
  // set_map_tags, so this call leaves the map as it was.
  if (std::find(operations.begin(), operations.end(), pParamObject->Tag()) == operations.end())
    ERROR_RAISE(kNotMachinedByOperation, "Feature is not machinined by this operation");
  const tag_t tag = pEvent->Tag();
  // An event without a tag cannot be kept in a list of tags.
  if (tag == NULL_TAG)
    return false;
  set_map_tags(pParamObject, index, &tag, 1);
  return true;
}

bool NCFEAT::DeleteEvents(PARAM* pParamObject, int index)
{
  DBC_REQUIRE(isEventIndex(index), "index == PARAM_MAP_START_UDE || index == PARAM_MAP_END_UDE");
  DBC_REQUIRE(pParamObject != nullptr);
  // Nothing stored means false and no update, so deleting twice does no harm.
  if (ask_num_map_tags(pParamObject, index) == 0)
    return false;
  // The list is emptied first, then its entry is taken out of the map, and the update runs last so
  // that it sees both changes.
  set_map_tags(pParamObject, index, nullptr, 0);
  remove_map_by_index(pParamObject, index);
  UPDATE_do_update();
  return true;
}

PATH_entity* NCFEAT::GetStartEvents(PARAM* param) const
{
  return GetEvents(param, PARAM_MAP_START_UDE);
}

PATH_entity* NCFEAT::GetEndEvents(PARAM* param) const
{
  return GetEvents(param, PARAM_MAP_END_UDE);
}

// The map owns the events it keeps: deleting the old event deletes the object. Setting the event
// that is kept already therefore keeps it as it is; deleting it first would store a deleted object.
bool NCFEAT::SetStartEvents(PARAM* pParamObject, PATH_entity* pEvents)
{
  DBC_REQUIRE(pParamObject != nullptr);
  DBC_REQUIRE(pEvents != nullptr);
  DBC_REQUIRE(pEvents != this->GetStartEvents(pParamObject));
  if (pParamObject && pEvents && pEvents == GetStartEvents(pParamObject))
    return true;
  // The result is ignored on purpose: false only says that there was no old event. Afterwards the
  // slot is empty, as SetEvents requires.
  DeleteStartEvents(pParamObject);
  return SetEvents(pParamObject, pEvents, PARAM_MAP_START_UDE);
}

bool NCFEAT::SetEndEvents(PARAM* pParamObject, PATH_entity* pEvents)
{
  DBC_REQUIRE(pParamObject != nullptr);
  DBC_REQUIRE(pEvents != nullptr);
  DBC_REQUIRE(pEvents != this->GetEndEvents(pParamObject));
  if (pParamObject && pEvents && pEvents == GetEndEvents(pParamObject))
    return true;
  // As for the start events, the slot has to be emptied before SetEvents fills it.
  DeleteEndEvents(pParamObject);
  return SetEvents(pParamObject, pEvents, PARAM_MAP_END_UDE);
}

bool NCFEAT::DeleteStartEvents(PARAM* param)
{
  return DeleteEvents(param, PARAM_MAP_START_UDE);
}

bool NCFEAT::DeleteEndEvents(PARAM* param)
{
  return DeleteEvents(param, PARAM_MAP_END_UDE);
}
} // namespace Vorn
