/*
 * Creates filters by kind, either directly or through a table of maker functions indexed by the
 * kind's number. RegisterMaker fills the table and MakeFilter reads it, so a table kind yields an
 * empty pointer until its maker is installed.
 */
#include "engine/Cam_FilterFactory.h"

#include "engine/Cam_FilterFeatureAttribute.h"
#include "fbm/IFilterList.h"

#include <array>

namespace Vorn::Cam::Fbm
{
namespace
{
constexpr int kKindCount = 8;

std::array<FilterFactory::Maker, kKindCount>& makers()
{
  // Created on first use with null entries, so registration during static initialisation finds a
  // ready table.
  static std::array<FilterFactory::Maker, kKindCount> table{};
  return table;
}

bool isRegistrable(int kind)
{
  // Also the bounds check for the table index: 4 and 6 pass, while 0, 5, 8 and negative numbers
  // are refused.
  return kind >= FilterFactory::FILTER_FEATURE_TYPE && kind < kKindCount &&
         kind != FilterFactory::FILTER_FEATURE_ATTRIBUTE;
}
} // namespace

Memory::SharedPtr<Mfg::Core::IFilter>
FilterFactory::MakeFilter(FBM_FILTERS kind, const std::string& name, bool active)
{
  Memory::SharedPtr<Mfg::Core::IFilter> filter;
  const int                             k = static_cast<int>(kind);
  // A list receives its name and active state from its own factory, so it skips the common steps
  // below.
  if (k == FILTER_LIST)
    return Mfg::Core::IFilterList::FilterListFactory(name, active);
  if (k == FILTER_FEATURE_ATTRIBUTE)
    filter = Memory::SharedPtr<Mfg::Core::IFilter>(new FilterFeatureAttribute());
  else if (isRegistrable(k) && makers()[static_cast<std::size_t>(k)])
    if (Mfg::Core::IFilter* made = makers()[static_cast<std::size_t>(k)]())
      filter = Memory::SharedPtr<Mfg::Core::IFilter>(made);
  if (!filter)
    return filter;
  if (!name.empty())
    filter->SetName(name);
  filter->SetActive(active);
  return filter;
}

bool FilterFactory::RegisterMaker(FBM_FILTERS kind, Maker maker)
{
  const int k = static_cast<int>(kind);
  if (!isRegistrable(k))
    return false;
  makers()[static_cast<std::size_t>(k)] = maker;
  return true;
}
} // namespace Vorn::Cam::Fbm
