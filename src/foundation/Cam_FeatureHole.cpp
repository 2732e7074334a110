/*
 * Reads hole dimensions from named attributes and derives from them the tip depth, the far-end
 * access and the machining direction. The operation steers much of this: its parameters and
 * machining area decide whether the model's feature or this one supplies the geometry, and which
 * parameters matter. Changes that affect the shape mark the geometry as not generated. The factory
 * at the end creates holes for callers and for Clone.
 */
#include "foundation/Cam_FeatureHole.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "part/Attribute.h"
#include "sys/Error.h"
#include "sys/Tolerance.h"
#include <cmath>

namespace Vorn::Cam
{
int FeatureHole::ThisClassId = 0;

namespace
{
constexpr int kParamUseModelGeometry = 5212; // logical: machine the model's geometry directly
constexpr int kParamInterference     = 7478; // integer: how in-process features interfere
} // namespace

IAttribute* FeatureHole::GetDepth() const
{
  return GetAttributeByName("Depth");
}

IAttribute* FeatureHole::GetDiameter() const
{
  return GetAttributeByName("Diameter_1");
}

IAttribute* FeatureHole::GetStartDiameter() const
{
  return GetAttributeByName("START_DIAMETER");
}

IAttribute* FeatureHole::GetTopChamferAngle() const
{
  return GetAttributeByName("TopChamferAngle");
}

IAttribute* FeatureHole::GetTopChamferDepth() const
{
  return GetAttributeByName("TopChamferDepth");
}

IAttribute* FeatureHole::GetBottomChamferDepth() const
{
  return GetAttributeByName("BottomChamferDepth");
}

IAttribute* FeatureHole::GetBottomChamferAngle() const
{
  return GetAttributeByName("BottomChamferAngle");
}

// Holes offer no such attribute, so callers must accept null.
IAttribute* FeatureHole::GetBottomChamferRadius() const
{
  return nullptr;
}

IAttribute* FeatureHole::GetIsThrough() const
{
  return GetAttributeByName("IS_THROUGH");
}

IAttribute* FeatureHole::GetTipAngle() const
{
  return GetAttributeByName("TIP_ANGLE");
}

// A missing or unreadable attribute counts as a blind hole.
bool FeatureHole::IsThrough() const
{
  bool through = false;
  return GetBoolAttributeValue(GetIsThrough(), through) && through;
}

bool FeatureHole::GetDepthValue(double& depth) const
{
  return GetAttributeValue(GetDepth(), depth);
}

bool FeatureHole::GetTipAngleValue(double& angle, double& tipDepth) const
{
  if (!GetAttributeValue(GetTipAngle(), angle))
    return false;
  double diameter = 0.0;
  if (!GetAttributeValue(GetDiameter(), diameter))
    return false;
  // Radius over tangent, so the angle is in radians and measured from the hole axis to the cone
  // flank: diameter 10 with an angle of pi/4 gives a tip depth of 5.
  tipDepth = diameter * 0.5 / std::tan(angle);
  return true;
}

bool FeatureHole::GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction)
{
  if (!HasAlternativeDirection())
    return false;
  double        depth = GetFeatureDepth();
  Math::Vector3 axis{};
  Math::Point3  start{};
  GetAxisZ(axis);
  GetPosition(start);
  const OPR* operation = GetOperation();
  auto*      machining = GetFeatureImpl();
  // When the model geometry is machined directly, start and depth come from the machining feature.
  // If reversed, its own far end is the start and the axis is replaced too, so the result leads
  // back to the near end.
  if (operation && operation->ask_logical_value(kParamUseModelGeometry) && machining)
  {
    if (!IsReversed())
      machining->GetPosition(start);
    else
      machining->GetAlternativePositionDirection(start, axis);
    depth = machining->GetFeatureDepth();
  }
  // Zero and slightly negative depths within tolerance pass; the negated comparison also rejects a
  // NaN depth.
  if (!(depth > -EQ_ask_length_tolerance()))
    return false;
  for (int i = 0; i < 3; ++i)
  {
    // The far end lies against the axis: start (0,0,0), axis (0,0,1) and depth 20 give position
    // (0,0,-20) and direction (0,0,-1).
    direction[i] = -axis[i];
    position[i]  = start[i] + depth * direction[i];
  }
  return true;
}

