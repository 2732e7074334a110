#pragma once
// An object of the knowledge engine: a feature, an operation, a tool, or a value (a number, a
// text, a frame, a list). Objects are counted references: whoever keeps an object links it and
// purges it when done; the last purge deletes it. A new object from createObject is not linked;
// purging it unlinked deletes it.
//
// Member values are found by path ("Position", "Holder.Diameter"); a member without a value
// answers null. A member holds a link to its value. copy() is deep for owned classes: the copy's
// member values are copies too, shared ones (tools, setups) are referred to again.

#include "fbm/QivClass.h"

#include <map>
#include <string>
#include <string_view>

class QivObject
{
public:
  explicit QivObject(const QivClass* cls);
  virtual ~QivObject();
  QivObject(const QivObject&)            = delete;
  QivObject& operator=(const QivObject&) = delete;

  const QivClass* getClass() const { return m_class; }

  void link() const { ++m_links; }
  // Drops one link; the object is deleted when none is left.
  void purge() const;
  int  getLinkCount() const { return m_links; }

  // The value at the dotted path; null when a member on the way has no value. A name that no
  // member of the class on the way declares raises QivException.
  const QivObject* getMemberValue(std::string_view path) const;
  QivObject*       getMemberValue(std::string_view path);
  // Sets (null: clears) the value at the path. The member must exist and the value's class be
  // compatible with it, else QivException; every object on the way must have a value already. A
  // refused value that nothing else links is released.
  void setMemberValue(std::string_view path, QivObject* value);
  // Every member of the class that has no value gets a copy of its default, where it has one.
  void setMemberDefaultValues();
  // Own member values by name.
  const std::map<std::string, QivObject*>& getMemberValues() const { return m_values; }

  // A deep copy (see above), not linked.
  QivObject* copy() const;
  // Same class, same values (members and the object's own data) in depth.
  bool equals(const QivObject& other) const;

protected:
  // Copies the object's own data (not the members) from `source`, of the same class.
  virtual void copyData(const QivObject& source);
  virtual bool equalData(const QivObject& other) const;

private:
  const QivObject* findOwner(std::string_view path, std::string_view& last) const;

  const QivClass*                   m_class;
  mutable int                       m_links = 0;
  std::map<std::string, QivObject*> m_values;
};

// Keeps one link to an object for the scope of a holder.
class QivLinked
{
public:
  explicit QivLinked(QivObject* object = nullptr) : m_object(object)
  {
    if (m_object)
      m_object->link();
  }
  ~QivLinked()
  {
    if (m_object)
      m_object->purge();
  }
  QivLinked(const QivLinked&)            = delete;
  QivLinked& operator=(const QivLinked&) = delete;
  QivObject* get() const { return m_object; }
  QivObject* operator->() const { return m_object; }

private:
  QivObject* m_object;
};
