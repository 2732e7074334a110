/*
 * Builds the class tree of the object model and answers look-ups along it. A class enters itself
 * in its super's subclass list when made and leaves it when destroyed, so a super has to outlive
 * its subclasses. appendMember records a member twice, as an owned object in m_members and as an
 * entry in a packed name block with a mask bit, and findMember reads just the packed form.
 * Look-ups of members, class values and factories start at the class itself and climb, so the
 * nearest definition wins. Default and class values are linked when stored and purged when
 * replaced or when their holder ends.
 */
#include "fbm/QivClass.h"

#include "fbm/QivException.h"
#include "fbm/QivObject.h"
#include "fbm/QivSameText.h"
#include "fbm/QivValues.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

QivClassMember::QivClassMember(std::string name, const QivClass* type, const QivClass* owner)
    : m_name(std::move(name)), m_type(type), m_owner(owner)
{
}

// Gives up the link that setDefaultValue took.
QivClassMember::~QivClassMember()
{
  if (m_default)
    m_default->purge();
}

namespace
{
// The getters return references, so the text for "not given" has to outlive the call.
const std::string& noField()
{
  static const std::string empty;
  return empty;
}
} // namespace

const std::string& QivClassMember::getRole() const
{
  return m_fields ? m_fields->first : noField();
}

void QivClassMember::setRole(std::string role)
{
  // Role and unit field share one block, made by whichever is set first; the other then reads as
  // an empty text.
  if (!m_fields)
    m_fields = std::make_unique<std::pair<std::string, std::string>>();
  m_fields->first = std::move(role);
}

const std::string& QivClassMember::getUnitField() const
{
  return m_fields ? m_fields->second : noField();
}

void QivClassMember::setUnitField(std::string unitField)
{
  if (!m_fields)
    m_fields = std::make_unique<std::pair<std::string, std::string>>();
  m_fields->second = std::move(unitField);
}

void QivClassMember::setNiceName(std::string niceName)
{
  // An empty name drops the own text, and getNiceName falls back to the member's name.
  if (niceName.empty())
    m_niceName.reset();
  else if (m_niceName)
    *m_niceName = std::move(niceName);
  else
    m_niceName = std::make_unique<std::string>(std::move(niceName));
}

