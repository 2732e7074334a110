/*
 * Holds the process-wide class registry through which classes and their attributes are found by
 * id, name or schema number. A ClassRegistrant describes one class; its constructor hands the
 * description to add, which checks it and assigns the ids, and its destructor takes the class out
 * again. Parents are given by name and linked later by Resolve, so a class may register before its
 * parent. Adding or removing a class marks the links stale, and the queries that depend on
 * ancestry call Resolve first.
 */
#include "om/ClassRegistrant.h"

#include "om/Object.h"
#include "om/Registry.h"
#include "sys/Error.h"

#include <algorithm>
#include <set>

namespace Vorn::OM
{
namespace
{
// Checks that the C++ member behind an attribute has the element kind and shape its type word
// declares. Link sets are decided before the switch because their dimension plays no part.
// Otherwise a single member needs the single dimension, a variable one the variable dimension, and
// a fixed array of 3 needs dimension 3. A links member under another type code is refused.
bool memberFits(const AttributeDescription& row)
{
  const MemberOps*    ops  = row.member.ops;
  const TypeCode      code = TypeCodeOf(row.typeWord);
  const std::uint32_t dim  = DimensionOf(row.typeWord);
  if (ops->element != ElementKindOf(code))
    return false;
  if (code == kTypeLinkSet)
    return ops->shape == Shape::Links;
  switch (ops->shape)
  {
  case Shape::Single:
    return dim == kDimensionSingle;
  case Shape::Fixed:
    return dim == ops->fixedCount && dim != kDimensionVariable;
  case Shape::Variable:
    return dim == kDimensionVariable;
  case Shape::Links:
    return false;
  }
  return false;
}

bool knownTypeCode(std::uint32_t typeWord)
{
  switch (TypeCodeOf(typeWord))
  {
  case kTypeLogical:
  case kTypeInteger:
  case kTypeReference:
  case kTypeDouble:
  case kTypeTag:
  case kTypeText:
  case kTypePointer:
  case kTypeUString:
  case kTypeLinkSet:
    return true;
  }
  return false;
}
} // namespace

// Built on first use, so registrants in other translation units can run in whatever order static
// initialisation takes. The registry is not deleted, so registrants destroyed at exit can still
// reach it. The host classes are added through r, since calling Get again inside this initialiser
// would re-enter it.
Registry& Registry::Get()
{
  static Registry* registry = []
  {
    auto* r = new Registry();
    r->registerHostClasses();
    return r;
  }();
  return *registry;
}

void Registry::registerHostClasses()
{
  struct HostClass
  {
    const char* name;
    const char* parent;
  };
  static const HostClass kHost[] = {
      {Object::kClassName, ""},
      {MethodicObject::kClassName, Object::kClassName},
      {StorableObject::kClassName, MethodicObject::kClassName},
      {TaggedObject::kClassName, StorableObject::kClassName},
      {VersionedObject::kClassName, TaggedObject::kClassName},
      {"RM_entity", VersionedObject::kClassName},
      {"Vorn::CSO", "RM_entity"},
      // Numbers are stored in part files: new host classes go at the end.
      {SubObject::kClassName, StorableObject::kClassName},
  };
  // Numbers follow the table order from 1, so inserting a row in the middle would renumber the
  // rows after it.
  std::uint32_t number = 1;
  for (const HostClass& c : kHost)
  {
    ClassInfo info;
    info.name        = c.name;
    info.classNumber = number++;
    // Being abstract, the host classes need no create or size callback.
    info.flags =
        kClassAbstract | (std::string(c.name) == SubObject::kClassName ? kClassSubObject : 0);
    info.parentName     = c.parent;
    info.schema         = "Vorn::OM";
    info.schemaVersion  = 1;
    info.layoutChecksum = kEmptyLayoutChecksum;
    add(std::move(info), nullptr);
  }
}

// Checks the whole description before storing it, so a rejected class leaves no trace in the
// tables. Class numbers and attribute numbers must be unique within a schema, while the class name
// must be unique across the registry. The answer is the new class id.
int Registry::add(ClassInfo info, int* classIdGlobal)
{
  if (FindByName(info.name))
    ERROR_RAISE(kErrorBadRegistration, "class %s is registered twice", info.name.c_str());
  // The id is the slot index plus one. The eight host classes take 1 to 8, so the next class gets
  // 9. Removed classes leave their slot empty, so an id is not handed out twice.
  const int id  = static_cast<int>(m_classes.size()) + 1;
  info.classId  = id;
  info.parentId = 0;
  // Collects the attribute numbers of the schema's other classes; the class's own are inserted as
  // they are checked. This catches a repeat within the class as well as one shared with another
  // class: if one class uses 1 and 2, a second class in that schema cannot use 2.
  std::set<std::uint32_t> numbers;
  for (const ClassInfo* other : classesOfSchema(info.schema))
  {
    // Part files know a class by schema and class number.
    if (other->classNumber == info.classNumber)
      ERROR_RAISE(kErrorBadRegistration, "class number %u of class %s is used by %s in schema %s",
                  info.classNumber, info.name.c_str(), other->name.c_str(), info.schema.c_str());
    for (const AttributeDescription& row : other->attributes)
      numbers.insert(row.number);
  }
  for (std::size_t i = 0; i < info.attributes.size(); ++i)
  {
    const AttributeDescription& row = info.attributes[i];
    if (!knownTypeCode(row.typeWord))
      ERROR_RAISE(kErrorBadRegistration, "attribute %s of class %s has unknown type code 0x%x",
                  row.name, info.name.c_str(), row.typeWord & 0xFFFFu);
    if (!numbers.insert(row.number).second)
      ERROR_RAISE(kErrorBadRegistration,
                  "attribute number %u of class %s is used twice in schema %s", row.number,
                  info.name.c_str(), info.schema.c_str());
    const bool noMember = (row.flags & kAttNoMember) != 0;
    // Raises when flag and member disagree, in either direction: a flagged row that has a member,
    // or an unflagged row without one.
    if (noMember != !row.member)
      ERROR_RAISE(kErrorBadRegistration, "attribute %s of class %s: %s", row.name,
                  info.name.c_str(),
                  noMember ? "an attribute without member names a member"
                           : "the attribute names no member");
    if (row.member && !memberFits(row))
      ERROR_RAISE(kErrorBadRegistration,
                  "attribute %s of class %s: member type does not fit type word 0x%x", row.name,
                  info.name.c_str(), row.typeWord);
  }
  auto owned = std::make_unique<ClassInfo>(std::move(info));
  // Fills in the attribute id variables the rows point to, so code holding them can use them once
  // registration is done.
  for (std::size_t i = 0; i < owned->attributes.size(); ++i)
    if (owned->attributes[i].attributeId)
      owned->attributes[i].attributeId->Assign(id, static_cast<int>(i));
  m_byName[owned->name] = id;
  m_classes.push_back(std::move(owned));
  m_resolved = false;
  if (classIdGlobal)
    *classIdGlobal = id;
  return id;
}

// Unknown or already removed ids are ignored. The slot is emptied rather than erased, since
// erasing it would shift the ids of later classes. The attribute id variables are reset so they no
// longer refer to this class.
void Registry::remove(int classId)
{
  if (classId < 1 || classId > static_cast<int>(m_classes.size()) || !m_classes[classId - 1])
    return;
  ClassInfo& info = *m_classes[classId - 1];
  for (AttributeDescription& row : info.attributes)
    if (row.attributeId)
      *row.attributeId = AttributeId();
  // Must come before the reset, because info lives in the slot being emptied.
  m_byName.erase(info.name);
  m_classes[classId - 1].reset();
  m_resolved = false;
  m_allAttributes.clear();
}

const ClassInfo* Registry::Find(int classId) const
{
  if (classId < 1 || classId > static_cast<int>(m_classes.size()))
    return nullptr;
  return m_classes[classId - 1].get();
}

const ClassInfo* Registry::FindByName(const std::string& name) const
{
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : Find(it->second);
}

std::vector<const ClassInfo*> Registry::classesOfSchema(const std::string& schema) const
{
  std::vector<const ClassInfo*> out;
  for (const auto& c : m_classes)
    if (c && c->schema == schema)
      out.push_back(c.get());
  return out;
}

// Links parent names to ids and drops the cached attribute lists. It does nothing while the links
// are current. The flag is set last, after both checks have passed.
void Registry::Resolve()
{
  if (m_resolved)
    return;
  for (const auto& c : m_classes)
  {
    if (!c)
      continue;
    if (c->parentName.empty())
    {
      c->parentId = 0;
      continue;
    }
    const ClassInfo* parent = FindByName(c->parentName);
    if (!parent)
      ERROR_RAISE(kErrorUnknownClass, "parent class %s of class %s is not registered",
                  c->parentName.c_str(), c->name.c_str());
    c->parentId = parent->classId;
  }
  // A parent chain must end; a loop of names is a registration fault.
  for (const auto& c : m_classes)
  {
    if (!c)
      continue;
    // A valid chain has fewer steps than there are classes: with the eight host classes alone,
    // Vorn::CSO reaches its root after six. Two classes naming each other as parent would go round
    // until the count exceeds the table size.
    int steps = 0;
    for (int p = c->parentId; p != 0; p = Find(p)->parentId)
      if (++steps > static_cast<int>(m_classes.size()))
        ERROR_RAISE(kErrorBadRegistration, "class %s is its own ancestor", c->name.c_str());
  }
  m_allAttributes.clear();
  m_resolved = true;
}

// Lists inherited attributes first, from the root down, then the class's own, and caches the
// result. With two inherited and three own attributes, the own ones sit at positions 2 to 4, yet
// their ids hold indexes 0 to 2, because an id names the declaring class and the index within it.
// An unknown class gives an empty list.
const std::vector<AttributeId>& Registry::AllAttributes(int classId)
{
  Resolve();
  auto it = m_allAttributes.find(classId);
  if (it != m_allAttributes.end())
    return it->second;
  std::vector<AttributeId> all;
  if (const ClassInfo* info = Find(classId))
  {
    if (info->parentId)
      all = AllAttributes(info->parentId);
    for (std::size_t i = 0; i < info->attributes.size(); ++i)
    {
      AttributeId id;
      id.Assign(classId, static_cast<int>(i));
      all.push_back(id);
    }
  }
  return m_allAttributes.emplace(classId, std::move(all)).first->second;
}

ClassRegistrant::ClassRegistrant(
    const char* className, int legacyNameCount, const char* const* legacyNames, int* classIdGlobal,
    std::uint32_t classNumber, std::uint32_t classFlags, const void* /*customProperties*/,
    int attributeCount, const AttributeDescription* attributes, const char* parentClassName,
    const char* schemaName, int legacySchemaCount, const char* const* legacySchemaNames,
    int schemaVersion, CreateCallback createCallback, SizeCallback sizeCallback,
    const void* /*allocationCallback*/, std::uint32_t layoutChecksum)
{
  if (!className || !*className)
    ERROR_RAISE(kErrorBadRegistration, "class registration without a name");
  ClassInfo info;
  info.name = className;
  for (int i = 0; i < legacyNameCount; ++i)
    info.legacyNames.emplace_back(legacyNames[i]);
  info.classNumber = classNumber;
  info.flags       = classFlags;
  info.parentName  = parentClassName ? parentClassName : "";
  // A class without a schema name forms a schema under its own name, so its numbers need to be
  // unique only there.
  info.schema      = schemaName ? schemaName : className;
  for (int i = 0; i < legacySchemaCount; ++i)
    info.legacySchemas.emplace_back(legacySchemaNames[i]);
  info.schemaVersion  = schemaVersion;
  info.create         = createCallback;
  info.size           = sizeCallback;
  info.layoutChecksum = layoutChecksum;
  // Objects of a concrete class must be creatable, so both callbacks are required unless the class
  // is abstract.
  if (!info.IsAbstract() && (!createCallback || !sizeCallback))
    ERROR_RAISE(kErrorBadRegistration, "concrete class %s has no create or size callback",
                className);
  info.attributes.assign(attributes, attributes + std::max(attributeCount, 0));
  m_classId = Registry::Get().add(std::move(info), classIdGlobal);
}

ClassRegistrant::~ClassRegistrant()
{
  Registry::Get().remove(m_classId);
}

const ClassInfo* FindClass(int classId)
{
  return Registry::Get().Find(classId);
}
const ClassInfo* FindClassByName(const std::string& name)
{
  return Registry::Get().FindByName(name);
}

// Finds a class by the pair stored in part files, accepting a former schema name as well as the
// current one. If classes of different schemas match, the one registered first wins.
const ClassInfo* FindClassInSchema(const std::string& schema, std::uint32_t classNumber)
{
  // Legacy schema names belong to the schema: any class of it may list them.
  const std::vector<const ClassInfo*> all             = RegisteredClasses();
  auto                                schemaAnswersTo = [&](const std::string& current)
  {
    if (current == schema)
      return true;
    for (const ClassInfo* c : all)
      if (c->schema == current && std::find(c->legacySchemas.begin(), c->legacySchemas.end(),
                                            schema) != c->legacySchemas.end())
        return true;
    return false;
  };
  for (const ClassInfo* c : all)
    if (c->classNumber == classNumber && schemaAnswersTo(c->schema))
      return c;
  return nullptr;
}

std::vector<const ClassInfo*> RegisteredClasses()
{
  std::vector<const ClassInfo*> out;
  for (const auto& c : Registry::Get().Classes())
    if (c)
      out.push_back(c.get());
  return out;
}

void ResolveClasses()
{
  Registry::Get().Resolve();
}

// A class counts as a subclass of itself. The walk ends at a root, whose parent id 0 finds no
// class; an unknown classId gives false.
bool IsSubClass(int classId, int ancestorClassId)
{
  Registry& r = Registry::Get();
  r.Resolve();
  for (const ClassInfo* c = r.Find(classId); c; c = r.Find(c->parentId))
    if (c->classId == ancestorClassId)
      return true;
  return false;
}

// Answers 0 both for a root class and for an unknown id.
int ParentClassId(int classId)
{
  Registry& r = Registry::Get();
  r.Resolve();
  const ClassInfo* c = r.Find(classId);
  return c ? c->parentId : 0;
}

const std::vector<AttributeId>& AttributesOf(int classId)
{
  return Registry::Get().AllAttributes(classId);
}

AttributeId FindAttribute(int classId, const char* name)
{
  const std::vector<AttributeId>& all = AttributesOf(classId);
  // Searches backwards so that a class's own attribute is found before an inherited one of the
  // same name.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (std::string(AttributeRow(*it).name) == name)
      return *it;
  return AttributeId();
}

// Looks at the class's own rows and not at inherited ones, so it needs no resolved parents. The
// number is the registered attribute number, not the index. Without a match the answer is a
// default id.
AttributeId FindOwnAttribute(int classId, std::uint32_t number)
{
  if (const ClassInfo* c = FindClass(classId))
    for (std::size_t i = 0; i < c->attributes.size(); ++i)
      if (c->attributes[i].number == number)
      {
        AttributeId id;
        id.Assign(classId, static_cast<int>(i));
        return id;
      }
  return AttributeId();
}

// Raises for an id whose class is gone or whose index is out of range. The reference points into
// the registry and ends with the class's registration.
const AttributeDescription& AttributeRow(const AttributeId& attribute)
{
  const ClassInfo* c = FindClass(attribute.ClassId());
  if (!c || attribute.Index() < 0 || attribute.Index() >= static_cast<int>(c->attributes.size()))
    ERROR_RAISE(kErrorBadAttribute, "attribute id (%d, %d) is not valid", attribute.ClassId(),
                attribute.Index());
  return c->attributes[static_cast<std::size_t>(attribute.Index())];
}

std::uint32_t AttributeId::Number() const
{
  return AttributeRow(*this).number;
}
const char* AttributeId::Name() const
{
  return AttributeRow(*this).name;
}
} // namespace Vorn::OM

// An unknown id gives an empty string, not null. Otherwise the pointer belongs to the registry and
// is valid while the class stays registered.
const char* OM_ask_class_name(int classId)
{
  const Vorn::OM::ClassInfo* c = Vorn::OM::FindClass(classId);
  return c ? c->name.c_str() : "";
}
