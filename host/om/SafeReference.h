#pragma once
// Holding an object without owning it, for code that keeps an object across calls it does not
// control (a command object of the rule engine keeps its interpreter, a tool cache keeps record
// sets between generations): the holder must notice when someone else deleted the object and must
// never reach freed memory.
//
//   SafeTag            a tag that reads NULL_TAG once the host deleted its object
//   CoreSafeReference  an object pointer that reads null once the object was deleted
//
// Both hold the object's tag and look it up on every read. Tags are never given out twice in a
// process (ObjectStore.h), so a stale tag can only name nothing: no object that takes the place of
// a deleted one is ever answered. An object that undo brings back under its old tag is the same
// object again, and both read it again. A tag of a foreign entity (a kernel body) reads as long as
// its entity lives, whether or not its object has been made yet.
//
// Reading costs one look-up in the object store; neither holds a lock, nor tells the object that it
// is held, nor keeps it alive.

#include "om/Object.h"
#include "om/OmTypes.h"

namespace Vorn::OM
{
class SafeTag
{
public:
  SafeTag() = default;
  explicit SafeTag(tag_t tag) : m_tag(tag) {}
  explicit SafeTag(const Object* object);

  // The tag while its object lives; NULL_TAG once it was deleted (or when none was given).
  tag_t Get() const;
  bool  IsAlive() const { return Get() != NULL_TAG; }
  // The tag as it was given, alive or not (to order and compare holders).
  tag_t Held() const { return m_tag; }
  void  Reset(tag_t tag = NULL_TAG) { m_tag = tag; }

  friend bool operator==(const SafeTag& a, const SafeTag& b) { return a.m_tag == b.m_tag; }
  friend bool operator!=(const SafeTag& a, const SafeTag& b) { return a.m_tag != b.m_tag; }
  friend bool operator<(const SafeTag& a, const SafeTag& b) { return a.m_tag < b.m_tag; }

private:
  tag_t m_tag = NULL_TAG;
};

class CoreSafeReference
{
public:
  CoreSafeReference() = default;
  explicit CoreSafeReference(const Object* object) : m_tag(object) {}

  // The object while it lives; null once it was deleted (or when none was given).
  Object*               Get() const;
  template <class T> T* GetAs() const { return dynamic_cast<T*>(Get()); }
  bool                  IsValid() const { return Get() != nullptr; }
  tag_t                 Tag() const { return m_tag.Get(); }
  // Holds nothing from now on; the object itself is left alone.
  void Release() { m_tag.Reset(); }
  void Reset(const Object* object) { m_tag = SafeTag(object); }

private:
  SafeTag m_tag;
};
} // namespace Vorn::OM
