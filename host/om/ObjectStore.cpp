/*
 * Keeps the session's objects in a table addressed by tag and gives checked access to their
 * attributes, whether a value sits in a member or among the object's optional values.
 * Store::construct makes an object, setDefaults or a snapshot fills it, and free takes it out
 * again. The public setters check the attribute row, call OM__log and only then change the value;
 * where references change, the reverse index follows. That index has two halves that must agree:
 * m_outgoing maps a holder to its targets, m_referrers a target to its holders. Tags fall into two
 * ranges, local ones numbered here and foreign ones whose objects a hook can create on demand.
 */
#include "om/ObjectStore.h"

#include "om/Registry.h"
#include "om/Store.h"
#include "om/Undo.h"
#include "sys/Error.h"

#include <algorithm>
#include <new>

namespace Vorn::OM
{
namespace
{
// Wording for the type error in writeValue. The switch has no default, so compilers can warn when
// an enumerator is added without a case; a value outside the enumeration ends at "?".
const char* kindName(ElementKind kind)
{
  switch (kind)
  {
  case ElementKind::Logical:
    return "logical";
  case ElementKind::Integer:
    return "integer";
  case ElementKind::Double:
    return "double";
  case ElementKind::Tag:
    return "tag";
  case ElementKind::Text:
    return "text";
  case ElementKind::UStr:
    return "UString";
  case ElementKind::Pointer:
    return "pointer";
  }
  return "?";
}

// Tests for the exact variant alternative and converts nothing: an int offered to a Double
// attribute is refused, even though it would fit.
bool scalarIs(const Scalar& s, ElementKind kind)
{
  switch (kind)
  {
  case ElementKind::Logical:
    return std::holds_alternative<bool>(s);
  case ElementKind::Integer:
    return std::holds_alternative<int>(s);
  case ElementKind::Double:
    return std::holds_alternative<double>(s);
  case ElementKind::Tag:
    return std::holds_alternative<tag_t>(s);
  case ElementKind::Text:
    return std::holds_alternative<std::string>(s);
  case ElementKind::UStr:
    return std::holds_alternative<UString>(s);
  case ElementKind::Pointer:
    return std::holds_alternative<void*>(s);
  }
  return false;
}

// The untyped pointer must point to a value of the C++ type that belongs to the kind, except that
// Text takes the characters themselves. A null pointer gives the zero or empty value of the kind,
// which OM_vset_array_length uses for padding. Pointer ignores the argument and gives null.
Scalar defaultScalar(ElementKind kind, const void* value)
{
  switch (kind)
  {
  case ElementKind::Logical:
    return value ? *static_cast<const bool*>(value) : false;
  case ElementKind::Integer:
    return value ? *static_cast<const int*>(value) : 0;
  case ElementKind::Double:
    return value ? *static_cast<const double*>(value) : 0.0;
  case ElementKind::Tag:
    return value ? *static_cast<const tag_t*>(value) : NULL_TAG;
  case ElementKind::Text:
    return std::string(value ? static_cast<const char*>(value) : "");
  case ElementKind::UStr:
    return value ? *static_cast<const UString*>(value) : UString();
  case ElementKind::Pointer:
    return static_cast<void*>(nullptr);
  }
  return 0;
}

// Row index of an attribute within the object's class attribute list, checked.
const AttributeDescription& checkedRow(const Object* object, const AttributeId& attribute)
{
  if (!object)
    ERROR_RAISE(kErrorUnknownTag, "no object given for attribute access");
  // The attribute's class must be the object's class or one of its bases, so an inherited
  // attribute passes and one of a sibling class raises. The public calls come through here first
  // because the Store methods behind them look up the row without this check.
  if (!attribute.IsValid() || !IsSubClass(object->ClassId(), attribute.ClassId()))
    ERROR_RAISE(kErrorBadAttribute, "attribute id (%d, %d) does not belong to class %s",
                attribute.ClassId(), attribute.Index(), object->ClassName());
  return AttributeRow(attribute);
}

const void* memberOf(const Object* object, const AttributeDescription& row)
{
  // The const_cast only satisfies the accessor's signature; callers get a const pointer back and
  // just read through it.
  return row.member.address(const_cast<Object*>(object));
}

std::size_t lengthOf(const Object* object, const AttributeDescription& row, const AttributeId& id)
{
  // The length comes from wherever the value is kept. An optional attribute that was never set
  // counts as length 0, not as an error.
  if (row.member)
    return row.member.ops->length(memberOf(object, row));
  const auto* opt = ObjectAccess::OptionalIfAny(*object);
  if (!opt)
    return 0;
  auto it = opt->find(id.Index() | (id.ClassId() << 16));
  return it == opt->end() ? 0 : it->second.items.size();
}

int optionalKey(const AttributeId& id)
{
  // Packs both numbers into one int, the class id above the low 16 bits: class 3, index 5 gives 3
  // * 65536 + 5 = 196613. An index must stay below 65536, or it would run into the class id.
  // lengthOf builds the same key inline, so the two must change together.
  return id.Index() | (id.ClassId() << 16);
}

void requireShape(const AttributeDescription& row, bool wantVariable, bool wantLinks,
                  const char* what)
{
  const TypeCode      code    = TypeCodeOf(row.typeWord);
  const std::uint32_t dim     = DimensionOf(row.typeWord);
  const bool          isLinks = code == kTypeLinkSet;
  // Link sets are kept apart from variable arrays, so the array calls cannot be used on them. With
  // both flags false, every row passes.
  const bool          ok =
      wantLinks ? isLinks : (wantVariable ? (dim == kDimensionVariable && !isLinks) : true);
  if (!ok)
    ERROR_RAISE(kErrorAttributeType, "%s: attribute %s is not %s", what, row.name,
                wantLinks ? "a reference set" : "a variable-length array");
}

void requireReference(const AttributeDescription& row, const char* what)
{
  const TypeCode code = TypeCodeOf(row.typeWord);
  // Narrower than IsReferenceRow: a link set holds references too, but has its own OM_*_link calls
  // and is refused here.
  if (code != kTypeReference && code != kTypeTag)
    ERROR_RAISE(kErrorAttributeType, "%s: attribute %s is not a reference or tag", what, row.name);
}
} // namespace

bool IsReferenceRow(const AttributeDescription& row)
{
  // Decides which attributes take part in the reverse index. writeValue and reindexObject both
  // rely on it, so a new type code that holds tags has to be added here to be indexed.
  const TypeCode code = TypeCodeOf(row.typeWord);
  return code == kTypeReference || code == kTypeTag || code == kTypeLinkSet;
}

std::map<int, Value>& ObjectAccess::Optional(Object& o)
{
  // The map is allocated on first use, so an object without optional values carries only a null
  // pointer. Readers go through OptionalIfAny, which does not bring an empty map into being.
  if (!o.m_omOptional)
    o.m_omOptional = std::make_unique<std::map<int, Value>>();
  return *o.m_omOptional;
}

// ----- Object and the bases ------------------------------------------------------------------

Object::Object()  = default;
Object::~Object() = default;

bool Object::IsKindOf(int classId) const
{
  return IsSubClass(m_omClassId, classId);
}
const char* Object::ClassName() const
{
  return OM_ask_class_name(m_omClassId);
}
void  Object::CustomConstructObjectFunction(Object*, int, void*) {}
void* Object::GetInterfaceByName(const char*)
{
  return nullptr;
}
void* Object::GetInterfaceByTypeInfo(const std::type_info&)
{
  return nullptr;
}

void MethodicObject::notify_on_update(MethodicObject*, const AttributeId&, MethodicObject*,
                                      const ChangedFlags&, bool*)
{
}
void MethodicObject::on_reference_deleted(MethodicObject*, const AttributeId&, MethodicObject*,
                                          OM_deleted_ref_action_t*)
{
}
void MethodicObject::GetReferenceResolveRecipe(Object*, const AttributeId&, ReferenceResolveHelper*)
{
}

UpdateResult MethodicObject::update()
{
  return UpdateResult::Unchanged;
}
void MethodicObject::cascade_destroy() {}
void MethodicObject::cascade_post_load() {}
void MethodicObject::Convert(int) {}
void MethodicObject::cascade_disconnect() {}
void MethodicObject::on_undo_allocate() {}

void TaggedObject::init_object(tag_t owner)
{
  // Logged before the first field is written, as the other setters do.
  OM__log(this);
  ObjectAccess::Owner(*this) = owner;
  if (Object* o = TAG_ask_pointer_of_tag(owner))
  {
    // An owner that is a part (it has no part of its own) takes the object into itself.
    tag_t part                = ObjectAccess::Part(*o);
    // An owner 12 that lies in part 5 passes on part 5; an owner 5 without a part gives its own
    // tag, also 5. If the owner's tag resolves to no object, the part keeps the value construct
    // gave it.
    ObjectAccess::Part(*this) = part != NULL_TAG ? part : owner;
  }
}

void SubObject::init_object(tag_t owner)
{
  OM__log(this);
  ObjectAccess::Owner(*this) = owner;
  // Same rule as in TaggedObject::init_object: the owner's part, or the owner itself when it has
  // none.
  if (Object* o = TAG_ask_pointer_of_tag(owner))
    ObjectAccess::Part(*this) = ObjectAccess::Part(*o) != NULL_TAG ? ObjectAccess::Part(*o) : owner;
}

UString UserObjectName::Get(const Object* object)
{
  // Returns a copy, so the caller's string does not change with the object.
  return object ? ObjectAccess::Name(const_cast<Object&>(*object)) : UString();
}
void UserObjectName::Set(Object* object, const UString& name)
{
  if (!object)
    return;
  OM__log(object);
  ObjectAccess::Name(*object) = name;
}

// ----- Store ---------------------------------------------------------------------------------

Store& Store::Get()
{
  // Created on the first call, and so usable from static initialisers. It is never destroyed,
  // which lets destructors that run at program exit still reach it.
  static Store* store = new Store();
  return *store;
}

tag_t Store::newTag()
{
  // Local tags count upwards until the next one would fall into the foreign range. Raising here
  // keeps a new object from taking a tag that could name a foreign entity.
  if (IsForeignTag(m_nextTag))
    ERROR_RAISE(kErrorUnknownTag, "the session has used up its object tags");
  return m_nextTag++;
}

namespace
{
ForeignObjectHook g_foreignHook = nullptr;
} // namespace

void SetForeignObjectHook(ForeignObjectHook hook)
{
  g_foreignHook = hook;
}

Object* CreateForeignObject(int classId, tag_t tag, tag_t part)
{
  Store& store = Store::Get();
  // The tag is chosen by the caller, so both conditions are checked: it must lie in the foreign
  // range and have no object yet.
  if (!IsForeignTag(tag) || store.find(tag))
    ERROR_RAISE(kErrorUnknownTag, "tag %u cannot take an entity object", tag);
  // construct fills in creationPart, which the next line replaces with the caller's part. The
  // journal is told last, when part and defaults are in place.
  Object* object              = store.construct(classId, tag, 1, nullptr);
  ObjectAccess::Part(*object) = part;
  store.setDefaults(object);
  JournalCreated(object);
  return object;
}

void SetObjectPart(Object* object, tag_t part)
{
  // Setting the same part again returns before OM__log, so it leaves no log entry.
  if (!object || ObjectAccess::Part(*object) == part)
    return;
  OM__log(object);
  ObjectAccess::Part(*object) = part;
}

Object* Store::construct(int classId, tag_t tag, int memoryType, void* data)
{
  Registry& registry = Registry::Get();
  registry.Resolve();
  const ClassInfo* info = registry.Find(classId);
  if (!info)
    ERROR_RAISE(kErrorUnknownClass, "class id %d is not registered", classId);
  // A class needs both a create and a size callback to have objects; lacking either, it is treated
  // like an abstract one.
  if (info->IsAbstract() || !info->create || !info->size)
    ERROR_RAISE(kErrorAbstractClass, "class %s is abstract and has no objects", info->name.c_str());
  // Never less than a plain Object, even if the size callback reports a smaller number.
  const std::size_t size  = std::max(info->size(), sizeof(Object));
  void* memory            = ::operator new(size);
  Object*          object = nullptr;
  try
  {
    // The callback has to build the object at the start of this memory, because free and reset
    // pass the Object pointer itself to operator delete. It runs before class id, tag and part are
    // assigned below, so a constructor cannot rely on them.
    object = info->create(memory, memoryType, data);
  }
  catch (...)
  {
    ::operator delete(memory);
    throw;
  }
  // A null result leaves the raw memory with us; it is released before raising, just as when the
  // callback throws.
  if (!object)
  {
    ::operator delete(memory);
    ERROR_RAISE(kErrorBadRegistration, "create callback of class %s made no object",
                info->name.c_str());
  }
  ObjectAccess::ClassId(*object) = classId;
  ObjectAccess::Tag(*object)     = tag;
  ObjectAccess::Part(*object)    = creationPart;
  insertObject(tag, object);
  reserveTagsBelow(tag + 1);
  return object;
}

void Store::insertObject(tag_t tag, Object* object)
{
  // Foreign tags go into a map and local ones into pages, since local tags are handed out in
  // sequence and fill pages densely. In both, a tag that already has an object keeps it, and
  // m_count grows only for a new entry.
  if (IsForeignTag(tag))
  {
    if (m_foreign.emplace(tag, object).second)
      ++m_count;
    return;
  }
  // The quotient picks the page, the remainder the slot: with 1000 slots to a page, tag 2345 would
  // be slot 345 of page 2. Pages in between stay null until one of their tags is used.
  const std::size_t page = tag / kPageSize;
  if (page >= m_pages.size())
    m_pages.resize(page + 1);
  if (!m_pages[page])
    m_pages[page] = std::make_unique<Page>();
  Object*& slot = m_pages[page]->slots[tag % kPageSize];
  if (slot)
    return;
  slot = object;
  ++m_pages[page]->used;
  ++m_count;
}

void Store::eraseObject(tag_t tag)
{
  if (IsForeignTag(tag))
  {
    // The map's erase returns 0 or 1, so an unknown tag leaves the count as it was.
    m_count -= m_foreign.erase(tag);
    return;
  }
  const std::size_t page = tag / kPageSize;
  if (page >= m_pages.size() || !m_pages[page])
    return;
  Object*& slot = m_pages[page]->slots[tag % kPageSize];
  if (!slot)
    return;
  slot = nullptr;
  --m_count;
  // The page's own counter tells when its last object has gone, and the page is then released. The
  // entry in m_pages stays as a null pointer, so later pages keep their position.
  if (--m_pages[page]->used == 0)
    m_pages[page].reset();
}

void Store::free(Object* object)
{
  // The tag is read while the object is still alive. Index and table forget the object before its
  // destructor runs, so a lookup made from there cannot find a half-destroyed object.
  const tag_t tag = object->Tag();
  unindexObject(tag);
  eraseObject(tag);
  // The create callback built the object in memory of its own; the virtual destructor runs the
  // class's destructor chain and leaves the memory to us.
  object->~Object();
  ::operator delete(static_cast<void*>(object));
}

Value Store::readValue(const Object* object, const AttributeId& attribute) const
{
  // Gives a copy in one form for all shapes: a single member becomes a list of one, an array or
  // link set a list of its elements, an unset optional value an empty list.
  const AttributeDescription& row = AttributeRow(attribute);
  if (!row.member)
  {
    const auto* opt = ObjectAccess::OptionalIfAny(*object);
    if (!opt)
      return Value();
    auto it = opt->find(optionalKey(attribute));
    return it == opt->end() ? Value() : it->second;
  }
  const void*       m   = memberOf(object, row);
  const MemberOps*  ops = row.member.ops;
  Value             v;
  const std::size_t n = ops->length(m);
  v.items.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    v.items.push_back(ops->get(m, i));
  return v;
}

void Store::writeValue(Object* object, const AttributeId& attribute, const Value& value)
{
  const AttributeDescription& row = AttributeRow(attribute);
  const ElementKind           kind =
      row.member ? row.member.ops->element : ElementKindOf(TypeCodeOf(row.typeWord));
  // All elements are checked before anything is written, and the count checks below also come
  // before the first set. A value of the wrong type or count therefore leaves the member
  // unchanged.
  for (const Scalar& s : value.items)
    if (!scalarIs(s, kind))
      ERROR_RAISE(kErrorAttributeType, "value for attribute %s of class %s is not %s", row.name,
                  object->ClassName(), kindName(kind));
  if (!row.member)
  {
    ObjectAccess::Optional(*object)[optionalKey(attribute)] = value;
  }
  else
  {
    void*            m   = row.member.address(object);
    const MemberOps* ops = row.member.ops;
    // Single and fixed members cannot change size, so the count must match exactly. Variable
    // arrays and link sets are resized to the new count first, which gives each set below an
    // existing element to write to.
    switch (ops->shape)
    {
    case Shape::Single:
      if (value.items.size() != 1)
        ERROR_RAISE(kErrorValueOutOfRange, "attribute %s of class %s takes one value, not %zu",
                    row.name, object->ClassName(), value.items.size());
      break;
    case Shape::Fixed:
      if (value.items.size() != ops->fixedCount)
        ERROR_RAISE(kErrorValueOutOfRange, "attribute %s of class %s takes %u values, not %zu",
                    row.name, object->ClassName(), ops->fixedCount, value.items.size());
      break;
    case Shape::Variable:
    case Shape::Links:
      ops->resize(m, value.items.size());
      break;
    }
    for (std::size_t i = 0; i < value.items.size(); ++i)
      ops->set(m, i, value.items[i]);
  }
  // Has to follow the write, since reindexAttribute reads the new references back from the object.
  if (IsReferenceRow(row))
    reindexAttribute(object, attribute);
}

void Store::setDefaults(Object* object)
{
  for (const AttributeId& id : AttributesOf(object->ClassId()))
  {
    const AttributeDescription& row = AttributeRow(id);
    // Optional attributes stay absent until set, and members without a default keep what the
    // constructor gave them.
    if (!row.member || !row.defaultValue)
      continue;
    const MemberOps*  ops = row.member.ops;
    void*             m   = row.member.address(object);
    const Scalar      s   = defaultScalar(ops->element, row.defaultValue);
    // A fixed array gets the same default in each element. Variable arrays and link sets give 0
    // here and are left alone. The index is not updated from here.
    const std::size_t n =
        ops->shape == Shape::Single ? 1 : (ops->shape == Shape::Fixed ? ops->fixedCount : 0);
    for (std::size_t i = 0; i < n; ++i)
      ops->set(m, i, s);
  }
}

void Store::reindexAttribute(Object* object, const AttributeId& attribute)
{
  // Compares the references the object holds now with those recorded in m_outgoing and applies
  // only the difference to both halves of the index. Call it after the attribute has changed.
  const tag_t holder = object->Tag();
  // The references the attribute holds now, read in place from the member (a row without member
  // keeps its values among the object's optional values).
  std::vector<tag_t> now;
  // Null tags and tags without an object are left out: the attribute still holds them, the index
  // does not. During journal replay the hook is not called, so a foreign entity is indexed only if
  // its object already exists.
  const auto         take = [&](tag_t t)
  {
    if (t == NULL_TAG)
      return;
    // A reference to a foreign entity makes the entity's object, so that the reference is
    // indexed like any other (ObjectStore.h).
    if (contains(t) || (IsForeignTag(t) && g_foreignHook && !JournalReplaying() &&
                        g_foreignHook(t) && contains(t)))
      now.push_back(t);
  };
  const AttributeDescription& row = AttributeRow(attribute);
  if (row.member)
  {
    const void*       m   = memberOf(object, row);
    const MemberOps*  ops = row.member.ops;
    const std::size_t n   = ops->length(m);
    for (std::size_t i = 0; i < n; ++i)
    {
      const Scalar s = ops->get(m, i);
      if (const tag_t* t = std::get_if<tag_t>(&s))
        take(*t);
    }
  }
  else if (const auto* opt = ObjectAccess::OptionalIfAny(*object))
  {
    auto it = opt->find(optionalKey(attribute));
    if (it != opt->end())
      for (const Scalar& s : it->second.items)
        if (const tag_t* t = std::get_if<tag_t>(&s))
          take(*t);
  }
  const std::pair<int, int> key{attribute.ClassId(), attribute.Index()};
  // Looked up only now that all references are collected: the hook may create objects and so
  // change the index, and a pointer taken earlier could then be stale.
  auto*                     perAttribute = m_outgoing.find(holder);
  std::vector<tag_t>*       before       = nullptr;
  if (perAttribute)
  {
    auto a = perAttribute->find(key);
    if (a != perAttribute->end())
      before = &a->second;
  }
  if (!before)
  {
    // Nothing indexed yet (a fresh object, a first reference): every reference is new.
    if (now.empty())
      return;
    for (tag_t target : now)
      m_referrers[target].emplace_back(holder, attribute);
    m_outgoing[holder][key] = std::move(now);
    return;
  }
  // The comparison includes order. If elements only changed places, both differences below come
  // out empty and just the recorded order is replaced.
  if (*before == now)
    return;
  // Multiset difference keeps the order of references that stay.
  std::vector<tag_t> removed = *before, added = now;
  // set_difference needs sorted input, so copies are sorted and the recorded order is left alone.
  std::sort(removed.begin(), removed.end());
  std::sort(added.begin(), added.end());
  std::vector<tag_t> gone, fresh;
  // Duplicates count one by one. With 7, 7, 9 before and 7, 9, 12 now, gone is 7 and fresh is 12:
  // one of the two entries for this holder under 7 goes, the other stays.
  std::set_difference(removed.begin(), removed.end(), added.begin(), added.end(),
                      std::back_inserter(gone));
  std::set_difference(added.begin(), added.end(), removed.begin(), removed.end(),
                      std::back_inserter(fresh));
  for (tag_t target : gone)
  {
    auto* list = m_referrers.find(target);
    if (!list)
      continue;
    // Removes a single entry per lost reference, so an array that names the same target twice
    // keeps its second entry.
    auto pos =
        std::find_if(list->begin(), list->end(),
                     [&](const auto& e) { return e.first == holder && e.second == attribute; });
    if (pos != list->end())
      list->erase(pos);
    if (list->empty())
      m_referrers.erase(target);
  }
  for (tag_t target : fresh)
    m_referrers[target].emplace_back(holder, attribute);
  // The loops above changed only m_referrers, so perAttribute and before still point into
  // m_outgoing. Empty entries are removed at both levels; a holder without references has none.
  if (now.empty())
  {
    perAttribute->erase(key);
    if (perAttribute->empty())
      m_outgoing.erase(holder);
  }
  else
    *before = std::move(now);
}

// Adds one reference at the end without reading or comparing the rest, which reindexAttribute
// would do on every call. The attribute must have a member that can be resized; SetTwoWayTagValue
// checks this.
void Store::appendReference(Object* object, const AttributeId& attribute, tag_t value)
{
  const AttributeDescription& row = AttributeRow(attribute);
  void*                       m   = row.member.address(object);
  const std::size_t           n   = row.member.ops->length(m);
  row.member.ops->resize(m, n + 1);
  row.member.ops->set(m, n, Scalar(value));
  // The value is already stored. What follows decides, by the same rule as in reindexAttribute,
  // whether it is indexed as well.
  if (value == NULL_TAG ||
      !(contains(value) || (IsForeignTag(value) && g_foreignHook && !JournalReplaying() &&
                            g_foreignHook(value) && contains(value))))
    return;
  // Appended at the end in both places, so the recorded order still matches the member and a later
  // reindexAttribute finds no difference.
  m_outgoing[object->Tag()][{attribute.ClassId(), attribute.Index()}].push_back(value);
  m_referrers[value].emplace_back(object->Tag(), attribute);
}

void Store::reindexObject(Object* object)
{
  for (const AttributeId& id : AttributesOf(object->ClassId()))
    if (IsReferenceRow(AttributeRow(id)))
      reindexAttribute(object, id);
}

// Clears the tag from both halves of the index: first as a holder, then as a target. It works from
// the index alone and does not need the object's attributes.
void Store::unindexObject(tag_t tag)
{
  if (auto* out = m_outgoing.find(tag))
  {
    for (const auto& [key, targets] : *out)
      for (tag_t target : targets)
      {
        auto* list = m_referrers.find(target);
        if (!list)
          continue;
        // Matching by holder alone is enough here. Each recorded reference removes one entry, and
        // since all references of this holder go, it does not matter which attribute's entry is
        // taken first.
        auto pos =
            std::find_if(list->begin(), list->end(), [&](const auto& e) { return e.first == tag; });
        if (pos != list->end())
          list->erase(pos);
        if (list->empty())
          m_referrers.erase(target);
      }
    m_outgoing.erase(tag);
  }
  // References to the object go too; their holders keep the dead tag, which names nothing, but
  // the index forgets it, so that the tag is indexed afresh if undo brings the object back.
  if (auto* in = m_referrers.find(tag))
  {
    for (const auto& [holder, attribute] : *in)
    {
      auto* h = m_outgoing.find(holder);
      // A holder that names the tag several times is listed several times. The first round removes
      // all its occurrences, so later rounds may find the attribute or the holder already gone.
      if (!h)
        continue;
      auto a = h->find({attribute.ClassId(), attribute.Index()});
      if (a == h->end())
        continue;
      a->second.erase(std::remove(a->second.begin(), a->second.end(), tag), a->second.end());
      if (a->second.empty())
        h->erase(a);
      if (h->empty())
        m_outgoing.erase(holder);
    }
    m_referrers.erase(tag);
  }
}

const ReferrerList* Store::referrersOf(tag_t target) const
{
  return m_referrers.find(target);
}

ObjectSnapshot Store::snapshot(const Object* object) const
{
  Object&        o = const_cast<Object&>(*object);
  ObjectSnapshot s;
  s.tag     = object->Tag();
  s.classId = object->ClassId();
  s.part    = ObjectAccess::Part(o);
  s.owner   = ObjectAccess::Owner(o);
  s.state   = ObjectAccess::State(o);
  s.stub    = ObjectAccess::Stub(o);
  s.name    = ObjectAccess::Name(o);
  // One slot per attribute, in the order of AttributesOf. Rows without a member get an empty
  // placeholder so that positions still match in restoreValues; their real values travel in
  // s.optional.
  for (const AttributeId& id : AttributesOf(object->ClassId()))
  {
    const AttributeDescription& row = AttributeRow(id);
    s.values.push_back(row.member ? readValue(object, id) : Value());
  }
  if (const auto* opt = ObjectAccess::OptionalIfAny(o))
    s.optional = *opt;
  return s;
}

// Puts the state back without calling OM__log. Member values go through writeValue, so their
// references are indexed again from what is restored.
void Store::restoreValues(Object* object, const ObjectSnapshot& snap)
{
  ObjectAccess::Part(*object)         = snap.part;
  ObjectAccess::Owner(*object)        = snap.owner;
  ObjectAccess::State(*object)        = snap.state;
  ObjectAccess::Stub(*object)         = snap.stub;
  ObjectAccess::Name(*object)         = snap.name;
  // Values are matched by position, so the class's attribute list must have the same order as when
  // the snapshot was taken.
  const std::vector<AttributeId>& ids = AttributesOf(object->ClassId());
  for (std::size_t i = 0; i < ids.size() && i < snap.values.size(); ++i)
    if (AttributeRow(ids[i]).member)
      writeValue(object, ids[i], snap.values[i]);
  if (snap.optional.empty())
    ObjectAccess::ClearOptional(*object);
  else
    ObjectAccess::Optional(*object) = snap.optional;
}

Object* Store::revive(const ObjectSnapshot& snap)
{
  // creationPart is put back in case the create callback changed it. The object's own part comes
  // from the snapshot, as do its values, so no defaults are set and no creation is journalled.
  const tag_t saved  = creationPart;
  Object*     object = construct(snap.classId, snap.tag, 1, nullptr);
  creationPart       = saved;
  restoreValues(object, snap);
  return object;
}

void Store::reset()
{
  // The pointers are collected first, so destructors run outside the walk over the table. Index
  // and table are then cleared as a whole instead of object by object. m_nextTag is not touched,
  // so numbering goes on after a reset.
  std::vector<Object*> all;
  forEachObject([&](Object* object) { all.push_back(object); });
  for (Object* object : all)
  {
    object->~Object();
    ::operator delete(static_cast<void*>(object));
  }
  m_pages.clear();
  m_foreign.clear();
  m_count = 0;
  m_referrers.clear();
  m_outgoing.clear();
  creationPart = NULL_TAG;
}

// ----- Public calls --------------------------------------------------------------------------

Object* ObjectFactory::CreateObject(int classId, int memoryType, void* data)
{
  Store&  store  = Store::Get();
  // The tag is taken before construct runs, so a failed creation uses it up. Defaults are set
  // before the journal hears of the object.
  Object* object = store.construct(classId, store.newTag(), memoryType, data);
  store.setDefaults(object);
  JournalCreated(object);
  return object;
}

void ThrowIndexOutOfRange(int index, int low, int count)
{
  // Takes a count and prints the last valid index: low 0 and count 3 read as "0 .. 2".
  ERROR_RAISE(kErrorIndexOutOfRange, "index %d outside %d .. %d", index, low, count - 1);
}

Value GetAttributeValue(const Object* object, const AttributeId& attribute)
{
  checkedRow(object, attribute);
  return Store::Get().readValue(object, attribute);
}

void SetAttributeValue(Object* object, const AttributeId& attribute, const Value& value)
{
  checkedRow(object, attribute);
  OM__log(object);
  Store::Get().writeValue(object, attribute, value);
}

void SetReferencedObject(Object* object, const AttributeId& attribute, const Object* value)
{
  SetReferencedObject(object, attribute, value ? value->Tag() : NULL_TAG);
}

void SetReferencedObject(Object* object, const AttributeId& attribute, tag_t value)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  requireReference(row, "SetReferencedObject");
  // Arrays and optional attributes are refused; a reference in a variable array is set through
  // SetTwoWayTagValue.
  if (!row.member || row.member.ops->shape != Shape::Single)
    ERROR_RAISE(kErrorAttributeType, "SetReferencedObject: attribute %s is not a single value",
                row.name);
  OM__log(object);
  if (row.member.ops->element == ElementKind::Tag)
  {
    // Written in place: a single reference needs no value list built and read back.
    row.member.ops->set(row.member.address(object), 0, Scalar(value));
    Store::Get().reindexAttribute(object, attribute);
    return;
  }
  // Reached only if the member's element is not a tag, in which case writeValue refuses the value
  // with a type error.
  Store::Get().writeValue(object, attribute, Value{{value}});
}

