// Abstract bodies of the operations of IFeatureStandard: each raises 580203 naming the operation
// and the class of the object that lacks it.
#include "foundation/Cam_IFeatureStandard.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IFeatureStandard_SchemaRegistrant";
}

IFeatureStandard::SenseType IFeatureStandard::GetSense() const
{
  MF_ABSTRACT_METHOD(IFeatureStandard, GetSense, kSource);
}

void IFeatureStandard::SetSense(SenseType)
{
  MF_ABSTRACT_METHOD(IFeatureStandard, SetSense, kSource);
}

bool IFeatureStandard::GetLocation(Math::Point3&, Math::Vector3&, Math::Vector3&,
                                   Math::Vector3&) const
{
  MF_ABSTRACT_METHOD(IFeatureStandard, GetLocation, kSource);
}
} // namespace Vorn::Cam
