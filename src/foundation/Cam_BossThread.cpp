/*
 * Creates threaded boss features by schema allocation followed by initialisation, and clones them
 * through CloneStandardFeature with this class's factory.
 */
#include "foundation/Cam_BossThread.h"

#include "part/Part.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int BossThread::ThisClassId = 0;

// The requested owner is passed on to the helper. An Error::Exception gives null instead of
// reaching the caller; other exception types still propagate.
IFeature* BossThread::Clone(OM::TaggedObject* owner) const
{
  try
  {
    return CloneStandardFeature<BossThreadFactory>(*this, owner);
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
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