tag_t GetReferencedTag(const Object* object, const AttributeId& attribute)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  requireReference(row, "GetReferencedObject");
  if (row.member && row.member.ops->shape == Shape::Single)
  {
    const Scalar s = row.member.ops->get(memberOf(object, row), 0);
    return std::get<tag_t>(s);
  }
  const Value v = Store::Get().readValue(object, attribute);
  // For an array this is its first element; an empty array or an unset optional value gives
  // NULL_TAG.
  return v.items.empty() ? NULL_TAG : std::get<tag_t>(v.items.front());
}

Object* GetReferencedObject(const Object* object, const AttributeId& attribute)
{
  return TAG_ask_pointer_of_tag(GetReferencedTag(object, attribute));
}

void TagVla::SetTwoWayTagValue(Object* object, const AttributeId& attribute, int index, tag_t value)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  requireReference(row, "SetTwoWayTagValue");
  requireShape(row, true, false, "SetTwoWayTagValue");
  const int count = OM_vask_array_length(object, attribute);
  // An index equal to the count is allowed and appends. With 3 elements, 0 to 2 replace, 3 appends
  // and 4 raises.
  if (index < 0 || index > count)
    ThrowIndexOutOfRange(index, 0, count);
  OM__log(object);
  // Appending to a member takes the short way, so filling an array one element at a time does not
  // copy it each time. Replacing an element and any change to an optional attribute rewrite the
  // whole value.
  if (index == count && row.member && row.member.ops->shape == Shape::Variable)
  {
    Store::Get().appendReference(object, attribute, value);
    return;
  }
  Value v = Store::Get().readValue(object, attribute);
  if (index == count)
    v.items.emplace_back(value);
  else
    v.items[static_cast<std::size_t>(index)] = value;
  Store::Get().writeValue(object, attribute, v);
}

