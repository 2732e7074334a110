#pragma once
// Vorn::Cam::IBackHole: a feature seen as a hole machined from its far side: the depth drilled
// before.
//
// The getters hand out the feature's own attributes (null when it has none of that name); the
// caller does not own them. Operations that a class does not implement raise 580203 (see
// schema/Schema.h).

#include "om/Object.h"

namespace Vorn::Cam
{
class IAttribute;

class IBackHole : public OM::IBaseOMInterface
{
public:
  static constexpr const char* kInterfaceName = "Vorn::Cam::IBackHole";

  virtual IAttribute* GetPreDrillDepth() const;

protected:
  IBackHole()           = default;
  ~IBackHole() override = default;
};
} // namespace Vorn::Cam
