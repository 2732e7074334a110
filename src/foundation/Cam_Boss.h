/*
 * Defines the concrete boss feature, which is created only through its friend factory. Both
 * initialisers end up giving the object the same type name, by different routes.
 */
#pragma once
// Vorn::Cam::Boss: a boss ("ZQBOSS").
#include "foundation/Cam_FeatureBoss.h"

namespace Vorn::Cam
{
class Boss : public Schema::Generated<Boss, FeatureBoss>
{
  MF_SCHEMA_CLASS(Boss);

public:
  static constexpr const char* kClassName = "Vorn::Cam::Boss";
  static int                   ThisClassId;
  IFeature*                    Clone(OM::TaggedObject* owner) const override;

protected:
  Boss() = default;
  friend struct BossFactory;
  void InitCreateFeature(OM::TaggedObject* owner)
  {
    Feature::InitCreateFeature(owner);
    // Feature's initialiser receives only the owner, so the type name has to be set here; the
    // other overload passes it to FeatureBoss instead.
    SetObjectType("ZQBOSS");
  }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureBoss::InitCreateFeature(feature, operation, "ZQBOSS");
  }
};

// Creation of Boss objects.
struct BossFactory
{
  static Boss* CreateFeature(OM::TaggedObject* owner);
  static Boss* CreateFeature(const IMachiningFeature* machiningFeature, const OPR* operation);
};
} // namespace Vorn::Cam
