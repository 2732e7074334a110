#pragma once
// Vorn::Cam::Groove: a linear groove ("ZQGROOVE").
#include "foundation/Cam_GrooveFeature.h"

namespace Vorn::Cam
{
class Groove : public Schema::Generated<Groove, GrooveFeature>
{
  MF_SCHEMA_CLASS(Groove);

public:
  static constexpr const char* kClassName = "Vorn::Cam::Groove";
  static int                   ThisClassId;

  bool      IsRelevantParamIndex(int index) const override;
  IFeature* Clone(OM::TaggedObject* owner) const override;
  // Grooves interfere with grooves only: the other features of earlier operations.
  void   GetInterferingPredecessors(std::vector<IInProcessFeature*>& out) const override;
  double GetFeatureDepth() const override { return 0.0; }
  // Against the groove axis of the machining feature (groove adapter): aligned, reversed, or
  // undefined when the axes are neither parallel nor opposite or either is unknown.
  SenseStatus GetSenseFromAlignment() const override;
  bool        IsReversed() const override;
  // A linear groove is cut half a turn from a radial one.
  void GetRotationOffset(double& angle) const override;

protected:
  Groove() = default;
  friend struct GrooveFactory;
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  // Only a groove-milling operation makes linear grooves (contract check); the feature is made in
  // any case.
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation);
  // The exchange of the groove feature; a planar-milling operation is then told of the direction
  // change (kind 1202) when override values were exchanged too.
  void DoFlipDirection(bool keepReference, bool overrides) override;

private:
  // Contract check for a groove reached through another kind of operation: such a groove is a
  // radial groove stored before radial grooves had their own class.
  void checkMigrated() const;
};

// Creation of Groove objects.
struct GrooveFactory
{
  static Groove* CreateFeature(OM::TaggedObject* owner);
  static Groove* CreateFeature(const IMachiningFeature* machiningFeature, const OPR* operation);
};
} // namespace Vorn::Cam
