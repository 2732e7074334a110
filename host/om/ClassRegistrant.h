#pragma once
// Class registration of the host object model.
//
// Every class whose objects the object model creates, stores, loads, undoes or deletes is
// described once by a ClassRegistrant built from the class's registration data (qualified name,
// legacy names, class-id global, class number, flags, attribute table, parent by name, schema,
// legacy schema names, schema version, callbacks, layout checksum). The registrant is usually a
// static object of the library's schema source; building it registers the class at once:
//
//   - the class gets its run-time id (1, 2, ... in registration order), written into the class-id
//     global; ids are stable for the process and never reused;
//   - every attribute row's AttributeId is filled in;
//   - member types are checked against the rows' type words; a mismatch, a duplicate class name or
//     a duplicate attribute number within the schema raises kErrorBadRegistration.
//
// Parents are given by name and resolved on first use (object creation, IsSubClass, loading), so
// classes may register in any order, a child before its parent. Destroying the registrant
// (library unload) removes the class; its id is not given out again.
//
// The host's own bases ("Vorn::OM::Object", "Vorn::OM::MethodicObject", "Vorn::OM::StorableObject",
// "Vorn::OM::TaggedObject", "Vorn::OM::VersionedObject", "RM_entity", "Vorn::CSO", "PART_part")
// are registered by the object model itself, so library classes can name them as parents.
//
// The layout checksum is kept and shown; the object model does not compare it with the rows.

#include "om/Member.h"
#include "om/OmTypes.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace Vorn::OM
{
class Object;

// Builds an object of the class in memory of at least the class's size (answers null for null
// memory). The object model fills in its own data (class, tag, part) after the callback.
using CreateCallback = Object* (*)(void* memory, int memoryType, void* data);
// Size of an object of the class in bytes.
using SizeCallback = std::size_t (*)();

// One row of a class's attribute table (see Member.h for the member types).
struct AttributeDescription
{
  int*          owningClassId;   // the class-id global of the declaring class
  AttributeId*  attributeId;     // filled in by registration; may be null
  const char*   name;            // member name, "m_featureSubType"
  const void*   defaultValue;    // const bool*/int*/double*/tag_t*/char*/UString* or null
  const char*   referencedClass; // for references and reference sets, else null
  std::uint32_t number;          // unique within the schema; transient rows from 0x80000000
  MemberRef     member;          // OM::Member<&Class::m_x>(); empty for rows with kAttNoMember
  std::uint32_t flags;           // kAtt... bits and host reference options
  std::uint32_t typeWord;        // TypeWord(code, dimension)
  std::uint32_t referenceWord;   // kRefWordReference, kRefWordDefault or 0
};

class ClassRegistrant
{
public:
  ClassRegistrant(const char* className, int legacyNameCount, const char* const* legacyNames,
                  int* classIdGlobal, std::uint32_t classNumber, std::uint32_t classFlags,
                  const void* customProperties, int attributeCount,
                  const AttributeDescription* attributes, const char* parentClassName,
                  const char* schemaName, int legacySchemaCount,
                  const char* const* legacySchemaNames, int schemaVersion,
                  CreateCallback createCallback, SizeCallback sizeCallback,
                  const void* allocationCallback, std::uint32_t layoutChecksum);
  ~ClassRegistrant();
  ClassRegistrant(const ClassRegistrant&)            = delete;
  ClassRegistrant& operator=(const ClassRegistrant&) = delete;

  int ClassId() const { return m_classId; }

private:
  int m_classId = 0;
};

// Read-only view of a registered class.
struct ClassInfo
{
  int                               classId = 0;
  std::string                       name;
  std::vector<std::string>          legacyNames;
  std::uint32_t                     classNumber = 0;
  std::uint32_t                     flags       = 0;
  std::string                       parentName;
  int                               parentId = 0; // 0 until resolved, or for the root
  std::string                       schema;
  std::vector<std::string>          legacySchemas;
  int                               schemaVersion  = 0;
  std::uint32_t                     layoutChecksum = 0;
  CreateCallback                    create         = nullptr;
  SizeCallback                      size           = nullptr;
  std::vector<AttributeDescription> attributes; // own rows, table order

  bool IsAbstract() const { return (flags & kClassAbstract) != 0; }
  bool IsTransient() const { return (flags & kClassTransient) != 0; }
  bool IsSubObject() const { return (flags & kClassSubObject) != 0; }
};

// Null when the id or name is not registered. Legacy names are not searched by FindClassByName.
const ClassInfo* FindClass(int classId);
const ClassInfo* FindClassByName(const std::string& qualifiedName);
// Class of a schema (or legacy schema name) by class number; null when none.
const ClassInfo* FindClassInSchema(const std::string& schema, std::uint32_t classNumber);
// Every registered class in registration order.
std::vector<const ClassInfo*> RegisteredClasses();

// Resolves the parents of every registered class; raises kErrorUnknownClass naming the class
// whose parent is missing.
void ResolveClasses();

bool IsSubClass(int classId, int ancestorClassId); // a class counts as its own subclass
int  ParentClassId(int classId);                   // 0 for the root or an unresolved parent

// All attributes of objects of the class: ancestors' rows first, then the class's own, each in
// table order.
const std::vector<AttributeId>& AttributesOf(int classId);
// The attribute of that name on the class or an ancestor (the nearest); invalid when none.
AttributeId FindAttribute(int classId, const char* name);
// The attribute of that number declared by the class itself; invalid when none.
AttributeId FindOwnAttribute(int classId, std::uint32_t number);
// The row of a valid id; raises kErrorBadAttribute for an invalid one.
const AttributeDescription& AttributeRow(const AttributeId& attribute);

template <class T> Object* CreateCallbackFor(void* memory, int, void*)
{
  return memory ? new (memory) T() : nullptr;
}
template <class T> std::size_t SizeCallbackFor()
{
  return sizeof(T);
}
} // namespace Vorn::OM

// Qualified name of a registered class; "" for an unknown id.
const char* OM_ask_class_name(int classId);
