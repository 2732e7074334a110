/*
 * Builds the nominal solids of holes, chamfers, threads, bosses, grooves and composite features
 * from attribute values, and also the cutter placed at depth. The shared run in
 * doCreateFeatureBodies calls the derived CreateShapeBodies, applies offset and transforms, and
 * for an in-process feature with an operation can subtract what its predecessors removed. Grooves
 * add a second level: grooveShape asks CreateGrooveBody for an outer and an inner body, made by
 * extruding or spinning one common profile. Bodies and transforms are plain tags without automatic
 * cleanup, so the routines delete their temporary ones themselves. Some value checks stop the
 * build, while others only report.
 */
#include "volumes/Cam_VolumeCalculatorParametric.h"

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/StepOverParams.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BossAdapter.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/schema/Schema.h"
#include "kernel/QBPlus.h"
#include "part/Csystem.h"
#include "part/Toler.h"
#include "volumes/Cam_ToolKind.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vorn::Cam
{
namespace
{
constexpr double kPi        = std::numbers::pi;
constexpr double kHalfTurn  = 3.141592653589791;
// This is 180/π, from radians to degrees. Attribute angles are full angles in degrees, which is
// why the shape code multiplies them by kPi/360 to get half angles in radians.
constexpr double kDegrees   = 57.29577951308235;
constexpr double kNumberTol = 1e-10;

std::vector<tag_t> asTags(const std::vector<int>& ints)
{
  return {ints.begin(), ints.end()};
}

void toArray(const Math::Vector3& v, double out[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = v[i];
}

void toArray(const Math::Point3& p, double out[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = p[i];
}

// NULL_TAG stands for both a missing feature and a missing coordinate system. The transform made
// from it can then be null, so most callers test it before deleting it.
tag_t csysOf(IFeature* feature)
{
  CSYSTEM* csys = feature ? feature->GetCoordinateSystem() : nullptr;
  return csys ? csys->Tag() : NULL_TAG;
}

Math::Vector3 axisZOf(IFeature* feature)
{
  Math::Vector3 z(0.0, 0.0, 1.0);
  // The default is assigned again because a query that fails might have changed z.
  if (feature && !feature->GetAxisZ(z))
    z = Math::Vector3(0.0, 0.0, 1.0);
  return z;
}

Math::Vector3 csysZ(tag_t csys)
{
  Math::Point3  origin;
  Math::Vector3 x, y, z(0.0, 0.0, 1.0);
  if (!VolumeCalculatorBase::getMcs(csys, origin, x, y, z))
    z = Math::Vector3(0.0, 0.0, 1.0);
  return z;
}

// The pieces of a subtract run of one target and one tool.
std::vector<tag_t> subtractOne(tag_t target, tag_t tool, const char* label, bool logProgress)
{
  // The tool body stays the caller's concern: the callers here delete it afterwards, and
  // deleteBody copes with one that the subtraction has already used up.
  auto subtract = VolumeCalculatorFactory::CreateSubtractBodyCalculator(static_cast<int>(target),
                                                                        static_cast<int>(tool));
  subtract->SetLogProgress(logProgress);
  subtract->SetResultLabel(label);
  return asTags(subtract->CreateFeatureBodies());
}

bool isBoss(IFeature* feature)
{
  BossAdapter adapter(feature, UString(), false);
  return adapter.GetBoss() != nullptr;
}

void deleteBody(tag_t body)
{
  // The alive test matters because a boolean operation may have consumed the body; deleting the
  // same tag twice is avoided.
  if (body != NULL_TAG && QBPlus::EntityIsAlive(body))
    QBPlus::DeleteBrevikEntity(body);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The shared run

IInProcessFeature* VolumeCalculatorParametricFeature::inProcess(IFeature* feature)
{
  return dynamic_cast<IInProcessFeature*>(feature);
}

OPR* VolumeCalculatorParametricFeature::operationOf(IFeature* feature)
{
  IInProcessFeature* f = inProcess(feature);
  return f ? f->GetOperation() : nullptr;
}

bool VolumeCalculatorParametricFeature::CheckInput()
{
  IFeature* feature = getFeature();
  // For an in-process feature the status of its machining feature is checked first. A null feature
  // passes through the cast as null and is caught by the next test.
  if (IInProcessFeature* f = inProcess(feature))
    if (!checkMachiningFeatureStatus(f->GetFeature()))
      return false;
  if (!feature)
    return false;
  // A calculator accepts its own feature type and the types derived from it.
  return IsFbmFeatureTypeDerived(feature->GetType(), GetFeatureType());
}

bool VolumeCalculatorParametricFeature::UsesControlPointOffset(IFeature* feature)
{
  IInProcessFeature* f = inProcess(feature);
  // The offset applies only to hole-drilling operations with a control point option other than 0.
  return f && dynamic_cast<HoleDrilling*>(f->GetOperation()) && getControlPointOption(f) != 0;
}

void VolumeCalculatorParametricFeature::ApplyControlPointOffset(const std::vector<tag_t>& bodies)
{
  IFeature* feature = getFeature();
  if (!inProcess(feature))
    return;
  double offset = 0.0;
  value(feature, "ControlPointOffset", offset);
  // Offsets up to 1e-6, negative ones included, leave the bodies in place.
  if (offset <= 1e-6)
    return;
  double z[3];
  toArray(axisZOf(feature), z);
  // The shift runs against the feature's Z: with Z (0,0,1) and an offset of 2, the bodies move to
  // z - 2.
  const double down[3] = {-z[0], -z[1], -z[2]};
  for (const tag_t body : bodies)
    translateBody(down, offset, body);
}

bool VolumeCalculatorParametricFeature::GetFeatureValue(IAttribute* attribute, double& out) const
{
  if (!attribute)
    return false;
  // In this mode only a double set on the attribute itself counts. An unset value returns false
  // and leaves out untouched, so the caller's starting value stands.
  if (m_useOwnValues)
  {
    const auto* own = dynamic_cast<const IValueDouble*>(attribute->GetValue());
    if (!own || !own->IsSet())
      return false;
    out = own->GetValue();
    return true;
  }
  return GetAttributeValue(attribute, out);
}

bool VolumeCalculatorParametricFeature::value(IFeature* feature, const char* name,
                                              double& out) const
{
  return feature && GetFeatureValue(feature->GetAttributeByName(name), out);
}

bool VolumeCalculatorParametricFeature::has(IFeature* feature, const char* name)
{
  return feature && feature->GetAttributeByName(name) != nullptr;
}

// The transform is a new kernel entity owned by the caller, which has to delete it after use.
tag_t VolumeCalculatorParametricFeature::featureTransform(IFeature* feature)
{
  return getMcsTransform(csysOf(feature));
}

std::vector<int> VolumeCalculatorParametricFeature::doCreateFeatureBodies()
{
  IFeature*          feature        = getFeature();
  const tag_t        occurrenceBack = getInverseOccurrenceTransform(getPartBody());
  std::vector<tag_t> bodies         = CreateShapeBodies(feature);
  // The offset follows the feature's own Z axis, so it has to be applied before the transforms
  // below move the bodies out of the feature's coordinates.
  if (UsesControlPointOffset(feature))
    ApplyControlPointOffset(bodies);
  if (occurrenceBack != NULL_TAG)
  {
    // The inverse occurrence transform undoes the placement of the part body. It comes before the
    // calculator's own transform, and swapping the two would generally give another position.
    transformBodies(bodies, occurrenceBack);
    QBPlus::DeleteBrevikEntity(occurrenceBack);
  }
  transformBodies(bodies, getTransform());
  // Only an in-process feature has an operation whose predecessors can have machined part of
  // the shape; any other feature keeps its nominal shape whole.
  IInProcessFeature* f = inProcess(feature);
  if (m_subtractPrevious && f && f->GetOperation())
  {
    // Remembering this separates a shape that could not be built from one that was cut away
    // completely. Only the second may be marked as already machined.
    const bool wasEmpty = bodies.empty();
    auto subtract = VolumeCalculatorFactory::CreateSubtractPreviousInprocessFeaturesCalculator(
        feature, m_subtractOption);
    subtract->SetLogProgress(getLogProgress());
    subtract->SetBodies(bodies);
    bodies = asTags(subtract->CreateFeatureBodies());
    // The status follows the result both ways: it becomes already machined when nothing is left,
    // and returns to generated once a later run leaves some material.
    if (bodies.empty() && !wasEmpty)
      f->SetGeometryStatus(FTR_GEOMETRY_ALREADY_MACHINED);
    else if (!bodies.empty() && f->GetGeometryStatus() == FTR_GEOMETRY_ALREADY_MACHINED)
      f->SetGeometryStatus(FTR_GEOMETRY_GENERATED);
  }
  return {bodies.begin(), bodies.end()};
}

// ---------------------------------------------------------------------------------------------
// Holes

bool VolumeCalculatorHole::GetHoleParameters(IFeature* feature, double& diameter, double& depth,
                                             double& startDiameter, double& tipAngle,
                                             bool& isThroughHole)
{
  if (!feature)
    return false;
  // The results of these reads are not tested. The caller initialises the variables, and a missing
  // attribute shows up as 0 in its checks.
  value(feature, "Diameter_1", diameter);
  value(feature, "Depth", depth);
  value(feature, "START_DIAMETER", startDiameter);
  value(feature, "TIP_ANGLE", tipAngle);
  GetBoolAttributeValue(feature->GetAttributeByName("IS_THROUGH"), isThroughHole);
  return true;
}

bool VolumeCalculatorHole::GetFeatureCoordinateSystem(IFeature* feature, Math::Point3& origin,
                                                      Math::Vector3& x, Math::Vector3& y,
                                                      Math::Vector3& z)
{
  return getMcs(csysOf(feature), origin, x, y, z);
}

std::vector<tag_t> VolumeCalculatorHole::holeShape(IFeature* feature)
{
  std::vector<tag_t> bodies;
  double             d = 0.0, depth = 0.0, start = 0.0, angle = 0.0;
  bool               through = false;
  if (!GetHoleParameters(feature, d, depth, start, angle, through))
    return bodies;
  Math::Point3  origin;
  Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0), z(0.0, 0.0, 1.0);
  if (!GetFeatureCoordinateSystem(feature, origin, x, y, z))
    return bodies;
  log("=====> Hole : Diameter = %lf, Start Diameter = %lf, Depth = %lf", d, start, depth);
  if (!checkValue(feature, isGreaterTol, depth, 0.0, 3935072))
    return bodies;
  // A start diameter equal to the hole diameter leaves no wall to cut. This returns quietly,
  // before the next check would report it as an error.
  if (std::fabs(d - start) <= 1e-6)
    return bodies;
  if (!checkValue(feature, isGreaterTol, d, start, 3935081))
    return bodies;
  double o[3], ax[3], ay[3], az[3];
  toArray(origin, o);
  toArray(x, ax);
  toArray(y, ay);
  toArray(z, az);
  const tag_t transform = createTransform(o, ax, ay, az);
  // The material is a tube from the start diameter out to the hole diameter; a start diameter of 0
  // describes a hole cut from the full.
  const tag_t cylinder  = createHollowCylinder(d, depth, start, transform);
  if (cylinder == NULL_TAG)
  {
    QBPlus::DeleteBrevikEntity(transform);
    return bodies;
  }
  bodies.push_back(cylinder);
  // A through hole has no point, so the angle stays 0 and the test below returns the cylinder
  // alone.
  double tip = 0.0;
  if (!through)
    value(feature, "TIP_ANGLE", tip);
  // Angles of 0 and 180 mean a flat bottom and are caught before the checks, so they cause no
  // diagnostic. Other angles outside the range are reported, and the cylinder is still returned.
  if (std::fabs(tip) <= 1e-10 || std::fabs(tip - 180.0) <= 1e-10 ||
      !checkValue(feature, isGreaterTol, tip, 0.0, 3935074) ||
      !checkValue(feature, isLessTol, tip, 180.0, 3935075))
  {
    QBPlus::DeleteBrevikEntity(transform);
    return bodies;
  }
  // Half the point angle in radians. For a diameter of 10 and a tip of 118 degrees, half is 59
  // degrees and the height is 5 / tan(59°), about 3.004.
  const double half        = tip * kPi / 360.0;
  double       height      = (d / 2.0) / std::tan(half);
  double       tipDiameter = 0.0;
  if (OPR* operation = operationOf(feature))
  {
    double given = 0.0, length = 0.0;
    // A tool with a blunt tip gives a truncated cone: the tip diameter replaces the sharp point,
    // and a shorter tip length limits the height. The length is considered only when the tip
    // diameter is known.
    if (getToolTipDiameter(feature, operation, given))
    {
      tipDiameter = given;
      if (getToolTipLength(feature, operation, length) && length < height - 1e-10)
        height = length;
    }
  }
  // A tip as wide as the hole would leave no taper, so the cone falls back to a sharp point.
  if (tipDiameter > d - 1e-10)
    tipDiameter = 0.0;
  const tag_t cone = createCone(tipDiameter, height, half, transform);
  QBPlus::DeleteBrevikEntity(transform);
  if (cone != NULL_TAG)
  {
    // The cone is made at the feature's origin and lowered by the depth, which places it at the
    // lower end of the cylinder.
    translateBody(az, -depth, cone);
    bodies.push_back(cone);
  }
  // Cylinder and cone touch at the bottom plane and are joined, so that later steps can treat the
  // hole as one body.
  uniteBodies(bodies);
  return bodies;
}

std::vector<tag_t> VolumeCalculatorBackBoreHole::CreateShapeBodies(IFeature* feature)
{
  std::vector<tag_t> bodies = holeShape(feature);
  for (const tag_t body : bodies)
  {
    double predrill = 0.0, depth = 0.0;
    GetAttributeValue(feature->GetAttributeByName("PreDrillDepth"), predrill);
    value(feature, "Depth", depth);
    double z[3];
    toArray(axisZOf(feature), z);
    // The cut sits at the far end of the predrilled hole. With a depth of 5 and a predrill depth
    // of 30 the body moves by -25 along Z, from 0 to -5 down to -25 to -30.
    translateBody(z, depth - predrill, body);
  }
  return bodies;
}

std::vector<tag_t> VolumeCalculatorHoleCenter::CreateShapeBodies(IFeature* feature)
{
  if (!feature)
    return {};
  double     depth = 0.0, angle = 0.0;
  const bool haveDepth = value(feature, "Depth", depth);
  const bool haveAngle = value(feature, "TIP_ANGLE", angle);
  log("=====> Center Hole : Depth = %lf, Tip Angle = %lf", depth, angle);
  // Both attributes must be readable, and the angle must lie between 0 and 180, because the cone's
  // half angle is derived from it.
  if (!haveDepth || !haveAngle || !checkValue(feature, isGreaterTol, depth, 0.0, 3935072) ||
      !checkValue(feature, isGreaterTol, angle, 0.0, 3935074) ||
      !checkValue(feature, isLessTol, angle, 180.0, 3935075))
    return {};
  if (OPR* operation = operationOf(feature))
  {
    double toolDiameter = 0.0, toolAngle = 0.0;
    // The result of this check is not used, so the cone is made even when the tool does not suit
    // the hole.
    if (getToolDiameter(feature, operation, toolDiameter) &&
        getToolTipAngle(feature, operation, false, toolAngle))
      checkValue(feature, isLessTol, depth * std::tan(toolAngle * kPi / 360.0), toolDiameter,
                 3935113);
  }
  const tag_t transform = featureTransform(feature);
  // With a tip diameter of 0 the cone ends in a point, and the feature's depth is its full height.
  const tag_t cone      = createCone(0.0, depth, angle * kPi / 360.0, transform);
  if (transform != NULL_TAG)
    QBPlus::DeleteBrevikEntity(transform);
  return makeResultList(cone);
}

std::vector<tag_t> VolumeCalculatorHoleChamfer::chamferShape(IFeature* feature)
{
  if (!feature)
    return {};
  double     d = 0.0, sink = 0.0, angle = 0.0;
  const bool haveD        = value(feature, "Diameter_1", d);
  const bool haveSink     = value(feature, "CSINK_DIAMETER", sink);
  const bool haveAngle    = value(feature, "TIP_ANGLE", angle);
  OPR*       operation    = operationOf(feature);
  double     toolDiameter = 0.0;
  // Only drilling operations are compared with the tool's effective diameter. The outcome does not
  // stop the chamfer from being built.
  if (dynamic_cast<HoleDrilling*>(operation) &&
      getToolEffectiveDiameter(feature, operation, toolDiameter))
    checkValue(feature, isLessOrNearTol, sink, toolDiameter, 3935112);
  log("=====> Chamfer : Diameter = %lf, Sink Diameter = %lf, Tip Angle = %lf", d, sink, angle);
  if (!haveD || !haveSink || !haveAngle ||
      !checkValue(feature, isGreaterOrNearTol, d, 0.0, 3935069) ||
      !checkValue(feature, isGreaterTol, sink, d, 3935082) ||
      !checkValue(feature, isGreaterTol, angle, 0.0, 3935074) ||
      !checkValue(feature, isLessTol, angle, 180.0, 3935075))
    return {};
  const double       half      = angle * kPi / 360.0;
  // The height follows from the two diameters and the angle. For a hole of 10, a sink diameter of
  // 14 and 90 degrees it is (7 - 5) / tan(45°) = 2.
  const double       height    = (sink / 2.0 - d / 2.0) / std::tan(half);
  const tag_t        transform = featureTransform(feature);
  const tag_t        cone      = createCone(d, height, half, transform);
  std::vector<tag_t> bodies    = makeResultList(cone);
  // Without an in-process workpiece the hole's core is not there to be machined by the chamfer
  // tool: it is left to the hole's own operation.
  if (cone != NULL_TAG && getIpwType(operation) == 0 && d > 1e-10)
  {
    // The core has the hole's diameter and the chamfer's height, so the subtraction leaves only
    // the ring between the hole wall and the cone.
    const tag_t core = createCylinder(d, height, transform);
    bodies = subtractOne(cone, core, "IPW type = None => Subtract inner hole from chamfer",
                         getLogProgress());
    deleteBody(core);
  }
  if (transform != NULL_TAG)
    QBPlus::DeleteBrevikEntity(transform);
  return bodies;
}

std::vector<tag_t> VolumeCalculatorBackChamferHole::CreateShapeBodies(IFeature* feature)
{
  if (OPR* operation = operationOf(feature))
  {
    double hole = 0.0, smallest = 0.0;
    value(feature, "Diameter_1", hole);
    const CUTTER* tool = getTool(feature, operation);
    // The comparison with the tool's smallest diameter is made only for these tool types, and the
    // chamfer is built whatever its outcome.
    if (tool && tool->ask_type() == 2 && (tool->ask_subtype() == 2 || tool->ask_subtype() == 14) &&
        tool->ask_double_value(8700, &smallest))
      checkValue(feature, isGreaterOrNearTol, hole, smallest, 3935109);
  }
  std::vector<tag_t> bodies = chamferShape(feature);
  for (const tag_t body : bodies)
  {
    Math::Point3  position(0.0, 0.0, 0.0);
    Math::Vector3 x(1.0, 0.0, 0.0);
    feature->GetPosition(position);
    feature->GetAxisX(x);
    double p[3], ax[3], z[3];
    toArray(position, p);
    toArray(x, ax);
    // Half a turn about the feature's X axis through its position makes the wide end face the
    // other way. This has to precede the shift below, since turning afterwards would swing the
    // moved body to the other side of the position.
    rotateBody(p, ax, kHalfTurn, body);
    double predrill = 0.0, depth = 0.0;
    GetAttributeValue(feature->GetAttributeByName("PreDrillDepth"), predrill);
    value(feature, "Depth", depth);
    toArray(axisZOf(feature), z);
    // The same shift as for the back bore carries the turned chamfer to the far side of the hole.
    translateBody(z, depth - predrill, body);
  }
  return bodies;
}

// ---------------------------------------------------------------------------------------------
// Threads

std::vector<tag_t> VolumeCalculatorHoleThread::threadShape(IFeature* feature)
{
  if (!feature)
    return {};
  double major = 0.0, minor = 0.0, length = 0.0, pitch = 0.0;
  value(feature, "ThreadMajorDiameter", major);
  value(feature, "ThreadMinorDiameter", minor);
  value(feature, "ThreadLength", length);
  value(feature, "ThreadPitch", pitch);
  // The tool checks run before the shape checks and do not stop the build: drilling compares the
  // minor diameter with the tool, and operations in general compare the major one.
  if (OPR* operation = operationOf(feature))
  {
    double toolDiameter = 0.0;
    if (getToolDiameter(feature, operation, toolDiameter))
    {
      if (dynamic_cast<HoleDrilling*>(operation))
        checkValue(feature, isLessOrNearTol, minor, toolDiameter, 3935087);
      checkValue(feature, isGreaterOrNearTol, major, toolDiameter, 3935086);
    }
  }
  log("=====> Thread : Major Diameter = %lf, Minor Diameter = %lf, Length = %lf", major, minor,
      length);
  // The has tests tell a missing attribute from a value of 0. A length of exactly 0 returns
  // without a diagnostic, while a negative one is reported by the last check.
  if (!has(feature, "ThreadMajorDiameter") || !has(feature, "ThreadMinorDiameter") ||
      length == 0.0 || !checkValue(feature, isGreaterTol, major, minor, 3935068) ||
      !checkValue(feature, isGreaterTol, length, 0.0, 3935071))
    return {};
  const tag_t        transform = featureTransform(feature);
  // The thread is represented by the tube between minor and major diameter, without modelled
  // turns.
  std::vector<tag_t> bodies = makeResultList(createHollowCylinder(major, length, minor, transform));
  // A through thread runs out of the material, so only a blind one gets an end piece.
  if (!bodies.empty() && !isThrough(feature))
    addThreadEnd(feature, major, minor, length, pitch, transform, bodies);
  if (transform != NULL_TAG)
    QBPlus::DeleteBrevikEntity(transform);
  return bodies;
}

void VolumeCalculatorHoleThread::addThreadEnd(IFeature* feature, double major, double minor,
                                              double length, double pitch, tag_t transform,
                                              std::vector<tag_t>& bodies)
{
  OPR* operation = operationOf(feature);
  // The end piece follows the tool's shape, so a feature without an operation keeps the plain
  // tube.
  if (!operation)
    return;
  Math::Vector3 z, x;
  Math::Point3  position;
  if (!feature->GetAxisZ(z) || !feature->GetAxisX(x) || !feature->GetPosition(position))
    return;
  // Drilling takes the angle from the tool tip. Thread milling derives it from the pitch: with
  // pitch 1.5, major 10 and minor 8.5, atan(1) is 45 degrees and the angle is 135. Other
  // operations add no end, and major must exceed minor because their difference is the divisor.
  double angle = 90.0;
  if (dynamic_cast<HoleDrilling*>(operation))
  {
    if (!getToolTipAngle(feature, operation, true, angle))
      return;
  }
  else if (dynamic_cast<ThreadMilling*>(operation) && major > minor + 1e-10)
    angle = (kPi - std::atan(pitch / (major - minor))) * kDegrees;
  else
    return;
  const double half   = angle * kPi / 360.0;
  // This is the length over which the cone narrows from major to minor. For 10 and 8.5 at a half
  // angle of 67.5 degrees it is 0.75 / 2.414, about 0.311.
  const double height = (major / 2.0 - minor / 2.0) / std::tan(half);
  double       tip    = 0.0;
  getToolTipLength(feature, operation, tip);
  const double end  = tip < height - 1e-10 ? tip : height;
  // The end is cut at the tool's tip length if that is shorter. At the full height the small
  // diameter equals minor; with a shorter end it stays larger.
  const tag_t  cone = createCone(major - 2.0 * end * std::tan(half), end, half, transform);
  if (cone == NULL_TAG)
    return;
  double az[3], ax[3], p[3];
  toArray(z, az);
  toArray(x, ax);
  toArray(position, p);
  const bool boss     = isBoss(feature);
  double     distance = length, diameter = minor;
  if (boss)
  {
    // For a boss the cone is turned over and so reaches upwards from the position. The extra end
    // in the distance brings it back to the range just below the thread length, where the cylinder
    // also goes.
    rotateBody(p, ax, kHalfTurn, cone);
    distance = end + length;
    diameter = major;
  }
  const tag_t cylinder = createCylinder(diameter, end, transform);
  if (cylinder == NULL_TAG)
  {
    deleteBody(cone);
    return;
  }
  const double down[3] = {-az[0], -az[1], -az[2]};
  translateBody(down, distance, cone);
  translateBody(down, length, cylinder);
  // In a hole the minor cylinder is taken out of the cone, leaving a tapering ring inside. On a
  // boss the cone is taken out of the major cylinder, so the ring tapers on the outside.
  const tag_t              target = boss ? cylinder : cone;
  const tag_t              tool   = boss ? cone : cylinder;
  const std::vector<tag_t> pieces =
      subtractOne(target, tool, "Subtract the thread end's core", getLogProgress());
  deleteBody(tool);
  for (const tag_t piece : pieces)
    addUnique(bodies, piece);
  // The end ring adjoins the thread tube and is joined to it, so the thread can be handled as one
  // volume.
  uniteBodies(bodies);
}

// ---------------------------------------------------------------------------------------------
// Bosses and grooves

std::vector<tag_t> VolumeCalculatorBoss::CreateShapeBodies(IFeature* feature)
{
  if (!feature)
    return {};
  double d = 0.0, height = 0.0, thickness = 0.0;
  value(feature, "Diameter_1", d);
  value(feature, "Height", height);
  value(feature, "THICKNESS", thickness);
  log("=====> Boss : Diameter = %lf, Height = %lf, Thickness = %lf", d, height, thickness);
  // Diameter and height must exist as attributes. A missing thickness is not tested on its own,
  // but stays 0 and fails the last check.
  if (!has(feature, "Diameter_1") || !has(feature, "Height") ||
      !checkValue(feature, isGreaterTol, d, 0.0, 3935069) ||
      !checkValue(feature, isGreaterTol, height, 0.0, 3935070) ||
      !checkValue(feature, isGreaterTol, thickness, 0.0, 3935073))
    return {};
  const tag_t transform = featureTransform(feature);
  // The volume is the material around the boss. A diameter of 20 and a thickness of 5 give a tube
  // from 20 to 30.
  const tag_t ring      = createHollowCylinder(d + 2.0 * thickness, height, d, transform);
  if (transform != NULL_TAG)
    QBPlus::DeleteBrevikEntity(transform);
  return makeResultList(ring);
}

tag_t VolumeCalculatorGroove::createProfile(double depth, double offset, double width, double gap,
                                            double topRadius, double bottomRadius)
{
  log("=====> Groove Shape: depth = %lf, offset = %lf, width = %lf, gap = %lf, top radius = %lf, "
      "bottom radius = %lf",
      depth, offset, width, gap, topRadius, bottomRadius);
  // The profile lies in the plane x = -offset and is centred on z = 0, which is why the callers
  // think in half depths. For depth 10, width 4, gap 3 and radii of 1, the (y, z) corners are
  // (3,5), (6,5), (7,4), (7,-4), (6,-5) and (3,-5).
  const double h = depth / 2.0, x = -offset;
  const double p0[3] = {x, gap, h}, p1[3] = {x, gap + width - topRadius, h},
               p2[3] = {x, gap + width, h - topRadius}, p3[3] = {x, gap + width, bottomRadius - h},
               p4[3] = {x, gap + width - bottomRadius, -h}, p5[3] = {x, gap, -h};
  // Centres of the two rounded corners; in the same example they are (6,4) and (6,-4).
  const double k1[3]                 = {x, gap + width - topRadius, h - topRadius},
               k2[3]                 = {x, gap + width - bottomRadius, bottomRadius - h};
  const double               axis[3] = {-1.0, 0.0, 0.0};
  std::vector<tag_t>         curves;
  std::vector<QB_INTERVAL_t> intervals;
  // Curves are added in order around the outline, each starting where the previous one ended, so
  // that the wire closes at p0. A radius of 0 makes the two corner points coincide, and the arc is
  // skipped.
  createLine(p0, p1, curves, intervals);
  if (topRadius > 0.0)
    createCircle(topRadius, k1, axis, p1, p2, false, curves, intervals);
  createLine(p2, p3, curves, intervals);
  if (bottomRadius > 0.0)
    createCircle(bottomRadius, k2, axis, p3, p4, false, curves, intervals);
  createLine(p4, p5, curves, intervals);
  createLine(p5, p0, curves, intervals);
  const tag_t wire = createWireBody(curves, intervals);
  return wire == NULL_TAG ? NULL_TAG : createSheetFromWire(wire);
}

tag_t VolumeCalculatorGroove::placeSweep(std::vector<int> swept, tag_t csys)
{
  const tag_t body = getSingleBody(swept);
  // Only one sweep body is returned; the remaining ones are deleted here, as nobody else receives
  // their tags.
  for (size_t i = 1; i < swept.size(); ++i)
    deleteBody(static_cast<tag_t>(swept[i]));
  // The sweep is made around the global origin and moved into the feature's frame only now, so the
  // profile code need not know the frame.
  const tag_t transform = getMcsTransform(csys);
  transformBody(body, transform);
  if (transform != NULL_TAG)
    QBPlus::DeleteBrevikEntity(transform);
  return body;
}

// The meaning of a, b and c depends on the caller: a linear groove passes length, width and 0; a
// radial one passes 0, the ring width and the start radius.
std::vector<tag_t> VolumeCalculatorGroove::grooveShape(IFeature* feature, tag_t csys, double a,
                                                       double b, double c)
{
  if (!feature)
    return {};
  double depth = 0.0;
  if (!has(feature, "DEPTH") || !value(feature, "DEPTH", depth) || std::fabs(depth) <= kNumberTol ||
      std::fabs(b) <= kNumberTol)
    return {};
  double rt = 0.0, rb = 0.0;
  value(feature, "RADIUS_OUTER_TOP", rt);
  value(feature, "RADIUS_OUTER_FLOOR", rb);
  const tag_t outer = CreateGrooveBody(csys, depth, a, b, c, rt, rb);
  // These checks only report. They come before the null test, so radii that are too large are
  // named even when the outer body could not be made.
  checkValue(feature, isLessTol, rt + rb, depth, 3935076);
  checkValue(feature, isLessTol, rt, b, 3935076);
  checkValue(feature, isLessTol, rb, b, 3935076);
  if (outer == NULL_TAG)
    return {};
  double tf = 0.0, tt = 0.0, tw = 0.0, it = 0.0, ib = 0.0;
  value(feature, "THICKNESS_FLOOR", tf);
  value(feature, "THICKNESS_TOP", tt);
  value(feature, "THICKNESS_WALL", tw);
  value(feature, "RADIUS_INNER_TOP", it);
  value(feature, "RADIUS_INNER_FLOOR", ib);
  checkValue(feature, isLessTol, tf, depth, 3935077);
  checkValue(feature, isLessTol, tt, depth, 3935077);
  checkValue(feature, isLessTol, tt + tf, depth, 3935077);
  checkValue(feature, isLessTol, tw, b, 3935078);
  checkValue(feature, isLessTol, it, b - tw, 3935079);
  checkValue(feature, isLessTol, it, depth - tf - tt, 3935079);
  checkValue(feature, isLessTol, ib, b - tw, 3935080);
  checkValue(feature, isLessTol, ib, depth - tf - tt, 3935080);
  std::vector<tag_t> bodies;
  // Any wall, top or floor thickness turns the groove into a shell, which needs an inner body to
  // subtract. Without them the outer body is the whole answer.
  if (tf > 1e-10 || tt > 1e-10 || tw > 1e-10)
  {
    const tag_t inner = CreateGrooveBody(csys, depth - tt - tf, a, b - tw, c, it, ib);
    if (inner != NULL_TAG)
    {
      // Both profiles are centred on z = 0, so unequal thicknesses need a shift. With depth 10,
      // top 1 and floor 3 the inner body is 6 deep and moves up by 1, from -3..3 to -2..4, inside
      // -5..5.
      if (std::fabs(tt - tf) > 1e-10)
      {
        double z[3];
        toArray(csysZ(csys), z);
        const double down[3] = {-z[0], -z[1], -z[2]};
        translateBody(down, (tt - tf) / 2.0, inner);
      }
      bodies = subtractOne(outer, inner, "Subtract the groove's inner profile", getLogProgress());
      deleteBody(inner);
    }
  }
  // The outer body is also the fallback when the inner one cannot be made or the subtraction
  // returns nothing.
  if (bodies.empty())
    bodies = {outer};
  return bodies;
}

std::vector<tag_t> VolumeCalculatorGrooveLinear::CreateShapeBodies(IFeature* feature)
{
  if (!feature || !has(feature, "LENGTH") || !has(feature, "WIDTH"))
    return {};
  double length = 0.0, width = 0.0;
  // A missing or zero length or width ends the build without a diagnostic.
  if (!value(feature, "LENGTH", length) || !value(feature, "WIDTH", width) ||
      std::fabs(length) <= kNumberTol || std::fabs(width) <= kNumberTol)
    return {};
  return grooveShape(feature, csysOf(feature), length, width, 0.0);
}

tag_t VolumeCalculatorGrooveLinear::CreateGrooveBody(tag_t csys, double depth, double a, double b,
                                                     double c, double topRadius,
                                                     double bottomRadius)
{
  // Starting half the length back centres the groove: with a length of 40 and a scale of 1, the
  // sweep runs from x = -20 to 20.
  const tag_t profile = createProfile(depth, a / 2.0, b, c, topRadius, bottomRadius);
  if (profile == NULL_TAG)
    return NULL_TAG;
  auto extrude = VolumeCalculatorFactory::CreateExtrudeSheetCalculator(
      static_cast<int>(profile), Math::Vector3(getLengthScale() * a, 0.0, 0.0));
  extrude->SetLogProgress(getLogProgress());
  std::vector<int> swept = extrude->CreateFeatureBodies();
  // The sheet was only the input of the sweep and is removed before the body is placed.
  deleteBody(profile);
  return placeSweep(std::move(swept), csys);
}

std::vector<tag_t> VolumeCalculatorGrooveRadial::CreateShapeBodies(IFeature* feature)
{
  if (!feature)
    return {};
  double depth = 0.0, d = 0.0, start = 0.0;
  GetAttributeValue(feature->GetAttributeByName("DEPTH"), depth);
  GetAttributeValue(feature->GetAttributeByName("DIAMETER"), d);
  GetAttributeValue(feature->GetAttributeByName("START_DIAMETER"), start);
  if (!checkValue(feature, isGreaterTol, depth, 0.0, 3935072) ||
      !checkValue(feature, isGreaterTol, d, 0.0, 3935069) ||
      !checkValue(feature, isGreaterTol, d, start, 3935081))
    return {};
  const tag_t        csys   = csysOf(feature);
  // The ring runs from the start radius to the outer radius. For diameters of 50 and 30 the width
  // is 10 and the gap 15, so the outer edge lies at 25.
  std::vector<tag_t> bodies = grooveShape(feature, csys, 0.0, (d - start) / 2.0, start / 2.0);
  double             z[3];
  toArray(csysZ(csys), z);
  const double down[3] = {-z[0], -z[1], -z[2]};
  // The profile is centred on the origin, so moving it down by half the depth puts its upper edge
  // on the feature's plane.
  for (const tag_t body : bodies)
    translateBody(down, depth / 2.0, body);
  return bodies;
}

tag_t VolumeCalculatorGrooveRadial::CreateGrooveBody(tag_t csys, double depth, double a, double b,
                                                     double c, double topRadius,
                                                     double bottomRadius)
{
  const tag_t profile = createProfile(depth, a / 2.0, b, c, topRadius, bottomRadius);
  if (profile == NULL_TAG)
    return NULL_TAG;
  // A full turn about the global Z axis. It works on the untransformed profile, whose gap is its
  // distance from that axis.
  auto spin = VolumeCalculatorFactory::CreateSpinSheetCalculator(
      static_cast<int>(profile), 6.283185307179586, Math::Point3(0.0, 0.0, 0.0),
      Math::Vector3(0.0, 0.0, 1.0));
  spin->SetLogProgress(getLogProgress());
  std::vector<int> swept = spin->CreateFeatureBodies();
  // The spin can return the profile's own tag as its result. Deleting it then would destroy the
  // body that is about to be placed.
  if (std::find(swept.begin(), swept.end(), static_cast<int>(profile)) == swept.end())
    deleteBody(profile);
  return placeSweep(std::move(swept), csys);
}

// ---------------------------------------------------------------------------------------------
// Composite holes and the cutter at depth

std::vector<tag_t> VolumeCalculatorComposite::CreateShapeBodies(IFeature* feature)
{
  auto* geometry = feature ? Schema::GetInterface<IGeometry>(feature->GetBaseOMObject()) : nullptr;
  if (!geometry)
    return {};
  std::vector<IFeature*> subFeatures;
  geometry->GetSubFeatures(subFeatures);
  std::vector<tag_t> bodies;
  for (IFeature* sub : subFeatures)
  {
    if (!sub)
      continue;
    // The sub-feature's type selects its calculator; one without a calculator contributes nothing
    // and does not stop the others.
    auto calculator =
        VolumeCalculatorFactory::CreateParametricFeatureBaseCalculator(sub, sub->GetType());
    if (!calculator)
      continue;
    calculator->SetLogProgress(getLogProgress());
    // Each sub-feature goes through a complete calculator run of its own. The bodies are collected
    // side by side and not united.
    for (const int body : calculator->CreateFeatureBodies())
      addUnique(bodies, static_cast<tag_t>(body));
  }
  return bodies;
}

tag_t VolumeCalculatorCutterAtDepth::cutterBody(IFeature* feature, OPR* operation, double depth)
{
  const tag_t tool = getToolBody(operation);
  if (tool == NULL_TAG)
  {
    addDiagnostic(feature, 2, 3935052);
    return NULL_TAG;
  }
  // The tool model's axis is its +X; a quarter turn about Y puts it on the feature's +Z.
  const double origin[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 1.0, 0.0};
  // The turn is about the global origin, so it has to come before the tool is moved into the
  // feature's frame.
  rotateBody(origin, axis, -1.5707963267948966, tool);
  const tag_t transform = featureTransform(feature);
  transformBody(tool, transform);
  if (transform != NULL_TAG)
    QBPlus::DeleteBrevikEntity(transform);
  double z[3];
  toArray(csysZ(csysOf(feature)), z);
  const double down[3] = {-z[0], -z[1], -z[2]};
  // The tool is lowered along the frame's Z from the feature's origin; the caller has already
  // added tip and offset to the depth.
  translateBody(down, depth, tool);
  return tool;
}

bool VolumeCalculatorCutterAtDepth::largestCutterDiameter(IFeature* feature, OPR* operation,
                                                          bool    lengthLimited,
                                                          double& diameter) const
{
  const CUTTER* tool = operation ? operation->ask_cutter() : nullptr;
  // Only a step drill needs the walk over its steps; other tools answer with their single
  // diameter.
  if (!IsStepDrill(tool))
    return getToolDiameter(feature, operation, diameter);
  double fluteLength = 0.0, acc = 0.0;
  tool->ask_double_value(1002, &fluteLength);
  tool->ask_double_value(1176, &diameter);
  tool->ask_double_value(1177, &acc);
  // acc is the length covered from the tip so far. When the limit applies, a first section that
  // already reaches the flute length makes its diameter the answer.
  if (lengthLimited && !(fluteLength - 1e-10 > acc))
    return true;
  int                 steps = 0;
  std::vector<double> diameters, lengths, angles;
  tool->ask_int_value(1190, &steps);
  tool->ask_double_vla(1191, &diameters);
  tool->ask_double_vla(1192, &lengths);
  tool->ask_double_vla(1193, &angles);
  // The shortest of the three arrays bounds the loop, in case the step count promises more entries
  // than are stored.
  const size_t count = std::min({diameters.size(), lengths.size(), angles.size()});
  for (size_t i = 0; static_cast<int>(i) < steps && i < count; ++i)
  {
    if (lengthLimited && !(fluteLength - 1e-10 > acc))
      break;
    double di = diameters[i];
    if (angles[i] > 1e-10 && angles[i] < 179.9999999999)
    {
      double li = lengths[i];
      // A step that crosses the flute length counts only up to it: with 20 covered, a step of 10
      // and a flute length of 25, 5 remain.
      if (lengthLimited && li + acc > fluteLength + 1e-10)
        li = fluteLength - acc;
      di += 2.0 * li * std::tan(angles[i] / 2.0);
    }
    // The widest step wins, not the last one, since a later step may be narrower.
    if (di > diameter + 1e-10)
      diameter = di;
    acc += lengths[i];
  }
  return true;
}

std::vector<tag_t> VolumeCalculatorCutterAtDepth::CreateShapeBodies(IFeature* feature)
{
  if (!feature)
    return {};
  double depth = 0.0;
  value(feature, "Depth", depth);
  if (!checkValue(feature, isGreaterTol, depth, 0.0, 3935072))
    return {};
  OPR*          operation = operationOf(feature);
  const CUTTER* tool      = getTool(feature, operation);
  const bool    boring    = IsBoringBar(tool);
  double        offset    = 0.0;
  // The tracking point offset shifts the depth for tools other than boring bars.
  if (getToolTrackingPointOffset(feature, operation, offset) && !boring)
    depth += offset;
  // Unless the depth already refers to the model, the tip is added so that the full diameter
  // reaches the feature's depth. A depth of 20 and a tip length of 3 put the tool at 23.
  if (!usesModelDepth(inProcess(feature)))
  {
    double tip = 0.0;
    if (getToolTipLength(feature, operation, tip) && std::fabs(tip) > 1e-6)
      depth += tip;
    if (boring && CUTTER_GetPilotLength(tool) > 1e-10)
      depth += CUTTER_GetPilotLength(tool);
  }
  const tag_t cutter = cutterBody(feature, operation, depth);
  if (cutter == NULL_TAG)
    return {};
  std::vector<tag_t> bodies;
  Math::Point3       position;
  Math::Vector3      z;
  if (feature->GetPosition(position) && feature->GetAxisZ(z))
  {
    const tag_t  transform = featureTransform(feature);
    const double upper     = boring ? BoringBar_GetUpperCuttingDistanceToShoulder(tool) : 0.0;
    double       h         = 0.0;
    // A ray upwards from the feature's position that meets the cutter shows that the tool reaches
    // above the top plane by about h.
    if (getDistanceToBody(position, z, cutter, h) && h > 1e-6)
    {
      // The tool stands out above the feature top: what lies above it removes nothing of the
      // feature. The cylinder is built upwards from the top plane.
      if (boring)
        h += upper;
      // The 100 stands in if no diameter can be found. The width only has to be generous, because
      // the cylinder is made ten times as wide: a diameter of 8 and an h of 5 give 80 by 50.
      double width = 100.0;
      largestCutterDiameter(feature, operation, false, width);
      const tag_t above = createCylinder(10.0 * width, 10.0 * h, transform);
      double      az[3];
      toArray(z, az);
      // createCylinder builds downwards from the top plane, so raising the body by its full height
      // makes it cover only the space above that plane.
      translateBody(az, 10.0 * h, above);
      bodies = subtractOne(cutter, above,
                           "Subtract portion of cutter that does not enter the feature volume",
                           getLogProgress());
      // The subtraction may hand the tool's tag back as a result; it must not be deleted then.
      if (!contains(above, bodies))
        deleteBody(above);
    }
    else if (getDistanceToBody(position, Math::Vector3(-z[0], -z[1], -z[2]), cutter, h) && h > 1e-6)
    {
      if (boring)
        h += upper;
      // Here the cutter lies wholly below the top plane. The gap of h is filled with a cylinder as
      // wide as the widest cutting step, because the tool passed through it on the way down.
      double width = 0.0;
      if (largestCutterDiameter(feature, operation, true, width))
      {
        const tag_t shank = createCylinder(width, h, transform);
        auto unite = VolumeCalculatorFactory::CreateUniteBodyCalculator(static_cast<int>(cutter),
                                                                        static_cast<int>(shank));
        unite->SetLogProgress(getLogProgress());
        unite->SetResultLabel("Create Tool sweep cylinder because tool length smaller then depth");
        bodies = asTags(unite->CreateFeatureBodies());
        if (!contains(shank, bodies))
          deleteBody(shank);
      }
    }
    if (transform != NULL_TAG)
      QBPlus::DeleteBrevikEntity(transform);
  }
  // If the cutter needed neither trimming nor extending, it is the shape itself. The alive test
  // keeps a cutter used up by a boolean operation from being returned.
  if (bodies.empty() && QBPlus::EntityIsAlive(cutter))
    bodies = {cutter};
  return bodies;
}
} // namespace Vorn::Cam
