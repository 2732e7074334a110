// Abstract bodies of the operations of IChamferHole: each raises 580203 naming the operation and
// the class of the object that lacks it.
#include "foundation/Cam_IChamferHole.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
constexpr const char* kSource = "Cam_IChamferHole_SchemaRegistrant";
}

IAttribute* IChamferHole::GetDiameter() const
{
  MF_ABSTRACT_METHOD(IChamferHole, GetDiameter, kSource);
}

IAttribute* IChamferHole::GetCSinkDiameter() const
{
  MF_ABSTRACT_METHOD(IChamferHole, GetCSinkDiameter, kSource);
}

IAttribute* IChamferHole::GetTipAngle() const
{
  MF_ABSTRACT_METHOD(IChamferHole, GetTipAngle, kSource);
}
} // namespace Vorn::Cam
