/*
 * Runs a chain of shared filters as one filter. The base class's Evaluate checks this list's
 * active flag, then enters DoEvaluation here, which calls each member's public Evaluate, so the
 * members' own flags count too. AddFilter refuses cycles, and the recursion in Holds depends on
 * that.
 */
#include "fbm/FilterList.h"

namespace Vorn::Mfg::Core
{
Memory::SharedPtr<IFilter> IFilterList::FilterListFactory(const std::string& name, bool active)
{
  return Memory::SharedPtr<IFilter>(new FilterList(name, active));
}

FilterList::FilterList(const std::string& name, bool active) : Filter(name, active) {}
FilterList::~FilterList() = default;

bool FilterList::AddFilter(const Memory::SharedPtr<IFilter>& filter)
{
  if (!filter || filter.get() == this)
    return false;
  if (auto list = Memory::DynamicCast<IFilterList>(filter); list && list->Holds(this))
    return false;
  m_filters.push_back(filter);
  return true;
}

int FilterList::GetFilterCount() const
{
  return static_cast<int>(m_filters.size());
}

Memory::SharedPtr<IFilter> FilterList::GetFilter(int index) const
{
  if (index < 0 || index >= GetFilterCount())
    return {};
  return m_filters[static_cast<std::size_t>(index)];
}

bool FilterList::Holds(const IFilter* filter) const
{
  for (const auto& held : m_filters)
  {
    if (held.get() == filter)
      return true;
    if (auto list = Memory::DynamicCast<IFilterList>(held); list && list->Holds(filter))
      return true;
  }
  return false;
}

bool FilterList::DoEvaluation(OM::Object* object)
{
  for (const auto& filter : m_filters)
    if (!filter->Evaluate(object))
      return false;
  return true;
}

// Unlike the one-object form, this one bypasses EvaluateReported, so the list reports no rejection
// under its own name.
std::vector<OM::Object*> FilterList::DoEvaluation(const std::vector<OM::Object*>& objects)
{
  std::vector<OM::Object*> kept = objects;
  for (const auto& filter : m_filters)
  {
    // Empty input also stops here, before any member is called.
    if (kept.empty())
      break;
    kept = filter->Evaluate(kept);
  }
  return kept;
}
} // namespace Vorn::Mfg::Core
