#pragma once
// Vorn::Cam::StandardHoleAdapter: the hole delegate for the standard hole features and any feature
// that is neither stepped nor identified: it reads the standard hole attributes ("Depth",
// "Diameter_1" or "Diameter", "TIP_ANGLE", the chamfer attributes, "IS_THROUGH"). Its location is
// measured on the role's single face when it has one, else the feature's own frame. Made only by
// HoleAdapter.

#include "foundation/Cam_HoleAdapter.h"

namespace Vorn::Cam
{
class StandardHoleAdapter : public HoleAdapter
{
public:
  StandardHoleAdapter(IFeature* pFeature, const UString& strRoleName);

  // With a role on a feature that is not a tagged NC feature record: the role face's position, X
  // direction and axis (Y = Z x X); otherwise, or when the face cannot be measured, the feature's
  // own position and axes.
  bool          GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                            Math::Vector3& axisZ) const override;
  bool          IsReversed(IFeature* pFeature) const override;
  IFeatureHole* GetHole() override { return OwnHoleView(); }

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
  // "Depth"; an interrupted straight hole's depth is given to its tip point, so its tip height is
  // taken off.
  bool GetDepthValue(double& depth) const override;
  // Included angle and tip height (diameter / 2) / tan(angle / 2); a flat (0 or 180 degrees) tip
  // has height 0; any other angle outside (0, 180) is false.
  bool GetTipAngleValue(double& angle, double& tipDepth) const override;
};
} // namespace Vorn::Cam
