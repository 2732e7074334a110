// The operation's tool as the cut volumes need it: diameters, point angles, tip diameters and
// lengths by kind of tool, the tracking-point offset of step drills and boring bars, and the
// tool's solid.
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "kernel/QBPlus.h"
#include "part/Toler.h"
#include "sys/Error.h"
#include "volumes/Cam_ToolKind.h"

#include <cmath>
#include <numbers>

namespace Vorn::Cam
{
namespace
{
// Converts radians to degrees: a tool angle of 2.0595 becomes about 118. The tool parameters hold
// radians, while getToolTipAngle gives degrees.
constexpr double kDegrees         = 57.29577951308235;
constexpr double kLengthTol       = 1e-10;
// Index of the operation parameter that holds the name of the tracking point.
constexpr int    kTrackPointIndex = 7479;

// A null tool counts as a tool without the parameter, so callers can fall through to the next
// index without testing.
bool toolHas(const CUTTER* tool, int index, double& value)
{
  return tool && tool->ask_double_value(index, &value);
}

bool isChamferBoringBar(const CUTTER* tool)
{
  return tool && tool->ask_type() == 2 && tool->ask_subtype() == 16;
}

IInProcessFeature* asInProcess(IFeature* feature)
{
  return dynamic_cast<IInProcessFeature*>(feature);
}
} // namespace

// Without an operation this returns null silently; an operation without a tool also puts a
// diagnostic on the feature. Callers should stop at the first null so that it is not reported
// again.
CUTTER* VolumeCalculatorBase::getTool(IFeature* feature, OPR* operation) const
{
  if (!operation)
    return nullptr;
  CUTTER* tool = operation->ask_cutter();
  if (!tool)
    addDiagnostic(feature, 2, 3935055);
  return tool;
}

bool VolumeCalculatorBase::getToolParameter(IFeature* feature, OPR* operation, int index,
                                            double& value) const
{
  return toolHas(getTool(feature, operation), index, value);
}

bool VolumeCalculatorBase::getDoubleParameter(const PARAM* object, int index, double& value)
{
  return object && object->ask_double_value(index, &value);
}

bool VolumeCalculatorBase::getIntegerParameter(const PARAM* object, int index, int& value)
{
  return object && object->ask_int_value(index, &value);
}

bool VolumeCalculatorBase::getStringParameter(const PARAM* object, int index, UString& value)
{
  return object && object->ask_string_value(index, &value);
}

// Returns true as soon as there is a tool, even if no diameter could be read, in which case the
// caller's value stays. Callers that need to tell the difference must preset the variable.
bool VolumeCalculatorBase::getToolDiameter(IFeature* feature, OPR* operation,
                                           double& diameter) const
{
  const CUTTER* tool = getTool(feature, operation);
  if (!tool)
    return false;
  const int type = tool->ask_type(), subtype = tool->ask_subtype();
  double    value = 0.0;
  if (type == 2 && (subtype == 2 || subtype == 14))
  {
    if (toolHas(tool, 1000, value))
      diameter = value;
  }
  else if (IsStepDrill(tool))
  {
    // A step drill without its drill diameter leaves the caller's value.
    if (toolHas(tool, 1176, value))
      diameter = value;
  }
  else if ((type != 2 || subtype == 1 || subtype == 2 || subtype == 12) &&
           toolHas(tool, 1176, value))
    diameter = value;
  else if (toolHas(tool, 1000, value))
    diameter = value;
  return true;
}

// For subtype 14 with a corner radius, gives the diameter at the 45 degree point of the corner
// arc. Each side loses (1 - cos 45) times the radius, so a diameter of 10 with radius 1 becomes
// about 9.414.
bool VolumeCalculatorBase::getToolEffectiveDiameter(IFeature* feature, OPR* operation,
                                                    double& diameter) const
{
  if (!getToolDiameter(feature, operation, diameter))
    return false;
  // The operation and its tool are known to exist here, because getToolDiameter has just returned
  // true.
  const CUTTER* tool   = operation->ask_cutter();
  double        radius = 0.0;
  if (tool->ask_subtype() == 14 && hasToolCornerRadius(feature, operation, radius) &&
      radius > 1e-10)
    diameter -= 2.0 * (1.0 - std::sqrt(2.0) / 2.0) * radius;
  return true;
}

// A radius at or below the tolerance counts as a sharp corner, so the return value, not the radius
// alone, says whether there is one.
bool VolumeCalculatorBase::hasToolCornerRadius(IFeature* feature, OPR* operation,
                                               double& radius) const
{
  return getToolParameter(feature, operation, 1005, radius) && radius > kLengthTol;
}

bool VolumeCalculatorBase::getToolLength(IFeature* feature, OPR* operation, double& length) const
{
  return getToolParameter(feature, operation, 1001, length);
}

// Gives the full angle of the tip in degrees, read from a parameter that depends on the kind of
// tool. It starts at 0, which is also what the caller finds when there is no tool or no parameter.
bool VolumeCalculatorBase::getToolTipAngle(IFeature* feature, OPR* operation, bool report,
                                           double& angle) const
{
  angle              = 0.0;
  const CUTTER* tool = getTool(feature, operation);
  if (!tool)
    return false;
  const int type = tool->ask_type(), subtype = tool->ask_subtype();
  double    p = 0.0;
  if (type == 2 && subtype == 14)
    angle = 90.0;
  else if (type == 2 && (subtype == 2 || subtype == 8))
  {
    if (toolHas(tool, 1024, p))
      angle = p * kDegrees;
  }
  else if (type == 2 && subtype == 6)
  {
    double tip = 0.0;
    // This kind has no angle parameter read here; having a tip length is what makes it a right
    // angle. getToolTipLength does not ask for the angle of subtype 6, so the two methods do not
    // call each other in a circle.
    angle      = getToolTipLength(feature, operation, tip) && tip > 1e-10 ? 90.00000000000004 : 0.0;
  }
  else if (type == 1 && subtype == 1)
  {
    if (toolHas(tool, 1004, p))
      angle = (std::numbers::pi - 2.0 * p) * kDegrees;
    // The second parameter is tried only when checkAngle turns down the angle from the first. The
    // null feature and the false flag keep this trial from being reported.
    if (!checkAngle(nullptr, angle, false) && toolHas(tool, 1003, p))
      angle = (std::numbers::pi - 2.0 * p) * kDegrees;
  }
  else if (type == 1 && subtype == 5)
  {
    if (toolHas(tool, 1003, p))
      angle = 2.0 * p * kDegrees;
  }
  else if (IsBoringBar(tool) || isChamferBoringBar(tool))
  {
    if (toolHas(tool, 1027, p))
      angle = (std::numbers::pi - 2.0 * p) * kDegrees;
    double corner = 0.0;
    // A boring bar with a corner radius succeeds whatever checkAngle returns; without one, the
    // check at the end decides.
    if (IsBoringBar(tool) && toolHas(tool, 1005, corner) && corner > 1e-10)
    {
      checkAngle(feature, angle, report);
      return true;
    }
  }
  else
  {
    if (toolHas(tool, 1016, p))
      angle = p * kDegrees;
    double offset = 0.0;
    // A step drill tracked at a point away from its tip counts as flat, unless the depth comes
    // from the model. getToolTipLength applies the same rule, so angle and length have to change
    // together.
    if (!usesModelDepth(asInProcess(feature)) && IsStepDrill(tool) &&
        getToolTrackingPointOffset(feature, operation, offset) && offset > 1e-6)
      angle = 0.0;
  }
  return checkAngle(feature, angle, report);
}

bool VolumeCalculatorBase::getToolTipDiameter(IFeature* feature, OPR* operation,
                                              double& diameter) const
{
  const CUTTER* tool = getTool(feature, operation);
  if (!tool)
    return false;
  if (IsBoringBar(tool))
    return CUTTER_GetBoringBarTipDiameter(tool, &diameter);
  if (isChamferBoringBar(tool))
    return CUTTER_GetChamferBoringBarTipDiameter(tool, &diameter);
  const int type = tool->ask_type(), subtype = tool->ask_subtype();
  double    own = 0.0;
  if (toolHas(tool, 1176, own))
  {
    // These subtypes report no tip diameter although the parameter exists. Subtypes 0 and 4 also
    // set the value to 0, while subtype 12 leaves the caller's value.
    if (subtype == 0 || subtype == 4)
    {
      diameter = 0.0;
      return false;
    }
    if (subtype == 12)
      return false;
    diameter = own;
    return true;
  }
  if (type == 1 && subtype == 5)
  {
    double d = 0.0, a = 0.0, flute = 0.0;
    if (!getToolDiameter(feature, operation, d) || !getToolTipAngle(feature, operation, true, a) ||
        !toolHas(tool, 7357, flute))
      return false;
    // The cone narrows by the flute length times the tangent of half the angle on each side: 20
    // wide, 5 long and 90 degrees leaves 10.
    diameter = d - 2.0 * flute * std::tan(a * 0.5 * 0.01745329251994328);
    return true;
  }
  if (type == 2 && (subtype == 0 || subtype == 1 || subtype == 4 || subtype == 6 || subtype == 12 ||
                    subtype == 13))
  {
    double d = 0.0, t = 0.0, a = 0.0;
    if (!getToolDiameter(feature, operation, d) || !getToolTipLength(feature, operation, t) ||
        !getToolTipAngle(feature, operation, true, a))
      return false;
    // Dividing by 360 halves the angle and converts it to radians in one go. A diameter of 10, tip
    // length 2 and 118 degrees leave about 3.34.
    diameter = d - 2.0 * t * std::tan(a * std::numbers::pi / 360.0);
    // A pointed tip comes out near 0 and can fall just below it through rounding, or well below it
    // if the length is too long for the cone, so it is clamped.
    if (diameter < 1e-10)
      diameter = 0.0;
    return true;
  }
  if (type == 2 && subtype == 14)
    return toolHas(tool, 1012, diameter);
  return false;
}

bool VolumeCalculatorBase::getToolTipLength(IFeature* feature, OPR* operation, double& length) const
{
  const CUTTER* tool = getTool(feature, operation);
  if (!tool)
    return false;
  bool found = toolHas(tool, 1053, length);
  if (!found && !IsStepDrill(tool))
    found = toolHas(tool, 1177, length);
  double offset = 0.0;
  // The length becomes 0 but still counts as found, so the fallback at the end does not replace
  // it.
  if (found && IsStepDrill(tool) && !usesModelDepth(asInProcess(feature)) &&
      getToolTrackingPointOffset(feature, operation, offset) && offset > 1e-6)
    length = 0.0;
  if (tool->ask_type() == 2 && tool->ask_subtype() == 2)
  {
    double a = 0.0, tip = 0.0, d = 0.0;
    if (getToolTipAngle(feature, operation, false, a) &&
        getToolTipDiameter(feature, operation, tip) && getToolDiameter(feature, operation, d))
    {
      length = std::tan(a * std::numbers::pi / 360.0) * (d - tip) / 2.0;
      return true;
    }
  }
  else if (IsBoringBar(tool) || isChamferBoringBar(tool))
  {
    // The tip reaches from the end of the pilot to the shoulder: shoulder distance 12 and pilot 3
    // give 9. A negative pilot length counts as 0 and would give 12.
    length = CUTTER_GetShoulderDistance(tool) - std::max(0.0, CUTTER_GetPilotLength(tool));
    return true;
  }
  // The last parameter is read only when nothing was found before, so it never overwrites a length
  // that is already set.
  return found || toolHas(tool, 7357, length);
}

// Looks up the operation's tracking point by name on the tool. Only step drills and boring bars
// have an offset here; an offset within the tolerance returns false, just like a missing name or
// an unknown point.
bool VolumeCalculatorBase::getToolTrackingPointOffset(IFeature* feature, OPR* operation,
                                                      double& offset) const
{
  const CUTTER* tool = getTool(feature, operation);
  if (!tool)
    return false;
  offset = 0.0;
  if (!IsStepDrill(tool) && !IsBoringBar(tool))
    return false;
  UString name;
  if (!getStringParameter(operation, kTrackPointIndex, name) ||
      !tool->ask_tracking_point(name, &offset))
    return false;
  return offset > kLengthTol;
}

// True only for a hole drilling operation that names a point other than the two system points. A
// null operation fails the cast and gives false, as does one without a name.
bool VolumeCalculatorBase::usesOtherTrackingPoint(const OPR* operation)
{
  if (!dynamic_cast<const HoleDrilling*>(operation))
    return false;
  UString name;
  if (!getStringParameter(operation, kTrackPointIndex, name))
    return false;
  return name != UString("SYS_CL_TIP") && name != UString("SYS_CL_SHOULDER_TIP");
}

tag_t VolumeCalculatorBase::getToolBody(const OPR* operation)
{
  const CUTTER* tool = operation ? operation->ask_cutter() : nullptr;
  if (!tool)
    return NULL_TAG;
  // No exception leaves this method, so callers see a failed solid just as they see a missing
  // tool: as NULL_TAG.
  try
  {
    return tool->CreateToolSolid();
  }
  catch (...)
  {
    // A tool whose dimensions give no solid has no body to place.
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    return NULL_TAG;
  }
}
} // namespace Vorn::Cam
