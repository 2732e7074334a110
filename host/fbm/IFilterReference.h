#pragma once
// Configuration interface of filters that test objects against reference objects (the machining
// directions of reference operations, the tool paths nearest to a reference). The filter keeps
// the list it is given; the objects belong to the object model and are only referred to, so the
// caller must set the references again after any of them has been deleted.

#include <vector>

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Mfg::Core
{
class IFilterReference
{
public:
  virtual void SetReferences(const std::vector<OM::Object*>& references) = 0;
  virtual ~IFilterReference()                                            = default;

protected:
  IFilterReference() = default;
};
} // namespace Vorn::Mfg::Core
