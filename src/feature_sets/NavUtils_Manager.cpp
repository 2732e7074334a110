#include "feature_sets/NavUtils_Interfaces.h"

#include "om/ObjectStore.h"

#include <string>
#include <unordered_map>

namespace Vorn::NavUtils
{
namespace
{
// The key under which equal values of the framework's text and tag attributes meet; empty for
// values of other kinds, which are found by a scan.
std::string groupKey(const IAttribute* value)
{
  if (!value)
    return std::string();
  switch (value->GetValueType())
  {
  case IAttribute::kText:
    return std::to_string(value->GetIndex()) + ":t:" + value->GetStringValue().str();
  case IAttribute::kTag:
    return std::to_string(value->GetIndex()) + ":g:" + std::to_string(value->GetTagValue());
  }
  return std::string();
}
} // namespace

struct IManager::GroupIndex
{
  // Nodes and groups by tag: tags are never given twice, so a deleted group is never mistaken for
  // a new one.
  struct Node
  {
    int                                    indexed = 0; // children looked at so far
    std::unordered_map<std::string, tag_t> groups;      // first group of each key
  };
  std::unordered_map<tag_t, Node> nodes;

  Node& refreshed(IGroupEntry* node)
  {
    Node&     entry = nodes[node->GetBaseOMObject()->Tag()];
    const int count = node->GetChildEntryCount();
    if (count < entry.indexed)
    {
      // The node lost children: index it afresh, keeping the table's size for the new groups.
      entry.groups.clear();
      entry.indexed = 0;
    }
    for (; entry.indexed < count; ++entry.indexed)
      if (auto* group = dynamic_cast<IGroupEntry*>(node->GetChildEntry(entry.indexed)))
      {
        const std::string key = groupKey(group->GetAttribute(0));
        if (!key.empty())
          entry.groups.emplace(key, group->GetBaseOMObject()->Tag());
      }
    return entry;
  }
};

IManager::IManager()  = default;
IManager::~IManager() = default;

void IManager::GroupEntries()
{
  std::vector<ILeafEntry*> entries;
  GetAllEntries(entries);
  if (entries.empty())
    return;
  // The columns and the root are the same for every entry: asked for once.
  std::vector<int> columns;
  GetGroupElements(columns);
  IGroupEntry* root = GetRootObject();
  for (ILeafEntry* leaf : entries)
    placeEntry(leaf, root, columns);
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
  IGroupEntry* root = GetRootObject();
  if (!leaf || !root)
    return;
  std::vector<int> columns;
  GetGroupElements(columns);
  placeEntry(leaf, root, columns);
}

void IManager::placeEntry(ILeafEntry* leaf, IGroupEntry* root, const std::vector<int>& columns)
{
  if (!leaf || !root)
    return;
  IGroupEntry* node = root;
  for (int column : columns)
  {
    IAttribute*       value   = leaf->GetAttribute(column);
    IGroupEntry*      found   = nullptr;
    GroupIndex::Node* indexed = nullptr;
    const std::string key     = groupKey(value);
    if (!key.empty())
    {
      if (!m_groupIndex)
        m_groupIndex = std::make_unique<GroupIndex>();
      indexed                = &m_groupIndex->refreshed(node);
      const auto  it         = indexed->groups.find(key);
      auto*       group      = it == indexed->groups.end()
                                   ? nullptr
                                   : dynamic_cast<IGroupEntry*>(TAG_ask_pointer_of_tag(it->second));
      IAttribute* groupValue = group ? group->GetAttribute(0) : nullptr;
      if (groupValue && groupValue->Compare(value))
        found = group;
    }
    for (int i = 0, n = node->GetChildEntryCount(); i < n && !found && key.empty(); ++i)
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
      {
        const int before = node->GetChildEntryCount();
        node->AddChildEntry(found);
        // The new group is the node's last child: index it now instead of reading it back.
        if (indexed && indexed->indexed == before && node->GetChildEntryCount() == before + 1)
        {
          indexed->groups.emplace(key, found->GetBaseOMObject()->Tag());
          indexed->indexed = before + 1;
        }
      }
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