tag_t TagVla::GetTagValue(const Object* object, const AttributeId& attribute, int index)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  requireReference(row, "GetTagValue");
  const int count = static_cast<int>(lengthOf(object, row, attribute));
  if (index < 0 || index >= count)
    ThrowIndexOutOfRange(index, 0, count);
  // With a member, one element is read directly. An optional value is copied in full first.
  if (row.member)
    return std::get<tag_t>(
        row.member.ops->get(memberOf(object, row), static_cast<std::size_t>(index)));
  return std::get<tag_t>(
      Store::Get().readValue(object, attribute).items[static_cast<std::size_t>(index)]);
}

void PointerVla::SetTwoWayPointerValue(Object* object, const AttributeId& attribute, int index,
                                       const Object* value)
{
  TagVla::SetTwoWayTagValue(object, attribute, index, value ? value->Tag() : NULL_TAG);
}

Object* PointerVla::GetPointerValue(const Object* object, const AttributeId& attribute, int index)
{
  return TAG_ask_pointer_of_tag(TagVla::GetTagValue(object, attribute, index));
}

std::vector<tag_t> AllObjects()
{
  std::vector<tag_t> out;
  out.reserve(Store::Get().objectCount());
  Store::Get().forEachObject([&](const Object* object) { out.push_back(object->Tag()); });
  // Sorted by tag, so the result does not depend on how the table is walked.
  std::sort(out.begin(), out.end());
  return out;
}

