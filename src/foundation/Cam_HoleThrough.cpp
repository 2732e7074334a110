/*
 * Reads the bottom chamfer of a through hole by attribute name and creates or copies such holes.
 * Both factory forms make the object first and then initialise it, either from an owner or from a
 * machining feature and an operation.
 */
#include "foundation/Cam_HoleThrough.h"

#include "part/Part.h"

namespace Vorn::Cam
{
int HoleThrough::ThisClassId = 0;

IAttribute* HoleThrough::GetBottomChamferAngle() const
{
  return GetAttributeByName("BottomChamferAngle");
}

IAttribute* HoleThrough::GetBottomChamferDepth() const
{
  return GetAttributeByName("BottomChamferDepth");
}

IFeature* HoleThrough::Clone(OM::TaggedObject* owner) const
{
  // The factory is passed as a template argument, so the copy is made as a HoleThrough.
  return CloneStandardFeature<HoleThroughFactory>(*this, owner);
}

HoleThrough* HoleThroughFactory::CreateFeature(OM::TaggedObject* owner)
{
  HoleThrough* feature = Schema::NewObject<HoleThrough>();
  feature->InitCreateFeature(owner);
  return feature;
}

HoleThrough* HoleThroughFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                               const OPR*               operation)
{
  HoleThrough* feature = Schema::NewObject<HoleThrough>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
