// Abstract bodies of the operations of IFeatureBoss: each raises 580203 naming the operation and
// the class of the object that lacks it.
#include "foundation/Cam_IFeatureBoss.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IFeatureBoss_SchemaRegistrant";
}

IAttribute* IFeatureBoss::GetHeight() const
{
  MF_ABSTRACT_METHOD(IFeatureBoss, GetHeight, kSource);
}

IAttribute* IFeatureBoss::GetDiameter() const
{
  MF_ABSTRACT_METHOD(IFeatureBoss, GetDiameter, kSource);
}

IAttribute* IFeatureBoss::GetThickness() const
{
  MF_ABSTRACT_METHOD(IFeatureBoss, GetThickness, kSource);
}
} // namespace Vorn::Cam
