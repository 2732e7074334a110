#pragma once
// Vorn::Cam::GrooveFeature: the base of linear and radial grooves. A groove is described by its
// width, length, depth and radius and by inner radii and wall thicknesses at its top and at its
// floor (typed attributes, part units). Turning a groove over exchanges its top and floor values
// together with its direction, so that flipping twice restores both.

#include "foundation/Cam_FeatureStandard.h"

namespace Vorn::Cam
{
class GrooveFeature : public Schema::Generated<GrooveFeature, FeatureStandard>
{
  MF_SCHEMA_CLASS(GrooveFeature);

public:
  static constexpr const char* kClassName = "Vorn::Cam::GrooveFeature";
  static int                   ThisClassId;

  bool IsRelevantParamIndex(int index) const override;
  // A groove is reached from either side.
  bool HasAlternativeDirection() const override { return true; }
  // The direction and the own values of the top and floor pairs; override values stay.
  virtual void Flip();
  // The direction, the own and the override values; then the feature is brought up to date.
  void FlipDirectionImpl(bool keepReference) override;

protected:
  GrooveFeature() = default;
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation,
                         const UString& type)
  {
    FeatureStandard::InitCreateFeature(feature, operation, type);
  }
  // Flips the direction (keepReference as for the in-process feature), then exchanges
  // "RADIUS_INNER_TOP"/"RADIUS_INNER_FLOOR" and "THICKNESS_TOP"/"THICKNESS_FLOOR": the own values,
  // and with overrides set the override values too. A side without a value (or a missing
  // attribute) clears the other side's value.
  virtual void DoFlipDirection(bool keepReference, bool overrides);
};
} // namespace Vorn::Cam
