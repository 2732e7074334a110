#pragma once
// The object store behind ObjectStore.h, Undo.h and Update.h (internal to the object model and
// the part files; the library uses the public calls).

#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/Object.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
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

// Values by tag. The store's own tags are handed out one after the other, so their values sit in
// pages of consecutive tags (a page goes when its last value does) and are found without hashing;
// foreign tags are few and far apart and are hashed.
template <class T> class TagTable
{
public:
  T* find(tag_t tag)
  {
    if (IsForeignTag(tag))
    {
      auto it = m_foreign.find(tag);
      return it == m_foreign.end() ? nullptr : &it->second;
    }
    const std::size_t page = tag / kPageSize;
    if (page >= m_pages.size() || !m_pages[page])
      return nullptr;
    Page& p = *m_pages[page];
    return p.present[tag % kPageSize] ? &p.slots[tag % kPageSize] : nullptr;
  }
  const T* find(tag_t tag) const { return const_cast<TagTable*>(this)->find(tag); }
  // The value under the tag, made empty when there was none.
  T& operator[](tag_t tag)
  {
    if (IsForeignTag(tag))
      return m_foreign[tag];
    const std::size_t page = tag / kPageSize;
    if (page >= m_pages.size())
      m_pages.resize(page + 1);
    if (!m_pages[page])
      m_pages[page] = std::make_unique<Page>();
    Page&       p    = *m_pages[page];
    std::size_t slot = tag % kPageSize;
    if (!p.present[slot])
    {
      p.present[slot] = true;
      ++p.used;
    }
    return p.slots[slot];
  }
  void erase(tag_t tag)
  {
    if (IsForeignTag(tag))
    {
      m_foreign.erase(tag);
      return;
    }
    const std::size_t page = tag / kPageSize;
    if (page >= m_pages.size() || !m_pages[page])
      return;
    Page&       p    = *m_pages[page];
    std::size_t slot = tag % kPageSize;
    if (!p.present[slot])
      return;
    p.present[slot] = false;
    p.slots[slot]   = T();
    if (--p.used == 0)
      m_pages[page].reset();
  }
  void clear()
  {
    m_pages.clear();
    m_foreign.clear();
  }

private:
  static constexpr std::size_t kPageSize = 512;
  struct Page
  {
    T                      slots[kPageSize] = {};
    std::bitset<kPageSize> present;
    std::size_t            used = 0;
  };
  std::vector<std::unique_ptr<Page>> m_pages;
  std::unordered_map<tag_t, T>       m_foreign;
};

// Who refers to one object, in the order the references were made. Most objects have one
// referrer or none: the first is kept in place, more go to a vector.
class ReferrerList
{
public:
  using value_type = std::pair<tag_t, AttributeId>;

  const value_type* begin() const { return m_size <= 1 ? &m_one : m_many.data(); }
  const value_type* end() const { return begin() + m_size; }
  std::size_t       size() const { return m_size; }
  bool              empty() const { return m_size == 0; }
  void              emplace_back(tag_t holder, const AttributeId& attribute)
  {
    if (m_size == 0)
      m_one = value_type(holder, attribute);
    else
    {
      if (m_size == 1)
      {
        m_many.clear();
        m_many.push_back(m_one);
      }
      m_many.emplace_back(holder, attribute);
    }
    ++m_size;
  }
  void erase(const value_type* position)
  {
    const std::size_t index = static_cast<std::size_t>(position - begin());
    if (index >= m_size)
      return;
    if (m_size == 1)
      m_one = value_type();
    else
    {
      m_many.erase(m_many.begin() + static_cast<std::ptrdiff_t>(index));
      if (m_size == 2)
      {
        m_one = m_many.front();
        m_many.clear();
      }
    }
    --m_size;
  }

private:
  value_type              m_one;
  std::vector<value_type> m_many; // every referrer once there are two or more
  std::size_t             m_size = 0;
};

// The references one object holds, per attribute (class id, row index), in a short list: an
// object holds references in a few attributes at most.
class OutgoingReferences
{
public:
  using Key        = std::pair<int, int>;
  using value_type = std::pair<Key, std::vector<tag_t>>;
  using iterator   = std::vector<value_type>::iterator;

  iterator begin() { return m_entries.begin(); }
  iterator end() { return m_entries.end(); }
  bool     empty() const { return m_entries.empty(); }
  iterator find(const Key& key)
  {
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const value_type& e) { return e.first == key; });
  }
  std::vector<tag_t>& operator[](const Key& key)
  {
    auto it = find(key);
    if (it != m_entries.end())
      return it->second;
    if (m_entries.empty())
      m_entries.reserve(2);
    return m_entries.emplace_back(key, std::vector<tag_t>()).second;
  }
  void erase(iterator position) { m_entries.erase(position); }
  void erase(const Key& key)
  {
    auto it = find(key);
    if (it != m_entries.end())
      m_entries.erase(it);
  }

private:
  std::vector<value_type> m_entries;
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
    if (IsForeignTag(tag))
    {
      auto it = m_foreign.find(tag);
      return it == m_foreign.end() ? nullptr : it->second;
    }
    const std::size_t page = tag / kPageSize;
    return page < m_pages.size() && m_pages[page] ? m_pages[page]->slots[tag % kPageSize] : nullptr;
  }
  bool        contains(tag_t tag) const { return find(tag) != nullptr; }
  std::size_t objectCount() const { return m_count; }
  // Every live object, in no particular order.
  template <class F> void forEachObject(F&& visit) const
  {
    for (const auto& page : m_pages)
      if (page)
        for (Object* object : page->slots)
          if (object)
            visit(object);
    for (const auto& [tag, object] : m_foreign)
      visit(object);
  }

  // Raw value access (no journal); writes re-index the attribute.
  Value readValue(const Object* object, const AttributeId& attribute) const;
  void  writeValue(Object* object, const AttributeId& attribute, const Value& value);
  void  setDefaults(Object* object);

  // Reverse references.
  void reindexAttribute(Object* object, const AttributeId& attribute);
  // Appends one element to a variable reference array held by a member and indexes that one
  // reference only, as reindexAttribute would after the whole array was written: appending n
  // elements one by one then costs n, not n squared.
  void                appendReference(Object* object, const AttributeId& attribute, tag_t value);
  void                reindexObject(Object* object);
  void                unindexObject(tag_t tag);
  const ReferrerList* referrersOf(tag_t target) const;

  ObjectSnapshot snapshot(const Object* object) const;
  void           restoreValues(Object* object, const ObjectSnapshot& snap);
  Object*        revive(const ObjectSnapshot& snap);

  // The part new objects join (set by the part context).
  tag_t creationPart = NULL_TAG;

  void reset();

private:
  Store() = default;

  void insertObject(tag_t tag, Object* object);
  void eraseObject(tag_t tag);

  tag_t m_nextTag = 1;
  // The store's own tags are handed out one after the other, so their objects are found in pages
  // of consecutive tags (a page goes when its last object does); foreign tags are few and far
  // apart and are hashed.
  static constexpr std::size_t kPageSize = 1024;
  struct Page
  {
    Object*     slots[kPageSize] = {};
    std::size_t used             = 0;
  };
  std::vector<std::unique_ptr<Page>> m_pages;
  std::unordered_map<tag_t, Object*> m_foreign;
  std::size_t                        m_count = 0;
  // target -> (holder, attribute) in the order the references were made
  TagTable<ReferrerList> m_referrers;
  // holder -> targets it references, per attribute (for re-indexing)
  TagTable<OutgoingReferences> m_outgoing;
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
