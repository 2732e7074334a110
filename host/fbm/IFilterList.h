#pragma once
// A filter made of filters: an object passes when it passes every filter of the list, in list
// order; a list evaluation runs the filters one after the other on what the previous one kept,
// so the input order is kept. An empty list passes everything, an inactive one too.
//
// The list is itself an IFilter (the factory answers it as one); callers reach this interface by
// Memory::DynamicCast<IFilterList>. The list shares its filters with whoever else holds them.

#include "sys/SharedPtr.h"

#include <string>

namespace Vorn::Mfg::Core
{
class IFilter;

class IFilterList
{
public:
  // A new, empty filter list with that name and active flag, as an IFilter.
  static Memory::SharedPtr<IFilter> FilterListFactory(const std::string& name, bool active);

  // Appends a filter. Refused (false, nothing changes) for an empty pointer and for a filter that
  // is this list or holds it, which would make evaluation loop for ever.
  virtual bool AddFilter(const Memory::SharedPtr<IFilter>& filter) = 0;
  virtual int  GetFilterCount() const                              = 0;
  // Empty pointer for an index outside 0 .. count-1.
  virtual Memory::SharedPtr<IFilter> GetFilter(int index) const = 0;
  // Does this list hold the filter, directly or inside a list it holds?
  virtual bool Holds(const IFilter* filter) const = 0;
  virtual ~IFilterList()                          = default;

protected:
  IFilterList() = default;
};
} // namespace Vorn::Mfg::Core
