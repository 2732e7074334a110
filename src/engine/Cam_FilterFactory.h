#pragma once
// Vorn::Cam::Fbm::FilterFactory: the filters of the feature-based machining by kind, exported to
// the host and used by the feature object model (kind 5) to select feature attributes.
//
// Kind 0 is a filter list of the host's manufacturing core; kind 5 the feature-attribute filter.
// The feature and object filters (kinds 1 to 4, 6 and 7) test features, and their makers are
// registered by the knowledge engine driver when it is built (RegisterMaker); until then, and for
// any kind outside 0 .. 7, MakeFilter answers an empty pointer. A made filter gets the given name
// unless the name is empty (it then keeps its own) and is set active or inactive as asked.

#include "fbm/IFilter.h"
#include "sys/SharedPtr.h"

#include <string>

namespace Vorn::Cam::Fbm
{
class FilterFactory
{
public:
  enum FBM_FILTERS
  {
    FILTER_LIST                     = 0,
    FILTER_FEATURE_TYPE             = 1,
    FILTER_FEATURE_DIRECTION        = 2,
    FILTER_UNUSED_FEATURES          = 3,
    FILTER_FEATURE_GEOMETRY         = 4,
    FILTER_FEATURE_ATTRIBUTE        = 5,
    FILTER_OBJECT_DIRECTION         = 6,
    FILTER_OBJECT_SHORTEST_DISTANCE = 7,
  };

  static Memory::SharedPtr<Mfg::Core::IFilter> MakeFilter(FBM_FILTERS kind, const std::string& name,
                                                          bool active);

  // A new filter of one kind with its own name; null when it cannot be made.
  using Maker = Mfg::Core::IFilter* (*)();
  // Installs the maker of kind 1 to 4, 6 or 7 (null removes it); other kinds are refused (false).
  static bool RegisterMaker(FBM_FILTERS kind, Maker maker);
};
} // namespace Vorn::Cam::Fbm
