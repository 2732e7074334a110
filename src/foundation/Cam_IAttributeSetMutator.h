#pragma once
// Vorn::Cam::IAttributeSetMutator: adds and removes the attributes of an object that keeps a
// mutable list of them (the NC feature records, the feature lists).
//
// Answered by "Vorn::Cam::IAttributeSetMutator". Operations that a class does not implement raise
// 580203 (see schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class IAttributeSetMutator : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IAttributeSetMutator";

  virtual bool InsertAttribute(IAttribute* attribute);
  virtual bool RemoveAttribute(int index);

protected:
  IAttributeSetMutator()           = default;
  ~IAttributeSetMutator() override = default;
};
} // namespace Vorn::Cam
