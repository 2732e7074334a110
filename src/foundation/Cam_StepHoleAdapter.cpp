/*
 * Answers hole questions for one machining area of a stepped hole by arithmetic on the feature's
 * named attributes. A role name is turned into a step number, the step number into an attribute
 * name, and the values are stacked into a table of end depths running down the hole axis. Lengths
 * are differences between neighbours in a table, and locations and depth values are built on them,
 * while cones are worked out straight from the attributes. Cylinder roles use a second table by
 * step, derived from the first. Both tables are filled on first use and then kept.
 */
#include "foundation/Cam_StepHoleAdapter.h"

#include "engine/DBC.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeature.h"
#include "part/Attribute.h"
#include "part/FeatureRole.h"
#include "sys/Assert.h"

#include <cmath>

namespace Vorn::Cam
{
namespace
{
constexpr double kDegreeToRadian = 0.01745329251994328;
constexpr double kPi             = 3.14159265358979323846;

bool contains(const UString& text, const char* part)
{
  return text.str().find(part) != std::string::npos;
}

// Both ends are shut out because the callers use tan(angle / 2): it is 0 at 0 degrees, where it
// cannot be a divisor, and grows without bound towards 180.
bool inOpenAngleRange(double angle)
{
  return angle > 1e-10 && angle < 179.9999999999;
}
} // namespace

StepHoleAdapter::StepHoleAdapter(IFeature* pFeature, const UString& strRoleName)
    : HoleAdapter(pFeature, strRoleName, true)
{
}

// Stays -1 without a role or when GetStepRole sets no step. ResolveStepAttributeName turns -1 into
// no name, so getters that go through GetStepAttribute then return null instead of the bare
// attribute.
int StepHoleAdapter::GetRoleStep() const
{
  int     step = -1;
  UString cylinder;
  if (m_pRole)
    FeatureAdapters::GetStepRole(GetMachiningFeature(), GetRoleName(), step, cylinder);
  return m_pRole ? step : -1;
}

int StepHoleAdapter::GetLastStep() const
{
  int steps = -1;
  FeatureAdapters::GetNumberOfSteps(GetMachiningFeature(), steps);
  return steps;
}

bool StepHoleAdapter::isStep1HoleType() const
{
  return m_pFeature && IsFbmFeatureTypeDerived(m_pFeature->GetType(), "STEP1HOLE");
}

// Without a machining feature there is no access direction to ask about, and the area counts as
// aligned.
bool StepHoleAdapter::isAligned(const UString& roleName) const
{
  const IMachiningFeature* machining = GetMachiningFeature();
  return !machining || FeatureAdapters::IsDefaultAccessDirectionAligned(machining, roleName);
}

// Step 0 stands for the bare name: DIAMETER stays DIAMETER at 0 and becomes DIAMETER_2 at 2. A
// name is returned even where the feature has no such attribute, so the lookup can still give
// null. GetStepLength compares the result with DEPTH to learn whether the total depth was
// substituted.
std::optional<UString> StepHoleAdapter::ResolveStepAttributeName(const UString& name, int k) const
{
  if (k < 0)
    return std::nullopt;
  if (k == 0)
    return name;
  UString stepped = UString::Format("%s_%d", name.utf8(), k);
  // The last step's depth is the hole's total depth where no per-step value is stored.
  if (name.str() == "DEPTH" && k == GetLastStep() && !Attribute(stepped))
    return name;
  return stepped;
}

IAttribute* StepHoleAdapter::GetStepAttribute(const UString& name, int k) const
{
  std::optional<UString> resolved = ResolveStepAttributeName(name, k);
  return resolved ? Attribute(*resolved) : nullptr;
}

double StepHoleAdapter::stepValue(const UString& name, int k) const
{
  double value = 0.0;
  if (IAttribute* attribute = GetStepAttribute(name, k))
    GetAttributeValue(attribute, value);
  return value;
}

double StepHoleAdapter::plainValue(const UString& name) const
{
  double value = 0.0;
  if (IAttribute* attribute = Attribute(name))
    GetAttributeValue(attribute, value);
  return value;
}

UString StepHoleAdapter::GetAreaRoleName(const UString& area, int step)
{
  return step == 0 ? UString::Format("FACES_%s", area.utf8())
                   : UString::Format("FACES_%s_%d", area.utf8(), step);
}

// The order is a contract: GetAreaEndDepths adds depths up along it and GetAreaLength subtracts
// the entry before. Two steps give TOP_CHAMFER, then TOP_CHAMFER, CYLINDER, BOTTOM_CHAMFER and
// BOTTOM of step 1, the first three again for step 2, and the closing area with step 0. The last
// step gets no shoulder of its own because that closing area takes its place.
std::vector<std::pair<UString, int>> StepHoleAdapter::GetMachiningAreas() const
{
  std::vector<std::pair<UString, int>> areas{{"TOP_CHAMFER", 0}};
  const int                            N = GetLastStep();
  DBC_ASSERT(N >= 1, "nStepNumber >= 1");
  for (int n = 1; n <= N; ++n)
  {
    areas.emplace_back("TOP_CHAMFER", n);
    areas.emplace_back("CYLINDER", n);
    areas.emplace_back("BOTTOM_CHAMFER", n);
    if (n < N)
      areas.emplace_back("BOTTOM", n);
  }
  areas.emplace_back(isStep1HoleType() ? "BOTTOM_CHAMFER" : "BOTTOM", 0);
  return areas;
}

double StepHoleAdapter::GetShoulderDepth(int nStep) const
{
  if (nStep < 0)
  {
    DBC_ASSERT(nStep == 0, "N == 0");
    nStep = 0;
  }
  if (nStep == 0)
  {
    // The tip is what remains of the total depth below the last cylinder and its bottom chamfer:
    // 50 - (1 + 40) = 9. If the last step stores no depth, the lookup yields the total depth
    // itself and no tip height is left.
    const int N = GetLastStep();
    return plainValue("DEPTH") - (stepValue("DEPTH_BOTTOM_CHAMFER", N) + stepValue("DEPTH", N));
  }
  // The shoulder spans the two diameters that meet at it, so chamfers on either side must be
  // applied first. The chamfer signs depend on the access side, and they are opposite for the step
  // above and the step below.
  double lower = stepValue("DIAMETER", nStep);
  if (const double angle = stepValue("ANGLE_BOTTOM_CHAMFER", nStep); angle > 1e-6)
  {
    const double widening =
        2.0 * stepValue("DEPTH_BOTTOM_CHAMFER", nStep) * std::tan(angle * kDegreeToRadian);
    lower += isAligned(GetAreaRoleName("BOTTOM_CHAMFER", nStep)) ? -widening : widening;
  }
  double upper = stepValue("DIAMETER", nStep + 1);
  if (const double angle = stepValue("ANGLE_TOP_CHAMFER", nStep + 1); angle > 1e-6)
  {
    const double widening =
        2.0 * stepValue("DEPTH_TOP_CHAMFER", nStep + 1) * std::tan(angle * kDegreeToRadian);
    upper += isAligned(GetAreaRoleName("TOP_CHAMFER", nStep + 1)) ? widening : -widening;
  }
  const double shoulderAngle = stepValue("ANGLE_BOTTOM", nStep);
  // The stored angle is measured from the hole axis, so it is used without halving. Diameters 20
  // and 10 at 45 degrees give 10 / (2 * 1) = 5. With an aligned 45 degree top chamfer 1 deep on
  // the lower step, 10 becomes 12 and the result is 4. A flat shoulder has no axial length.
  if (shoulderAngle > 1e-6)
    return std::fabs(lower - upper) / (2.0 * std::tan(shoulderAngle * kDegreeToRadian));
  return 0.0;
}

const std::vector<std::pair<UString, double>>& StepHoleAdapter::GetAreaEndDepths() const
{
  if (m_areaEndDepths)
    return *m_areaEndDepths;
  DBC_REQUIRE(m_pFeature);
  DBC_REQUIRE(GetMachiningFeature(), "pMachiningFeature");
  m_areaEndDepths.emplace();
  const int N     = GetLastStep();
  double    depth = 0.0;
  // The running depth is set afresh at each cylinder, whose depth is measured from the top, and
  // chamfers and shoulders add to it. Chamfer amounts added just before a cylinder therefore do
  // not shift the cylinder's end.
  for (const auto& [area, n] : GetMachiningAreas())
  {
    if (area.str() == "CYLINDER")
    {
      if (n < N)
        depth = stepValue("DEPTH", n);
      else
      {
        // The last cylinder is placed from the bottom up, so that the areas after it bring the sum
        // back to the total depth. With total 50, tip 10 and no chamfer it ends at 40, and the tip
        // then ends at 50.
        const double below =
            isStep1HoleType() ? plainValue("DEPTH_BOTTOM_CHAMFER") : GetShoulderDepth(0);
        depth = plainValue("DEPTH") - (below + stepValue("DEPTH_BOTTOM_CHAMFER", N));
      }
    }
    else if (area.str() == "BOTTOM")
      depth += GetShoulderDepth(n);
    else
    {
      const UString base = UString("DEPTH_") + area;
      depth += plainValue(n > 0 ? UString::Format("%s_%d", base.utf8(), n) : base);
    }
    m_areaEndDepths->emplace_back(GetAreaRoleName(area, n), depth);
  }
  return *m_areaEndDepths;
}

// Valid for cylinder roles only. A step here covers more than its cylinder, since chamfers and
// shoulders between two ends are counted into one of the steps.
const std::vector<std::pair<int, double>>& StepHoleAdapter::GetStepEndDepths() const
{
  if (m_stepEndDepths)
    return *m_stepEndDepths;
  m_stepEndDepths.emplace();
  const UString machiningArea = GetRoleName();
  DBC_REQUIRE(machiningArea.starts_with("FACES_CYLINDER"),
              "machiningArea.starts_with(\"FACES_CYLINDER\")");
  int N = -1, B = -1, s = -1;
  // The empty list is kept too, so a failed lookup is not tried again, and the depth and length
  // queries then report the missing key and answer 0.
  if (!FeatureAdapters::GetStepNumbers(GetMachiningFeature(), machiningArea, N, B, s))
    return *m_stepEndDepths;
  const auto& areas = GetAreaEndDepths();
  auto        endOf = [&](const UString& role)
  {
    for (const auto& [name, depth] : areas)
      if (name.str() == role.str())
        return depth;
    DBC_ASSERT(false, "Key Not found");
    return 0.0;
  };
  const bool step1Hole = isStep1HoleType();
  for (int i = 1; i <= N; ++i)
  {
    double end = 0.0;
    // With N = 3 and B = 1, step 1 ends after its bottom chamfer, step 2 after the shoulder below
    // it, and step 3 at the total depth. The shoulder where front and back steps meet thus belongs
    // to the last front step. In other types the tip lies beyond the last step's end.
    if (step1Hole && i == N)
      end = plainValue("DEPTH");
    else if (step1Hole && i >= N - B)
      end = endOf(GetAreaRoleName("BOTTOM", i));
    else
      end = endOf(GetAreaRoleName("BOTTOM_CHAMFER", i));
    m_stepEndDepths->emplace_back(i, end);
  }
  return *m_stepEndDepths;
}

double StepHoleAdapter::GetAreaEndDepth() const
{
  const UString role = GetRoleName();
  if (role.starts_with("FACES_CYLINDER"))
  {
    const int s = GetRoleStep();
    ERROR_ALWAYS(s >= 1);
    for (const auto& [step, depth] : GetStepEndDepths())
      if (step == s)
        return depth;
  }
  else
    for (const auto& [name, depth] : GetAreaEndDepths())
      if (name.str() == role.str())
        return depth;
  DBC_ASSERT(false, "Key Not found");
  return 0.0;
}

// Length is the distance from the preceding end in the same table, or from the top for the first
// entry: step ends 10 and 25 make step 2 15 long.
double StepHoleAdapter::GetAreaLength() const
{
  const UString role = GetRoleName();
  if (role.starts_with("FACES_CYLINDER"))
  {
    const int s = GetRoleStep();
    ERROR_ALWAYS(s >= 1);
    const auto& steps = GetStepEndDepths();
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (steps[i].first == s)
        return i == 0 ? steps[i].second : steps[i].second - steps[i - 1].second;
  }
  else
  {
    const auto& areas = GetAreaEndDepths();
    for (std::size_t i = 0; i < areas.size(); ++i)
      if (areas[i].first.str() == role.str())
        return i == 0 ? areas[i].second : areas[i].second - areas[i - 1].second;
  }
  DBC_ASSERT(false, "Area Not found");
  return 0.0;
}

bool StepHoleAdapter::GetStepLength(int nStep, double& length, double& endDepth) const
{
  std::optional<UString> name      = ResolveStepAttributeName("DEPTH", nStep);
  IAttribute*            attribute = name ? Attribute(*name) : nullptr;
  double                 value     = 0.0;
  if (!attribute || !GetAttributeValue(attribute, value))
    return false;
  const int     N          = GetLastStep();
  const UString bottomRole = nStep < N ? GetAreaRoleName("BOTTOM", nStep) : UString("FACES_BOTTOM");
  const double  chamfer    = stepValue("DEPTH_BOTTOM_CHAMFER", nStep);
  // The stored depth stops at the cylinder's end, so the chamfer is added where a shoulder or tip
  // role follows. A substituted total depth already contains it and must not grow again.
  if (m_pFeature->GetRole(bottomRole) && name->str() != "DEPTH" && chamfer > 1e-10)
    value += chamfer;
  endDepth              = value;
  length                = value;
  double previousLength = 0.0, previousEnd = 0.0;
  // The recursion supplies the previous step's end including its chamfer: 10 plus a chamfer of 1
  // ends at 11, so a second step ending at 30 is 19 long. If the previous step has no depth,
  // length stays equal to the end depth.
  if (nStep > 1 && GetStepLength(nStep - 1, previousLength, previousEnd))
    length -= previousEnd;
  return true;
}

IAttribute* StepHoleAdapter::GetDepth() const
{
  const UString role = GetRoleName();
  // Dropping the five letters of FACES keeps the underscore, so FACES_TOP_CHAMFER_2 becomes
  // DEPTH_TOP_CHAMFER_2.
  if (contains(role, "CHAMFER"))
    return Attribute(UString("DEPTH") + UString(role.str().substr(5)));
  return GetStepAttribute("DEPTH", GetRoleStep());
}

IAttribute* StepHoleAdapter::GetDiameter() const
{
  return GetStepAttribute("DIAMETER", GetRoleStep());
}

IAttribute* StepHoleAdapter::topChamferAttribute(const char* baseName) const
{
  if (!m_pRole)
    return nullptr;
  if (GetRoleName().str() == "FACES_TOP_CHAMFER")
    return Attribute(baseName);
  const int   s = GetRoleStep();
  IAttribute* a = GetStepAttribute(baseName, s);
  if (s != 1)
    return a;
  // The first step's top chamfer is the hole's entry chamfer where the step gives none of its own.
  double value = 0.0;
  // A missing attribute, a non-zero status or a readable value of practically 0 all count as no
  // chamfer. An attribute that cannot be read is still returned as it is.
  if (!a || a->GetStatus() || (GetAttributeValue(a, value) && std::fabs(value) <= 1e-10))
    return Attribute(baseName);
  return a;
}

IAttribute* StepHoleAdapter::GetTopChamferAngle() const
{
  return topChamferAttribute("ANGLE_TOP_CHAMFER");
}

IAttribute* StepHoleAdapter::GetTopChamferDepth() const
{
  return topChamferAttribute("DEPTH_TOP_CHAMFER");
}

IAttribute* StepHoleAdapter::GetBottomChamferDepth() const
{
  return GetStepAttribute("DEPTH_BOTTOM_CHAMFER", GetRoleStep());
}

IAttribute* StepHoleAdapter::GetBottomChamferAngle() const
{
  return GetStepAttribute("ANGLE_BOTTOM_CHAMFER", GetRoleStep());
}

IAttribute* StepHoleAdapter::GetBottomChamferRadius() const
{
  return GetStepAttribute("RADIUS_BOTTOM_CHAMFER", GetRoleStep());
}

IAttribute* StepHoleAdapter::GetTipAngle() const
{
  return GetStepAttribute("ANGLE_BOTTOM", GetRoleStep());
}

IAttribute* StepHoleAdapter::chamferAttribute(const char* quantity, int k) const
{
  if (!m_pRole)
    return nullptr;
  const char* side = contains(GetRoleName(), "TOP") ? "TOP" : "BOTTOM";
  return GetStepAttribute(UString::Format("%s_%s_CHAMFER", quantity, side), k);
}

// Only the cylinder of the last front step qualifies: with N = 3 and B = 1 that is step 2.
bool StepHoleAdapter::IsThrough() const
{
  const UString role = GetRoleName();
  int           N = -1, B = -1, s = -1;
  return contains(role, "FACES_CYLINDER") &&
         FeatureAdapters::GetStepNumbers(GetMachiningFeature(), role, N, B, s) && s == N - B &&
         isStep1HoleType();
}

// This can differ from the attribute GetDepth returns, which is measured from the top. With step
// depths 10 and 30 and no chamfers, step 2 has the attribute 30 but the value 20.
bool StepHoleAdapter::GetDepthValue(double& depth) const
{
  if (ERROR_NEVER(m_pRole == nullptr))
  {
    depth = GetAreaLength();
    return true;
  }
  return false;
}

bool StepHoleAdapter::GetTipAngleValue(double& angle, double& tipDepth) const
{
  if (IAttribute* tip = GetTipAngle())
  {
    const double D      = stepValue("DIAMETER", GetRoleStep());
    double       value  = 0.0;
    const bool   result = GetAttributeValue(tip, value);
    if (!result)
      return false;
    angle = value;
    // The attribute holds half the included angle. A stored 59 gives 118, and a diameter of 10
    // then gives a height of 5 / tan(59) = 3.0.
    if (std::fabs(angle) > 1e-10)
    {
      angle    = 2.0 * angle;
      tipDepth = (D * 0.5) / std::tan(angle * kPi / 360.0);
    }
    else
      tipDepth = 0.0;
    return true;
  }
  const int    N      = GetLastStep();
  const double D      = stepValue("DIAMETER", N);
  double       length = 0.0, endDepth = 0.0;
  if (!GetStepLength(N, length, endDepth))
    return false;
  // Without an angle attribute the tip is rebuilt from the depth left below the last step. The
  // factor turns the half angle in radians into the full angle in degrees: diameter 10 and height
  // 5 give 90. No remaining depth means no tip, and both outputs stay untouched.
  const double height = plainValue("DEPTH") - endDepth;
  if (height <= 1e-10)
    return false;
  tipDepth = height;
  angle    = std::atan(D * 0.5 / height) * 114.59155902616465;
  return true;
}

// The caller must initialise all four outputs, because angle and height are tested even where no
// attribute has set them. They may also have been changed when the answer is false.
bool StepHoleAdapter::GetCone(double& d1, double& d2, double& angle, double& height) const
{
  const UString role = GetRoleName();
  if (contains(role, "FACES_CYLINDER"))
    return false;
  if (IAttribute* diameter = GetDiameter())
    GetAttributeValue(diameter, d2);
  const int s = GetRoleStep();
  if (contains(role, "CHAMFER"))
  {
    int    k = s;
    double x = 0.0;
    // The entry chamfer sits on top of step 1's own top chamfer, so its narrow end is that
    // chamfer's wide end, computed here as x.
    if (role.str() == "FACES_TOP_CHAMFER")
    {
      k        = 0;
      double t = 0.0;
      if (IAttribute* depth = GetStepAttribute("DEPTH_TOP_CHAMFER", 1);
          depth && GetAttributeValue(depth, t))
      {
        const double r  = stepValue("RADIUS_TOP_CHAMFER", 1);
        double       a1 = 0.0;
        if (r > 1e-10)
        {
          // A rounded entry cannot be deeper than its radius: such data describes no cone, and
          // the root of a negative number would spoil every later answer.
          if (t - r > 1e-10)
          {
            DBC_ASSERT(t <= r, "Entry chamfer deeper than its radius");
            return false;
          }
          // The arc widens the hole by r - sqrt(r * r - t * t) on each side: r = 5 and t = 3 turn
          // diameter 10 into 12. The cap absorbs a depth that exceeds the radius by no more than
          // the tolerance.
          const double ratio = std::fmin(t / r, 1.0);
          x                  = d2 + 2.0 * r * (1.0 - std::sqrt(1.0 - ratio * ratio));
        }
        else if (IAttribute* entryAngle = GetStepAttribute("ANGLE_TOP_CHAMFER", 1);
                 entryAngle && GetAttributeValue(entryAngle, a1))
        {
          height = t;
          angle  = 2.0 * a1;
          x      = d2 + 2.0 * t * std::tan(a1 * kDegreeToRadian);
        }
        d1 = x;
      }
    }
    double value = 0.0;
    if (IAttribute* depth = chamferAttribute("DEPTH", k); depth && GetAttributeValue(depth, value))
      height = value;
    if (IAttribute* chamferAngle = chamferAttribute("ANGLE", k);
        chamferAngle && GetAttributeValue(chamferAngle, value))
      angle = 2.0 * value;
    if (inOpenAngleRange(angle))
    {
      if (x > 1e-10)
        d2 = x;
      d1              = d2;
      const bool side = isAligned(role);
      // Height and half angle give the wide end: d2 = 10, height 2 and an included angle of 90
      // make d1 = 14.
      if ((side && role.starts_with("FACES_TOP_CHAMFER")) ||
          (!side && role.starts_with("FACES_BOTTOM_CHAMFER")))
        d1 += 2.0 * height * std::tan(angle * kPi / 360.0);
    }
  }
  else
  {
    d1 = d2;
    d2 = stepValue("DIAMETER", s + 1);
    GetTipAngleValue(angle, height);
    // With a usable angle but no height, the height follows from the two diameters: 20 and 10 at
    // 90 degrees give 5.
    if (std::fabs(height) <= 1e-10 && std::fabs(d1 - d2) > 1e-10 && inOpenAngleRange(angle))
      height = (d1 - d2) * 0.5 / std::tan(angle * kPi / 360.0);
  }
  return height > 1e-10;
}

// Outputs are written only after the frame and the step numbers have been obtained, so a false
// answer leaves them alone.
bool StepHoleAdapter::GetLocation(Math::Point3& position, Math::Vector3& axisX,
                                  Math::Vector3& axisY, Math::Vector3& axisZ) const
{
  Math::Point3  p;
  Math::Vector3 x, y, z;
  if (!m_pFeature || !m_pFeature->GetPosition(p) || !m_pFeature->GetAxisX(x) ||
      !m_pFeature->GetAxisY(y) || !m_pFeature->GetAxisZ(z))
    return false;
  const UString role = GetRoleName();
  int           N = -1, B = -1, s = -1;
  if (role.empty() || !FeatureAdapters::GetStepNumbers(GetMachiningFeature(), role, N, B, s))
    return false;
  const double length = GetAreaLength();
  const double end    = GetAreaEndDepth();
  axisX               = x;
  // Depth runs against Z. An area ending at 25 with length 15 starts 10 below the top, or 25 below
  // when reached from the far side. Y and Z are reversed together, which keeps the frame's
  // handedness.
  if (isAligned(role))
  {
    position = p - (end - length) * z;
    axisY    = y;
    axisZ    = z;
  }
  else
  {
    position = p - end * z;
    axisY    = -y;
    axisZ    = -z;
  }
  return true;
}

bool StepHoleAdapter::IsReversed(IFeature* pFeature) const
{
  if (FeatureAdapters::IsOneBackStepHole(GetMachiningFeature()) && GetRoleStep() == GetLastStep())
    return false;
  return FeatureAdapter::IsReversed(pFeature);
}
} // namespace Vorn::Cam
