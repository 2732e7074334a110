// Abstract bodies of the operations of ITypedObject: each raises 580203 naming the operation and
// the class of the object that lacks it.
#include "foundation/Cam_ITypedObject.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_ITypedObject_SchemaRegistrant";
}

UString ITypedObject::GetObjectType() const
{
  MF_ABSTRACT_METHOD(ITypedObject, GetObjectType, kSource);
}

bool ITypedObject::IsOfObjectType(const UString&) const
{
  MF_ABSTRACT_METHOD(ITypedObject, IsOfObjectType, kSource);
}

UString ITypedObject::GetObjectName() const
{
  MF_ABSTRACT_METHOD(ITypedObject, GetObjectName, kSource);
}

IAttribute* ITypedObject::GetAttribute(const UString&) const
{
  MF_ABSTRACT_METHOD(ITypedObject, GetAttribute, kSource);
}

void ITypedObject::GetAttributes(std::vector<IAttribute*>&) const
{
  MF_ABSTRACT_METHOD(ITypedObject, GetAttributes, kSource);
}

bool ITypedObject::IsEqual(const ITypedObject*)
{
  MF_ABSTRACT_METHOD(ITypedObject, IsEqual, kSource);
}

void ITypedObject::CopyAttributes(const ITypedObject*)
{
  MF_ABSTRACT_METHOD(ITypedObject, CopyAttributes, kSource);
}

bool ITypedObject::OnChanged(const IAttribute*)
{
  MF_ABSTRACT_METHOD(ITypedObject, OnChanged, kSource);
}
} // namespace Vorn::Cam
