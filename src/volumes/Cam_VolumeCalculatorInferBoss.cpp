// Bosses, threaded bosses and holes, chamfered holes and the back holes: what each infers beyond
// the common frame, the chamfer's geometry from the tool and the hole, and the back holes' move to
// the far side of their pre-drilled hole.
#include "volumes/Cam_VolumeCalculatorInferBoss.h"

#include "cam/Opr.h"
#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureAdapter.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_IBackHole.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureHole.h"
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/Cam_ThreadAdapter.h"
#include "foundation/schema/Schema.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/QBPlus.h"
#include "ncfeat/NCFEAT.h"
#include "part/Part.h"
#include "part/Toler.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Tolerance.h"
#include "sys/Vec3.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Vorn::Cam
{
namespace
{
// Tip angles are full point angles in degrees, so the tangents below take half the angle times
// this factor: 90 degrees gives tan(45 degrees) = 1.
constexpr double kDegree = 0.01745329251994328;

// Reads the value stored on the feature itself and ignores what other levels would supply. The
// back holes rely on this difference: a "PreDrillDepth" without its own value selects another
// calculator.
bool ownDouble(IFeature* feature, const char* name, double& value)
{
  const IAttribute* attribute = feature ? feature->GetAttributeByName(name) : nullptr;
  return attribute &&
         AttributeValue::ReadLevel<IValueDouble>(AttributeValue::OwnLevel(attribute), value);
}
} // namespace

namespace
{
// The point just inside the rim of a round feature of the diameter, in the plane of its origin.
Math::Point3 insideRim(const CSYS_s& csys, double diameter, Math::Vector3& z)
{
  z                  = Math::Vector3(csys.matrix[6], csys.matrix[7], csys.matrix[8]);
  const double zz[3] = {z[0], z[1], z[2]};
  // Which perpendicular comes back does not matter, because the feature is round and one point
  // near the rim stands for the whole circle.
  double       u[3]  = {1.0, 0.0, 0.0};
  VEC3_ask_perpendicular(zz, u);
  // 0.499 of the diameter falls just short of the radius: for a diameter of 20 the point lies 9.98
  // from the axis, not 10. A ray along z then runs beside the wall instead of along it, where it
  // could graze the facets.
  return csys.origin + Math::Vector3(u[0], u[1], u[2]) * (0.499 * diameter);
}
} // namespace

// ---- Parameters ----

std::vector<int> VolumeCalculatorInferBoss::InferParameters()
{
  // The order matters: the frame and the measured sizes come first, then the diameter the tool
  // cuts, then the rim point that depends on that diameter, then the height up to the workpiece
  // and finally the floor stock.
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (!inProcess || !m_pOperation)
    return {};
  double height = -1.0, diameter = -1.0;
  CSYS_s frame = CSYSUtils::MakeCsys({}, {1, 0, 0}, {0, 1, 0});
  if (InferAxialParameters(feature, frame, height, diameter))
  {
    CSYSUtils::SetFeatureCsys(feature, frame);
    setInferredDouble(feature, "Diameter_1", diameter);
    setInferredDouble(feature, "Height", height);
  }
  // The tool decides the diameter where it can. Without one to write, the value found on the boss
  // is written, so "Diameter_1" and the rim point below agree.
  if (!InferDiameterAndCheckTool(m_pOperation, feature, "Diameter_1", diameter))
    setInferredDouble(feature, "Diameter_1", diameter);
  // The height grows up to where the material above the boss ends.
  Math::Vector3 z;
  // The frame is read back from the feature rather than taken from the local variable, which still
  // holds the default axes when nothing could be measured.
  Math::Point3  rim = insideRim(CSYSUtils::GetFeatureCsys(feature), diameter, z);
  // Measures forward only, so the boss grows at its origin's end and its foot stays where it is.
  if (IAttribute* attribute = feature->GetAttributeByName("Height"))
    MeasureAtPoint(feature, attribute, rim, z, true, false);
  double thickness = 0.0;
  if (!getMachiningFeatureValue(inProcess, "THICKNESS", thickness))
    thickness = 0.0;
  // A missing or zero thickness would leave a wall without volume, so anything below 1e-6 becomes
  // 0.1.
  if (thickness < 1e-6)
    thickness = 0.1;
  SetDoubleAttributeValue(feature->GetAttributeByName("THICKNESS"), thickness);
  // Comes last so that the stock is taken off the height already extended to the workpiece.
  ApplyFloorStockToDepth(feature, m_pOperation);
  return {};
}

// Works like the plain boss, but the thread's data come from the tool and no floor stock or
// thickness is applied.
std::vector<int> VolumeCalculatorInferBossThread::InferParameters()
{
  IFeature* feature = getFeature();
  if (!dynamic_cast<IInProcessFeature*>(feature) || !m_pOperation)
    return {};
  double height = -1.0, diameter = -1.0;
  CSYS_s frame = CSYSUtils::MakeCsys({}, {1, 0, 0}, {0, 1, 0});
  if (InferAxialParameters(feature, frame, height, diameter))
  {
    CSYSUtils::SetFeatureCsys(feature, frame);
    setInferredDouble(feature, "Diameter_1", diameter);
    setInferredDouble(feature, "Height", height);
  }
  inferToolThread();
  // The boss keeps its measured diameter even when the thread comes from the tool, unlike the
  // threaded hole below. It is written before applyThreadDiameters runs.
  setInferredDouble(feature, "Diameter_1", diameter);
  applyThreadDiameters();
  Math::Vector3 z;
  // The ray starts inside the measured diameter, not inside one of the thread's diameters.
  Math::Point3  rim = insideRim(CSYSUtils::GetFeatureCsys(feature), diameter, z);
  if (IAttribute* attribute = feature->GetAttributeByName("Height"))
    MeasureAtPoint(feature, attribute, rim, z, true, false);
  return {};
}

// Infers depth, thread diameters and thread length. The depth is extended to the workpiece first,
// and the thread then grows by the same amount, so the two stay in step.
std::vector<int> VolumeCalculatorInferHoleThread::InferParameters()
{
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (!inProcess || !m_pOperation)
    return {};
  double depth = -1.0, diameter = -1.0;
  bool   through = false;
  CSYS_s frame   = CSYSUtils::MakeCsys({}, {1, 0, 0}, {0, 1, 0});
  if (InferAxialParameters(feature, frame, depth, diameter))
  {
    // "Depth" has to be written before UpdateIsThrough, which compares the thread's length with
    // it, and both have to be settled before alignThreadStart, which acts on through holes only.
    SetDepthIfPositive(feature, frame, depth);
    through = UpdateIsThrough(feature);
    if (isThreadedStep(inProcess))
      alignThreadStart(feature);
  }
  inferToolThread();
  // A thread taken from the tool brings its own diameters; otherwise the diameter measured on the
  // hole is used.
  if (!isThreadFromTool(m_pOperation))
    setInferredDouble(feature, "Diameter_1", diameter);
  applyThreadDiameters();
  // The thread's length reaches as far as the material between its diameters.
  double major = diameter, minor = diameter;
  // Both diameters start at the measured one, so a hole without these attributes still gives a
  // usable ring for the ray.
  ownDouble(feature, "ThreadMajorDiameter", major);
  ownDouble(feature, "ThreadMinorDiameter", minor);
  Math::Vector3      z;
  // The ray has to run through the material the thread removes. With a major diameter of 10 and a
  // minor of 8.5 the mean is 9.25 and the point lies 4.62 from the axis, between the radii 4.25
  // and 5.
  const Math::Point3 point =
      insideRim(CSYSUtils::GetFeatureCsys(feature), (major + minor) / 2.0, z);
  double extra = 0.0;
  // A through hole is also measured at its far end; a blind one keeps its bottom. The change made
  // to "Depth" comes back in extra.
  if (IAttribute* attribute = feature->GetAttributeByName("Depth"))
    MeasureParameterChange(feature, attribute, point, z, true, through, extra);
  double length = 0.0;
  // The length is looked for in three places: on the feature, on the machining feature, and last
  // in the hole's depth. A length within 1e-6 of zero counts as missing.
  if (!GetAttributeValue(feature->GetAttributeByName("ThreadLength"), length) ||
      std::fabs(length) <= 1e-6)
  {
    if (!getMachiningFeatureValue(inProcess, "ThreadLength", length))
      length = depth;
  }
  // The local depth is still the one measured before the extension, so extra is not counted twice:
  // a depth of 20 extended to 25 gives extra 5 and a thread length of 25.
  length += extra;
  // If the axial parameters could not be read, depth is still -1; this test keeps such a length
  // from being written.
  if (length > EQ_ask_number_tolerance())
    setInferredDouble(feature, "ThreadLength", length);
  return {};
}

// ---- Model depth ----

bool VolumeCalculatorInferBoss::ApplyModelDepth(IFeature* feature)
{
  double depth = 0.0;
  return GetModelDepth(depth) && setInferredDouble(feature, "Height", depth);
}

// The model depth of a threaded boss or hole sets the length of the thread; the height or depth of
// the feature itself stays as inferred.
bool VolumeCalculatorInferBossThread::ApplyModelDepth(IFeature* feature)
{
  double depth = 0.0;
  return GetModelDepth(depth) && setInferredDouble(feature, "ThreadLength", depth);
}

bool VolumeCalculatorInferHoleThread::ApplyModelDepth(IFeature* feature)
{
  double depth = 0.0;
  return GetModelDepth(depth) && setInferredDouble(feature, "ThreadLength", depth);
}

// Moves the feature to the other end of a through hole when the thread starts there. It acts only
// when the thread is shorter than the hole, since a full-length thread can start from either end.
void VolumeCalculatorInferHoleThread::alignThreadStart(IFeature* feature)
{
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  auto* hole = feature ? Schema::GetInterface<IFeatureHole>(feature->GetBaseOMObject()) : nullptr;
  ThreadAdapter   adapter(feature);
  IFeatureThread* thread = adapter.GetThread();
  double          depth = 0.0, length = 0.0;
  if (!inProcess || !hole || !thread || !hole->IsThrough() ||
      !GetAttributeValue(feature->GetAttributeByName("Depth"), depth) ||
      !GetAttributeValue(thread->GetThreadLength(), length) || length >= depth - 1e-10)
    return;
  const tag_t face = findAxialFace(feature);
  if (face == NULL_TAG)
    return;
  Math::Point3  p;
  Math::Vector3 x(1.0, 0.0, 0.0), z(0.0, 0.0, 1.0);
  if (!feature->GetPosition(p) || !feature->GetAxisX(x) || !feature->GetAxisZ(z))
    return;
  // The ends of the threaded face on the axis.
  const double s = vksfac();
  double       range[2];
  Math::Point3 high, low;
  // The face is measured in the kernel's units, so the origin is multiplied by the factor going in
  // and the two end points are divided by it coming out.
  getFacesExtent({face}, Math::Point3(p[0] * s, p[1] * s, p[2] * s), z, range, high, low);
  // A face without extent along the axis has no ends to compare.
  if (range[0] == range[1])
    return;
  const Math::Point3 a(low[0] / s, low[1] / s, low[2] / s),
      b(high[0] / s, high[1] / s, high[2] / s);
  // The distance from a hole end to the nearer end of the threaded face tells which hole end the
  // thread belongs to.
  const auto nearest = [&](const Math::Point3& q)
  { return std::min(q.Distance(a), q.Distance(b)); };
  const bool         reversed = inProcess->IsReversed();
  // The feature's Z axis points out of the hole, so the far end lies at minus the depth; for a
  // reversed feature it lies at plus the depth.
  const Math::Point3 q        = p + z * ((reversed ? 1.0 : -1.0) * depth);
  // Example: the origin is at 0, the depth 30 and the thread spans -30 to -18. The origin is 18
  // from the thread, the far end 0, so the feature moves. On a tie, within the tolerance, it
  // stays.
  if (nearest(p) - EQ_ask_number_tolerance() <= nearest(q))
    return;
  moveFeatureOrigin(feature, q);
  if (!reversed)
  {
    Math::Point3  origin = q;
    // With y as x cross z the new Z axis, x cross y, is the old one reversed, so it points out of
    // the hole at its new origin too.
    Math::Vector3 y      = Math::Cross(x, z);
    feature->SetCoordinateSystem(origin, x, y);
  }
}

// Turns a depth into the wide diameter, the reverse of ComputeChamferDiameter. It needs the
// feature's own "Diameter_1" and "TIP_ANGLE", so the parameters must be inferred first; otherwise
// nothing is written. A diameter of 10, a depth of 2 and an angle of 90 give 10 + 2 * 2 * 1 = 14.
bool VolumeCalculatorInferChamfer::ApplyModelDepth(IFeature* feature)
{
  double depth = 0.0, diameter = 0.0, angle = 0.0;
  if (!GetModelDepth(depth) || !ownDouble(feature, "Diameter_1", diameter) ||
      !ownDouble(feature, "TIP_ANGLE", angle))
    return false;
  return setInferredDouble(feature, "CSINK_DIAMETER",
                           diameter + 2.0 * depth * std::tan(angle * kDegree / 2.0));
}

// ---- Chamfers ----

double VolumeCalculatorInferChamfer::ToolChamferLength(OPR* operation) const
{
  const tag_t         part         = Part::Context::GetCoreWorkPartTag();
  const double        defaultValue = part != NULL_TAG && PART_ask_units(part) == 1 ? 0.05 : 1.0;
  const ITypedObject* tool         = getToolAttributes(operation);
  double              countersink = 0.0, diameter = 0.0, angle = 0.0;
  if (!tool || !GetAttributeValue(tool->GetAttribute("CSINK_DIAMETER"), countersink) ||
      !GetAttributeValue(tool->GetAttribute("Diameter"), diameter) ||
      !GetAttributeValue(tool->GetAttribute("TIP_ANGLE"), angle) || angle <= 1e-6 ||
      diameter <= countersink / 2.0 - 1e-6)
    return defaultValue;
  // The difference of the radii over the tangent of the half angle: a countersink diameter of 20,
  // a diameter of 12 and an angle of 90 give (10 - 6) / 1 = 4.
  const double length = (countersink / 2.0 - diameter / 2.0) / std::tan(angle / 2.0 * kDegree);
  return length > 1e-10 ? length : defaultValue;
}

// Finds the narrow diameter of the chamfer from its wide one. The depth starts at what the tool's
// cone allows, each further limit can only reduce it, and the narrow diameter follows from the
// depth left.
double VolumeCalculatorInferChamfer::ComputeChamferDiameter(IFeature* feature, OPR* operation,
                                                            bool drilling, double countersink,
                                                            double tipAngle)
{
  const double t = std::tan(tipAngle * kDegree / 2.0);
  // Such a flat tangent cannot be divided by; the chamfer then has no taper and both diameters are
  // equal.
  if (t < 1e-6)
    return countersink;
  double tipDiameter = 0.0;
  if (!getToolTipDiameter(feature, operation, tipDiameter))
    tipDiameter = 0.0;
  // A countersink of 12, a tip diameter of 2 and an angle of 90 give a depth of 5. If the tool's
  // tip is only 3 long, the depth is 3 and the answer is 12 - 2 * 3 * 1 = 6.
  double depth     = (countersink - tipDiameter) / 2.0 / t;
  double tipLength = 0.0;
  if (getToolTipLength(feature, operation, tipLength))
    depth = std::min(depth, tipLength);
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  auto* record    = inProcess ? dynamic_cast<NCFEAT*>(inProcess->GetFeature()) : nullptr;
  DBC_ASSERT(record != nullptr);
  // In a through feature the cone cannot be deeper than the feature itself.
  if (record && record->IsThrough())
    depth = std::min(depth, record->GetFeatureDepth());
  // With workpiece type 0 the geometry is measured. With other types a milling operation takes the
  // limit from the hole of its step, and a drilling operation gets no further limit.
  if (getIpwType(operation) == 0)
  {
    double measured = 0.0;
    if (MeasureChamferDepth(feature, operation, drilling, countersink, t, measured))
      depth = std::min(depth, measured);
  }
  else if (!drilling && inProcess)
  {
    // The hole of the step the operation machines gives its depth.
    UString role, cylinder;
    int     step = 0;
    if (getOperationGeometryRole(inProcess, role) &&
        FeatureAdapters::GetStepRole(inProcess->GetFeature(), role, step, cylinder))
    {
      HoleAdapter   adapter(dynamic_cast<IFeature*>(inProcess->GetFeature()), cylinder);
      IFeatureHole* hole      = adapter.GetHole();
      double        holeDepth = 0.0;
      if (hole && hole->GetDepthValue(holeDepth))
        depth = std::min(depth, holeDepth);
    }
  }
  // A cone that would run past its own point ends there, at diameter 0.
  return std::max(countersink - 2.0 * depth * t, 0.0);
}

// The wide diameter comes from the first source that has one: the hole's cone, its axial face, or
// the tool alone. The angle is the tool's when there is a tool, and the narrow diameter is
// computed last from both.
std::vector<int> VolumeCalculatorInferChamfer::InferParameters()
{
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (!inProcess || !m_pOperation)
    return {};
  const bool drilling = dynamic_cast<HoleDrilling*>(m_pOperation) != nullptr;
  const bool hasTool  = m_pOperation->ask_cutter() != nullptr;
  double     depth = ToolChamferLength(m_pOperation), diameter = -1.0;
  CSYS_s     frame = CSYSUtils::MakeCsys({}, {1, 0, 0}, {0, 1, 0});
  if (InferAxialParameters(feature, frame, depth, diameter))
    SetDepthIfPositive(feature, frame, depth);
  double countersink = 0.0, small = 0.0, toolAngle = 90.0, featureAngle = 90.0;
  if (hasTool)
  {
    double angle = 0.0;
    if (getToolTipAngle(feature, m_pOperation, false, angle))
      toolAngle = angle;
    // A drilled chamfer needs a tool wider than the hole: a tool of 10 in a hole of 10 gets the
    // diagnostic, one of 12 does not. The run goes on either way.
    double toolDiameter = 0.0;
    if (drilling && getToolDiameter(feature, m_pOperation, toolDiameter) &&
        diameter + 1e-6 > toolDiameter)
      addDiagnostic(feature, 2, 3935053);
  }
  std::unique_ptr<HoleAdapter> adapter = createHoleAdapter(inProcess);
  // The hole's cone is taken whole or not at all: a query that fails may have read part of it.
  double coneTop = 0.0, coneBottom = 0.0, coneAngle = 0.0, coneHeight = 0.0;
  if (adapter && adapter->GetCone(coneTop, coneBottom, coneAngle, coneHeight))
  {
    countersink  = coneTop;
    small        = coneBottom;
    featureAngle = coneAngle;
  }
  else
  {
    if (const tag_t face = findAxialFace(feature))
    {
      if (checkAngle(feature, featureAngle, true))
      {
        const int type = getFaceType(face);
        if (type == 4003)
        {
          // The angle goes in and comes out: with a tool it stays the tool's, without one it
          // returns as the cone's and becomes the feature's angle.
          double angle = hasTool ? toolAngle : featureAngle;
          InferChamferOnCone(feature, m_pOperation, face, depth, countersink, small, angle);
          if (!hasTool)
            featureAngle = angle;
        }
        else if (type == 4002)
        {
          // By now depth may hold the depth of the hole, so it is set back to the chamfer length
          // of the tool before the cylinder is evaluated.
          depth = ToolChamferLength(m_pOperation);
          inferCylinderParameters(face, feature, m_pOperation, diameter, featureAngle, depth,
                                  countersink, small);
        }
      }
    }
    else
    {
      double toolDiameter = 0.0;
      // Without a face and without a measured diameter, half the tool's diameter stands in for the
      // hole's.
      if (diameter < 1e-6 && hasTool && getToolDiameter(feature, m_pOperation, toolDiameter))
        diameter = toolDiameter * 0.5;
      depth       = ToolChamferLength(m_pOperation);
      countersink = diameter + depth;
    }
  }
  if (!hasTool)
    toolAngle = featureAngle;
  // These two values and "Diameter_1" are the feature's own from here on, which ApplyModelDepth
  // depends on.
  setInferredDouble(feature, "CSINK_DIAMETER", countersink);
  setInferredDouble(feature, "TIP_ANGLE", toolAngle);
  setInferredDouble(
      feature, "Diameter_1",
      ComputeChamferDiameter(feature, m_pOperation, drilling, countersink, toolAngle));
  return {};
}

// Answers how deep the chamfer is at the hole, taking the hole's own cone before its axial face.
// On false the depth is left unchanged and the caller keeps the limits it has.
bool VolumeCalculatorInferChamfer::MeasureChamferDepth(IFeature* feature, OPR* operation,
                                                       bool drilling, double countersink,
                                                       double tangent, double& depth)
{
  // The diagnostic is given for a drilling operation whether or not a depth is then found.
  if (drilling)
    addDiagnostic(feature, 2, 3935125);
  std::unique_ptr<HoleAdapter> adapter =
      createHoleAdapter(dynamic_cast<IInProcessFeature*>(feature));
  double outer = 0.0, inner = 0.0, angle = 0.0, height = 0.0;
  if (adapter && adapter->GetCone(outer, inner, angle, height))
  {
    depth = height;
    return true;
  }
  const tag_t face = findAxialFace(feature);
  if (face == NULL_TAG)
    return false;
  const int type = getFaceType(face);
  if (type == 4003)
  {
    double top = 0.0, bottom = 0.0, coneAngle = 0.0, measured = depth;
    bool   flag = false;
    if (!inferConeParameters(face, feature, operation, measured, top, bottom, coneAngle, flag))
      return false;
    depth = measured;
    return true;
  }
  // A cylinder gives a depth only for drilling; milling falls through to false.
  if (type == 4002 && drilling && tangent > 1e-10)
  {
    // The point of the drill reaches the countersink's rim from the cylinder's wall.
    std::unique_ptr<IEntityInterrogator> interrogator =
        IEntityInterrogatorFactory::Create(face, NULL_TAG, 1);
    double radius = 0.0;
    if (!interrogator || !interrogator->GetSignedValue(radius))
      return false;
    // The radius may carry a sign, so only its size counts. A countersink of 12 on a cylinder of
    // radius 4 with a tangent of 1 gives (12 - 8) / 2 / 1 = 2.
    depth = (countersink - 2.0 * std::fabs(radius)) / 2.0 / tangent;
    return true;
  }
  return false;
}

void VolumeCalculatorInferChamfer::InferChamferOnCone(IFeature* feature, OPR* operation, tag_t face,
                                                      double& depth, double& countersink,
                                                      double& small, double& angle)
{
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (!inProcess || !operation)
    return;
  // The cone's depth along the feature's axis is the one the face gives.
  double measured = depth, cone = 0.0;
  bool   flag = false;
  if (!inferConeParameters(face, feature, operation, measured, countersink, small, cone, flag))
    return;
  depth = measured;
  if (operation->ask_cutter())
  {
    const double toolAngle = angle;
    // Called for the diagnostics it puts on the feature when the angles differ; the angle it
    // answers is then replaced by the tool's.
    ResolveTipAngle(inProcess, toolAngle, cone, angle);
    angle = toolAngle;
    // A tool more pointed than the cone opens less over the same depth. With a small diameter of
    // 8, a depth of 2, a cone of 120 and a tool of 90, the countersink is 8 + 2 * 2 * 1 = 12
    // instead of about 14.9. A blunter tool leaves the face's value.
    if (cone - 1e-6 > angle)
      countersink = small + 2.0 * depth * std::tan(angle * kDegree / 2.0);
  }
  else
    angle = cone;
  if (flag)
    TurnChamferOver(feature);
}

// Points the chamfer against its machining feature's Z axis and then puts its origin on the axial
// face. The axes are read from the machining feature, so a second call gives the same direction
// instead of turning back.
void VolumeCalculatorInferChamfer::TurnChamferOver(IFeature* feature)
{
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  auto* machining = inProcess ? dynamic_cast<IFeature*>(inProcess->GetFeature()) : nullptr;
  if (!machining)
    return;
  Math::Point3  origin;
  Math::Vector3 x(1.0, 0.0, 0.0), z(0.0, 0.0, 1.0);
  if (!feature->GetPosition(origin) || !machining->GetAxisX(x) || !machining->GetAxisZ(z))
    return;
  // With y as minus z cross x, the resulting Z axis, x cross y, is minus z.
  Math::Vector3 y = Math::Cross(z, x) * -1.0;
  feature->SetCoordinateSystem(origin, x, y);
  // The face is looked up after the turn, so the search sees the feature in its new direction.
  const tag_t face = findAxialFace(feature);
  if (face == NULL_TAG)
    return;
  try
  {
    std::unique_ptr<IEntityInterrogator> interrogator =
        IEntityInterrogatorFactory::Create(face, NULL_TAG, 1);
    double point[3] = {0.0, 0.0, 0.0};
    if (interrogator && interrogator->GetPosition(point))
      moveFeatureOrigin(feature, Math::Point3(point[0], point[1], point[2]));
  }
  catch (const std::exception&)
  {
    // A face the interrogator cannot read leaves the origin where it is.
  }
}

// ---- Back holes ----

template <class C> struct BackHoleRoutines
{
  // Runs in two passes with the own value of "PreDrillDepth" as the switch: while it is absent,
  // CreateBackHoleCalculator picks the front hole's calculator, and once it is written, the back
  // hole's. Clearing it first is therefore essential, as a value left from an earlier run would
  // skip the front pass.
  static std::vector<int> CreateBackBoreBodies(C& c, IFeature* feature)
  {
    DBC_ASSERT(feature != nullptr);
    if (!feature)
      return {};
    C::clearOwnValue(feature->GetAttributeByName("PreDrillDepth"));
    // The front hole: only the parameters it writes are kept.
    std::vector<int>   primary = c.CreatePrimaryBodies(feature);
    std::vector<tag_t> bodies(primary.begin(), primary.end());
    QBPlus::DeleteBrevikEntityList(bodies);
    // The result can be ignored: the routine writes 0 before anything can fail, so the switch is
    // set for the second pass.
    InferPreDrillDepth(c, feature);
    std::vector<int> none;
    return c.CreateParametricBodies(feature, none, c.UseInferredValues());
  }

  // Measures how far the back hole's origin lies from the end of the machined hole on its side,
  // moves the frame by that distance and stores it. The frame must be the one the front pass left;
  // a second call would measure from the moved origin.
  static bool InferPreDrillDepth(C& c, IFeature* feature)
  {
    DBC_ASSERT(feature && Schema::GetInterface<IBackHole>(feature->GetBaseOMObject()));
    c.setInferredDouble(feature, "PreDrillDepth", 0.0);
    auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
    auto* machining = inProcess ? dynamic_cast<IFeature*>(inProcess->GetFeature()) : nullptr;
    DBC_ASSERT(machining != nullptr, "pMachiningFeature != nullptr");
    if (!machining)
      return false;
    const CSYS_s own   = CSYSUtils::GetFeatureCsys(feature);
    const CSYS_s front = CSYSUtils::GetFeatureCsys(machining);
    double       x     = 0.0;
    if (inProcess->GetSenseStatus() == IInProcessFeature::SENSE_ALIGNED)
    {
      // An aligned feature shares the machining feature's direction, so the distance is taken
      // straight between the two origins.
      x = (own.origin - front.origin).Length();
    }
    else
    {
      DBC_ASSERT(inProcess->GetSenseStatus() == IInProcessFeature::SENSE_REVERSED);
      const Math::Vector3 z(front.matrix[6], front.matrix[7], front.matrix[8]);
      auto*               record = dynamic_cast<NCFEAT*>(inProcess->GetFeature());
      const double        depth  = record ? record->GetFeatureDepth() : 0.0;
      // A reversed feature is measured from the far end: with the front origin at 0, a depth of 40
      // and the own origin at -35, the far end is at -40 and the distance is 5. Without a record
      // the depth counts as 0.
      x                          = (own.origin - (front.origin - z * depth)).Length();
    }
    CSYSUtils::SetFeatureCsys(feature, CSYSUtils::OffsetCsys(own, x));
    return c.setInferredDouble(feature, "PreDrillDepth", x);
  }

  static VolumeCalculatorFactory::Calculator
  CreateBackHoleCalculator(C& c, const UString& frontType, IFeature* feature, bool useInferred)
  {
    double preDrill = 0.0;
    // The base class is named explicitly because a plain virtual call would land in the override
    // that called this routine and recurse without end.
    if (ownDouble(feature, "PreDrillDepth", preDrill))
      return c.VolumeCalculatorInfer::CreateParametricCalculator(feature, useInferred);
    return VolumeCalculatorFactory::CreateParametricFeatureTypeCalculator(
        feature, frontType, !c.m_subtractPrevious, true);
  }
};

std::vector<int> VolumeCalculatorInferBackBoreHole::CreateBackBoreBodies(IFeature* feature)
{
  return BackHoleRoutines<VolumeCalculatorInferBackBoreHole>::CreateBackBoreBodies(*this, feature);
}

bool VolumeCalculatorInferBackBoreHole::InferPreDrillDepth(IFeature* feature)
{
  return BackHoleRoutines<VolumeCalculatorInferBackBoreHole>::InferPreDrillDepth(*this, feature);
}

VolumeCalculatorFactory::Calculator
VolumeCalculatorInferBackBoreHole::CreateBackHoleCalculator(const UString& frontType,
                                                            IFeature* feature, bool useInferred)
{
  return BackHoleRoutines<VolumeCalculatorInferBackBoreHole>::CreateBackHoleCalculator(
      *this, frontType, feature, useInferred);
}

// The normal entry of a run leads to the two-pass sequence, which comes back through
// CreatePrimaryBodies for its front pass.
std::vector<int> VolumeCalculatorInferBackBoreHole::CreateInferredBodies(IFeature* feature)
{
  return CreateBackBoreBodies(feature);
}

std::vector<int> VolumeCalculatorInferBackBoreHole::CreatePrimaryBodies(IFeature* feature)
{
  // Must name the base version: the override above starts the two passes again and would never
  // end.
  return VolumeCalculatorInfer::CreateInferredBodies(feature);
}

VolumeCalculatorFactory::Calculator
VolumeCalculatorInferBackBoreHole::CreateParametricCalculator(IFeature* feature,
                                                              bool      useInferredValues)
{
  // The front pass of a back bore is built as a "ZQHOLE"; the type is used only while
  // "PreDrillDepth" has no own value.
  return CreateBackHoleCalculator("ZQHOLE", feature, useInferredValues);
}

// A back bore takes the depth as measured: no correction for the points of tool or hole, nor for
// their diameters.
double VolumeCalculatorInferBackBoreHole::CompensateDepthWithTipAngle(IInProcessFeature*, OPR*,
                                                                      double, double, double depth)
{
  return depth;
}

// The back chamfer runs the same shared routines as the back bore and differs in the type of its
// front hole.
std::vector<int> VolumeCalculatorInferBackChamferHole::CreateBackBoreBodies(IFeature* feature)
{
  return BackHoleRoutines<VolumeCalculatorInferBackChamferHole>::CreateBackBoreBodies(*this,
                                                                                      feature);
}

bool VolumeCalculatorInferBackChamferHole::InferPreDrillDepth(IFeature* feature)
{
  return BackHoleRoutines<VolumeCalculatorInferBackChamferHole>::InferPreDrillDepth(*this, feature);
}

VolumeCalculatorFactory::Calculator
VolumeCalculatorInferBackChamferHole::CreateBackHoleCalculator(const UString& frontType,
                                                               IFeature* feature, bool useInferred)
{
  return BackHoleRoutines<VolumeCalculatorInferBackChamferHole>::CreateBackHoleCalculator(
      *this, frontType, feature, useInferred);
}

std::vector<int> VolumeCalculatorInferBackChamferHole::CreateInferredBodies(IFeature* feature)
{
  return CreateBackBoreBodies(feature);
}

std::vector<int> VolumeCalculatorInferBackChamferHole::CreatePrimaryBodies(IFeature* feature)
{
  // As for the back bore, the explicit base call keeps the front pass from starting the sequence
  // over.
  return VolumeCalculatorInfer::CreateInferredBodies(feature);
}

VolumeCalculatorFactory::Calculator
VolumeCalculatorInferBackChamferHole::CreateParametricCalculator(IFeature* feature,
                                                                 bool      useInferredValues)
{
  // The front pass builds a chamfered hole, so the chamfer's values are inferred along with the
  // hole's before the back side is made.
  return CreateBackHoleCalculator("ZQHOLECHAMFER", feature, useInferredValues);
}
} // namespace Vorn::Cam
