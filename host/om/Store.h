#pragma once
// The object store behind ObjectStore.h, Undo.h and Update.h (internal to the object model and
// the part files; the library uses the public calls).

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/Object.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vorn::OM
{
// The host data of an object (friend of Object).
struct ObjectAccess
{
  static int&                        ClassId(Object& o) { return o.m_omClassId; }
  static tag_t&                      Tag(Object& o) { return o.m_omTag; }
  static tag_t&                      Part(Object& o) { return o.m_omPart; }
  static tag_t&                      Owner(Object& o) { return o.m_omOwner; }
  static std::uint8_t&               State(Object& o) { return o.m_omState; }
  static bool&                       Stub(Object& o) { return o.m_omStub; }
  static UString&                    Name(Object& o) { return o.m_omName; }
  static std::map<int, Value>&       Optional(Object& o);
  static const std::map<int, Value>* OptionalIfAny(const Object& o) { return o.m_omOptional.get(); }
  static void                        ClearOptional(Object& o) { o.m_omOptional.reset(); }
};

// Everything an object holds: enough to bring it back after deletion or to put its values back.
struct ObjectSnapshot
{
  tag_t                tag     = NULL_TAG;
  int                  classId = 0;
  tag_t                part    = NULL_TAG;
  tag_t                owner   = NULL_TAG;
  std::uint8_t         state   = 0;
  bool                 stub    = false;
  UString              name;
  std::vector<Value>   values; // AttributesOf(classId) order; empty Value for rows without member
  std::map<int, Value> optional;
};

class Store
{
public:
  static Store& Get();

  // Creation and destruction of the C++ object (no hooks, no journal, no index).
  Object* construct(int classId, tag_t tag, int memoryType, void* data);
  void    free(Object* object);
  tag_t   newTag();
  // Foreign tags (OmTypes.h) are the owning service's: they never move the next tag.
  void reserveTagsBelow(tag_t tag)
  {
    if (!IsForeignTag(tag - 1))
      m_nextTag = std::max(m_nextTag, tag);
  }

  Object* find(tag_t tag) const
  {
    auto it = m_objects.find(tag);
    return it == m_objects.end() ? nullptr : it->second;
  }
  const std::unordered_map<tag_t, Object*>& objects() const { return m_objects; }

  // Raw value access (no journal); writes re-index the attribute.
  Value readValue(const Object* object, const AttributeId& attribute) const;
  void  writeValue(Object* object, const AttributeId& attribute, const Value& value);
  void  setDefaults(Object* object);

  // Reverse references.
  void reindexAttribute(Object* object, const AttributeId& attribute);
  // Appends one element to a variable reference array held by a member and indexes that one
  // reference only, as reindexAttribute would after the whole array was written: appending n
  // elements one by one then costs n, not n squared.
  void appendReference(Object* object, const AttributeId& attribute, tag_t value);
  void reindexObject(Object* object);
  void unindexObject(tag_t tag);
  const std::vector<std::pair<tag_t, AttributeId>>* referrersOf(tag_t target) const;

  ObjectSnapshot snapshot(const Object* object) const;
  void           restoreValues(Object* object, const ObjectSnapshot& snap);
  Object*        revive(const ObjectSnapshot& snap);

  // The part new objects join (set by the part context).
  tag_t creationPart = NULL_TAG;

  void reset();

private:
  Store() = default;

  tag_t                              m_nextTag = 1;
  std::unordered_map<tag_t, Object*> m_objects;
  // target -> (holder, attribute) in the order the references were made
  std::unordered_map<tag_t, std::vector<std::pair<tag_t, AttributeId>>> m_referrers;
  // holder -> targets it references, per attribute (for re-indexing)
  std::unordered_map<tag_t, std::map<std::pair<int, int>, std::vector<tag_t>>> m_outgoing;
};

// Journal hooks (Undo.cpp).
void JournalCreated(const Object* object);
void JournalDeleted(const ObjectSnapshot& snap);
void JournalReset();
bool JournalReplaying(); // undo is putting objects back
// Update log hooks (Update.cpp).
void UpdateLogForget(tag_t tag);
void UpdateLogReset();
void UpdateLogDropPending();

// Run by ResetSessionForTesting after the store is emptied (the part context clears itself).
void AddSessionResetHook(void (*hook)());

// How a stub gets its data: the part layer installs PART_load_on_demand here.
using LoadOnDemandFn = int (*)(tag_t object, int options);
void           SetLoadOnDemandHook(LoadOnDemandFn hook);
LoadOnDemandFn LoadOnDemandHook();

// Is the element kind a reference held by tag (types 4, 9, 0x12)?
bool IsReferenceRow(const AttributeDescription& row);
// Runs the deletion of the objects with their owned sub-objects (Update.cpp).
void DeleteObjectsNow(const std::vector<tag_t>& tags);
} // namespace Vorn::OM
