/*
 * Each call here turns stored tags into live objects, so a node keeps no pointers to its children
 * or to its value. The manager appends groups and leaves to a node and reads them back by
 * position. Hiding is worked out on demand: the question passes down through child groups until
 * one visible entry is found.
 */
#include "feature_sets/NavUtils_GroupEntry.h"

#include "om/ObjectStore.h"
#include "om/Update.h"

namespace Vorn::NavUtils
{
IAttribute* GroupEntry::GetAttribute(int)
{
  return dynamic_cast<IAttribute*>(TAG_ask_pointer_of_tag(m_groupAttribute));
}

bool GroupEntry::IsFilteredOut() const
{
  if (m_childEntries.empty())
    return true;
  for (tag_t child : m_childEntries)
  {
    // A child whose tag gives no entry is passed over, so a group holding just such children
    // counts as hidden.
    const auto* entry = dynamic_cast<const IEntry*>(TAG_ask_pointer_of_tag(child));
    if (entry && !entry->IsFilteredOut())
      return false;
  }
  return true;
}

UString GroupEntry::GetDisplayName() const
{
  const auto* attribute = dynamic_cast<const IAttribute*>(TAG_ask_pointer_of_tag(m_groupAttribute));
  return attribute ? attribute->GetStringValue() : UString("Root");
}

int GroupEntry::GetChildEntryCount() const
{
  return static_cast<int>(m_childEntries.size());
}

IEntry* GroupEntry::GetChildEntry(int index) const
{
  const int count = GetChildEntryCount();
  if (index < 0 || index >= count)
    OM::ThrowIndexOutOfRange(index, 0, count);
  return dynamic_cast<IEntry*>(TAG_ask_pointer_of_tag(m_childEntries[std::size_t(index)]));
}

void GroupEntry::AddChildEntry(IEntry* entry)
{
  if (!entry)
    return;
  // The current count is the first free slot: with 3 children, at 0 to 2, the new one goes to 3.
  OM::PointerVla::SetTwoWayPointerValue(this, m_childEntriesAttId, GetChildEntryCount(),
                                        entry->GetBaseOMObject());
}

void GroupEntry::RemoveAllChildEntries()
{
  if (!m_childEntries.empty())
    OM_vset_array_length(this, m_childEntriesAttId, 0);
}

OM::UpdateResult GroupEntry::update()
{
  return m_groupAttribute != NULL_TAG && m_childEntries.empty() ? OM::UpdateResult::OutOfDate
                                                                : OM::UpdateResult::Unchanged;
}

void GroupEntry::implement_destroy()
{
  // Leaves fail the cast and are not logged. The loop reads the array, so it has to run before the
  // array is emptied.
  for (tag_t child : m_childEntries)
    if (auto* group = dynamic_cast<GroupEntry*>(TAG_ask_pointer_of_tag(child)))
      UPDATE_log_object_to_delete(group);
  RemoveAllChildEntries();
}

GroupEntry* GroupEntryFactory::Create(OM::TaggedObject* owner, IAttribute* groupAttribute)
{
  auto* group = Cam::Schema::NewObject<GroupEntry>();
  group->init_object(owner ? owner->Tag() : NULL_TAG);
  if (groupAttribute)
    OM::SetReferencedObject(group, GroupEntry::m_groupAttributeAttId,
                            groupAttribute->GetBaseOMObject());
  return group;
}
} // namespace Vorn::NavUtils
