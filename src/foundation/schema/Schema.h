#pragma once
// How the library describes its persistent and transient classes to the host object model.
//
// A class family is written down once, as data, in its schema source: one attribute table per
// class (OM::AttributeDescription rows, built with Schema::Row) and one class table per schema
// (Schema::ClassDescription rows, built with Schema::Describe<T>). Registering the schema hands
// each class to the host class registrant; the host then fills the class-id globals and the
// static attribute ids. Classes of one schema may be listed in any order: a parent is named, not
// linked, so a class may be registered before its parent.
//
// The operations that the host calls on every class come from one template instead of being
// written per class. A class derives from Schema::Generated<Self, Parent, Interfaces...>, which
// gives it
//   - CopyFrom(source), for entities (RM_entity and below): the parent's CopyFrom first, then the
//     class's ImplementCopyFrom;
//   - GetInterfaceByName / GetInterfaceByTypeInfo: the interfaces the class adds, in the order
//     given, then the parent's answer (ending in the host's CSO, which knows none);
//   - GetBaseOMObject of every interface it adds: the object itself;
//   - cascade_destroy: the class's implement_destroy first, then the parent's;
//   - cascade_post_load, notify_on_update, on_reference_deleted: the parent's first, then the
//     class's implement_post_load / implement_notify_on_update / implement_on_reference_deleted.
// A hook runs only at the level of the class that declares it (an inherited hook is not run twice).
// Hooks may be protected or private; the class body then contains MF_SCHEMA_CLASS(Self) so that
// the generated code may call them and construct objects.
//
// Objects are made by the host only: Schema::NewObject<T>() asks the host object factory
// (OM::ObjectFactory::CreateObject(T::ThisClassId, 1, null)); a class's factory then calls its
// initialiser (InitCreate / InitCreateFeature). The create callback that the host calls when it
// loads a part constructs the object in the host's memory and lets the host's custom construction
// run; nothing else of the library runs then.

