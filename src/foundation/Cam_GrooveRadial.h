/*
 * Declares the radial kind of groove, which takes its flipping and value exchange from
 * GrooveFeature and adds its own type name, parameter index and interference rule. Objects come
 * from GrooveRadialFactory, which pairs construction with one of the two InitCreateFeature forms.
 */
#pragma once
// Vorn::Cam::GrooveRadial: a radial groove ("ZQGROOVERADIAL").
#include "foundation/Cam_GrooveFeature.h"

namespace Vorn::Cam
{
class GrooveRadial : public Schema::Generated<GrooveRadial, GrooveFeature>
{
  MF_SCHEMA_CLASS(GrooveRadial);

public:
  static constexpr const char* kClassName = "Vorn::Cam::GrooveRadial";
  static int                   ThisClassId;

  bool      IsRelevantParamIndex(int index) const override;
  IFeature* Clone(OM::TaggedObject* owner) const override;
  // A radial groove interferes with every feature of earlier operations.
  void GetInterferingPredecessors(std::vector<IInProcessFeature*>& out) const override;

protected:
  GrooveRadial() = default;
  // The constructor and both initialisers are protected, so the factory needs friendship to run
  // them.
  friend struct GrooveRadialFactory;
  // Goes straight to Feature and passes no type name, unlike the form below.
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    GrooveFeature::InitCreateFeature(feature, operation, "ZQGROOVERADIAL");
  }
};

// Creation of GrooveRadial objects.
struct GrooveRadialFactory
{
  static GrooveRadial* CreateFeature(OM::TaggedObject* owner);
  static GrooveRadial* CreateFeature(const IMachiningFeature* machiningFeature,
                                     const OPR*               operation);
};
} // namespace Vorn::Cam
