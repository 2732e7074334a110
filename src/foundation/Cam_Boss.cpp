#include "foundation/Cam_Boss.h"

#include "part/Part.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int Boss::ThisClassId = 0;

IFeature* Boss::Clone(OM::TaggedObject* owner) const
{
  Boss* copy = nullptr;
  try
  {
    copy = GetFeature()
               ? BossFactory::CreateFeature(GetFeature(), GetOperation())
               : BossFactory::CreateFeature(owner ? owner
                                                  : OM::TagToTypedPointer<OM::TaggedObject>(
                                                        Part::Context::GetCoreWorkPartTag()));
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  static_cast<IFeature*>(copy)->Copy(static_cast<const IFeature*>(this));
  return copy;
}

Boss* BossFactory::CreateFeature(OM::TaggedObject* owner)
{
  Boss* feature = Schema::NewObject<Boss>();
  feature->InitCreateFeature(owner);
  return feature;
}

Boss* BossFactory::CreateFeature(const IMachiningFeature* machiningFeature, const OPR* operation)
{
  Boss* feature = Schema::NewObject<Boss>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