#include "om/ClassRegistrant.h"
#include "om/Entity.h"
#include "om/Member.h"
#include "om/Object.h"
#include "om/ObjectStore.h"
#include "om/OmTypes.h"
#include "om/Undo.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Vorn::Cam::Schema
{
// Error raised by every interface operation that the object's class does not implement.
inline constexpr int kErrorAbstractMethod = 580203;

// Memory type that the library's factories ask the host object factory for.
inline constexpr int kFactoryMemoryType = 1;

// One row of a schema's class table: the values of the host registration record that are not
// fixed for the library (no custom properties, no allocation callback). A class renamed since older
// files were written carries the one name those files used (legacyName).
struct ClassDescription
{
  const char*                     name;        // "Vorn::Cam::TypedObject"
  int*                            classId;     // T::ThisClassId, written by the host
  std::uint32_t                   classNumber; // unique within the schema
  std::uint32_t                   flags;       // OM::kClassAbstract, kClassSubObject, ...
  const OM::AttributeDescription* attributes;  // own rows, declaration order, obsolete last
  int                             attributeCount;
  const char*                     parentName; // qualified; may be a host class ("Vorn::CSO")
  OM::CreateCallback              create;     // null for an abstract class
  OM::SizeCallback                size;       // null for an abstract class
  std::uint32_t                   layoutChecksum;
  const char*                     legacyName = nullptr; // unqualified name of older files, or none
};

// Access of the generated code to a class's protected constructor and hooks (MF_SCHEMA_CLASS).
struct Access
{
  template <class T> static T* Construct(void* memory) { return new (memory) T(); }

  template <class P> struct MemberClass;
  template <class C, class R, class... A> struct MemberClass<R (C::*)(A...)>
  {
    using Type = C;
  };

  // True when T itself (not a base) declares the hook; written once per hook below.
#define MF_SCHEMA_OWN_HOOK_(hook)                                                                  \
  template <class T> static constexpr bool Own_##hook()                                            \
  {                                                                                                \
    if constexpr (requires { &T::hook; })                                                          \
      return std::is_same_v<typename MemberClass<decltype(&T::hook)>::Type, T>;                    \
    else                                                                                           \
      return false;                                                                                \
  }
  MF_SCHEMA_OWN_HOOK_(ImplementCopyFrom)
  MF_SCHEMA_OWN_HOOK_(implement_destroy)
  MF_SCHEMA_OWN_HOOK_(implement_post_load)
  MF_SCHEMA_OWN_HOOK_(implement_notify_on_update)
  MF_SCHEMA_OWN_HOOK_(implement_on_reference_deleted)
#undef MF_SCHEMA_OWN_HOOK_

  template <class T> static void CopyFrom(T* self, RM_entity* source)
  {
    if constexpr (Own_ImplementCopyFrom<T>())
      self->ImplementCopyFrom(source);
  }
  template <class T> static void Destroy(T* self)
  {
    if constexpr (Own_implement_destroy<T>())
      self->implement_destroy();
  }
  template <class T> static void PostLoad(T* self)
  {
    if constexpr (Own_implement_post_load<T>())
      self->implement_post_load();
  }
  template <class T>
  static void NotifyOnUpdate(T* self, OM::MethodicObject* object, const OM::AttributeId& attribute,
                             OM::MethodicObject* other, const OM::ChangedFlags& flags, bool* pass)
  {
    if constexpr (Own_implement_notify_on_update<T>())
      self->implement_notify_on_update(object, attribute, other, flags, pass);
  }
  template <class T>
  static void OnReferenceDeleted(T* self, OM::MethodicObject* object,
                                 const OM::AttributeId& attribute, OM::MethodicObject* deleted,
                                 OM_deleted_ref_action_t* action)
  {
    if constexpr (Own_implement_on_reference_deleted<T>())
      self->implement_on_reference_deleted(object, attribute, deleted, action);
  }
};

// The create callback of a concrete class: null for null memory; otherwise the object is built in
// the host's memory and the host's custom construction runs on it.
template <class T> OM::Object* CreateCallback(void* memory, int memoryType, void* data)
{
  if (!memory)
    return nullptr;
  OM::Object* object = Access::Construct<T>(memory);
  OM::Object::CustomConstructObjectFunction(object, memoryType, data);
  return object;
}

template <class T> std::size_t SizeCallback()
{
  return sizeof(T);
}

// The class-table row of T (T::kClassName, T::ThisClassId); abstract classes (flag 0x1) get no
// create or size callback.
template <class T, std::size_t N>
ClassDescription Describe(std::uint32_t classNumber, std::uint32_t               flags,
                          const OM::AttributeDescription (&rows)[N], const char* parentName,
                          std::uint32_t layoutChecksum)
{
  const bool concrete = (flags & OM::kClassAbstract) == 0;
  if constexpr (std::is_abstract_v<T>)
    return {T::kClassName,       &T::ThisClassId, classNumber, flags,   rows,
            static_cast<int>(N), parentName,      nullptr,     nullptr, layoutChecksum};
  else
    return {T::kClassName,
            &T::ThisClassId,
            classNumber,
            flags,
            rows,
            static_cast<int>(N),
            parentName,
            concrete ? &CreateCallback<T> : nullptr,
            concrete ? &SizeCallback<T> : nullptr,
            layoutChecksum};
}
// A class that adds no attribute of its own.
template <class T>
ClassDescription Describe(std::uint32_t classNumber, std::uint32_t flags, const char* parentName,
                          std::uint32_t layoutChecksum = OM::kEmptyLayoutChecksum)
{
  static const OM::AttributeDescription kNone[1] = {};
  ClassDescription description = Describe<T>(classNumber, flags, kNone, parentName, layoutChecksum);
  description.attributes       = nullptr;
  description.attributeCount   = 0;
  return description;
}

// The registrant builder: a host class registrant for one class of the schema, or null when the
// registrant cannot be allocated (the class is then not registered and has no objects). Failures
// of the registration itself are the host's (OM::kErrorBadRegistration).
std::unique_ptr<OM::ClassRegistrant> BuildRegistrant(const ClassDescription& description,
                                                     const char* schemaName, int schemaVersion);
std::unique_ptr<OM::ClassRegistrant> BuildRegistrant(const ClassDescription& description,
                                                     const char* schemaName, int schemaVersion,
                                                     const std::vector<const char*>& legacySchemas);

// The registration of one schema: builds the registrants of its classes in table order and keeps
// them until it is destroyed (library unload), which removes the classes from the host.
class SchemaRegistration
{
public:
  SchemaRegistration(const char* schemaName, int schemaVersion,
                     std::initializer_list<ClassDescription> classes);
  // A schema that older files stored under other names too (legacySchemaNames, static texts).
  SchemaRegistration(const char* schemaName, int schemaVersion,
                     std::initializer_list<const char*>      legacySchemaNames,
                     std::initializer_list<ClassDescription> classes);
  ~SchemaRegistration();
  SchemaRegistration(const SchemaRegistration&)            = delete;
  SchemaRegistration& operator=(const SchemaRegistration&) = delete;

  // Classes whose registrant could be allocated, in table order.
  int         RegisteredCount() const { return static_cast<int>(m_registrants.size()); }
  const char* SchemaName() const { return m_schemaName; }
  int         SchemaVersion() const { return m_schemaVersion; }
  // Class ids of the registered classes, in table order.
  std::vector<int> ClassIds() const;

  // Every schema registration of the library that is alive, in registration order (load order).
  static std::vector<const SchemaRegistration*> All();

private:
  const char*                                       m_schemaName;
  int                                               m_schemaVersion;
  std::vector<const char*>                          m_legacySchemaNames;
  std::vector<std::unique_ptr<OM::ClassRegistrant>> m_registrants;
};

// An attribute row of class C for member M (C::ThisClassId is the owning class).
template <auto M, class C = typename OM::Detail::MemberPointerTraits<decltype(M)>::Class>
OM::AttributeDescription Row(OM::AttributeId& attributeId, const char* name, std::uint32_t number,
                             std::uint32_t flags, std::uint32_t typeWord,
                             std::uint32_t referenceWord = 0, const char* referencedClass = nullptr,
                             const void* defaultValue = nullptr)
{
  return {&C::ThisClassId,
          &attributeId,
          name,
          defaultValue,
          referencedClass,
          number,
          OM::Member<M>(),
          flags,
          typeWord,
          referenceWord | (defaultValue ? OM::kRefWordDefault : 0u)};
}
// An obsolete row: no member, kept so that files written while it existed still load.
template <class C>
OM::AttributeDescription ObsoleteRow(OM::AttributeId& attributeId, const char* name,
                                     std::uint32_t number, std::uint32_t flags,
                                     std::uint32_t typeWord, std::uint32_t referenceWord = 0,
                                     const char* referencedClass = nullptr)
{
  return {&C::ThisClassId,
          &attributeId,
          name,
          nullptr,
          referencedClass,
          number,
          OM::MemberRef{},
          flags | OM::kAttNoMember,
          typeWord,
          referenceWord};
}

// A new object of concrete class T from the host object factory; the caller's factory then runs
// the class's initialiser. Raises the host's errors for an unregistered or abstract class.
template <class T> T* NewObject()
{
  return static_cast<T*>(
      OM::ObjectFactory::CreateObject(T::ThisClassId, kFactoryMemoryType, nullptr));
}

// Interface look-up on an object that may be null: null for a null object, else the object's own
// answer (the class's interfaces, then its parents', then the host base's).
void*                 GetInterfaceByName(OM::Object* object, const char* name);
void*                 GetInterfaceByTypeInfo(OM::Object* object, const std::type_info& type);
template <class I> I* GetInterface(OM::Object* object)
{
  return static_cast<I*>(GetInterfaceByTypeInfo(object, typeid(I)));
}

// The body of an interface operation that the object's class does not implement: raises
// kErrorAbstractMethod from sourceName (the interface's generated source) with
// "Attempt to invoke abstract method <method> on &<interface> of class <host class name>".
[[noreturn]] void RaiseAbstractMethod(const OM::IBaseOMInterface* interface, const char* method,
                                      const char* sourceName, int line);

// Writes a persistent member: the object is logged for undo first (once per undo step).
template <class T, class V> void SetMember(OM::Object* object, T& member, V&& value)
{
  OM__log(object);
  member = std::forward<V>(value);
}

// Element access of variable-length reference arrays (type 4 or 9, dimension 0xFFFF). The setter
// appends when index equals the count and stores the element as a two-way reference; an index
// beyond the count (or below 0) raises the host's index error and changes nothing. The getter
// raises the index error for an index outside 0 .. count-1. The count of an array that was never
// allocated is 0.
int         GetArrayCount(const OM::Object* object, const OM::AttributeId& attribute);
void        SetReferenceElement(OM::Object* object, const OM::AttributeId& attribute, int index,
                                const OM::Object* value);
OM::Object* GetReferenceElement(const OM::Object* object, const OM::AttributeId& attribute,
                                int index);
template <class T>
T* GetReferenceElementAs(const OM::Object* object, const OM::AttributeId& attribute, int index)
{
  return dynamic_cast<T*>(GetReferenceElement(object, attribute, index));
}

// The interfaces that a class adds, with GetBaseOMObject answering the object itself.
template <class Self, class... Interfaces> class InterfaceParts : public Interfaces...
{
public:
  const OM::Object* GetBaseOMObject() const override { return static_cast<const Self*>(this); }
  OM::Object*       GetBaseOMObject() override { return static_cast<Self*>(this); }

protected:
  InterfaceParts()           = default;
  ~InterfaceParts() override = default;
};
template <class Self> class InterfaceParts<Self>
{
protected:
  InterfaceParts()  = default;
  ~InterfaceParts() = default;
};

// CopyFrom exists for entities only (classes below RM_entity); other classes get nothing here.
template <class Self, class Parent, bool = std::is_base_of_v<RM_entity, Parent>>
class EntityParts : public Parent
{
protected:
  EntityParts()           = default;
  ~EntityParts() override = default;
};
template <class Self, class Parent> class EntityParts<Self, Parent, true> : public Parent
{
public:
  void CopyFrom(RM_entity* source) override
  {
    Parent::CopyFrom(source);
    Access::CopyFrom<Self>(static_cast<Self*>(this), source);
  }

protected:
  EntityParts()           = default;
  ~EntityParts() override = default;
};

// The generated operations of class Self, derived from Parent and adding Interfaces (each with a
// static kInterfaceName, "Vorn::Cam::IFeature").
template <class Self, class Parent, class... Interfaces>
class Generated : public EntityParts<Self, Parent>, public InterfaceParts<Self, Interfaces...>
{
public:
  using SchemaParent = Parent;

  void* GetInterfaceByName(const char* name) override
  {
    void* found = nullptr;
    ((found || !name || !equalNames(name, Interfaces::kInterfaceName)
          ? void()
          : void(found = static_cast<Interfaces*>(self()))),
     ...);
    return found ? found : Parent::GetInterfaceByName(name);
  }

  void* GetInterfaceByTypeInfo(const std::type_info& type) override
  {
    void* found = nullptr;
    ((found || type != typeid(Interfaces) ? void()
                                          : void(found = static_cast<Interfaces*>(self()))),
     ...);
    return found ? found : Parent::GetInterfaceByTypeInfo(type);
  }

  void cascade_destroy() override
  {
    Access::Destroy<Self>(self());
    Parent::cascade_destroy();
  }

  void cascade_post_load() override
  {
    Parent::cascade_post_load();
    Access::PostLoad<Self>(self());
  }

  void notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                        OM::MethodicObject* other, const OM::ChangedFlags& flags,
                        bool* pass) override
  {
    Parent::notify_on_update(object, attribute, other, flags, pass);
    Access::NotifyOnUpdate<Self>(self(), object, attribute, other, flags, pass);
  }

  void on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                            OM::MethodicObject* deleted, OM_deleted_ref_action_t* action) override
  {
    Parent::on_reference_deleted(object, attribute, deleted, action);
    Access::OnReferenceDeleted<Self>(self(), object, attribute, deleted, action);
  }

protected:
  Generated()           = default;
  ~Generated() override = default;

private:
  Self*       self() { return static_cast<Self*>(this); }
  static bool equalNames(const char* a, const char* b)
  {
    while (*a && *a == *b)
    {
      ++a;
      ++b;
    }
    return *a == *b;
  }
};
} // namespace Vorn::Cam::Schema

// In the body of every class described by a schema: lets the generated code construct objects and
// call the class's hooks.
#define MF_SCHEMA_CLASS(Self)                                                                      \
  friend struct ::Vorn::Cam::Schema::Access;                                                       \
  template <class, class, class...> friend class ::Vorn::Cam::Schema::Generated

// The body of an interface operation that the class does not implement (see RaiseAbstractMethod).
#define MF_ABSTRACT_METHOD(Interface, Method, SourceName)                                          \
  ::Vorn::Cam::Schema::RaiseAbstractMethod(this, #Interface "::" #Method, SourceName, __LINE__)
