// Abstract bodies of the operations of IFeatureHole: each raises 580203 naming the operation and
// the class of the object that lacks it.
#include "foundation/Cam_IFeatureHole.h"
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
// Each body below hands this name to the macro as the source of the raise.
constexpr const char* kSource = "Cam_IFeatureHole_SchemaRegistrant";
}

// No return statement follows the macro, here or in the other bodies, so the macro itself must
// leave the function: running off the end of a non-void function is undefined.
IAttribute* IFeatureHole::GetDepth() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetDepth, kSource);
}

IAttribute* IFeatureHole::GetDiameter() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetDiameter, kSource);
}

IAttribute* IFeatureHole::GetStartDiameter() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetStartDiameter, kSource);
}

IAttribute* IFeatureHole::GetTopChamferAngle() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetTopChamferAngle, kSource);
}

IAttribute* IFeatureHole::GetTopChamferDepth() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetTopChamferDepth, kSource);
}

// IFeatureHoleThrough has operations of the same name for depth and angle. They are separate
// functions with their own bodies and source name.
IAttribute* IFeatureHole::GetBottomChamferDepth() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetBottomChamferDepth, kSource);
}

IAttribute* IFeatureHole::GetBottomChamferAngle() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetBottomChamferAngle, kSource);
}

IAttribute* IFeatureHole::GetBottomChamferRadius() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetBottomChamferRadius, kSource);
}

// Yields an attribute, whereas IsThrough yields a bool. Neither body falls back on the other, so a
// class must supply both.
IAttribute* IFeatureHole::GetIsThrough() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetIsThrough, kSource);
}

IAttribute* IFeatureHole::GetTipAngle() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetTipAngle, kSource);
}

bool IFeatureHole::IsThrough() const
{
  MF_ABSTRACT_METHOD(IFeatureHole, IsThrough, kSource);
}

// The parameter is unnamed because it is not written; the caller's variable keeps its value.
bool IFeatureHole::GetDepthValue(double&) const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetDepthValue, kSource);
}

bool IFeatureHole::GetTipAngleValue(double&, double&) const
{
  MF_ABSTRACT_METHOD(IFeatureHole, GetTipAngleValue, kSource);
}
} // namespace Vorn::Cam
