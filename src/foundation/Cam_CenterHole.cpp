#include "foundation/Cam_CenterHole.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_NcFeatureRecordServices.h"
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

bool CenterHole::CanFlipDirection()
{
  const auto* machining = Schema::GetInterface<IFeature>(GetFeatureImpl());
  if (!machining)
    return false;
  const UString type = machining->GetType();
  if (IsFbmFeatureTypeDerived(type, "STEP1HOLE"))
  {
    const OPR*    operation = GetOperation();
    const UString area      = operation ? operation->ask_machining_area() : UString();
    return area.empty() || area.str().find("CHAMFER") == std::string::npos;
  }
  if (IsFbmFeatureTypeDerived(type, "STEP1POCKET"))
    return false;
  // Any other kind turns over when the NC feature record goes through its body; a machining
  // feature that is no record has no through test and does not turn over.
  return NcFeatureRecordServices::IsThrough(machining->GetBaseOMObject()).value_or(false);
}
} // namespace Vorn::Cam
