/*
 * Answers questions about a standard hole from the feature's named attributes and, for its
 * placement, from the entity of its role. The plain getters only look an attribute up; IsThrough,
 * GetDepthValue and GetTipAngleValue turn attributes into values. GetDepthValue calls
 * GetTipAngleValue, so a change to the tip rules also changes the depth of interrupted straight
 * holes.
 */
#include "foundation/Cam_StandardHoleAdapter.h"

#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "om/ClassRegistrant.h"

#include <cmath>

namespace Vorn::Cam
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Tagged NC feature records keep their own frame: their role faces do not place them.
bool isTaggedRecord(const IFeature* feature)
{
  // The class is looked up by name at run time; while it is not found, no object counts as tagged.
  const OM::ClassInfo* tagged = OM::FindClassByName("Vorn::NCFEAT_tagged");
  const OM::Object*    object = feature ? feature->GetBaseOMObject() : nullptr;
  return tagged && object && object->IsKindOf(tagged->classId);
}

bool isInterruptedStraight(const IFeature* feature)
{
  return feature && feature->GetType().str() == "HOLE_ROUND_INTERRUPTED_STRAIGHT";
}
} // namespace

StandardHoleAdapter::StandardHoleAdapter(IFeature* pFeature, const UString& strRoleName)
    : HoleAdapter(pFeature, strRoleName, true)
{
}

bool StandardHoleAdapter::GetLocation(Math::Point3& position, Math::Vector3& axisX,
                                      Math::Vector3& axisY, Math::Vector3& axisZ) const
{
  if (m_pRole && !isTaggedRecord(m_pFeature))
    if (Memory::SharedPtr<IEntityInterrogator> interrogator = GetEntityInterrogator())
    {
      double p[3], x[3], z[3];
      // The arrays start without values, so they are used only when all three reads succeed;
      // otherwise the base class places the hole.
      if (interrogator->GetPosition(p) && interrogator->GetAxisX(x) && interrogator->GetAxisZ(z))
      {
        position = Math::Point3(p);
        axisX    = Math::Vector3(x);
        axisZ    = Math::Vector3(z);
        // Z cross X, in this order, gives a right-handed frame: (0,0,1) x (1,0,0) = (0,1,0).
        axisY    = Math::Cross(axisZ, axisX);
        return true;
      }
    }
  return FeatureAdapter::GetLocation(position, axisX, axisY, axisZ);
}

bool StandardHoleAdapter::IsReversed(IFeature* pFeature) const
{
  return FeatureAdapter::IsReversed(pFeature);
}

IAttribute* StandardHoleAdapter::GetDepth() const
{
  return Attribute("Depth");
}

IAttribute* StandardHoleAdapter::GetDiameter() const
{
  // Diameter_1 wins when both attributes exist.
  IAttribute* diameter = Attribute("Diameter_1");
  return diameter ? diameter : Attribute("Diameter");
}

IAttribute* StandardHoleAdapter::GetStartDiameter() const
{
  return Attribute("START_DIAMETER");
}

IAttribute* StandardHoleAdapter::GetTopChamferAngle() const
{
  return Attribute("TopChamferAngle");
}

IAttribute* StandardHoleAdapter::GetTopChamferDepth() const
{
  return Attribute("TopChamferDepth");
}

IAttribute* StandardHoleAdapter::GetBottomChamferDepth() const
{
  return Attribute("BottomChamferDepth");
}

IAttribute* StandardHoleAdapter::GetBottomChamferAngle() const
{
  return Attribute("BottomChamferAngle");
}

IAttribute* StandardHoleAdapter::GetBottomChamferRadius() const
{
  return Attribute("BottomChamferRadius");
}

IAttribute* StandardHoleAdapter::GetIsThrough() const
{
  return Attribute("IS_THROUGH");
}

IAttribute* StandardHoleAdapter::GetTipAngle() const
{
  return Attribute("TIP_ANGLE");
}

bool StandardHoleAdapter::IsThrough() const
{
  bool through = false;
  // A missing or unreadable attribute counts as not through.
  return GetBoolAttributeValue(GetIsThrough(), through) && through;
}

bool StandardHoleAdapter::GetDepthValue(double& depth) const
{
  IAttribute* attribute = GetDepth();
  if (!attribute || !GetAttributeValue(attribute, depth))
    return false;
  double angle = 0.0, tip = 0.0;
  // Only this type has its tip taken off: depth 30, diameter 10 and a stored angle of 59 give
  // about 26.996. Without a usable tip the depth stays as read.
  if (isInterruptedStraight(m_pFeature) && GetTipAngleValue(angle, tip))
    depth -= tip;
  return true;
}

bool StandardHoleAdapter::GetTipAngleValue(double& angle, double& tipDepth) const
{
  IAttribute* tipAttribute      = GetTipAngle();
  IAttribute* diameterAttribute = GetDiameter();
  double      tipAngle = 0.0, diameter = 0.0;
  if (!tipAttribute || !diameterAttribute || !GetAttributeValue(tipAttribute, tipAngle) ||
      !GetAttributeValue(diameterAttribute, diameter))
    return false;
  // An interrupted straight hole keeps the half angle.
  if (isInterruptedStraight(m_pFeature))
    tipAngle *= 2.0;
  if (tipAngle > 1e-10 && tipAngle < 179.9999999999)
  {
    angle    = tipAngle;
    // Dividing by 360 halves the angle and converts it to radians in one step: diameter 10 and 118
    // degrees give 5 / tan(59 degrees), about 3.004.
    tipDepth = (diameter * 0.5) / std::tan(tipAngle * kPi / 360.0);
    return true;
  }
  // Both ends of the range mean no tip length; angle 0 must stay out of the division above, as its
  // tangent is 0.
  if (std::fabs(tipAngle) <= 1e-10 || std::fabs(tipAngle - 180.0) <= 1e-10)
  {
    angle    = tipAngle;
    tipDepth = 0.0;
    return true;
  }
  // A negative angle or one above 180 ends here with both outputs untouched.
  return false;
}
} // namespace Vorn::Cam
