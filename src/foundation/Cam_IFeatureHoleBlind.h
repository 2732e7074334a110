#pragma once
// Vorn::Cam::IFeatureHoleBlind: a feature seen as a blind hole of older parts: the bottom tip
// depth.
//
// The getters hand out the feature's own attributes (null when it has none of that name); the
// caller does not own them. Operations that a class does not implement raise 580203 (see
// schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class IFeatureHoleBlind : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IFeatureHoleBlind";

  virtual IAttribute* GetBottomTipDepth() const;

protected:
  IFeatureHoleBlind()           = default;
  ~IFeatureHoleBlind() override = default;
};
} // namespace Vorn::Cam
