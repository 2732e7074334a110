// Abstract bodies of the operations of IAttributeSetMutator: each raises 580203 naming the
// operation and the class of the object that lacks it.
#include "foundation/Cam_IAttributeSetMutator.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IAttributeSetMutator_SchemaRegistrant";
}

bool IAttributeSetMutator::InsertAttribute(IAttribute*)
{
  MF_ABSTRACT_METHOD(IAttributeSetMutator, InsertAttribute, kSource);
}

bool IAttributeSetMutator::RemoveAttribute(int)
{
  MF_ABSTRACT_METHOD(IAttributeSetMutator, RemoveAttribute, kSource);
}
} // namespace Vorn::Cam
