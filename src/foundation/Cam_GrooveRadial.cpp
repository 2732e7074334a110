#include "foundation/Cam_GrooveRadial.h"

namespace Vorn::Cam
{
int GrooveRadial::ThisClassId = 0;

GrooveRadial* GrooveRadialFactory::CreateFeature(OM::TaggedObject* owner)
{
  GrooveRadial* feature = Schema::NewObject<GrooveRadial>();
  feature->InitCreateFeature(owner);
  return feature;
}

GrooveRadial* GrooveRadialFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                                 const OPR*               operation)
{
  GrooveRadial* feature = Schema::NewObject<GrooveRadial>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
