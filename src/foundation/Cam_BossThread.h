/*
 * Defines the concrete threaded boss feature. Its constructor and initialisers are protected, so
 * objects come from the friend factory, which allocates one and then calls the initialiser
 * matching its arguments.
 */
#pragma once
// Vorn::Cam::BossThread: a threaded boss ("ZQBOSSTHREAD").
#include "foundation/Cam_FeatureBossThread.h"

namespace Vorn::Cam
{
class BossThread : public Schema::Generated<BossThread, FeatureBossThread>
{
  MF_SCHEMA_CLASS(BossThread);

public:
  static constexpr const char* kClassName = "Vorn::Cam::BossThread";
  static int                   ThisClassId;
  IFeature*                    Clone(OM::TaggedObject* owner) const override;

protected:
  BossThread() = default;
  friend struct BossThreadFactory;
  void InitCreateFeature(OM::TaggedObject* owner)
  {
    Feature::InitCreateFeature(owner);
    // Set after the base initialiser, which is given only the owner and so cannot know the type
    // name.
    SetObjectType("ZQBOSSTHREAD");
  }
  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation)
  {
    FeatureBossThread::InitCreateFeature(feature, operation);
  }
};

// Creation of BossThread objects.
struct BossThreadFactory
{
  static BossThread* CreateFeature(OM::TaggedObject* owner);
  static BossThread* CreateFeature(const IMachiningFeature* machiningFeature, const OPR* operation);
};
} // namespace Vorn::Cam
