/*
 * Implements link counting, dotted member paths, deep copying and deep comparison for engine
 * objects, plus the data parts of the two list values. Reads and writes both walk the path through
 * findOwner. copy and equals handle member values themselves and leave an object's own data to
 * copyData and equalData, which the list values override. An entry in m_values carries one link,
 * so code that adds or erases an entry must link or purge with it.
 */
#include "fbm/QivObject.h"

#include "fbm/QivException.h"
#include "fbm/QivList.h"

#include <cstdio>

QivObject::QivObject(const QivClass* cls) : m_class(cls)
{
  if (!m_class)
    throw QivException("an engine object needs a class");
}

QivObject::~QivObject()
{
  for (auto& [name, value] : m_values)
    value->purge();
}

void QivObject::purge() const
{
  // The count starts at 0, so purging a never linked object takes it to -1 and deletes it, just as
  // the step from 1 to 0 does.
  if (--m_links <= 0)
    delete this;
}

namespace
{
// Cuts the head off the caller's path: "Holder.Diameter" returns "Holder" and leaves "Diameter".
// Without a dot the path becomes empty, which findOwner takes as the sign of the last segment.
std::string_view firstSegment(std::string_view& path)
{
  const auto       dot  = path.find('.');
  std::string_view head = path.substr(0, dot);
  path                  = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  return head;
}

const QivClassMember* requireMember(const QivObject& object, std::string_view name)
{
  const QivClassMember* member = object.getClass()->getMember(name);
  if (!member)
    throw QivException("class " + object.getClass()->getName() + " has no member '" +
                       std::string(name) + "'");
  return member;
}
} // namespace

// The object that holds the last segment of the path (null when one on the way has no value);
// `last` receives that segment.
const QivObject* QivObject::findOwner(std::string_view path, std::string_view& last) const
{
  const QivObject* owner = this;
  for (;;)
  {
    std::string_view head = firstSegment(path);
    // Checked before the value lookup, so an undeclared name raises instead of looking like a
    // member without a value.
    requireMember(*owner, head);
    if (path.empty())
    {
      last = head;
      return owner;
    }
    auto it = owner->m_values.find(std::string(head));
    if (it == owner->m_values.end())
      return nullptr;
    owner = it->second;
  }
}

const QivObject* QivObject::getMemberValue(std::string_view path) const
{
  std::string_view last;
  const QivObject* owner = findOwner(path, last);
  if (!owner)
    return nullptr;
  auto it = owner->m_values.find(std::string(last));
  return it == owner->m_values.end() ? nullptr : it->second;
}

QivObject* QivObject::getMemberValue(std::string_view path)
{
  return const_cast<QivObject*>(static_cast<const QivObject*>(this)->getMemberValue(path));
}

void QivObject::setMemberValue(std::string_view path, QivObject* value)
{
  // A refused value that nobody else links is released, so `setMemberValue(p, new ...)` never
  // leaks.
  QivLinked        hold(value);
  std::string_view last;
  auto*            owner = const_cast<QivObject*>(findOwner(path, last));
  if (!owner)
    throw QivException("no object holds member path '" + std::string(path) + "' of " +
                       m_class->getName());
  const QivClassMember* member = requireMember(*owner, last);
  if (value && !value->getClass()->isCompatible(member->getType()))
    throw QivException("member '" + std::string(last) + "' of " + owner->m_class->getName() +
                       " takes a " + member->getType()->getName() + ", not a " +
                       value->getClass()->getName());
  // For a new object the holder's link makes 1 and this one 2; when the holder ends, the member's
  // own link remains.
  if (value)
    value->link();
  auto it = owner->m_values.find(std::string(last));
  if (it != owner->m_values.end())
  {
    QivObject* old = it->second;
    // emplace would not overwrite an existing key, so the old entry has to go first; with a null
    // value the member then stays cleared.
    owner->m_values.erase(it);
    old->purge();
  }
  if (value)
    owner->m_values.emplace(std::string(last), value);
}

void QivObject::setMemberDefaultValues()
{
  // Each default is copied, so the object gets its own value rather than the one the class member
  // holds.
  for (const auto& [name, member] : m_class->getMembers())
    if (!m_values.count(name) && member->getDefaultValue())
      setMemberValue(name, member->getDefaultValue()->copy());
}

QivObject* QivObject::copy() const
{
  QivObject* result = m_class->createObject();
  try
  {
    result->copyData(*this);
    for (const auto& [name, value] : m_values)
    {
      QivObject* item =
          value->getClass()->getHolding() == QivClass::Holding::Shared ? value : value->copy();
      // Takes a fresh copy from 0 links to 1, and gives a shared value one more.
      item->link();
      result->m_values.emplace(name, item);
    }
  }
  catch (...)
  {
    // The result is still unlinked, so this purge deletes it and releases the members copied so
    // far.
    result->purge();
    throw;
  }
  return result;
}

bool QivObject::equals(const QivObject& other) const
{
  if (this == &other)
    return true;
  // The class check must come before equalData, whose list versions cast the other object
  // unchecked. Equal sizes let the loop below search in one direction only.
  if (m_class != other.m_class || m_values.size() != other.m_values.size() || !equalData(other))
    return false;
  for (const auto& [name, value] : m_values)
  {
    auto it = other.m_values.find(name);
    if (it == other.m_values.end() || !value->equals(*it->second))
      return false;
  }
  return true;
}

void QivObject::copyData(const QivObject&) {}

bool QivObject::equalData(const QivObject&) const
{
  return true;
}

namespace QivDetail
{
void throwBadIndex(std::size_t index, std::size_t size)
{
  throw QivException("list index " + std::to_string(index) + " is outside 1.." +
                     std::to_string(size));
}
} // namespace QivDetail

void QivObjListValue::copyData(const QivObject& source)
{
  const auto& from = static_cast<const QivObjListValue&>(source).m_items;
  m_items.clear();
  for (QivObject* item : from)
  {
    if (item->getClass()->getHolding() == QivClass::Holding::Shared)
      m_items.append(item);
    else
    {
      // The copy starts unlinked; the holder keeps it alive until append has added the list's own
      // link, the only one left afterwards.
      QivLinked copy(item->copy());
      m_items.append(copy.get());
    }
  }
}

bool QivObjListValue::equalData(const QivObject& other) const
{
  const auto& theirs = static_cast<const QivObjListValue&>(other).m_items;
  // Also keeps theirs.get(i) from raising on a shorter list.
  if (theirs.size() != m_items.size())
    return false;
  for (std::size_t i = 1; i <= m_items.size(); ++i)
    if (!m_items.get(i)->equals(*theirs.get(i)))
      return false;
  return true;
}

void QivListValue::copyData(const QivObject& source)
{
  const auto& from = static_cast<const QivListValue&>(source);
  m_integers       = from.m_integers;
  m_doubles        = from.m_doubles;
  m_strings        = from.m_strings;
}

bool QivListValue::equalData(const QivObject& other) const
{
  const auto& theirs = static_cast<const QivListValue&>(other);
  // Reals compare exactly, so a NaN makes a list differ even from its own copy.
  return m_integers == theirs.m_integers && m_doubles == theirs.m_doubles &&
         m_strings == theirs.m_strings;
}
