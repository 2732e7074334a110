#pragma once
// Installs the makers of the feature and object filters (kinds 1 to 4, 6 and 7) in the filter
// factory. Runs once when the library is loaded; calling it again (a test that removed a maker)
// installs them anew.

namespace Vorn::Cam::Fbm
{
void RegisterFeatureFilterMakers();
} // namespace Vorn::Cam::Fbm