void QivClassMember::setDefaultValue(QivObject* value)
{
  // Holds the value through the type check, so a new value that nobody has linked yet is let go
  // when the check throws.
  QivLinked hold(value);
  if (value && !value->getClass()->isCompatible(m_type))
    throw QivException("the default value of member '" + m_name + "' is a " +
                       value->getClass()->getName() + ", not a " + m_type->getName());
  // The new value is linked before the old one is purged: when both are the same object, the other
  // order could end it in between.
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
    : m_super(super), m_packageName(std::move(packageName)), m_simpleName(std::move(simpleName))
{
  // Made at its size in one go: most qualified names are past what a string keeps in itself.
  if (m_packageName.empty())
    m_name = m_simpleName;
  else
  {
    // For "feature" and "HOLE_ROUND_STRAIGHT" this is 7 + 1 + 19 = 27 characters.
    m_name.reserve(m_packageName.size() + 1 + m_simpleName.size());
    m_name.append(m_packageName).append(1, '.').append(m_simpleName);
  }
  // The super comes in as const, yet its subclass list has to grow, hence the cast. The list holds
  // plain pointers and owns nothing.
  if (m_super)
  {
    // Room for a few subclasses at once: a block for each doubling costs more than the words
    // it spares.
    auto& siblings = const_cast<QivClass*>(m_super)->m_subClasses;
    if (siblings.empty())
      siblings.reserve(8);
    siblings.push_back(this);
  }
}

QivClass::~QivClass()
{
  if (m_super)
  {
    // A library ends its classes last made first, so the class is nearly always its super's
    // last subclass.
    auto& siblings = const_cast<QivClass*>(m_super)->m_subClasses;
    if (!siblings.empty() && siblings.back() == this)
      siblings.pop_back();
    else
      siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // Ends the links taken by setClassValue. The members need no step here: m_members ends them
  // through their deleter.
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

// Gives a word with exactly one of its 64 bits set. Different names may share a bit, so a set bit
// in a class's mask means "perhaps" and a clear one means "certainly not".
std::uint64_t QivClass::memberBit(std::string_view name)
{
  // Names of one class often differ only in a trailing number ("DIAMETER_1", "DIAMETER_2"):
  // the length and the last letters choose the bit, read as one word where the name allows.
  const std::size_t n   = name.size();
  std::uint64_t     key = n;
  if (n >= 4)
  {
    // "DIAMETER_1" and "DIAMETER_2" both have length 10, but their tails "ER_1" and "ER_2" differ.
    // The copy avoids an unaligned read; the byte order does not matter, since masks stay in
    // memory.
    std::uint32_t tail = 0;
    std::memcpy(&tail, name.data() + n - 4, sizeof tail);
    key ^= std::uint64_t{tail} << 8;
  }
  else
    for (std::size_t i = 0; i < n; ++i)
      key = key * 131 + static_cast<unsigned char>(name[i]);
  // The shift leaves the top six bits of the product, a number from 0 to 63.
  return std::uint64_t{1} << ((key * 0x9E3779B97F4A7C15ull) >> 58);
}

const QivClassMember* QivClass::getMember(std::string_view name, bool inherited) const
{
  return findMember(name, memberBit(name), inherited);
}

// Walks from this class upwards and returns the first match. The caller works out the bit once,
// and it serves for every class on the way.
const QivClassMember* QivClass::findMember(std::string_view name, std::uint64_t bit,
                                           bool inherited) const
{
  for (const QivClass* cls = this; cls; cls = inherited ? cls->m_super : nullptr)
  {
    if (!(cls->m_memberMask & bit))
      continue;
    const char* at  = cls->memberNames();
    const char* end = at + cls->m_memberNamesSize;
    while (at < end)
    {
      // Names of any length put the entries at odd addresses, so length and address are copied out
      // rather than read in place.
      std::uint32_t length = 0;
      std::memcpy(&length, at + sizeof(QivClassMember*), sizeof length);
      const char* text = at + sizeof(QivClassMember*) + sizeof length;
      if (length == name.size() && QivSameText({text, length}, name))
      {
        QivClassMember* member = nullptr;
        std::memcpy(&member, at, sizeof member);
        return member;
      }
      // Steps to the next entry. With 8-byte pointers, "DEPTH" takes 8 + 4 + 5 = 17 bytes.
      at = text + length;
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
  // The nearest class is visited first, so a name already in the map keeps that class's member.
  MemberMap members;
  for (const QivClass* cls = this; cls; cls = inherited ? cls->m_super : nullptr)
    for (const auto& member : cls->m_members)
      if (!members.count(member->getName()) && predicate(member.get()))
        members.emplace(member->getName(), member.get());
  return members;
}

// Does all that can throw before it changes the name block's size, the mask or m_members, so a
// failed call declares nothing.
QivClassMember* QivClass::appendMember(std::string name, const QivClass* type)
{
  if (!type)
    throw QivException("member '" + name + "' of class " + getName() + " has no class");
  if (name.empty())
    throw QivException("a member of class " + getName() + " has no name");
  // Taken now, because the name is moved into the member further down.
  const std::uint64_t bit = memberBit(name);
  // The search covers this class and its ancestors, not its subclasses: a super's members are to
  // be declared before those of the classes below it.
  if (findMember(name, bit, true))
    throw QivException("class " + getName() + " declares member '" + name + "' twice");
  const std::size_t before = m_memberNamesSize;
  const std::size_t after  = before + sizeof(QivClassMember*) + sizeof(std::uint32_t) + name.size();
  if (after > UINT32_MAX)
    throw QivException("a member name of class " + getName() + " is too long");
  MemberPtr member;
  // The first two members are built in m_memberRoom. Their count picks the free slot, which holds
  // because members are appended and not taken out.
  if (m_members.size() < kInlineMembers)
    member =
        MemberPtr(new (m_memberRoom[m_members.size()]) QivClassMember(std::move(name), type, this));
  else
    member = MemberPtr(new QivClassMember(std::move(name), type, this));
  // Room for a few members at first: most classes declare few.
  if (m_members.size() == m_members.capacity())
    m_members.reserve(std::max<std::size_t>(4, 2 * m_members.size()));
  if (after > m_memberNamesCapacity)
  {
    // Doubling keeps later appends cheap. When the 72 bytes inside the object are outgrown by a
    // need of 80, the block becomes max(160, 144) = 160 bytes.
    const std::size_t capacity = std::max<std::size_t>(2 * after, 2 * m_memberNamesCapacity);
    if (capacity > UINT32_MAX)
      throw QivException("a member name of class " + getName() + " is too long");
    auto block = std::make_unique<char[]>(capacity);
    // Has to come before the new block is stored: memberNames() still gives the old place here.
    std::memcpy(block.get(), memberNames(), before);
    m_memberNamesHeap     = std::move(block);
    m_memberNamesCapacity = static_cast<std::uint32_t>(capacity);
  }
  // The parameter was moved from, so the text is read from the member.
  const std::string_view kept   = member->getName();
  const std::uint32_t    length = static_cast<std::uint32_t>(kept.size());
  char*                  at     = m_memberNamesHeap ? m_memberNamesHeap.get() : m_memberNamesInline;
  const QivClassMember*  address = member.get();
  std::memcpy(at + before, &address, sizeof address);
  std::memcpy(at + before + sizeof address, &length, sizeof length);
  std::memcpy(at + before + sizeof address + sizeof length, kept.data(), kept.size());
  m_memberNamesSize = static_cast<std::uint32_t>(after);
  m_memberMask |= bit;
  // Cannot throw: room was made above.
  m_members.push_back(std::move(member));
  return m_members.back().get();
}

namespace
{
// The place of a name in a class's values, or where it would go.
template <class Values> auto classValueAt(Values& values, std::string_view name)
{
  // The entries are sorted by name, and inserting at the returned place keeps them so.
  return std::lower_bound(values.begin(), values.end(), name,
                          [](const auto& entry, std::string_view key)
                          { return entry.first < key; });
}
} // namespace

const QivObject* QivClass::getOwnClassValue(std::string_view name) const
{
  const auto it = classValueAt(m_classValues, name);
  return it != m_classValues.end() && it->first == name ? it->second : nullptr;
}

const QivObject* QivClass::getClassValue(std::string_view name) const
{
  for (const QivClass* cls = this; cls; cls = cls->m_super)
    if (cls->m_classValues.empty())
      continue;
    else if (const QivObject* value = cls->getOwnClassValue(name))
      return value;
  return nullptr;
}

// Null is not stored as a value, so a look-up can take null for "none here" and go on to the
// super.
void QivClass::setClassValue(const std::string& name, QivObject* value)
{
  const auto it    = classValueAt(m_classValues, name);
  const bool found = it != m_classValues.end() && it->first == name;
  if (!found)
  {
    if (value)
    {
      m_classValues.emplace(it, name, value);
      value->link();
    }
    return;
  }
  // The old value is purged last, when the entry no longer refers to it and the new value has its
  // link. Setting the same object again therefore leaves it alive.
  QivObject* old = it->second;
  if (value)
  {
    value->link();
    it->second = value;
  }
  else
    m_classValues.erase(it);
  old->purge();
}

const std::string& QivClass::systemOwnership()
{
  static const std::string system = "System";
  return system;
}

void QivClass::setOwnership(std::string ownership)
{
  // The usual owner is stored as null, which spares a string per class.
  if (ownership == systemOwnership())
    m_ownership.reset();
  else if (m_ownership)
    *m_ownership = std::move(ownership);
  else
    m_ownership = std::make_unique<std::string>(std::move(ownership));
}

void QivClass::setFactory(Factory factory)
{
  if (factory)
    m_factory = std::make_unique<Factory>(std::move(factory));
  else
    m_factory.reset();
}

QivObject* QivClass::createObject() const
{
  // Only the class's own flag counts: a class below an abstract one can have objects.
  if (m_abstract)
    throw QivException("class " + getName() + " is abstract and has no objects");
  // The ancestor's factory gets this class, not the ancestor. A class below "Fbm.Feature" thus
  // gets an engine feature that carries the derived class.
  for (const QivClass* cls = this; cls; cls = cls->m_super)
    if (cls->m_factory)
      return (*cls->m_factory)(this);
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
    // The walk goes below a subclass even when the predicate turned that subclass down.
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
