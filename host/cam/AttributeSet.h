#pragma once
// Vorn::Cam::IAttributeSet: an object of the part that keeps a named set of attributes for a CAM
// object (an operation's cycle, a tool's data), referenced by its tag parameter 7455. When an
// operation or a group is made from a template, the set goes to the new object as a copy of its
// own, so that changing one leaves the other alone.

class PARAM;

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Cam
{
class IAttributeSet
{
public:
  virtual ~IAttributeSet() = default;
  // A new set in the target's part with the same attributes (names, kinds, values, states); null
  // for a null target.
  virtual OM::Object* CopyAttributeSet(PARAM* target) const = 0;
};
} // namespace Vorn::Cam