// Some parameters count only for blind holes, some only for drilling, and some for both together;
// the base class decides the rest.
bool FeatureHole::IsRelevantParamIndex(int index) const
{
  switch (index)
  {
  case 264:
    return !IsThrough();
  case 265:
  case 5212:
  case 7479:
    return true;
  case 1000:
    return isDrilling();
  case 1016:
  case 1024:
  case 1053:
  case 1176:
    return isDrilling() && !IsThrough();
  default:
    return FeatureStandard::IsRelevantParamIndex(index);
  }
}

bool FeatureHole::isDrilling() const
{
  const OPR* operation = GetOperation();
  return operation && operation->IsKindOf(HoleDrilling::ThisClassId);
}

bool FeatureHole::OnChanged(const IAttribute* attribute)
{
  const UString name      = attribute ? attribute->GetName() : UString();
  const OPR*    operation = GetOperation();
  // A depth change matters only while the interference parameter is non-zero, whereas a change of
  // IS_THROUGH always invalidates the geometry. Names are compared without regard to case.
  if ((name.equal_i("Depth") && operation && operation->ask_int_value(kParamInterference) != 0) ||
      name.equal_i("IS_THROUGH"))
    SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  return FeatureStandard::OnChanged(attribute);
}

// A hole that is already reversed can always be flipped, so the user can turn it back.
bool FeatureHole::CanFlipDirection()
{
  return IsReversed() || Feature::CanFlipDirection();
}

// The axis comparison needs an operation, a machining area and a machining feature; lacking one of
// them, the base class answers. It also answers when model geometry is used, which is the case in
// which GetAlternativePositionDirection asks.
bool FeatureHole::IsReversed() const
{
  const OPR* operation = GetOperation();
  if (!operation || operation->ask_logical_value(kParamUseModelGeometry))
    return FeatureStandard::IsReversed();
  const UString area = operation->ask_machining_area();
  if (area.empty())
    return FeatureStandard::IsReversed();
  IFeature* machining = Schema::GetInterface<IFeature>(GetFeatureImpl());
  if (!machining)
    return FeatureStandard::IsReversed();
  HoleAdapter adapter(machining, area, false);
  // The adapter views the machining feature, but the feature to test is this one; the cast is
  // needed because the parameter is not const.
  return adapter.IsReversed(const_cast<IFeature*>(static_cast<const IFeature*>(this)));
}

void FeatureHole::FlipDirectionImpl(bool)
{
  SetGeometryStatus(FTR_GEOMETRY_NOT_GENERATED);
  if (OPR* operation = GetOperationImpl())
    operation->set_update_record(PARAM_gen_regenerate);
}

IFeature* FeatureHole::Clone(OM::TaggedObject*) const
{
  // A copy of a hole stays a hole of its own class and type, so that its hole rules (relevant
  // parameters, flipping, far-end access) still apply to it.
  FeatureHole* copy = nullptr;
  try
  {
    // The copy is made for this hole's own machining feature and operation, whatever owner is
    // passed. Only creation is guarded: an Error::Exception here gives null, while one from Copy
    // below reaches the caller.
    copy = FeatureHoleFactory::CreateFeature(GetFeature(), GetOperation(), GetType());
  }
  catch (const Error::Exception&)
  {
    return nullptr;
  }
  static_cast<IFeature*>(copy)->Copy(static_cast<const IFeature*>(this));
  return copy;
}

FeatureHole* FeatureHoleFactory::CreateFeature(OM::TaggedObject* owner)
{
  FeatureHole* feature = Schema::NewObject<FeatureHole>();
  feature->InitCreateFeature(owner);
  return feature;
}

// Clone relies on this overload to give the copy its feature, operation and type before the values
// are copied over.
FeatureHole* FeatureHoleFactory::CreateFeature(const IMachiningFeature* machiningFeature,
                                               const OPR* operation, const UString& type)
{
  FeatureHole* feature = Schema::NewObject<FeatureHole>();
  feature->InitCreateFeature(machiningFeature, operation, type);
  return feature;
}

} // namespace Vorn::Cam