std::size_t ObjectCount()
{
  return Store::Get().objectCount();
}

namespace
{
std::vector<void (*)()>& resetHooks()
{
  // Allocated once and never destroyed, like the Store, so hooks can be added from static
  // initialisers in any order.
  static auto* hooks = new std::vector<void (*)()>();
  return *hooks;
}
} // namespace

namespace
{
LoadOnDemandFn g_loadOnDemand = nullptr;
} // namespace

void SetLoadOnDemandHook(LoadOnDemandFn hook)
{
  g_loadOnDemand = hook;
}
LoadOnDemandFn LoadOnDemandHook()
{
  return g_loadOnDemand;
}

void AddSessionResetHook(void (*hook)())
{
  // A hook added twice is kept once, so it runs once per reset.
  if (std::find(resetHooks().begin(), resetHooks().end(), hook) == resetHooks().end())
    resetHooks().push_back(hook);
}

void ResetSessionForTesting()
{
  // The hooks run last, in the order they were added, and find the store already empty. A hook
  // must not add another one, since growing the list would invalidate the loop over it.
  UpdateLogReset();
  JournalReset();
  Store::Get().reset();
  for (auto hook : resetHooks())
    hook();
}
} // namespace Vorn::OM

using namespace Vorn::OM;

Object* TAG_ask_pointer_of_tag(tag_t tag)
{
  // Only looks the tag up and never creates an object; OM_ask_object_of_tag is the call that may.
  return tag == NULL_TAG ? nullptr : Store::Get().find(tag);
}

