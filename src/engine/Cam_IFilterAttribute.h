#pragma once
// Vorn::Cam::IFilterAttribute: configuration of the feature-attribute filter (kind 5 of the
// filter factory), which selects feature attributes: only those whose override value is set, only
// those of listed names (equal exactly, case included), or both. With nothing configured every
// object passes.

#include "sys/UString.h"

#include <vector>

namespace Vorn::Cam
{
class IFilterAttribute
{
public:
  virtual void SetOverriddenOnly()                                  = 0;
  virtual void ClearOverriddenOnly()                                = 0;
  virtual void SetAttributeNames(const std::vector<UString>& names) = 0;
  virtual void ClearAttributeNames()                                = 0;
  virtual ~IFilterAttribute()                                       = default;

protected:
  IFilterAttribute() = default;
};
} // namespace Vorn::Cam
