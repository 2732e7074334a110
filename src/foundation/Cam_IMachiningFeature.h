#pragma once
// Vorn::Cam::IMachiningFeature: a feature as the machining process sees it: its in-process
// features (one per operation that machines it), the geometry groups it belongs to, and a copy of
// it made within a copy context.
//
// Answered by the NC feature records ("Vorn::Cam::IMachiningFeature"); no class of the feature
// object model itself implements it. Operations that a class does not implement raise 580203 (see
// schema/Schema.h).

#include "om/Object.h"
#include "sys/Types.h"

#include <vector>

namespace Vorn::Cam
{
class IInProcessFeature;
class CopyContext;

class IMachiningFeature : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IMachiningFeature";

  virtual void               GetInProcessFeatures(std::vector<IInProcessFeature*>& features) const;
  virtual void               GetGeometryGroups(std::vector<tag_t>& groups);
  virtual IMachiningFeature* CreateInstance(CopyContext* context);

protected:
  IMachiningFeature()           = default;
  ~IMachiningFeature() override = default;
};
} // namespace Vorn::Cam
