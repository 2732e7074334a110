/*
 * Turns class descriptions into host registrants and keeps them registered for as long as their
 * SchemaRegistration lives. Each registration also enters itself in a shared list, which All()
 * copies out, and removes itself on destruction. The remaining functions serve the classes at run
 * time: interface lookup that tolerates null, the error for abstract operations, and
 * bounds-checked access to reference arrays.
 */
#include "foundation/schema/Schema.h"

#include <algorithm>

#include "om/Entity.h"
#include "sys/Error.h"

namespace Vorn::Cam::Schema
{
std::unique_ptr<OM::ClassRegistrant> BuildRegistrant(const ClassDescription& description,
                                                     const char* schemaName, int schemaVersion)
{
  return BuildRegistrant(description, schemaName, schemaVersion, {});
}

std::unique_ptr<OM::ClassRegistrant> BuildRegistrant(const ClassDescription& description,
                                                     const char* schemaName, int schemaVersion,
                                                     const std::vector<const char*>& legacySchemas)
{
  // Allocation may fail without throwing; the class then stays unregistered. The host copies the
  // names, so the description may be a temporary.
  auto* registrant = new (std::nothrow) OM::ClassRegistrant(
      description.name, description.legacyName ? 1 : 0, &description.legacyName,
      description.classId, description.classNumber, description.flags, nullptr,
      description.attributeCount, description.attributes, description.parentName, schemaName,
      static_cast<int>(legacySchemas.size()), legacySchemas.data(), schemaVersion,
      description.create, description.size, nullptr, description.layoutChecksum);
  return std::unique_ptr<OM::ClassRegistrant>(registrant);
}

namespace
{
// Built on first use, so the order of the library's static initialisers cannot matter.
std::vector<const SchemaRegistration*>& liveRegistrations()
{
  // The first registration completes this list inside its own constructor, before that constructor
  // ends. Statics are destroyed in reverse order of completion, so the list outlives static
  // registrations and their destructors can still use it.
  static std::vector<const SchemaRegistration*> registrations;
  return registrations;
}
} // namespace

SchemaRegistration::SchemaRegistration(const char* schemaName, int schemaVersion,
                                       std::initializer_list<ClassDescription> classes)
    : SchemaRegistration(schemaName, schemaVersion, {}, classes)
{
}

// The legacy names are copied into a member before the body runs, because every registrant is
// given a pointer to that array.
SchemaRegistration::SchemaRegistration(const char* schemaName, int schemaVersion,
                                       std::initializer_list<const char*>      legacySchemaNames,
                                       std::initializer_list<ClassDescription> classes)
    : m_schemaName(schemaName), m_schemaVersion(schemaVersion),
      m_legacySchemaNames(legacySchemaNames)
{
  m_registrants.reserve(classes.size());
  // A description whose registrant could not be allocated is skipped, so ClassIds() can return
  // fewer ids than there were descriptions.
  for (const ClassDescription& description : classes)
    if (auto registrant =
            BuildRegistrant(description, schemaName, schemaVersion, m_legacySchemaNames))
      m_registrants.push_back(std::move(registrant));
  liveRegistrations().push_back(this);
}

// Classes leave the host in the reverse order of their registration.
SchemaRegistration::~SchemaRegistration()
{
  auto& live = liveRegistrations();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // Popped one by one because clearing a vector does not promise an order; derived classes listed
  // after their base thus go first.
  while (!m_registrants.empty())
    m_registrants.pop_back();
}

std::vector<int> SchemaRegistration::ClassIds() const
{
  std::vector<int> ids;
  ids.reserve(m_registrants.size());
  for (const auto& registrant : m_registrants)
    ids.push_back(registrant->ClassId());
  return ids;
}

std::vector<const SchemaRegistration*> SchemaRegistration::All()
{
  // Returns a copy of the list, but the pointers are not owned and dangle once a registration is
  // destroyed.
  return liveRegistrations();
}

void* GetInterfaceByName(OM::Object* object, const char* name)
{
  return object ? object->GetInterfaceByName(name) : nullptr;
}

void* GetInterfaceByTypeInfo(OM::Object* object, const std::type_info& type)
{
  return object ? object->GetInterfaceByTypeInfo(type) : nullptr;
}

void RaiseAbstractMethod(const OM::IBaseOMInterface* interface, const char* method,
                         const char* sourceName, int line)
{
  // A null interface or a missing base object still gives a message, with an empty class name.
  const OM::Object* object    = interface ? interface->GetBaseOMObject() : nullptr;
  const char*       className = object ? OM_ask_class_name(object->ClassId()) : "";
  ERROR_raise(sourceName, line, kErrorAbstractMethod,
              "Attempt to invoke abstract method %s on &%p of class %s", method,
              static_cast<const void*>(interface), className);
}

int GetArrayCount(const OM::Object* object, const OM::AttributeId& attribute)
{
  return OM_vask_array_length(object, attribute, 0);
}

void SetReferenceElement(OM::Object* object, const OM::AttributeId& attribute, int index,
                         const OM::Object* value)
{
  const int count = GetArrayCount(object, attribute);
  // An index equal to the count is allowed and appends. With 3 elements, index 3 grows the array
  // to 4 and fills the new slot, while 4 or -1 is rejected, so no gaps can arise.
  if (index < 0 || index > count)
    OM::ThrowIndexOutOfRange(index, 0, count);
  if (index == count)
    OM_vset_array_length(object, attribute, count + 1);
  OM::PointerVla::SetTwoWayPointerValue(object, attribute, index, value);
}

OM::Object* GetReferenceElement(const OM::Object* object, const OM::AttributeId& attribute,
                                int index)
{
  const int count = GetArrayCount(object, attribute);
  // Stricter than the setter: with 3 elements only 0 to 2 are readable, and an empty array rejects
  // every index.
  if (index < 0 || index >= count)
    OM::ThrowIndexOutOfRange(index, 0, count);
  return OM::PointerVla::GetPointerValue(object, attribute, index);
}
} // namespace Vorn::Cam::Schema