Object* OM_ask_object_of_tag(tag_t tag)
{
  if (Object* object = TAG_ask_pointer_of_tag(tag))
    return object;
  if (!IsForeignTag(tag) || !g_foreignHook)
    return nullptr;
  // The hook's answer is not used. The table is asked again, so the result is null if no object
  // was registered.
  g_foreignHook(tag);
  return Store::Get().find(tag);
}

tag_t OM_ask_object_tag(const Object* object)
{
  return object ? object->Tag() : NULL_TAG;
}

int TAG_ask_tag_loaded(tag_t tag)
{
  const Object* o = TAG_ask_pointer_of_tag(tag);
  // A stub has an object but does not count as loaded.
  return o && !OM_is_stub(o) ? 1 : 0;
}

bool OM_is_stub(const void* object)
{
  // The cast from void* adjusts nothing, so the pointer must be the Object address itself, not
  // that of another base or member.
  return object && ObjectAccess::Stub(*static_cast<Object*>(const_cast<void*>(object)));
}

tag_t OM_ask_subobject_owner(const Object* object)
{
  return object ? ObjectAccess::Owner(const_cast<Object&>(*object)) : NULL_TAG;
}

void OM_delete_object(Object* object)
{
  if (object)
    DeleteObjectsNow({object->Tag()});
}

