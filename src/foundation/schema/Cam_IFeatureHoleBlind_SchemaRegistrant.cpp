// Abstract bodies of the operations of IFeatureHoleBlind: each raises 580203 naming the operation
// and the class of the object that lacks it.
#include "foundation/Cam_IFeatureHoleBlind.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IFeatureHoleBlind_SchemaRegistrant";
}

IAttribute* IFeatureHoleBlind::GetBottomTipDepth() const
{
  MF_ABSTRACT_METHOD(IFeatureHoleBlind, GetBottomTipDepth, kSource);
}
} // namespace Vorn::Cam
