#include "foundation/Cam_BossThread.h"

#include "part/Part.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int BossThread::ThisClassId = 0;

IFeature* BossThread::Clone(OM::TaggedObject* owner) const
{
  BossThread* copy = nullptr;
  try
  {
    copy = GetFeature()
               ? BossThreadFactory::CreateFeature(GetFeature(), GetOperation())
               : BossThreadFactory::CreateFeature(owner ? owner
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

BossThread* BossThreadFactory::CreateFeature(OM::TaggedObject* owner)
{
  BossThread* feature = Schema::NewObject<BossThread>();
  feature->InitCreateFeature(owner);
  return feature;
}

BossThread* BossThreadFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                             const OPR*               operation)
{
  BossThread* feature = Schema::NewObject<BossThread>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