int OM_vask_array_length(const Object* object, const AttributeId& attribute, int dimension)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  // Only dimension 0 exists. The message counts from one, so asking for dimension 1 reports 2.
  if (dimension != 0)
    ERROR_RAISE(kErrorIndexOutOfRange, "attribute %s has one dimension, not %d", row.name,
                dimension + 1);
  return static_cast<int>(lengthOf(object, row, attribute));
}

void OM_vset_array_length(Object* object, const AttributeId& attribute, int length)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  requireShape(row, true, false, "OM_vset_array_length");
  if (length < 0)
    ERROR_RAISE(kErrorValueOutOfRange, "array length %d of attribute %s is negative", length,
                row.name);
  OM__log(object);
  Value             v = Store::Get().readValue(object, attribute);
  const ElementKind kind =
      row.member ? row.member.ops->element : ElementKindOf(TypeCodeOf(row.typeWord));
  // Growing pads with the zero value of the element kind, not with the row's default; shrinking
  // cuts off the end. References that are cut off leave the index through writeValue.
  v.items.resize(static_cast<std::size_t>(length), defaultScalar(kind, nullptr));
  Store::Get().writeValue(object, attribute, v);
}

void OM_remove_elems(Object* object, const AttributeId& attribute, int first, int count)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  requireShape(row, true, false, "OM_remove_elems");
  const int length = static_cast<int>(lengthOf(object, row, attribute));
  // An empty array has no valid first index, so the call raises there even for a count of 0.
  if (first < 0 || first >= length)
    ThrowIndexOutOfRange(first, 0, length);
  // With length 5, first 1 and count 3 remove elements 1 to 3 and leave 0 and 4. First 3 and count
  // 3 would end at index 5 and raise.
  if (count < 0 || first + count > length)
    ThrowIndexOutOfRange(first + count - 1, 0, length);
  OM__log(object);
  Value v = Store::Get().readValue(object, attribute);
  v.items.erase(v.items.begin() + first, v.items.begin() + first + count);
  Store::Get().writeValue(object, attribute, v);
}

