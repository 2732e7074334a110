/*
 * Makes the host's three kinds of attribute object through one shared template, which checks the
 * arguments, registers the attribute classes, creates the object by its class id and hands it
 * owner, name and kind; the public factories differ only in the type they pass.
 */
#include "part/AttributeFactory.h"

#include "om/ObjectStore.h"

namespace Vorn::Cam
{
namespace
{
bool knownKind(IValue::ValueType kind)
{
  // A number cast to the enumeration from outside its range, such as 6, matches no case and falls
  // through to false.
  switch (kind)
  {
  case IValue::VT_INTEGER:
  case IValue::VT_DOUBLE:
  case IValue::VT_USTRING:
  case IValue::VT_BOOL:
  case IValue::VT_POINT3:
  case IValue::VT_VECTOR3:
    return true;
  }
  return false;
}

template <class T> T* create(OM::Object* owner, const UString& name, IValue::ValueType kind)
{
  if (!owner || name.empty() || !knownKind(kind))
    return nullptr;
  // Comes after the checks, so a refused call creates nothing, and before the class id is read for
  // the creation.
  RegisterAttributeClasses();
  auto* attribute = static_cast<T*>(OM::ObjectFactory::CreateObject(T::ThisClassId, 1, nullptr));
  attribute->InitCreateAttribute(owner, name, kind);
  return attribute;
}
} // namespace

Attribute* AttributeFactory::CreateAttribute(OM::Object* owner, const UString& name,
                                             IValue::ValueType kind)
{
  return create<Attribute>(owner, name, kind);
}

AttributeOverride* AttributeOverrideFactory::CreateAttribute(OM::Object* owner, const UString& name,
                                                             IValue::ValueType kind)
{
  return create<AttributeOverride>(owner, name, kind);
}

AttributeOverrideUserDefined*
AttributeOverrideUserDefinedFactory::CreateAttribute(OM::Object* owner, const UString& name,
                                                     IValue::ValueType kind)
{
  return create<AttributeOverrideUserDefined>(owner, name, kind);
}
} // namespace Vorn::Cam
