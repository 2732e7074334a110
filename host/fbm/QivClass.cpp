#include "fbm/QivClass.h"

#include "fbm/QivException.h"
#include "fbm/QivObject.h"
#include "fbm/QivValues.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

QivClassMember::QivClassMember(std::string name, const QivClass* type, const QivClass* owner)
    : m_name(std::move(name)), m_type(type), m_owner(owner)
{
}

QivClassMember::~QivClassMember()
{
  if (m_default)
    m_default->purge();
}

void QivClassMember::setDefaultValue(QivObject* value)
{
  QivLinked hold(value);
  if (value && !value->getClass()->isCompatible(m_type))
    throw QivException("the default value of member '" + m_name + "' is a " +
                       value->getClass()->getName() + ", not a " + m_type->getName());
  if (value)
    value->link();
  if (m_default)
    m_default->purge();
  m_default = value;
}

std::function<bool(const QivClassMember*)> QivClassMember::byType(const QivClass* type,
                                                                  bool            derived)
{
  return [type, derived](const QivClassMember* member)
  { return derived ? member->getType()->inherits(type) : member->getType() == type; };
}

QivClass::QivClass(std::string packageName, std::string simpleName, const QivClass* super)
    : m_packageName(std::move(packageName)), m_simpleName(std::move(simpleName)),
      m_name(m_packageName.empty() ? m_simpleName : m_packageName + "." + m_simpleName),
      m_super(super)
{
  if (m_super)
    const_cast<QivClass*>(m_super)->m_subClasses.push_back(this);
}

QivClass::~QivClass()
{
  if (m_super)
  {
    auto& siblings = const_cast<QivClass*>(m_super)->m_subClasses;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  for (auto& [name, value] : m_classValues)
    value->purge();
}

bool QivClass::inherits(const QivClass* other) const
{
  if (!other)
    return false;
  for (const QivClass* cls = this; cls; cls = cls->m_super)
    if (cls == other)
      return true;
  return false;
}

const QivClassMember* QivClass::getMember(std::string_view name, bool inherited) const
{
  for (const QivClass* cls = this; cls; cls = inherited ? cls->m_super : nullptr)
  {
    const char* at  = cls->m_memberNames.data();
    const char* end = at + cls->m_memberNames.size();
    for (std::size_t i = 0; at < end; ++i)
    {
      std::uint32_t length = 0;
      std::memcpy(&length, at, sizeof length);
      at += sizeof length;
      if (length == name.size() && std::memcmp(at, name.data(), length) == 0)
        return cls->m_members[i].get();
      at += length;
    }
  }
  return nullptr;
}

QivClass::MemberMap QivClass::getMembers(bool inherited) const
{
  return selectMembers([](const QivClassMember*) { return true; }, inherited);
}

QivClass::MemberMap
QivClass::selectMembers(const std::function<bool(const QivClassMember*)>& predicate,
                        bool                                              inherited) const
{
  MemberMap members;
  for (const QivClass* cls = this; cls; cls = inherited ? cls->m_super : nullptr)
    for (const auto& member : cls->m_members)
      if (!members.count(member->getName()) && predicate(member.get()))
        members.emplace(member->getName(), member.get());
  return members;
}

QivClassMember* QivClass::appendMember(std::string name, const QivClass* type)
{
  if (!type)
    throw QivException("member '" + name + "' of class " + getName() + " has no class");
  if (name.empty())
    throw QivException("a member of class " + getName() + " has no name");
  if (getMember(name))
    throw QivException("class " + getName() + " declares member '" + name + "' twice");
  if (name.size() > UINT32_MAX)
    throw QivException("a member name of class " + getName() + " is too long");
  auto member = std::make_unique<QivClassMember>(std::move(name), type, this);
  // Room for a few members at first: most classes declare few.
  if (m_members.size() == m_members.capacity())
    m_members.reserve(std::max<std::size_t>(4, 2 * m_members.size()));
  const std::string_view kept   = member->getName();
  const std::uint32_t    length = static_cast<std::uint32_t>(kept.size());
  const std::size_t      before = m_memberNames.size();
  if (m_memberNames.capacity() < before + sizeof length + kept.size())
    m_memberNames.reserve(std::max<std::size_t>(64, 2 * (before + sizeof length + kept.size())));
  m_memberNames.append(reinterpret_cast<const char*>(&length), sizeof length).append(kept);
  // Cannot throw: room was made above.
  m_members.push_back(std::move(member));
  return m_members.back().get();
}

const QivObject* QivClass::getClassValue(std::string_view name) const
{
  for (const QivClass* cls = this; cls; cls = cls->m_super)
  {
    auto it = cls->m_classValues.find(std::string(name));
    if (it != cls->m_classValues.end())
      return it->second;
  }
  return nullptr;
}

void QivClass::setClassValue(const std::string& name, QivObject* value)
{
  if (value)
    value->link();
  auto it = m_classValues.find(name);
  if (it != m_classValues.end())
  {
    it->second->purge();
    m_classValues.erase(it);
  }
  if (value)
    m_classValues.emplace(name, value);
}

QivObject* QivClass::createObject() const
{
  if (m_abstract)
    throw QivException("class " + getName() + " is abstract and has no objects");
  for (const QivClass* cls = this; cls; cls = cls->m_super)
    if (cls->m_factory)
      return cls->m_factory(this);
  throw QivException("class " + getName() + " cannot make objects");
}

bool QivClass::isBaseType() const
{
  return inherits(QivIntegerClass::getInstance()) || inherits(QivDoubleClass::getInstance()) ||
         inherits(QivBooleanClass::getInstance()) || inherits(QivStringClass::getInstance());
}

std::vector<const QivClass*>
QivClass::getSubClasses(const std::function<bool(const QivClass*)>& predicate, bool recursive) const
{
  std::vector<const QivClass*> found;
  for (const QivClass* sub : m_subClasses)
  {
    if (predicate(sub))
      found.push_back(sub);
    if (recursive)
    {
      auto below = sub->getSubClasses(predicate, true);
      found.insert(found.end(), below.begin(), below.end());
    }
  }
  return found;
}

std::function<bool(const QivClass*)> QivClass::byIsAbstract(bool isAbstract)
{
  return [isAbstract](const QivClass* cls) { return cls->isAbstract() == isAbstract; };
}
