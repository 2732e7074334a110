#pragma once
// Vorn::Cam::StepHoleAdapter: the hole delegate for stepped holes, features whose type derives
// from the knowledge engine's "STEP". Such a hole is a stack of N steps, 1 at the entry to N at the
// bottom; each step has a top chamfer, a cylinder and a bottom chamfer, a conical shoulder joins a
// step to the next, and the hole ends in a tip or, for "STEP1HOLE" types, in a final bottom
// chamfer. The last B steps of a "STEP1HOLE" type are back steps, machined from the far side.
//
// The adapter answers for one machining area, the one its role names: depth is that area's axial
// length, diameter its step's diameter, the location where the area starts on the hole axis
// (where it ends, with Y and Z reversed, for an area reached from the far side), the cone that of a
// chamfer, shoulder or tip. Everything comes from the feature's named attributes ("DIAMETER_n",
// "DEPTH_n" from the hole's top to the end of step n's cylinder, bare "DEPTH" the total depth, the
// chamfer attributes "ANGLE_/DEPTH_/RADIUS_TOP_CHAMFER[_n]" and "..._BOTTOM_CHAMFER[_n]", and
// "ANGLE_BOTTOM_n" for the cone below step n), in part units and degrees; a missing value counts
// as 0 in the arithmetic. The faces are not measured.
//
// The area and step end depths are computed once, at the first question that needs them, and kept
// for the adapter's life: an adapter reflects the attribute values it first saw. Contract failures
// are reported through the host's assertion facility and the documented fallback answer is given.
// Made only by HoleAdapter.

#include "foundation/Cam_HoleAdapter.h"

#include <optional>
#include <utility>
#include <vector>

namespace Vorn::Cam
{
class StepHoleAdapter : public HoleAdapter
{
public:
  StepHoleAdapter(IFeature* pFeature, const UString& strRoleName);

  bool GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                   Math::Vector3& axisZ) const override;
  // False for the last step of a one-back-step hole; otherwise as FeatureAdapter.
  bool          IsReversed(IFeature* pFeature) const override;
  IFeatureHole* GetHole() override { return OwnHoleView(); }
  bool          GetCone(double& d1, double& d2, double& angle, double& height) const override;

  IAttribute* GetDepth() const override;
  IAttribute* GetDiameter() const override;
  IAttribute* GetTopChamferAngle() const override;
  IAttribute* GetTopChamferDepth() const override;
  IAttribute* GetBottomChamferDepth() const override;
  IAttribute* GetBottomChamferAngle() const override;
  IAttribute* GetBottomChamferRadius() const override;
  IAttribute* GetTipAngle() const override;
  bool        IsThrough() const override;
  // The axial length of the adapter's area; false (and a report) without a role.
  bool GetDepthValue(double& depth) const override;
  bool GetTipAngleValue(double& angle, double& tipDepth) const override;

  // The machining areas as (area name, step) in axial order, with their role names.
  std::vector<std::pair<UString, int>> GetMachiningAreas() const;
  static UString                       GetAreaRoleName(const UString& area, int step);
  // Axial length of the shoulder (area "BOTTOM") below step n; n = 0 is the tip.
  double GetShoulderDepth(int nStep) const;
  // Step n's length from the previous step's end and its end depth from the hole's top.
  bool GetStepLength(int nStep, double& length, double& endDepth) const;
  // End depth and axial length of the adapter's own area.
  double GetAreaEndDepth() const;
  double GetAreaLength() const;

private:
  int GetRoleStep() const;
  int GetLastStep() const;
  // Role name of the attribute of base name at step k; nullopt for k < 0.
  std::optional<UString> ResolveStepAttributeName(const UString& name, int k) const;
  IAttribute*            GetStepAttribute(const UString& name, int k) const;
  // Value of the step attribute, 0 when absent.
  double stepValue(const UString& name, int k) const;
  // Value of the attribute of exactly that name, 0 when absent.
  double      plainValue(const UString& name) const;
  bool        isStep1HoleType() const;
  bool        isAligned(const UString& roleName) const;
  IAttribute* topChamferAttribute(const char* baseName) const;
  // Chamfer attribute of the role's side ("TOP" or bottom) at step k.
  IAttribute* chamferAttribute(const char* quantity, int k) const;

  const std::vector<std::pair<UString, double>>& GetAreaEndDepths() const;
  const std::vector<std::pair<int, double>>&     GetStepEndDepths() const;

  mutable std::optional<std::vector<std::pair<UString, double>>> m_areaEndDepths;
  mutable std::optional<std::vector<std::pair<int, double>>>     m_stepEndDepths;
};
} // namespace Vorn::Cam
