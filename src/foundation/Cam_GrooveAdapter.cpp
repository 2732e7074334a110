/*
 * Reads a feature's dimensions and placement as those of a groove, whatever naming its subtype
 * uses. CreateAdapter picks the subclass from the "SUBTYPE" attribute, and that subclass's
 * GetLocation builds the groove frame from the frame GetSourceLocation takes out of the feature's
 * coordinate system. GetAxisZ goes through the same virtual GetLocation, so it follows the subtype
 * as well.
 */
#include "foundation/Cam_GrooveAdapter.h"

#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "part/Csystem.h"
#include "part/Xform.h"

namespace Vorn::Cam
{
std::unique_ptr<GrooveAdapter> GrooveAdapter::CreateAdapter(IFeature* pFeature)
{
  if (!pFeature)
    return nullptr;
  int subtype = 0;
  // The reset guarantees subtype 0 whatever a failed read left in the variable.
  if (!GetIntegerAttributeValue(pFeature->GetAttributeByName("SUBTYPE"), subtype))
    subtype = 0;
  if (subtype >= 0 && subtype <= 2)
    return std::make_unique<GrooveSubType012Adapter>(pFeature);
  if (subtype == 3)
    return std::make_unique<GrooveSubType3Adapter>(pFeature);
  return nullptr;
}

bool GrooveAdapter::GetAxisZ(Math::Vector3& axis) const
{
  Math::Point3  origin;
  Math::Vector3 x, y;
  return GetLocation(origin, x, y, axis);
}

bool GrooveAdapter::GetParameterValue(const UString& name, double& value) const
{
  if (!m_pFeature)
    return false;
  IAttribute* attribute = m_pFeature->GetAttributeByName(name);
  return attribute && GetAttributeValue(attribute, value);
}

bool GrooveAdapter::GetSourceLocation(Math::Point3& origin, Math::Vector3& x, Math::Vector3& y,
                                      Math::Vector3& z) const
{
  CSYSTEM* csys  = m_pFeature ? m_pFeature->GetCoordinateSystem() : nullptr;
  auto*    parms = csys ? dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms()) : nullptr;
  // A coordinate system defined in some other way has no transformation to read, and the outputs
  // then stay untouched.
  if (!parms || parms->GetXform() == NULL_TAG)
    return false;
  const tag_t xform = parms->GetXform();
  origin            = XFORM_ask_point(xform);
  x                 = XFORM_ask_x_direction(xform);
  y                 = XFORM_ask_y_direction(xform);
  z                 = XFORM_ask_z_direction(xform);
  return true;
}

bool GrooveSubType012Adapter::GetLocation(Math::Point3& position, Math::Vector3& axisX,
                                          Math::Vector3& axisY, Math::Vector3& axisZ) const
{
  Math::Point3  o;
  Math::Vector3 x, y, z;
  if (!GetSourceLocation(o, x, y, z))
    return false;
  position = o;
  axisX    = x;
  // Negating Z keeps the frame right-handed: X x (-Z) = Y, which is the new Z.
  for (int i = 0; i < 3; ++i)
    axisY[i] = -z[i];
  axisZ = y;
  return true;
}

bool GrooveSubType3Adapter::GetLocation(Math::Point3& position, Math::Vector3& axisX,
                                        Math::Vector3& axisY, Math::Vector3& axisZ) const
{
  Math::Point3  o;
  Math::Vector3 x, y, z;
  if (!GetSourceLocation(o, x, y, z))
    return false;
  double depth = 0.0;
  if (!GetParameterValue("DEPTH", depth))
    depth = 0.0;
  axisX = z;
  axisY = x;
  axisZ = y;
  // "DEPTH" runs along the source Z here, so half of it reaches the middle: origin (0,0,0), Z
  // (0,0,1) and "DEPTH" 40 give (0,0,-20). Without a value the origin stays where it is.
  for (int i = 0; i < 3; ++i)
    position[i] = o[i] - z[i] * (depth * 0.5);
  return true;
}
} // namespace Vorn::Cam
