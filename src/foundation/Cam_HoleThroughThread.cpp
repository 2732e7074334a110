/*
 * Reads the bottom chamfer of a threaded through hole and handles its creation and copying. Each
 * factory form makes an empty object and then initialises it, and the object should not be used
 * between those two steps.
 */
#include "foundation/Cam_HoleThroughThread.h"

#include "engine/DBC.h"
#include "part/Part.h"

namespace Vorn::Cam
{
int HoleThroughThread::ThisClassId = 0;

IAttribute* HoleThroughThread::GetBottomChamferAngle() const
{
  return GetAttributeByName("BottomChamferAngle");
}

IAttribute* HoleThroughThread::GetBottomChamferDepth() const
{
  return GetAttributeByName("BottomChamferDepth");
}

void HoleThroughThread::InitCreateFeature(OM::TaggedObject* owner)
{
  // Reports each creation from an owner as a misuse. The lines below still initialise the object
  // and give it its type name if the assertion lets execution continue.
  DBC_ASSERT(false, "This class is must not be instantiated anymore. Use FeatureHole instead.");
  Feature::InitCreateFeature(owner);
  SetObjectType("ZQHOLETHREAD");
}

IFeature* HoleThroughThread::Clone(OM::TaggedObject* owner) const
{
  // Naming this class's own factory keeps the copy a HoleThroughThread.
  return CloneStandardFeature<HoleThroughThreadFactory>(*this, owner);
}

HoleThroughThread* HoleThroughThreadFactory::CreateFeature(OM::TaggedObject* owner)
{
  HoleThroughThread* feature = Schema::NewObject<HoleThroughThread>();
  feature->InitCreateFeature(owner);
  return feature;
}

HoleThroughThread*
HoleThroughThreadFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                        const OPR*               operation)
{
  HoleThroughThread* feature = Schema::NewObject<HoleThroughThread>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
