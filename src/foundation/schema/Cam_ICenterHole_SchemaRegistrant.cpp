// Abstract bodies of the operations of ICenterHole: each raises 580203 naming the operation and the
// class of the object that lacks it.
#include "foundation/Cam_ICenterHole.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_ICenterHole_SchemaRegistrant";
}

IAttribute* ICenterHole::GetDepth() const
{
  MF_ABSTRACT_METHOD(ICenterHole, GetDepth, kSource);
}

IAttribute* ICenterHole::GetTipAngle() const
{
  MF_ABSTRACT_METHOD(ICenterHole, GetTipAngle, kSource);
}
} // namespace Vorn::Cam
