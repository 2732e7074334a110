// Abstract bodies of the operations of IFeatureHoleThrough: each raises 580203 naming the operation
// and the class of the object that lacks it.
#include "foundation/Cam_IFeatureHoleThrough.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IFeatureHoleThrough_SchemaRegistrant";
}

IAttribute* IFeatureHoleThrough::GetBottomChamferAngle() const
{
  MF_ABSTRACT_METHOD(IFeatureHoleThrough, GetBottomChamferAngle, kSource);
}

IAttribute* IFeatureHoleThrough::GetBottomChamferDepth() const
{
  MF_ABSTRACT_METHOD(IFeatureHoleThrough, GetBottomChamferDepth, kSource);
}
} // namespace Vorn::Cam
