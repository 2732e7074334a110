/*
 * Creates and copies back chamfer features and decides, for a face role, whether the default
 * access direction applies. That decision compares the role's step number with the last front
 * step, which is derived from the feature's step counts.
 */
#include "foundation/Cam_BackChamferHole.h"

#include "engine/DBC.h"
#include "foundation/Cam_FeatureAdapter.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int BackChamferHole::ThisClassId = 0;

IAttribute* BackChamferHole::GetPreDrillDepth() const
{
  return GetAttributeByName("PreDrillDepth");
}

// The copy is rebuilt from the machining feature and operation; the owner is ignored and an
// Error::Exception gives null.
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

bool BackChamferHole::IsDefaultAccessDirectionAligned(const UString& role) const
{
  int nTypeStepNumber = -1, nTypeBackStepNumber = -1, nStepNumber = -1;
  if (!FeatureAdapters::GetStepNumbers(GetFeature(), role, nTypeStepNumber, nTypeBackStepNumber,
                                       nStepNumber))
  {
    DBC_ASSERT(false, "Always condition false: FeatureAdapters::GetStepNumbers(this->GetFeature(), "
                      "geometryRole, nTypeStepNumber, nTypeBackStepNumber, nStepNumber)");
    return true;
  }
  // With 5 steps of which 2 are back steps, the last front step is 3: step 2 gives false and step
  // 4 gives true. Step 3 itself depends on the role, giving false only when it starts with
  // FACES_TOP_CHAMFER.
  const int lastFront = nTypeStepNumber - nTypeBackStepNumber;
  if (nStepNumber < lastFront)
    return false;
  if (nStepNumber > lastFront)
    return true;
  return !role.starts_with("FACES_TOP_CHAMFER");
}
} // namespace Vorn::Cam
