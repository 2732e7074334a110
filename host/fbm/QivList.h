#pragma once
// The engine's lists. QivObjList holds engine objects and keeps one link to each while it holds
// it, so a list owns its items together with whoever else links them. QivList holds plain values
// (entity numbers of a feature's geometry). Both count from 1, as the rule language does; an index
// outside 1..size raises QivException.
//
// A member whose class is a list class ("Qiv.ObjList<...>", "Qiv.List<...>") holds a list value
// object (QivObjListValue, QivListValue) that carries such a list.

#include "fbm/QivException.h"
#include "fbm/QivObject.h"
#include "fbm/QivUcString.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace QivDetail
{
[[noreturn]] void throwBadIndex(std::size_t index, std::size_t size);
}

template <class T> class QivObjList;

template <class T> class QivObjList<T*>
{
public:
  QivObjList() = default;
  QivObjList(const QivObjList& other) : m_items(other.m_items) { linkAll(); }
  QivObjList& operator=(const QivObjList& other)
  {
    if (this != &other)
    {
      QivObjList copy(other);
      std::swap(m_items, copy.m_items);
    }
    return *this;
  }
  ~QivObjList() { clear(); }

  std::size_t size() const { return m_items.size(); }
  bool        empty() const { return m_items.empty(); }
  // The item at a 1-based index.
  T* get(std::size_t index) const
  {
    if (index < 1 || index > m_items.size())
      QivDetail::throwBadIndex(index, m_items.size());
    return m_items[index - 1];
  }
  T* getFirst() const { return empty() ? nullptr : m_items.front(); }
  T* getLast() const { return empty() ? nullptr : m_items.back(); }
  // Appends and links the item; null is ignored.
  void append(T* item)
  {
    if (!item)
      return;
    item->link();
    m_items.push_back(item);
  }
  void append(const QivObjList& other)
  {
    for (T* item : other.m_items)
      append(item);
  }
  // Removes the item at a 1-based index and drops the list's link to it.
  void remove(std::size_t index)
  {
    T* item = get(index);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index - 1));
    item->purge();
  }
  // Removes every occurrence of the item.
  void removeItem(const T* item)
  {
    for (std::size_t i = m_items.size(); i >= 1; --i)
      if (m_items[i - 1] == item)
        remove(i);
  }
  void clear()
  {
    std::vector<T*> items;
    std::swap(items, m_items);
    for (T* item : items)
      item->purge();
  }
  bool contains(const T* item) const
  {
    return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
  }
  // The first item the predicate selects, or null.
  T* find(const std::function<bool(const T*)>& predicate) const
  {
    for (T* item : m_items)
      if (predicate(item))
        return item;
    return nullptr;
  }
  template <class Less> void sort(Less less)
  {
    std::stable_sort(m_items.begin(), m_items.end(), less);
  }

  auto                   begin() const { return m_items.begin(); }
  auto                   end() const { return m_items.end(); }
  const std::vector<T*>& items() const { return m_items; }

private:
  void linkAll()
  {
    for (T* item : m_items)
      item->link();
  }
  std::vector<T*> m_items;
};

template <class T> class QivList
{
public:
  QivList() = default;
  QivList(std::initializer_list<T> items) : m_items(items) {}
  std::size_t size() const { return m_items.size(); }
  bool        empty() const { return m_items.empty(); }
  const T&    get(std::size_t index) const
  {
    if (index < 1 || index > m_items.size())
      QivDetail::throwBadIndex(index, m_items.size());
    return m_items[index - 1];
  }
  void                  append(T item) { m_items.push_back(std::move(item)); }
  void                  clear() { m_items.clear(); }
  auto                  begin() const { return m_items.begin(); }
  auto                  end() const { return m_items.end(); }
  const std::vector<T>& items() const { return m_items; }
  bool                  operator==(const QivList& other) const = default;

private:
  std::vector<T> m_items;
};

// A list held as a member value: objects of a "Qiv.ObjList<item:element>" class.
class QivObjListValue : public QivObject
{
public:
  explicit QivObjListValue(const QivClass* cls) : QivObject(cls) {}
  QivObjList<QivObject*>&       items() { return m_items; }
  const QivObjList<QivObject*>& items() const { return m_items; }

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  QivObjList<QivObject*> m_items;
};

// Plain values held as a member value: objects of a "Qiv.List<item>" class. The item class says
// which of the three lists holds the values: Qiv.Integer the integers, Qiv.Double the reals,
// Qiv.String the texts.
class QivListValue : public QivObject
{
public:
  explicit QivListValue(const QivClass* cls) : QivObject(cls) {}
  QivList<long>&              integers() { return m_integers; }
  const QivList<long>&        integers() const { return m_integers; }
  QivList<double>&            doubles() { return m_doubles; }
  const QivList<double>&      doubles() const { return m_doubles; }
  QivList<QivUcString>&       strings() { return m_strings; }
  const QivList<QivUcString>& strings() const { return m_strings; }

protected:
  void copyData(const QivObject& source) override;
  bool equalData(const QivObject& other) const override;

private:
  QivList<long>        m_integers;
  QivList<double>      m_doubles;
  QivList<QivUcString> m_strings;
};
