#pragma once
// A sequence that keeps its first few elements inside itself and moves to the heap only past
// them: the few members and class values of a class, the one or two conditions of a mapping rule,
// read in their thousands from a knowledge file, cost no block of their own. Holds elements whose
// moves cannot throw.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class T, std::size_t N> class QivSmallVector
{
  static_assert(N > 0);
  static_assert(std::is_nothrow_move_constructible_v<T>);

public:
  using value_type     = T;
  using iterator       = T*;
  using const_iterator = const T*;
  using size_type      = std::size_t;

  QivSmallVector() = default;
  QivSmallVector(std::initializer_list<T> items)
  {
    reserve(items.size());
    for (const T& item : items)
      emplace_back(item);
  }
  QivSmallVector(const QivSmallVector& other)
  {
    reserve(other.m_size);
    for (const T& item : other)
      emplace_back(item);
  }
  QivSmallVector(QivSmallVector&& other) noexcept { take(other); }
  QivSmallVector& operator=(const QivSmallVector& other)
  {
    if (this != &other)
    {
      QivSmallVector copy(other);
      clear();
      release();
      take(copy);
    }
    return *this;
  }
  QivSmallVector& operator=(QivSmallVector&& other) noexcept
  {
    if (this != &other)
    {
      clear();
      release();
      take(other);
    }
    return *this;
  }
  ~QivSmallVector()
  {
    clear();
    release();
  }

  size_type size() const { return m_size; }
  bool      empty() const { return m_size == 0; }
  size_type capacity() const { return m_capacity; }

  iterator       begin() { return m_data; }
  iterator       end() { return m_data + m_size; }
  const_iterator begin() const { return m_data; }
  const_iterator end() const { return m_data + m_size; }

  T&       operator[](size_type i) { return m_data[i]; }
  const T& operator[](size_type i) const { return m_data[i]; }
  T&       front() { return m_data[0]; }
  const T& front() const { return m_data[0]; }
  T&       back() { return m_data[m_size - 1]; }
  const T& back() const { return m_data[m_size - 1]; }

  void reserve(size_type capacity)
  {
    if (capacity <= m_capacity)
      return;
    T* block = std::allocator<T>().allocate(capacity);
    for (size_type i = 0; i < m_size; ++i)
    {
      ::new (static_cast<void*>(block + i)) T(std::move(m_data[i]));
      m_data[i].~T();
    }
    release();
    m_data     = block;
    m_capacity = capacity;
  }

  template <class... Args> T& emplace_back(Args&&... args)
  {
    if (m_size == m_capacity)
    {
      // Made before the move, so a throwing constructor leaves the sequence as it was.
      T item(std::forward<Args>(args)...);
      reserve(2 * m_capacity);
      return *::new (static_cast<void*>(m_data + m_size++)) T(std::move(item));
    }
    ::new (static_cast<void*>(m_data + m_size)) T(std::forward<Args>(args)...);
    return m_data[m_size++];
  }
  // Inserts before `at`; the elements from there on move up by one.
  template <class... Args> iterator emplace(const_iterator at, Args&&... args)
  {
    const size_type place = static_cast<size_type>(at - begin());
    emplace_back(std::forward<Args>(args)...);
    std::rotate(begin() + place, end() - 1, end());
    return begin() + place;
  }
  iterator erase(const_iterator at)
  {
    const size_type place = static_cast<size_type>(at - begin());
    std::move(begin() + place + 1, end(), begin() + place);
    m_data[--m_size].~T();
    return begin() + place;
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }

  void clear()
  {
    std::destroy(begin(), end());
    m_size = 0;
  }

  bool operator==(const QivSmallVector& other) const
  {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

private:
  bool     onHeap() const { return m_data != inlineData(); }
  T*       inlineData() { return std::launder(reinterpret_cast<T*>(m_inline)); }
  const T* inlineData() const { return std::launder(reinterpret_cast<const T*>(m_inline)); }
  // Gives back a heap block (the elements are gone) and returns to the inline room.
  void release()
  {
    if (onHeap())
      std::allocator<T>().deallocate(m_data, m_capacity);
    m_data     = inlineData();
    m_capacity = N;
  }
  // Takes the elements of `other` (whose own are gone or moved), leaving it empty and inline.
  void take(QivSmallVector& other) noexcept
  {
    if (other.onHeap())
    {
      m_data           = other.m_data;
      m_capacity       = other.m_capacity;
      m_size           = other.m_size;
      other.m_data     = other.inlineData();
      other.m_capacity = N;
      other.m_size     = 0;
      return;
    }
    for (size_type i = 0; i < other.m_size; ++i)
    {
      ::new (static_cast<void*>(m_data + i)) T(std::move(other.m_data[i]));
      other.m_data[i].~T();
    }
    m_size       = other.m_size;
    other.m_size = 0;
  }

  alignas(T) unsigned char m_inline[N * sizeof(T)];
  T*        m_data     = inlineData();
  size_type m_size     = 0;
  size_type m_capacity = N;
};
