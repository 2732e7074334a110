// Abstract bodies of the operations of IBackHole: each raises 580203 naming the operation and the
// class of the object that lacks it.
#include "foundation/Cam_IBackHole.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IBackHole_SchemaRegistrant";
}

IAttribute* IBackHole::GetPreDrillDepth() const
{
  MF_ABSTRACT_METHOD(IBackHole, GetPreDrillDepth, kSource);
}
} // namespace Vorn::Cam
