// Abstract bodies of the operations of IFeatureLink: each raises 580203 naming the operation and
// the class of the object that lacks it.
#include "foundation/Cam_IFeatureLink.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IFeatureLink_SchemaRegistrant";
}

bool IFeatureLink::InsertLink(OM::TaggedObject*)
{
  MF_ABSTRACT_METHOD(IFeatureLink, InsertLink, kSource);
}

bool IFeatureLink::RemoveLink(OM::TaggedObject*)
{
  MF_ABSTRACT_METHOD(IFeatureLink, RemoveLink, kSource);
}

OM::TaggedObject* IFeatureLink::GetLink(int) const
{
  MF_ABSTRACT_METHOD(IFeatureLink, GetLink, kSource);
}

int IFeatureLink::GetLinkCount() const
{
  MF_ABSTRACT_METHOD(IFeatureLink, GetLinkCount, kSource);
}

void IFeatureLink::RemoveAllLinks()
{
  MF_ABSTRACT_METHOD(IFeatureLink, RemoveAllLinks, kSource);
}

bool IFeatureLink::HasLink(OM::TaggedObject*)
{
  MF_ABSTRACT_METHOD(IFeatureLink, HasLink, kSource);
}
} // namespace Vorn::Cam
