/*
 * Keeps a tree of generated objects with the messages attached to them, and prints it to the
 * listing window. Registering stores an object's record and links it under its parent; counting
 * and listing then walk down those links from a given object. The walks do not look for loops, so
 * an object must not become its own ancestor. Messages are stored apart from the records and can
 * be added before the object is registered.
 */
#include "process/Cam_GeneratedObjectRegister.h"

#include "process/Cam_FeatureProcessDebug.h"

#include "sys/Assert.h"
#include "sys/ListingWindow.h"

#include <cstddef>

namespace Vorn::Cam
{
void GeneratedObjectRegister::Reset()
{
  m_active = false;
  m_messages.clear();
  m_records.clear();
  m_children.clear();
}

// Only fills the caller's record; the object enters the tree when that record is passed to
// RegisterObject.
void GeneratedObjectRegister::FillObjectRecord(ObjectRecord& record, const char* kind,
                                               const char* name, ObjectPtr parent, const char* rule,
                                               const char* extra)
{
  record.kind   = UString(kind);
  record.name   = UString(name);
  record.parent = parent;
  record.rule   = UString(rule);
  record.extra  = UString(extra);
}

void GeneratedObjectRegister::RegisterObject(ObjectPtr pObject, const ObjectRecord& record)
{
  ERROR_ASSERT(pObject != NULL);
  if (!pObject)
    return;
  // An object hangs under one parent: registered again under another, it leaves the former
  // one, so the listing shows it once, where its record says.
  if (const auto former = m_records.find(pObject);
      former != m_records.end() && former->second.parent != record.parent)
    if (const auto siblings = m_children.find(former->second.parent); siblings != m_children.end())
      siblings->second.erase(pObject);
  // Replaced after the unlinking above, which still needs the former parent from the old record.
  m_records[pObject] = record;
  m_children[record.parent].insert(pObject);
}

void GeneratedObjectRegister::AddMessage(ObjectPtr pObject, const UString& text, int level)
{
  ERROR_ASSERT(pObject != NULL);
  if (!pObject)
    return;
  m_messages[pObject].push_back({level, text});
}

// An object with 2 messages and two children with 1 and 3 gives 6 with recurse and 2 without.
// Levels are not considered.
int GeneratedObjectRegister::CountMessages(ObjectPtr object, bool recurse) const
{
  // An unregistered object counts as 0, even if messages were added for it, and its children are
  // not visited.
  if (!m_records.count(object))
    return 0;
  const auto messages = m_messages.find(object);
  int        count = messages == m_messages.end() ? 0 : static_cast<int>(messages->second.size());
  if (recurse)
    if (const auto children = m_children.find(object); children != m_children.end())
      for (ObjectPtr child : children->second)
        count += CountMessages(child, true);
  return count;
}

const GeneratedObjectRegister::ObjectRecord*
GeneratedObjectRegister::FindRecord(ObjectPtr object) const
{
  const auto found = m_records.find(object);
  return found == m_records.end() ? nullptr : &found->second;
}

// Name "A" and kind "B" give "A(B)". Without a name the label is empty, even if a kind is set.
UString GeneratedObjectRegister::label(const ObjectRecord& record)
{
  if (record.name.empty())
    return UString();
  if (record.kind.empty())
    return record.name;
  return UString::Format("%s(%s)", record.name.utf8(), record.kind.utf8());
}

// Prints nothing unless the listing window is open. The starting path holds just the direct
// parent's label, not the whole chain above it.
void GeneratedObjectRegister::ListResults(ObjectPtr object, bool recurse, bool atMost) const
{
  if (!LISTUI_ask_uf_lwin_open())
    return;
  const int           listingLevel = 1;
  UString             path, rule;
  const ObjectRecord* record = FindRecord(object);
  if (record)
  {
    rule = record->rule;
    if (const ObjectRecord* parent = record->parent ? FindRecord(record->parent) : nullptr)
      path = label(*parent);
  }
  list(object, path, rule, recurse, atMost, listingLevel);
}

// The rule is taken by value because an object's own rule replaces it for its subtree; an object
// without one shows the rule inherited from above.
void GeneratedObjectRegister::list(ObjectPtr object, const UString& path, UString rule,
                                   bool recurse, bool atMost, int listingLevel) const
{
  UString childPath = path;
  UString name;
  if (const ObjectRecord* record = FindRecord(object))
  {
    if (!record->rule.empty())
      rule = record->rule;
    name      = label(*record);
    childPath = path + UString("->") + name;
  }
  if (const auto messages = m_messages.find(object); messages != m_messages.end())
  {
    bool headed = false;
    for (const Message& message : messages->second)
    {
      // Level 1 is listed; with atMost, lower levels such as 0 are too.
      if (!(message.level == listingLevel || (atMost && message.level <= listingLevel)))
        continue;
      // The heading waits for the first message that passes the filter, so an object without one
      // prints nothing itself, though its children are still visited.
      if (!headed)
      {
        if (!path.empty())
          FeatureProcessDebug::ListingPrint(this, "\n%s->", path.utf8());
        if (!rule.empty())
          FeatureProcessDebug::ListingPrint(this, "%s[Rule: %s]", name.utf8(), rule.utf8());
        else
          FeatureProcessDebug::ListingPrint(this, "%s", name.utf8());
        headed = true;
      }
      FeatureProcessDebug::ListingPrint(this, "%s%s", "    ", message.text.utf8());
    }
  }
  if (recurse)
    if (const auto children = m_children.find(object); children != m_children.end())
      for (ObjectPtr child : children->second)
        list(child, childPath, rule, true, atMost, listingLevel);
}
} // namespace Vorn::Cam