namespace
{
LinkSet* linkSetOf(Object* object, const AttributeDescription& row)
{
  // The cast holds only for a link set row with a member, so the row has to come from linkRow.
  return static_cast<LinkSet*>(row.member.address(object));
}
const AttributeDescription& linkRow(const Object* object, const AttributeId& attribute,
                                    const char* what)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  requireShape(row, false, true, what);
  if (!row.member)
    ERROR_RAISE(kErrorAttributeType, "%s: reference set %s has no member", what, row.name);
  return row;
}
} // namespace

bool OM_add_link(Object* object, const AttributeId& attribute, tag_t link)
{
  const AttributeDescription& row = linkRow(object, attribute, "OM_add_link");
  if (link == NULL_TAG)
    return false;
  LinkSet* set = linkSetOf(object, row);
  // A link set holds each tag once. Null and known links return false before OM__log, so a call
  // that changes nothing is not logged.
  if (std::find(set->links.begin(), set->links.end(), link) != set->links.end())
    return false;
  OM__log(object);
  set->links.push_back(link);
  Store::Get().reindexAttribute(object, attribute);
  return true;
}

bool OM_remove_link(Object* object, const AttributeId& attribute, tag_t link)
{
  const AttributeDescription& row = linkRow(object, attribute, "OM_remove_link");
  LinkSet*                    set = linkSetOf(object, row);
  auto                        it  = std::find(set->links.begin(), set->links.end(), link);
  // An unknown link is no error: the call returns false and logs nothing.
  if (it == set->links.end())
    return false;
  OM__log(object);
  set->links.erase(it);
  Store::Get().reindexAttribute(object, attribute);
  return true;
}

bool OM_has_link(const Object* object, const AttributeId& attribute, tag_t link)
{
  const AttributeDescription& row = linkRow(object, attribute, "OM_has_link");
  const LinkSet*              set = linkSetOf(const_cast<Object*>(object), row);
  return std::find(set->links.begin(), set->links.end(), link) != set->links.end();
}

int OM_ask_link_count(const Object* object, const AttributeId& attribute)
{
  const AttributeDescription& row = linkRow(object, attribute, "OM_ask_link_count");
  return static_cast<int>(linkSetOf(const_cast<Object*>(object), row)->links.size());
}

std::vector<tag_t> OM_ask_links(const Object* object, const AttributeId& attribute)
{
  const AttributeDescription& row = linkRow(object, attribute, "OM_ask_links");
  // Returns a copy, so a caller can add or remove links while going through the result.
  return linkSetOf(const_cast<Object*>(object), row)->links;
}

