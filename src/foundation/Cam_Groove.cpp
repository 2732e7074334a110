#include "foundation/Cam_Groove.h"

#include "sys/Error.h"

namespace Vorn::Cam
{
int Groove::ThisClassId = 0;

bool Groove::IsRelevantParamIndex(int index) const
{
  return index == 3018 || GrooveFeature::IsRelevantParamIndex(index);
}

IFeature* Groove::Clone(OM::TaggedObject*) const
{
  try
  {
    return GrooveFactory::CreateFeature(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
}

void Groove::GetInterferingPredecessors(std::vector<IInProcessFeature*>& out) const
{
  std::vector<IInProcessFeature*> all;
  GetAllPredecessors(all);
  for (IInProcessFeature* f : all)
    if (f && dynamic_cast<Groove*>(f->GetBaseOMObject()))
      out.push_back(f);
}

Groove* GrooveFactory::CreateFeature(OM::TaggedObject* owner)
{
  Groove* feature = Schema::NewObject<Groove>();
  feature->InitCreateFeature(owner);
  return feature;
}

Groove* GrooveFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                     const OPR*               operation)
{
  Groove* feature = Schema::NewObject<Groove>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
