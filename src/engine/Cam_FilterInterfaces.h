#pragma once
// The interface look-up the filters share: an object's interface of type I through the object
// model's GetInterfaceByTypeInfo; null for a null object or one that does not answer it.

#include "om/Object.h"

#include <typeinfo>

namespace Vorn::Cam::FilterInterfaces
{
template <class I> I* Of(OM::Object* object)
{
  return object ? static_cast<I*>(object->GetInterfaceByTypeInfo(typeid(I))) : nullptr;
}
} // namespace Vorn::Cam::FilterInterfaces
