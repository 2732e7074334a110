#include "foundation/Cam_BossThread.h"

#include "sys/Error.h"

namespace Vorn::Cam
{
int BossThread::ThisClassId = 0;

IFeature* BossThread::Clone(OM::TaggedObject*) const
{
  BossThread* copy = nullptr;
  try
  {
    copy = BossThreadFactory::CreateFeature(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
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
