/*
 * Keeps threaded blind holes of older parts working: it reads their tip depth, copies them and
 * creates them through the factory. The owner form of creation reports a misuse through the
 * assertion, while the form with a machining feature and an operation does not.
 */
#include "foundation/Cam_HoleBlindThread.h"

#include "engine/DBC.h"
#include "part/Part.h"

namespace Vorn::Cam
{
int HoleBlindThread::ThisClassId = 0;

IAttribute* HoleBlindThread::GetBottomTipDepth() const
{
  return GetAttributeByName("BottomChamferDepth");
}

void HoleBlindThread::InitCreateFeature(OM::TaggedObject* owner)
{
  DBC_ASSERT(false, "This class is must not be instantiated anymore. Use FeatureHole instead.");
  Feature::InitCreateFeature(owner);
  // The owner form of the base initialiser takes no type name, so it is set separately here.
  SetObjectType("ZQHOLETHREAD");
}

IFeature* HoleBlindThread::Clone(OM::TaggedObject* owner) const
{
  return CloneStandardFeature<HoleBlindThreadFactory>(*this, owner);
}

HoleBlindThread* HoleBlindThreadFactory::CreateFeature(OM::TaggedObject* owner)
{
  HoleBlindThread* feature = Schema::NewObject<HoleBlindThread>();
  feature->InitCreateFeature(owner);
  return feature;
}

HoleBlindThread* HoleBlindThreadFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                                       const OPR*               operation)
{
  HoleBlindThread* feature = Schema::NewObject<HoleBlindThread>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
