#pragma once
// Vorn::Cam::IFilterType: configuration of the feature-type filter (kind 1 of the filter factory):
// the engine feature types ("ZQHOLE", "POCKET_RECTANGULAR", ...) whose features pass. An empty
// list lets nothing pass.

#include "sys/UString.h"

#include <vector>

namespace Vorn::Cam
{
class IFilterType
{
public:
  virtual void SetFeatureTypes(const std::vector<UString>& types) = 0;
  virtual void ClearFeatureTypes()                                = 0;
  virtual ~IFilterType()                                          = default;

protected:
  IFilterType() = default;
};
} // namespace Vorn::Cam