void OM_remove_all_links(Object* object, const AttributeId& attribute)
{
  const AttributeDescription& row = linkRow(object, attribute, "OM_remove_all_links");
  LinkSet*                    set = linkSetOf(object, row);
  if (set->links.empty())
    return;
  OM__log(object);
  set->links.clear();
  Store::Get().reindexAttribute(object, attribute);
}

void OM_remove_reference(Object* holder, const AttributeId& attribute, const Object* target)
{
  const AttributeDescription& row = checkedRow(holder, attribute);
  if (!IsReferenceRow(row))
    ERROR_RAISE(kErrorAttributeType, "OM_remove_reference: attribute %s holds no reference",
                row.name);
  if (!target)
    return;
  Value       v = Store::Get().readValue(holder, attribute);
  const tag_t t = target->Tag();
  Value       next;
  bool        changed = false;
  // Single and fixed members must keep their element count, or writeValue would raise, so a
  // removed reference is replaced by NULL_TAG. Elsewhere it is dropped. Removing 7 from 7, 9, 7
  // gives null, 9, null in a fixed array and just 9 in a variable one.
  const bool  single  = row.member && row.member.ops->shape != Shape::Variable &&
                      row.member.ops->shape != Shape::Links;
  for (const Scalar& s : v.items)
  {
    if (std::get<tag_t>(s) == t)
    {
      changed = true;
      if (single)
        next.items.emplace_back(NULL_TAG);
    }
    else
      next.items.push_back(s);
  }
  // Logs and writes only if the target was found.
  if (!changed)
    return;
  OM__log(holder);
  Store::Get().writeValue(holder, attribute, next);
}

std::string OM_ask_string(const Object* object, const AttributeId& attribute)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  // Both the type and the dimension must fit, so an array of texts is refused too.
  if (TypeCodeOf(row.typeWord) != kTypeText || DimensionOf(row.typeWord) != kDimensionSingle)
    ERROR_RAISE(kErrorAttributeType, "OM_ask_string: attribute %s is not a text", row.name);
  const Value v = Store::Get().readValue(object, attribute);
  return v.items.empty() ? std::string() : std::get<std::string>(v.items.front());
}

void OM_set_string(Object* object, const AttributeId& attribute, const char* text)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  if (TypeCodeOf(row.typeWord) != kTypeText || DimensionOf(row.typeWord) != kDimensionSingle)
    ERROR_RAISE(kErrorAttributeType, "OM_set_string: attribute %s is not a text", row.name);
  OM__log(object);
  // A null text is stored as an empty string.
  Store::Get().writeValue(object, attribute, Value{{std::string(text ? text : "")}});
}

bool OM_is_opt_att_present(const Object* object, const AttributeId& attribute)
{
  checkedRow(object, attribute);
  const auto* opt = ObjectAccess::OptionalIfAny(*object);
  return opt && opt->count(optionalKey(attribute)) != 0;
}

Value OM_ask_opt_att(const Object* object, const AttributeId& attribute)
{
  checkedRow(object, attribute);
  const auto* opt = ObjectAccess::OptionalIfAny(*object);
  if (!opt)
    return Value();
  auto it = opt->find(optionalKey(attribute));
  return it == opt->end() ? Value() : it->second;
}

void OM_set_opt_att(Object* object, const AttributeId& attribute, const Value& value)
{
  const AttributeDescription& row = checkedRow(object, attribute);
  // Attributes with a member are refused, because readers take the member first and would not see
  // a value kept in the optional map.
  if (row.member)
    ERROR_RAISE(kErrorAttributeType, "attribute %s has a member; it is not optional", row.name);
  OM__log(object);
  Store::Get().writeValue(object, attribute, value);
}

void OM_remove_opt_att(Object* object, const AttributeId& attribute)
{
  checkedRow(object, attribute);
  // Returns early when there is no value, which also keeps Optional below from allocating a map
  // just to erase from it.
  if (!OM_is_opt_att_present(object, attribute))
    return;
  OM__log(object);
  ObjectAccess::Optional(*object).erase(optionalKey(attribute));
  // Called after the erase for every type. A removed reference now counts as gone; for a value
  // that held no tags there is nothing to index and the call returns at once.
  Store::Get().reindexAttribute(object, attribute);
}

std::vector<Referrer> OM_ask_referencing_objects(const Object* object)
{
  std::vector<Referrer> out;
  if (!object)
    return out;
  // One entry per reference, so a holder that names the object twice appears twice. The answer
  // comes from the index and does not search the objects.
  if (const auto* list = Store::Get().referrersOf(object->Tag()))
    for (const auto& [holder, attribute] : *list)
      if (Object* h = Store::Get().find(holder))
        out.push_back(Referrer{h, attribute});
  return out;
}

std::vector<Object*> OM_ask_referencing_top_objects(const Object* object, int classId)
{
  std::vector<Object*> out;
  for (const Referrer& r : OM_ask_referencing_objects(object))
  {
    Object* top = r.object;
    // Climbs from a subobject to its owner until it meets a class that is not a subobject. The
    // limit of 64 steps ends the climb if owners form a cycle.
    for (int guard = 0; top && guard < 64; ++guard)
    {
      const ClassInfo* info = FindClass(top->ClassId());
      if (!info || !info->IsSubObject())
        break;
      Object* owner = TAG_ask_pointer_of_tag(ObjectAccess::Owner(*top));
      // If the owner cannot be found, the climb stops and the subobject itself counts as the top.
      if (!owner)
        break;
      top = owner;
    }
    // The class filter applies to the top object, not to the direct holder; 0 turns it off.
    if (!top || (classId != 0 && !top->IsKindOf(classId)))
      continue;
    // Several subobjects may lead to the same top, which is listed once, in the place where it was
    // first met.
    if (std::find(out.begin(), out.end(), top) == out.end())
      out.push_back(top);
  }
  return out;
}
