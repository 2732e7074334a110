/*
 * Reduces the machine coordinate system group to a rotation axis, a tilt axis and limits in
 * degrees, and tests directions against them. The constructor reads the tool-axis type and hands
 * over to one of three setters. Each setter stores its axes and limits first and sets m_restricted
 * last, so one that returns early leaves every direction allowed. IsDirectionAllowed works from
 * the stored values alone and does not go back to the group.
 */
#include "foundation/Cam_McsDirection.h"

#include "cam/Param.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Xform.h"
#include "sys/Assert.h"

#include <cmath>

namespace Vorn::Cam
{
namespace
{
// 180 / pi: the limits are in degrees, std::atan2 answers in radians.
constexpr double kRadianToDegree  = 57.29577951308235;
constexpr double kSystemTolerance = 1e-10;
} // namespace

McsDirection::McsDirection() : McsDirection(nullptr, 0.0) {}

McsDirection::McsDirection(const PARAM* mcs) : McsDirection(mcs, 1e-6) {}

McsDirection::McsDirection(const PARAM* mcs, double toleranceDegrees)
    : m_tolerance(toleranceDegrees)
{
  if (!mcs)
    return;
  // A group that does not define the type is treated like type 0, the MCS Z axis.
  if (!mcs->IsIndexDefined(PARAM_TLAXIS_TYPE_INDEX))
  {
    SetMcsZ(mcs);
    return;
  }
  switch (mcs->ask_int_value(PARAM_TLAXIS_TYPE_INDEX))
  {
  case 0:
    SetMcsZ(mcs);
    break;
  case 1:
    SetMcsFixedAxis(mcs);
    break;
  case PARAM_tlaxis_type_all:
    SetMcsAllAxes(mcs);
    break;
  default:
    // An unknown type is reported and leaves the object unrestricted.
    ERROR_ASSERT_MSG(false, "Unknown PARAM_TLAXIS_TYPE_INDEX");
    break;
  }
}

MachAccessDirection* McsDirection::Clone() const
{
  return new McsDirection(*this);
}

void McsDirection::SetMcsZ(const PARAM* mcs)
{
  const PARAM* pObject = mcs;
  if (!ERROR_ASSERT_MSG(pObject != nullptr, "MachAccessDirection::SetMcsZ - invalid argument") ||
      !pObject)
    return;
  tag_t csys = NULL_TAG;
  if (!pObject->IsIndexDefined(PARAM_MCS_INDEX) ||
      !pObject->ask_eid_value(PARAM_MCS_INDEX, &csys) || csys == NULL_TAG)
    return;
  const tag_t matrix = ES_ask_matrix_tag_of_entity(csys);
  if (matrix == NULL_TAG)
    return;
  double values[9];
  MATRIX_ask_matrix(matrix, values);
  // The last three of the nine matrix values are taken as the Z axis.
  m_rotationAxis = Math::Vector3(values[6], values[7], values[8]);
  // Elevation reaches 90 degrees only along the axis itself, so equal limits of 90 leave that
  // single direction, give or take m_tolerance. The opposite direction has elevation -90 and is
  // refused.
  m_tiltMinimum = m_tiltMaximum = 90.0;
  m_restricted                  = true;
}

void McsDirection::SetMcsFixedAxis(const PARAM* mcs)
{
  const PARAM* pObject = mcs;
  if (!ERROR_ASSERT_MSG(pObject != nullptr,
                        "MachAccessDirection::SetMcsFixedAxis - invalid argument") ||
      !pObject)
    return;
  tag_t direction = NULL_TAG;
  if (!pObject->IsIndexDefined(kFixedToolAxisIndex) ||
      !pObject->ask_eid_value(kFixedToolAxisIndex, &direction) || direction == NULL_TAG)
    return;
  m_rotationAxis = DIRR_ask_direction(direction);
  m_tiltMinimum = m_tiltMaximum = 90.0;
  m_restricted                  = true;
}

void McsDirection::SetMcsAllAxes(const PARAM* mcs)
{
  const PARAM* pObject = mcs;
  if (!ERROR_ASSERT_MSG(pObject != nullptr,
                        "MachAccessDirection::SetMcsAllAxes - invalid argument") ||
      !pObject)
    return;
  const PARAM* pMCS = pObject;
  if (pMCS->ask_int_value(PARAM_TLAXIS_TYPE_INDEX) != PARAM_tlaxis_type_all)
  {
    ERROR_ASSERT(pMCS->ask_int_value(PARAM_TLAXIS_TYPE_INDEX) == PARAM_tlaxis_type_all);
    return;
  }
  // No rotary axes: the machine reaches every direction.
  if (!pMCS->IsIndexDefined(kRotaryAxesIndex) || pMCS->ask_int_value(kRotaryAxesIndex) == 0)
    return;
  if (!pMCS->IsIndexDefined(PARAM_MCS_INDEX))
  {
    ERROR_ASSERT(pMCS->IsIndexDefined(PARAM_MCS_INDEX));
    return;
  }
  tag_t csysTag = NULL_TAG;
  pMCS->ask_eid_value(PARAM_MCS_INDEX, &csysTag);
  CSYSTEM* csys = csysTag == NULL_TAG ? nullptr : OM::TagToTypedPointer<CSYSTEM>(csysTag);
  if (!csys)
  {
    ERROR_ASSERT(csys != nullptr);
    return;
  }
  auto* csysParameters = dynamic_cast<CSYSTEM_xform_parms*>(csys->GetParms());
  if (!csysParameters)
  {
    ERROR_ASSERT(csysParameters != nullptr);
    return;
  }
  const tag_t tagXForm = csysParameters->GetXform();
  if (tagXForm == NULL_TAG)
  {
    ERROR_ASSERT(tagXForm != NULL_TAG);
    return;
  }
  Math::Vector3 rotationAxis, tiltAxis;
  // The rotation axis becomes the pole from which elevation is measured, the tilt axis the zero
  // mark of the rotation angle. Swapping them changes the meaning of all four limits.
  switch (pMCS->ask_int_value(kRotaryAxesIndex))
  {
  case 2:
    rotationAxis = XFORM_ask_x_direction(tagXForm);
    tiltAxis     = XFORM_ask_z_direction(tagXForm);
    break;
  case 3:
    rotationAxis = XFORM_ask_z_direction(tagXForm);
    tiltAxis     = XFORM_ask_x_direction(tagXForm);
    break;
  default:
    rotationAxis = XFORM_ask_y_direction(tagXForm);
    tiltAxis     = XFORM_ask_z_direction(tagXForm);
    break;
  }
  // The length is tested before the division below, which a zero axis would spoil.
  const double rotationAxisLength = rotationAxis.Length();
  if (rotationAxisLength <= kSystemTolerance)
  {
    ERROR_ASSERT_MSG(false, "EQ_is_gt(rotationAxisLength, 0, EQ_ask_systol)");
    return;
  }
  const double tiltAxisLength = tiltAxis.Length();
  if (tiltAxisLength <= kSystemTolerance)
  {
    ERROR_ASSERT_MSG(false, "EQ_is_gt(tiltAxisLength, 0, EQ_ask_systol)");
    return;
  }
  // An axis that is already a unit vector within 1e-10 is kept as it is, without a rounding
  // division.
  if (std::fabs(rotationAxisLength - 1.0) > kSystemTolerance)
    rotationAxis = rotationAxis / rotationAxisLength;
  if (std::fabs(tiltAxisLength - 1.0) > kSystemTolerance)
    tiltAxis = tiltAxis / tiltAxisLength;
  m_rotationAxis    = rotationAxis;
  m_tiltAxis        = tiltAxis;
  m_tiltMinimum     = pMCS->ask_double_value(kTiltMinimumIndex);
  m_tiltMaximum     = pMCS->ask_double_value(kTiltMaximumIndex);
  m_rotationMinimum = pMCS->ask_double_value(kRotationMinimumIndex);
  m_rotationMaximum = pMCS->ask_double_value(kRotationMaximumIndex);
  m_restricted      = true;
}

bool McsDirection::IsDirectionAllowed(const Math::Point3&, const Math::Vector3& direction) const
{
  if (!m_restricted)
    return true;
  const double length = direction.Length();
  // A zero vector has no angle to test, so it is reported and allowed.
  if (length <= kSystemTolerance)
  {
    System::Assert::Always(false, __FILE__, __LINE__,
                           "EQ_is_gt(featureDirection.Length(), 0, EQ_ask_systol)");
    return true;
  }
  const Math::Vector3 n =
      std::fabs(length - 1.0) <= kSystemTolerance ? direction : direction / length;
  const Math::Vector3& r = m_rotationAxis;
  const Math::Vector3& t = m_tiltAxis;
  // The atan2 of cross length and dot product is the angle from the rotation axis, 0 to 180
  // degrees, and stays accurate near both ends, where an arc cosine loses digits. Taking it from
  // 90 gives the elevation: 90 along r, 0 across it, -90 against it. A direction 30 degrees off
  // the axis has elevation 60.
  const double         elevation =
      90.0 - std::atan2(Math::Cross(r, n).Length(), Math::Dot(r, n)) * kRadianToDegree;
  // Both comparisons are strict, so a direction exactly on a limit passes only through the
  // tolerance: limits of 90 and 90 with 1e-6 accept 89.9999995.
  if (!(m_tiltMinimum - m_tolerance < elevation && elevation < m_tiltMaximum + m_tolerance))
    return false;
  const double c = Math::Dot(n, r);
  // Along the axis, either way, nothing is left to project and the rotation angle is undefined, so
  // the elevation alone decides.
  if (std::fabs(std::fabs(c) - 1.0) <= kSystemTolerance)
    return true;
  // q is the part of n across the rotation axis; the rotation is the angle from t to q.
  const Math::Vector3 q        = n - c * r;
  const Math::Vector3 w        = Math::Cross(t, q);
  // The sign follows the right-hand rule about r, giving angles from -180 to 180. With r = Z and t
  // = X, n = Y gives w = Z and 90 degrees, while n = -Y gives -90. Opposite t the cross product
  // vanishes and the result is +180.
  const double        s        = Math::Dot(w, r) >= 0.0 ? 1.0 : -1.0;
  const double        rotation = s * std::atan2(w.Length(), Math::Dot(t, q)) * kRadianToDegree;
  return m_rotationMinimum - m_tolerance < rotation && rotation < m_rotationMaximum + m_tolerance;
}
} // namespace Vorn::Cam
