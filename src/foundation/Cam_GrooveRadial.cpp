/*
 * Creates and copies radial grooves and collects the earlier features they interfere with. Both
 * factory forms first make the object and then run the matching InitCreateFeature, and Clone
 * reuses the form that takes a machining feature and an operation.
 */
#include "foundation/Cam_GrooveRadial.h"

#include "sys/Error.h"

namespace Vorn::Cam
{
int GrooveRadial::ThisClassId = 0;

bool GrooveRadial::IsRelevantParamIndex(int index) const
{
  return index == 265 || GrooveFeature::IsRelevantParamIndex(index);
}

IFeature* GrooveRadial::Clone(OM::TaggedObject*) const
{
  try
  {
    // The owner argument is ignored; the copy is built from this groove's own feature and
    // operation. A failed creation gives null, so callers must test the result.
    return GrooveRadialFactory::CreateFeature(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
}

void GrooveRadial::GetInterferingPredecessors(std::vector<IInProcessFeature*>& out) const
{
  std::vector<IInProcessFeature*> all;
  GetAllPredecessors(all);
  // Results are appended without clearing the caller's list, and null entries are dropped.
  for (IInProcessFeature* f : all)
    if (f)
      out.push_back(f);
}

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
