#include "feature_sets/NavUtils_Interfaces.h"

namespace Vorn::NavUtils
{
void IManager::GroupEntries()
{
  std::vector<ILeafEntry*> entries;
  GetAllEntries(entries);
  for (ILeafEntry* leaf : entries)
    GroupEntry(leaf);
}

void IManager::FilterEntries()
{
  std::vector<ILeafEntry*> entries;
  GetAllEntries(entries);
  for (ILeafEntry* leaf : entries)
    FilterEntry(leaf);
}

void IManager::UndoFilterOfEntries()
{
  std::vector<ILeafEntry*> entries;
  GetAllEntries(entries);
  for (ILeafEntry* leaf : entries)
    if (leaf)
      leaf->SetFilteredOut(false);
}

void IManager::GroupEntry(ILeafEntry* leaf)
{
  IGroupEntry* node = GetRootObject();
  if (!leaf || !node)
    return;
  std::vector<int> columns;
  GetGroupElements(columns);
  for (int column : columns)
  {
    IAttribute*  value = leaf->GetAttribute(column);
    IGroupEntry* found = nullptr;
    for (int i = 0, n = node->GetChildEntryCount(); i < n && !found; ++i)
    {
      auto* group = dynamic_cast<IGroupEntry*>(node->GetChildEntry(i));
      if (!group)
        continue;
      IAttribute* groupValue = group->GetAttribute(0);
      if (groupValue && groupValue->GetIndex() == column && groupValue->Compare(value))
        found = group;
    }
    if (!found && value)
    {
      found = CreateGroupEntry(value);
      if (found)
        node->AddChildEntry(found);
    }
    if (found)
      node = found;
  }
  node->AddChildEntry(leaf);
}

void IManager::FilterEntry(ILeafEntry* leaf)
{
  IFilter* filter = GetFilter();
  if (!filter || !leaf)
    return;
  bool matches = true;
  for (int i = 0, n = filter->GetFilterCriterionCount(); i < n; ++i)
  {
    const IFilterCriterion* criterion = filter->GetFilterCriterion(i);
    if (!criterion)
      continue;
    if (criterion->GetValueType() == IFilterCriterion::kTextValue)
    {
      const IAttribute* value = leaf->GetAttribute(criterion->GetIndex());
      matches = criterion->MeetsFilterCriterionString(value ? value->GetStringValue() : UString());
    }
    const bool hides =
        criterion->GetCriterionOperator() == IFilterCriterion::kHideMatching ? matches : !matches;
    if (hides)
    {
      leaf->SetFilteredOut(true);
      return;
    }
  }
  leaf->SetFilteredOut(false);
}
} // namespace Vorn::NavUtils
