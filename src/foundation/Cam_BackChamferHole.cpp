#include "foundation/Cam_BackChamferHole.h"

#include "sys/Error.h"

namespace Vorn::Cam
{
int BackChamferHole::ThisClassId = 0;

IAttribute* BackChamferHole::GetPreDrillDepth() const
{
  return GetAttributeByName("PreDrillDepth");
}

IFeature* BackChamferHole::Clone(OM::TaggedObject*) const
{
  BackChamferHole* copy = nullptr;
  try
  {
    copy = BackChamferHoleFactory::CreateFeature(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  return copy;
}

BackChamferHole* BackChamferHoleFactory::CreateFeature(OM::TaggedObject* owner)
{
  BackChamferHole* feature = Schema::NewObject<BackChamferHole>();
  feature->InitCreateFeature(owner);
  return feature;
}

BackChamferHole* BackChamferHoleFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                                       const OPR*               operation)
{
  BackChamferHole* feature = Schema::NewObject<BackChamferHole>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
