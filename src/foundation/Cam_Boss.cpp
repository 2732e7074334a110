/*
 * Creates boss features in two stages, schema allocation and then initialisation, and clones them
 * through the shared CloneStandardFeature helper. Cloning passes the requested owner on and turns
 * an Error::Exception into null.
 */
#include "foundation/Cam_Boss.h"

#include "part/Part.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int Boss::ThisClassId = 0;

IFeature* Boss::Clone(OM::TaggedObject* owner) const
{
  try
  {
    return CloneStandardFeature<BossFactory>(*this, owner);
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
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
