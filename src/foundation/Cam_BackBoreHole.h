/*
 * Defines a hole feature that can only be built through its factory, since the constructor and the
 * initialisers are protected and the factory is a friend. Each factory overload has a matching
 * initialiser, which must run after allocation.
 */
#pragma once
// Vorn::Cam::BackBoreHole: a hole bored from its far side ("ZQBACKBOREHOLE"); it never turns over.
#include "foundation/Cam_FeatureHole.h"

namespace Vorn::Cam
{
class BackBoreHole : public Schema::Generated<BackBoreHole, FeatureHole>
{
  MF_SCHEMA_CLASS(BackBoreHole);

public:
  static constexpr const char* kClassName = "Vorn::Cam::BackBoreHole";
  static int                   ThisClassId;
  bool                         CanFlipDirection() override { return false; }
  IFeature*                    Clone(OM::TaggedObject* owner) const override;

protected:
  BackBoreHole() = default;
  friend struct BackBoreHoleFactory;
  // The qualifier is essential: an unqualified call would pick this same overload and recurse
  // without end.
  void InitCreateFeature(OM::TaggedObject* owner) { Feature::InitCreateFeature(owner); }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureHole::InitCreateFeature(feature, operation, "ZQBACKBOREHOLE");
  }
};

// Creation of BackBoreHole objects.
struct BackBoreHoleFactory
{
  static BackBoreHole* CreateFeature(OM::TaggedObject* owner);
  static BackBoreHole* CreateFeature(const IMachiningFeature* machiningFeature,
                                     const OPR*               operation);
};
} // namespace Vorn::Cam
