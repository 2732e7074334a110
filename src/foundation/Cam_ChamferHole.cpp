#include "foundation/Cam_ChamferHole.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_IGeometry.h"
#include "kernel/vk.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int ChamferHole::ThisClassId = 0;

namespace
{
constexpr int kCylindricalFace = 4002; // host face type of a cylinder
}

IAttribute* ChamferHole::GetDiameter() const
{
  return GetAttributeByName("Diameter_1");
}

IAttribute* ChamferHole::GetCSinkDiameter() const
{
  return GetAttributeByName("CSINK_DIAMETER");
}

IAttribute* ChamferHole::GetTipAngle() const
{
  return GetAttributeByName("TIP_ANGLE");
}

bool ChamferHole::IsRelevantParamIndex(int index) const
{
  if (index == 1000 || index == 1016 || index == 1024 || index == 1053 || index == 1176)
  {
    const OPR* operation = GetOperation();
    return operation && operation->IsKindOf(HoleDrilling::ThisClassId);
  }
  return FeatureStandard::IsRelevantParamIndex(index);
}

void ChamferHole::FlipDirectionImpl(bool)
{
  SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  if (OPR* operation = GetOperationImpl())
    operation->set_update_record(PARAM_gen_regenerate);
}

IFeature* ChamferHole::Clone(OM::TaggedObject*) const
{
  ChamferHole* copy  = nullptr;
  const auto*  typed = Schema::GetInterface<ITypedObject>(GetFeatureImpl());
  try
  {
    copy = ChamferHoleFactory::CreateFeature(GetFeature(), GetOperation(),
                                             typed ? typed->GetObjectType() : UString());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  return copy;
}

ChamferHole* ChamferHoleFactory::CreateFeature(OM::TaggedObject* owner)
{
  ChamferHole* feature = Schema::NewObject<ChamferHole>();
  feature->InitCreateFeature(owner);
  return feature;
}

ChamferHole* ChamferHoleFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                               const OPR* operation, const UString& type)
{
  ChamferHole* feature = Schema::NewObject<ChamferHole>();
  feature->InitCreateFeature(machiningFeature, operation, type);
  return feature;
}

bool ChamferHole::CanFlipDirection()
{
  const OPR* operation = GetOperation();
  if (!operation)
    return false;
  const UString area = operation->ask_machining_area();
  if (area.empty())
    return false;
  HoleAdapter adapter(this, area, false);
  if (!adapter.IsThrough())
    return false;
  std::vector<tag_t> faces;
  if (const auto* geometry = Schema::GetInterface<IGeometry>(GetFeatureImpl()))
    geometry->GetGeometryByRole(area, faces);
  return !faces.empty() && VK_face_ask_type(faces.front()) == kCylindricalFace;
}
} // namespace Vorn::Cam
