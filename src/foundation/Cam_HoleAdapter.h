#pragma once
// Vorn::Cam::HoleAdapter: any feature presented as a hole (IFeatureHole): depth, diameters,
// chamfers, tip, whether it goes through, its location and, for the areas of a stepped hole, the
// cone of a chamfer, shoulder or tip.
//
// A HoleAdapter answers nothing itself but IsHole. At construction it picks one delegate by the
// feature's type and forwards every other question to it: StepHoleAdapter for types derived from
// the knowledge engine's "STEP", IdentifiedHoleAdapter for the hole types identified from the CAD
// model (their parameters come in several naming schemes), StandardHoleAdapter for everything
// else. Built for an in-process feature with a role name, it views that feature's machining
// feature instead, where the machining-area roles live. Callers make one on the stack or the heap,
// ask it and drop it; the delegate lives and dies with it.
//
// GetHole tells whether the feature can be treated as a hole at all: the delegate's own hole view
// when it finds both a depth and a diameter attribute, else null. Attributes handed out belong to
// the feature. A null feature is a contract report and leaves an adapter that answers null or
// false to everything.

#include "foundation/Cam_FeatureAdapter.h"
#include "foundation/Cam_IFeatureHole.h"

#include <memory>

namespace Vorn::Cam
{
class HoleAdapter : public FeatureAdapter, public IFeatureHole
{
public:
  // bNoDelegate: build the adapter itself, without choosing a delegate (the delegates' form).
  explicit HoleAdapter(IFeature* pFeature, const UString& strRoleName = UString(),
                       bool bNoDelegate = false);
  ~HoleAdapter() override;

  const OM::Object* GetBaseOMObject() const override { return FeatureAdapter::GetBaseOMObject(); }
  OM::Object*       GetBaseOMObject() override { return FeatureAdapter::GetBaseOMObject(); }

  // ---- FeatureAdapter ----
  bool GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                   Math::Vector3& axisZ) const override;
  bool IsReversed(IFeature* pFeature) const override;
  virtual IFeatureHole* GetHole();
  // d1, d2: the cone's two diameters; angle: its included angle in degrees; height: its axial
  // height. True when the height is above 1e-10; outputs not computed are left alone.
  virtual bool GetCone(double& d1, double& d2, double& angle, double& height) const;

  // A feature without faces, or with one hole-geometry face (a concave cylinder), counts as a
  // hole; false for a feature that has no geometry view.
  bool IsHole() const;

  // ---- IFeatureHole ----
  IAttribute* GetDepth() const override;
  IAttribute* GetDiameter() const override;
  IAttribute* GetStartDiameter() const override;
  IAttribute* GetTopChamferAngle() const override;
  IAttribute* GetTopChamferDepth() const override;
  IAttribute* GetBottomChamferDepth() const override;
  IAttribute* GetBottomChamferAngle() const override;
  IAttribute* GetBottomChamferRadius() const override;
  IAttribute* GetIsThrough() const override;
  IAttribute* GetTipAngle() const override;
  bool        IsThrough() const override;
  bool        GetDepthValue(double& depth) const override;
  bool        GetTipAngleValue(double& angle, double& tipDepth) const override;

protected:
  // The named attribute of the viewed feature, or null.
  IAttribute* Attribute(const UString& name) const;
  // Own hole view of a delegate: itself when depth and diameter both give attributes.
  IFeatureHole* OwnHoleView();

private:
  void init(IFeature* pFeature, const UString& strRoleName, bool bNoDelegate);

  std::unique_ptr<HoleAdapter> m_pDelegate;
};
} // namespace Vorn::Cam
