#pragma once
// Vorn::Cam::BossAdapter: any feature seen as a boss (height, diameter, wall thickness). A
// recognised round straight boss names its dimensions differently; the adapter then answers
// through a delegate that reads those names. Transient; the delegate lives and dies with it.

#include "foundation/Cam_FeatureAdapter.h"
#include "foundation/Cam_IFeatureBoss.h"

#include <memory>

namespace Vorn::Cam
{
class BossAdapter : public FeatureAdapter, public IFeatureBoss
{
public:
  // A null feature is a contract violation; the adapter then answers null everywhere.
  BossAdapter(IFeature* pFeature, const UString& strRoleName = UString(), bool noDelegate = false);
  ~BossAdapter() override;

  const OM::Object* GetBaseOMObject() const override { return FeatureAdapter::GetBaseOMObject(); }
  OM::Object*       GetBaseOMObject() override { return FeatureAdapter::GetBaseOMObject(); }

  // The delegate's answer when there is one, else "Height", "Diameter_1", "THICKNESS".
  IAttribute* GetHeight() const override;
  IAttribute* GetDiameter() const override;
  IAttribute* GetThickness() const override;

  // The last adapter of the delegate chain as a boss, or null when it lacks a feature, a height
  // or a diameter.
  IFeatureBoss* GetBoss();
  // True when the feature has no faces or at least one face is boss geometry.
  bool IsBoss() const;

protected:
  IAttribute* attribute(const char* name) const;

private:
  void init(IFeature* pFeature, const UString& strRoleName, bool noDelegate);

  std::unique_ptr<BossAdapter> m_delegate;
};
} // namespace Vorn::Cam
