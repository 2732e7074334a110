// What a drilling operation really removes from a hole, and what a spot drill removes from a
// centre hole: the parameters of the in-process feature worked out from the hole it machines, the
// tool and the in-process workpiece.
#include "volumes/Cam_VolumeCalculatorInfer.h"

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureHole.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "part/Part.h"
#include "process/Cam_AttributeValue.h"
#include "volumes/Cam_ToolKind.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace Vorn::Cam
{
namespace
{
constexpr int kControlPointOffsetOption = 1;

// The tangent of half the full point angle (degrees).
double tan2(double angle)
{
  return std::tan(angle * std::numbers::pi / 360.0);
}

bool readEffective(IFeature* feature, const char* name, double& value)
{
  return feature && GetAttributeValue(feature->GetAttributeByName(name), value);
}

Math::Vector3 zAxisOf(const CSYS_s& csys)
{
  return Math::Vector3(csys.matrix[6], csys.matrix[7], csys.matrix[8]);
}
} // namespace

std::vector<int> VolumeCalculatorInferHole::InferParameters()
{
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  OPR*      operation = inProcess ? inProcess->GetOperation() : nullptr;
  if (!inProcess || !operation)
    return {};
  double depth = -1.0, diameter = -1.0, measured = -1.0, tipAngle = 0.0, start = 0.0;
  if (!getMachiningFeatureValue(inProcess, "START_DIAMETER", start))
    start = 0.0;
  setInferredDouble(feature, "START_DIAMETER", start);

  double     holeAngle = 0.0, holeTip = 0.0;
  const bool holePoint = inferHoleTipLength(inProcess, holeAngle, holeTip);
  if (getTool(feature, operation))
  {
    double angle = 0.0;
    if (getToolTipAngle(feature, operation, false, angle))
      tipAngle = angle;
  }
  else if (holePoint)
    tipAngle = holeAngle;

  // Where nothing gives a frame the hole stays where it is.
  CSYS_s     frame = CSYSUtils::GetFeatureCsys(feature);
  const bool axial = InferAxialParameters(feature, frame, depth, diameter);
  if (axial)
  {
    measured = diameter;
    SetDepthIfPositive(feature, frame, depth);
  }
  // The tool's diameter is what it cuts; without one the measured diameter stays, and a hole
  // nothing was measured of keeps the machining feature's.
  if (!InferDiameterAndCheckTool(operation, feature, "Diameter_1", diameter) && diameter > 0.0)
    setInferredDouble(feature, "Diameter_1", diameter);
  const bool through = UpdateIsThrough(feature) || isThrough(feature);

  if (dynamic_cast<HoleDrilling*>(operation))
  {
    setInferredDouble(feature, "TIP_ANGLE", tipAngle);
    // Only a depth that was measured is driven to; an unknown one stays the machining feature's.
    if (!through && depth > 0.0)
    {
      double toolDiameter = 0.0;
      if (!getToolDiameter(feature, operation, toolDiameter))
        toolDiameter = diameter;
      depth = CompensateDepthWithTipAngle(inProcess, operation, measured, toolDiameter, depth);
      if (depth < 1e-6)
        depth = 0.0;
      if (setInferredDouble(feature, "Depth", depth))
        log("Compensated the depth with the tip angle");
    }
  }

  double finalDiameter = diameter;
  readEffective(feature, "Diameter_1", finalDiameter);
  const double ring = axial && measured > 0.0 ? std::min(measured, finalDiameter) : finalDiameter;
  InferDepthFromIPW(feature, 0.499 * ring, true, through);
  ApplyFloorStockToDepth(feature, operation);
  return {};
}

bool VolumeCalculatorInferHole::ApplyModelDepth(IFeature* feature)
{
  double depth = 0.0;
  if (!GetModelDepth(depth))
    return false;
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  OPR*  operation = inProcess ? inProcess->GetOperation() : nullptr;
  if (auto* drilling = dynamic_cast<HoleDrilling*>(operation))
  {
    double offset = 0.0;
    if (getControlPointOption(inProcess) == kControlPointOffsetOption &&
        readEffective(feature, "ControlPointOffset", offset))
      depth = std::max(0.0, depth - offset);
    const CUTTER* tool = operation->ask_cutter();
    // The host's operations name no feature type of their own: the in-process feature's is the
    // type the operation machines.
    if (dynamic_cast<IFeatureHole*>(feature) && tool &&
        std::string(feature->GetType().utf8()).compare(0, 6, "ZQHOLE") == 0)
    {
      const double shoulder = CUTTER_GetShoulderDistance(tool);
      double       drive    = 0.0;
      if (!drilling->GetDriveTrackingPoint(drive))
        drive = 0.0;
      double extra = drive - shoulder;
      if (IsStepDrill(tool))
        extra = std::min(extra, 0.0);
      depth = std::max(0.0, depth + extra);
    }
  }
  return setInferredDouble(feature, "Depth", depth);
}

// ---- VolumeCalculatorInferSpotdrill ----

bool VolumeCalculatorInferSpotdrill::limitSpotDepthToCylinder(double diameter, double angle,
                                                              double& depth)
{
  if (depth < 1e-6 || 2.0 * depth * tan2(angle) > diameter + 1e-6)
    depth = diameter * 0.5 * 0.25 / tan2(angle);
  return depth > 1e-6;
}

void VolumeCalculatorInferSpotdrill::checkSpotDepth(bool conical, double diameter, double angle,
                                                    double& depth) const
{
  if (!checkAngle(nullptr, angle, false))
    return;
  if (depth < 1e-6 || tan2(angle) * depth > diameter + 1e-6)
  {
    if (!conical)
      depth = diameter * 0.5 * 0.5 / tan2(angle);
    else
      addDiagnostic(getFeature(), 2, 3935053);
  }
}

std::vector<int> VolumeCalculatorInferSpotdrill::InferParameters()
{
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  OPR*      operation = inProcess ? inProcess->GetOperation() : nullptr;
  if (!inProcess || !operation)
    return {};
  // A spot drill that states its own depth drills to it.
  inferFromToolAttributes(feature, operation, "Depth");
  double depth = 0.0, measured = -1.0;
  if (!readEffective(feature, "Depth", depth))
    depth = 0.0;

  // The spot is placed where the hole it centres is; its depth is the spot's own.
  CSYS_s     frame     = CSYSUtils::GetFeatureCsys(feature);
  double     holeDepth = depth;
  const bool axial     = InferAxialParameters(feature, frame, holeDepth, measured);
  if (axial)
    SetDepthIfPositive(feature, frame, depth);

  double angle = 90.0;
  if (getTool(feature, operation))
  {
    double toolAngle = 0.0;
    if (getToolTipAngle(feature, operation, true, toolAngle))
      angle = toolAngle;
  }
  setInferredDouble(feature, "TIP_ANGLE", angle);

  if (depth < 1e-6)
  {
    double toolDiameter = 0.0, toolAngle = 0.0;
    if (measured > 1e-6 && getToolDiameter(feature, operation, toolDiameter) &&
        getToolTipAngle(feature, operation, false, toolAngle) &&
        checkAngle(nullptr, toolAngle, false))
    {
      if (toolDiameter + 1e-6 < measured)
        measured = toolDiameter;
      depth = measured * 0.5 / tan2(toolAngle);
    }
    else
      depth = PART_ask_units(CONTEXT_ask_work_part()) == 1 ? 0.05 : 1.0;
  }

  // How far the workpiece reaches above the spot's top along the axis.
  const CSYS_s        placed = CSYSUtils::GetFeatureCsys(feature);
  const Math::Vector3 axis   = zAxisOf(placed);
  double              extra  = 0.0;
  bool reached               = MeasureParameterChange(feature, feature->GetAttributeByName("Depth"),
                                                      placed.origin, axis, true, false, extra);

  const tag_t face    = findAxialFaceOrGeometry(feature);
  const int   type    = face ? getFaceType(face) : 0;
  double      limit   = 0.0;
  bool        conical = false;
  if (type == QB_CLASS_cone)
  {
    for (const tag_t edge : getFaceEdges(face))
    {
      double d = 0.0;
      if (getCircularEdgeDiameter(edge, d) && d > limit + 1e-10)
        limit = d;
    }
    const double spot = checkAngle(nullptr, angle, false) ? limit * 0.5 / tan2(angle) : 0.0;
    if (spot > 1e-6)
    {
      depth   = spot + extra;
      conical = true;
      reached = true;
    }
  }
  else if (type == QB_CLASS_cyl)
  {
    limitSpotDepthToCylinder(measured, angle, depth);
    limit = measured;
  }
  double toolDiameter = 0.0;
  if (getToolDiameter(feature, operation, toolDiameter) && toolDiameter + 1e-6 < limit)
    limit = toolDiameter;
  if (face)
    checkSpotDepth(conical, limit, angle, depth);
  SetDoubleAttributeValue(feature->GetAttributeByName("Depth"), depth);

  if (!reached)
  {
    // The top of the spot is where the workpiece begins behind its origin.
    const CSYS_s              now = CSYSUtils::GetFeatureCsys(feature);
    const Math::Vector3       z   = zAxisOf(now);
    const Math::Point3        from(now.origin[0] + 1e-4 * z[0], now.origin[1] + 1e-4 * z[1],
                                   now.origin[2] + 1e-4 * z[2]);
    double                    distance = 0.0;
    bool                      limited  = false;
    std::vector<Math::Point3> points{from};
    const Math::Vector3       back(-z[0], -z[1], -z[2]);
    if (CastRaysToIPW(feature, points, back, false, false, distance, limited) &&
        std::fabs(distance - 1e-4) > 1e-6)
    {
      CSYS_s movedCsys = now;
      for (int i = 0; i < 3; ++i)
        movedCsys.origin[i] = now.origin[i] - (distance - 1e-4) * z[i];
      CSYSUtils::SetFeatureCsys(feature, movedCsys);
    }
  }
  return {};
}
} // namespace Vorn::Cam
