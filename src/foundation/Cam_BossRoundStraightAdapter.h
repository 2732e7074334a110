#pragma once
// Vorn::Cam::BossRoundStraightAdapter: the dimensions of a recognised round straight boss
// ("DIAMETER" and "DEPTH"; the thickness as for any boss).

#include "foundation/Cam_BossAdapter.h"

namespace Vorn::Cam
{
class BossRoundStraightAdapter : public BossAdapter
{
public:
  BossRoundStraightAdapter(IFeature* pFeature, const UString& strRoleName)
      : BossAdapter(pFeature, strRoleName, true)
  {
  }
  IAttribute* GetHeight() const override { return attribute("DEPTH"); }
  IAttribute* GetDiameter() const override { return attribute("DIAMETER"); }
};
} // namespace Vorn::Cam
