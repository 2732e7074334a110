#include "foundation/Cam_CenterHole.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int CenterHole::ThisClassId = 0;

IAttribute* CenterHole::GetDepth() const
{
  return GetAttributeByName("Depth");
}

IAttribute* CenterHole::GetTipAngle() const
{
  return GetAttributeByName("TIP_ANGLE");
}

bool CenterHole::IsRelevantParamIndex(int index) const
{
  return index == 1016 || index == 1024 || index == 1053 || index == 1176 ||
         FeatureStandard::IsRelevantParamIndex(index);
}

void CenterHole::FlipDirectionImpl(bool)
{
  SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  if (OPR* operation = GetOperationImpl())
    operation->set_update_record(PARAM_gen_regenerate);
}

IFeature* CenterHole::Clone(OM::TaggedObject*) const
{
  CenterHole* copy = nullptr;
  try
  {
    copy = CenterHoleFactory::CreateFeature(GetFeature(), GetOperation());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  return copy;
}

CenterHole* CenterHoleFactory::CreateFeature(OM::TaggedObject* owner)
{
  CenterHole* feature = Schema::NewObject<CenterHole>();
  feature->InitCreateFeature(owner);
  return feature;
}

CenterHole* CenterHoleFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                             const OPR*               operation)
{
  CenterHole* feature = Schema::NewObject<CenterHole>();
  feature->InitCreateFeature(machiningFeature, operation);
  return feature;
}

} // namespace Vorn::Cam
