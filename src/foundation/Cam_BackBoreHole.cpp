/*
 * Creates back bore features and copies them by building a new one from the same machining feature
 * and operation. Both factory functions allocate through the schema first and initialise
 * afterwards.
 */
#include "foundation/Cam_BackBoreHole.h"

#include "sys/Error.h"

namespace Vorn::Cam
{
int BackBoreHole::ThisClassId = 0;

// The owner argument is ignored. An Error::Exception during creation becomes a null result, so
// callers must test for it.
IFeature* BackBoreHole::Clone(OM::TaggedObject*) const
{
  BackBoreHole* copy = nullptr;
  try
  {
    copy = BackBoreHoleFactory::CreateFeature(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  return copy;
}

BackBoreHole* BackBoreHoleFactory::CreateFeature(OM::TaggedObject* owner)
{
  BackBoreHole* feature = Schema::NewObject<BackBoreHole>();
  feature->InitCreateFeature(owner);
  return feature;
}

BackBoreHole* BackBoreHoleFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                                 const OPR*               operation)
{
  BackBoreHole* feature = Schema::NewObject<BackBoreHole>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
