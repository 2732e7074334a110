/*
 * Builds coordinate-system records and carries them to and from features. MakeCsys and
 * GetFeatureCsys both fill the matrix through setRows, which derives Z, and OffsetCsys goes
 * through MakeCsys. Contract failures go to check, which reports and returns, so the work
 * continues with the values at hand.
 */
#include "foundation/Cam_CSYSUtils.h"

#include "foundation/Cam_IFeature.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Assert.h"
#include "sys/Mtx3.h"
#include "sys/Tolerance.h"

#include <cmath>

namespace Vorn::Cam
{
bool GetAttributeValue(const IAttribute* attribute, double& value)
{
  return AttributeValue::ReadWithPrecedence<IValueDouble>(attribute, value);
}
} // namespace Vorn::Cam

namespace Vorn::Cam::CSYSUtils
{
namespace
{
bool isEqual(double a, double b)
{
  return std::fabs(a - b) <= EQ_ask_systol();
}

// Reports a failed contract with the check's text when the host checks contracts; the caller
// evaluates the condition itself, so reads with effects run at every checking level.
void check(bool holds, const char* text, int line)
{
  if (!holds && System::Assert::IsChecking())
    System::Assert::Failed(__FILE__, line, text);
}

// Z is not normalised: it has unit length only when x and y are unit and perpendicular.
void setRows(CSYS_s& csys, const Math::Vector3& x, const Math::Vector3& y)
{
  const Math::Vector3 z = Math::Cross(x, y);
  MTX3_init_x_y_z(x.Data(), y.Data(), z.Data(), csys.matrix);
}
} // namespace

CSYS_s MakeCsys(const Math::Point3& origin, const Math::Vector3& x, const Math::Vector3& y)
{
  // The outer test skips the length and dot product calculations when checking is off.
  if (System::Assert::IsChecking())
  {
    check(isEqual(x.Length(), 1), "EQ_is_eq(x.Length(), 1, EQ_ask_systol)", __LINE__);
    check(isEqual(y.Length(), 1), "EQ_is_eq(y.Length(), 1, EQ_ask_systol)", __LINE__);
    check(isEqual(Math::Dot(x, y), 0), "EQ_is_eq(Math::Dot(x, y), 0, EQ_ask_systol)", __LINE__);
  }
  CSYS_s csys;
  csys.origin = origin;
  setRows(csys, x, y);
  return csys;
}

// Reversing Y alone is enough, as X × (-Y) is -Z and the frame stays right-handed. With origin
// (0,0,5), Z (0,0,1) and distance 20, the new origin is (0,0,-15) and the new Z is (0,0,-1).
CSYS_s OffsetCsys(const CSYS_s& csys, double distance)
{
  const Math::Vector3 z = CSYS_ask_z_direction(csys);
  return MakeCsys(csys.origin - distance * z, CSYS_ask_x_direction(csys),
                  -CSYS_ask_y_direction(csys));
}

CSYS_s GetFeatureCsys(const IFeature* pIFeature)
{
  CSYS_s cSys;
  // Origin, X and Y are preset because a null feature skips the reads below; the result is then
  // the identity frame.
  cSys.origin = Math::Point3(0.0, 0.0, 0.0);
  Math::Vector3 x(1.0, 0.0, 0.0);
  Math::Vector3 y(0.0, 1.0, 0.0);
  check(pIFeature != nullptr, "pIFeature", __LINE__);
  if (pIFeature)
  {
    check(pIFeature->GetPosition(cSys.origin), "pIFeature->GetPosition(cSys.origin)", __LINE__);
    check(pIFeature->GetAxisX(x), "pIFeature->GetAxisX(x)", __LINE__);
    check(pIFeature->GetAxisY(y), "pIFeature->GetAxisY(y)", __LINE__);
  }
  setRows(cSys, x, y);
  if (System::Assert::IsChecking())
    check(MTX3_is_ortho_normal(cSys.matrix), "MTX3_is_ortho_normal(&cSys.matrix)", __LINE__);
  return cSys;
}

void SetFeatureCsys(IFeature* pIFeature, const CSYS_s& csys)
{
  check(pIFeature != nullptr, "pIFeature != nullptr", __LINE__);
  if (System::Assert::IsChecking())
    check(MTX3_is_ortho_normal(csys.matrix), "MTX3_is_ortho_normal(&cSys.matrix)", __LINE__);
  // Only a null feature stops the write; a matrix that fails the check above is reported and still
  // passed on.
  if (!pIFeature)
    return;
  Math::Point3  origin  = csys.origin;
  Math::Vector3 xColumn = CSYS_ask_x_direction(csys);
  Math::Vector3 yColumn = CSYS_ask_y_direction(csys);
  check(pIFeature->SetCoordinateSystem(origin, xColumn, yColumn),
        "pIFeature->SetCoordinateSystem(origin, xColumn, yColumn)", __LINE__);
}
} // namespace Vorn::Cam::CSYSUtils
