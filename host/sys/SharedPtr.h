#pragma once
// The host's reference-counted pointer.
//
// Services hand out objects that several holders keep at once (a filter made by a factory and
// kept by a dialog and a feature listing, an access-direction test shared by the filters that use
// it, a body interface asked of a feature): the object goes when the last pointer to it goes.
// Counting is thread-safe as the standard library's is, though the host calls everything on one
// thread.
//
// A pointer built from a raw pointer takes ownership and deletes through the type it was built
// from, so SharedPtr<IFilter> p(new SomeFilter) deletes a SomeFilter even if IFilter's destructor
// were not virtual. Objects of the object model are never held here: the object model owns them.
//
// Memory::DynamicCast answers a pointer sharing the same count when the object is of the asked
// type (an interface the object also implements, or a subclass), and an empty pointer otherwise.

#include <cstddef>
#include <memory>
#include <utility>

namespace Vorn::Memory
{
template <class T> class SharedPtr
{
public:
  SharedPtr() = default;
  SharedPtr(std::nullptr_t) {}
  template <class Y> explicit SharedPtr(Y* object) : m_ptr(object) {}
  template <class Y> SharedPtr(const SharedPtr<Y>& other) : m_ptr(other.m_ptr) {}
  template <class Y> SharedPtr(SharedPtr<Y>&& other) : m_ptr(std::move(other.m_ptr)) {}

  T*       get() const { return m_ptr.get(); }
  T*       operator->() const { return m_ptr.get(); }
  T&       operator*() const { return *m_ptr; }
  bool     IsNull() const { return !m_ptr; }
  explicit operator bool() const { return static_cast<bool>(m_ptr); }
  long     use_count() const { return m_ptr.use_count(); }
  void     reset() { m_ptr.reset(); }

  template <class Y> friend bool operator==(const SharedPtr& a, const SharedPtr<Y>& b)
  {
    return a.get() == b.get();
  }
  friend bool operator==(const SharedPtr& a, std::nullptr_t) { return !a.m_ptr; }

private:
  template <class Y> friend class SharedPtr;
  template <class U, class Y> friend SharedPtr<U> DynamicCast(const SharedPtr<Y>& from);

  explicit SharedPtr(std::shared_ptr<T> ptr) : m_ptr(std::move(ptr)) {}

  std::shared_ptr<T> m_ptr;
};

template <class U, class Y> SharedPtr<U> DynamicCast(const SharedPtr<Y>& from)
{
  return SharedPtr<U>(std::dynamic_pointer_cast<U>(from.m_ptr));
}
} // namespace Vorn::Memory
