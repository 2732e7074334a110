#pragma once
// Vorn::Cam::FeatureHole: a drilled or bored hole as one operation machines it; blind or through
// by its "IS_THROUGH" attribute. Every hole parameter is a typed attribute of the feature (lengths
// in part units); the getters answer null for a missing one. Also the base of the threaded and
// the back-bored holes.
#include "foundation/Cam_FeatureStandard.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_IFeatureHole.h"

namespace Vorn::Cam
{
class FeatureHole : public Schema::Generated<FeatureHole, FeatureStandard, IFeatureHole>
{
  MF_SCHEMA_CLASS(FeatureHole);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureHole";
  static int                   ThisClassId;
  IAttribute*                  GetDepth() const override;
  IAttribute*                  GetDiameter() const override;
  IAttribute*                  GetStartDiameter() const override;
  IAttribute*                  GetTopChamferAngle() const override;
  IAttribute*                  GetTopChamferDepth() const override;
  IAttribute*                  GetBottomChamferDepth() const override;
  IAttribute*                  GetBottomChamferAngle() const override;
  IAttribute*                  GetBottomChamferRadius() const override;
  IAttribute*                  GetIsThrough() const override;
  IAttribute*                  GetTipAngle() const override;
  bool                         IsThrough() const override;
  bool                         GetDepthValue(double& depth) const override;
  // The stored angle goes to the tangent as it is, and the tip depth is that of the full
  // diameter: tipDepth = diameter / 2 / tan(angle).
  bool GetTipAngleValue(double& angle, double& tipDepth) const override;

  // A through hole can also be entered from its far end.
  bool HasAlternativeDirection() const override { return IsThrough(); }
  bool GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction) override;
  bool IsRelevantParamIndex(int index) const override;
  bool OnChanged(const IAttribute* attribute) override;
  bool CanFlipDirection() override;
  bool IsReversed() const override;
  // The sense has already been turned; the geometry is computed again by the operation.
  void      FlipDirectionImpl(bool keepReference) override;
  IFeature* Clone(OM::TaggedObject* owner) const override;

protected:
  FeatureHole() = default;
  friend struct FeatureHoleFactory;
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation,
                         const UString& type)
  {
    FeatureStandard::InitCreateFeature(feature, operation, type);
  }

private:
  bool isDrilling() const;
};

// Creation of FeatureHole objects.
struct FeatureHoleFactory
{
  static FeatureHole* CreateFeature(OM::TaggedObject* owner);
  static FeatureHole* CreateFeature(const IMachiningFeature* machiningFeature, const OPR* operation,
                                    const UString& type);
};
} // namespace Vorn::Cam
