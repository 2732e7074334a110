// The feature and object filters join the filter factory when the library is loaded.
#include "engine/Cam_FeatureFilterMakers.h"

#include "engine/Cam_FilterFactory.h"
#include "engine/Cam_FilterFeatureDirection.h"
#include "engine/Cam_FilterFeatureGeometry.h"
#include "engine/Cam_FilterFeatureType.h"
#include "engine/Cam_FilterObjectDirection.h"
#include "engine/Cam_FilterObjectShortestDistance.h"
#include "engine/Cam_FilterUnusedFeatures.h"

namespace Vorn::Cam::Fbm
{
namespace
{
// Gives each filter class a plain function that matches the factory's Maker type. The caller of
// the maker takes ownership of the new object, which MakeFilter does by wrapping it in a shared
// pointer.
template <class F> Mfg::Core::IFilter* make()
{
  return new F();
}
} // namespace

// Each call overwrites the table entry of its kind, so repeating it leaves one maker per kind.
void RegisterFeatureFilterMakers()
{
  FilterFactory::RegisterMaker(FilterFactory::FILTER_FEATURE_TYPE, &make<FilterFeatureType>);
  FilterFactory::RegisterMaker(FilterFactory::FILTER_FEATURE_DIRECTION,
                               &make<FilterFeatureDirection>);
  FilterFactory::RegisterMaker(FilterFactory::FILTER_UNUSED_FEATURES, &make<FilterUnusedFeatures>);
  FilterFactory::RegisterMaker(FilterFactory::FILTER_FEATURE_GEOMETRY,
                               &make<FilterFeatureGeometry>);
  FilterFactory::RegisterMaker(FilterFactory::FILTER_OBJECT_DIRECTION,
                               &make<FilterObjectDirection>);
  FilterFactory::RegisterMaker(FilterFactory::FILTER_OBJECT_SHORTEST_DISTANCE,
                               &make<FilterObjectShortestDistance>);
}

namespace
{
// The comma expression runs the registration for its side effect while this constant is
// initialised. This works in whatever order the source files are initialised, because the factory
// creates its table on first use.
const bool kRegistered = (RegisterFeatureFilterMakers(), true);
} // namespace
} // namespace Vorn::Cam::Fbm
