// Abstract bodies of the operations of IMachiningFeature: each raises 580203 naming the operation
// and the class of the object that lacks it.
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IMachiningFeature_SchemaRegistrant";
}

void IMachiningFeature::GetInProcessFeatures(std::vector<IInProcessFeature*>&) const
{
  MF_ABSTRACT_METHOD(IMachiningFeature, GetInProcessFeatures, kSource);
}

void IMachiningFeature::GetGeometryGroups(std::vector<tag_t>&)
{
  MF_ABSTRACT_METHOD(IMachiningFeature, GetGeometryGroups, kSource);
}

IMachiningFeature* IMachiningFeature::CreateInstance(CopyContext*)
{
  MF_ABSTRACT_METHOD(IMachiningFeature, CreateInstance, kSource);
}
} // namespace Vorn::Cam
