#pragma once
// Vorn::Cam::IAttributeSet: an object of the part that keeps a named set of attributes for a CAM
// object (an operation's cycle, a tool's data), referenced by its tag parameter 7455. When an
// operation or a group is made from a template, the set goes to the new object as a copy of its
// own, so that changing one leaves the other alone. Its attributes are found by name (without
// regard to case).

#include "sys/UString.h"

class PARAM;

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Cam
{
class IAttribute;

class IAttributeSet
{
public:
  virtual ~IAttributeSet() = default;
  // A new set in the target's part with the same attributes (names, kinds, values, states); null
  // for a null target.
  virtual OM::Object* CopyAttributeSet(PARAM* target) const = 0;
  // The attribute of that name; null when the set has none.
  virtual IAttribute* AskAttribute(const UString& name) const = 0;
};
} // namespace Vorn::Cam
