/*
 * Joins Filter's evaluation frame with the list interface, so callers can reach one object as
 * either.
 */
#pragma once
// The manufacturing core's filter list (IFilterList.h), made by IFilterList::FilterListFactory.

#include "fbm/Filter.h"
#include "fbm/IFilterList.h"

#include <vector>

namespace Vorn::Mfg::Core
{
class FilterList : public Filter, public IFilterList
{
public:
  FilterList(const std::string& name, bool active);
  ~FilterList() override;

  bool                       AddFilter(const Memory::SharedPtr<IFilter>& filter) override;
  int                        GetFilterCount() const override;
  Memory::SharedPtr<IFilter> GetFilter(int index) const override;
  bool                       Holds(const IFilter* filter) const override;

protected:
  bool                     DoEvaluation(OM::Object* object) override;
  std::vector<OM::Object*> DoEvaluation(const std::vector<OM::Object*>& objects) override;

private:
  // Kept in the order added, which is the order of evaluation; AddFilter turns empty pointers
  // away, so evaluation calls the members without a check.
  std::vector<Memory::SharedPtr<IFilter>> m_filters;
};
} // namespace Vorn::Mfg::Core
