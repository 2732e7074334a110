#include "foundation/Cam_Groove.h"

namespace Vorn::Cam
{
int Groove::ThisClassId = 0;

Groove* GrooveFactory::CreateFeature(OM::TaggedObject* owner)
{
  Groove* feature = Schema::NewObject<Groove>();
  feature->InitCreateFeature(owner);
  return feature;
}

Groove* GrooveFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                     const OPR*               operation)
{
  Groove* feature = Schema::NewObject<Groove>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
