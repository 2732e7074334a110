// The cut volume of an interrupted hole: one solid per piece of the hole's wall.
#include "volumes/Cam_VolumeCalculatorInferInterruptedHole.h"

#include "cam/Opr.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureHole.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/QBPlus.h"
#include "kernel/vk.h"
#include "part/Csystem.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Assert.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vorn::Cam
{
namespace
{
constexpr int kCylinderFace = 4002;
constexpr int kConeFace     = 4003;

// Takes a full cone angle in degrees and gives the tangent of its half: dividing by 360 instead of
// 180 does the halving. For 118 degrees this is tan(59°), about 1.664; for 90 degrees it is 1.
double tan2(double angle)
{
  return std::tan(angle * std::numbers::pi / 360.0);
}

tag_t csysTagOf(const IFeature* feature)
{
  CSYSTEM* csys = feature ? feature->GetCoordinateSystem() : nullptr;
  return csys ? csys->Tag() : NULL_TAG;
}

bool readEffective(const IFeature* feature, const char* name, double& value)
{
  return feature && GetAttributeValue(feature->GetAttributeByName(name), value);
}

bool hasOverride(const IFeature* feature, const char* name)
{
  // An attribute made with an override level has one whether or not a user typed a value.
  const IAttribute* attribute = feature ? feature->GetAttributeByName(name) : nullptr;
  const IValue*     level     = attribute ? AttributeValue::OverrideLevel(attribute) : nullptr;
  return level && level->IsSet();
}

// A feature without the geometry interface, or a null one, gives an empty list, so callers need
// only test for emptiness before using front() or back().
std::vector<IFeature*> subFeaturesOf(const IFeature* feature)
{
  std::vector<IFeature*> segments;
  if (const auto* geometry = dynamic_cast<const IGeometry*>(feature))
    geometry->GetSubFeatures(segments);
  return segments;
}

// What is read from one wall face: its size and its frame. The code below steps into the hole
// along -z, so z has to point out of the hole.
struct HoleData
{
  double        diameter = 0.0, depth = 0.0;
  Math::Point3  position;
  Math::Vector3 x, y, z;
};

// The list is taken by value, so the caller's own list still holds the tags of the deleted bodies.
// Callers therefore clear, reassign or drop their list after this call.
void deleteBodies(std::vector<tag_t> bodies)
{
  QBPlus::DeleteBrevikEntityList(bodies);
}

// "  1. Depth 12.000000 at (0.000000, 0.000000, 40.000000) - blind" for each feature.
template <class Log> void logDepths(const std::vector<IFeature*>& features, const Log& log)
{
  int number = 0;
  for (IFeature* feature : features)
  {
    // Declared inside the loop so that a feature lacking one of these attributes logs zero depth
    // or blind rather than the values of the feature before it.
    double       depth   = 0.0;
    bool         through = false;
    Math::Point3 position;
    readEffective(feature, "Depth", depth);
    GetBoolAttributeValue(feature->GetAttributeByName("IS_THROUGH"), through);
    feature->GetPosition(position);
    log(++number, depth, position, through);
  }
}
} // namespace

VolumeCalculatorInferInterruptedHole::VolumeCalculatorInferInterruptedHole()
{
  // The segments subtract the earlier features themselves.
  m_subtractPrevious = false;
}

// Starts from an empty list, so the result holds nothing left over from the caller, and it stays
// empty when the current feature is not an in-process feature.
void VolumeCalculatorInferInterruptedHole::GetInterferingPredecessors(
    std::vector<IInProcessFeature*>& predecessors)
{
  predecessors.clear();
  if (auto* inProcess = dynamic_cast<IInProcessFeature*>(getFeature()))
    inProcess->GetAllPredecessors(predecessors);
}

// Passes the status on only while m_setGeometryStatus is set. InferParameters clears that flag
// when hole segments are wanted, and SplitIntoHoleSegments sets it again just before it reports
// the final status.
void VolumeCalculatorInferInterruptedHole::SetGeometryStatus(IInProcessFeature* feature, int status)
{
  if (m_setGeometryStatus)
    VolumeCalculatorInferHole::SetGeometryStatus(feature, status);
}

// Works in a fixed order: clear old values, place the feature's frame, collect the wall faces
// along it, settle the tool diameter, then build one solid per face. The solids are united and cut
// by the earlier features, and what remains is returned.
std::vector<int> VolumeCalculatorInferInterruptedHole::InferParameters()
{
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  OPR*      operation = m_pOperation;
  if (!inProcess || !operation)
    return {};
  // With hole segments the status is known only after the split, so status calls made before then
  // are held back.
  if (UsesHoleSegments(feature))
    m_setGeometryStatus = false;
  // Has to come before the setInferred calls below, which would otherwise have their results
  // cleared again.
  clearAllOwnValues(feature);
  log("In-process feature type = %s", feature->GetType().utf8());

  CSYS_s frame = CSYSUtils::MakeCsys({}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
  double depth = -1.0, diameter = -1.0;
  // The feature's frame changes only when the axis could be inferred. This has to precede
  // collectSegmentFaces, which sorts the faces along the feature's frame, and the reading of csys
  // below.
  if (InferAxialParameters(feature, frame, depth, diameter))
    CSYSUtils::SetFeatureCsys(feature, frame);

  const std::vector<tag_t> faces = collectSegmentFaces(inProcess);
  double                   dc = -1.0, dk = -1.0;
  getSegmentDiameters(faces, dc, dk);
  // Negative means that no such face was found. The cone's diameter serves only when there is no
  // cylinder: dc = -1 and dk = 10 give 10, while dc = 8 and dk = 10 give 8.
  const double segmentDiameter = dk > 1e-6 && dc < -1e-6 ? dk : dc;
  double       toolDiameter    = 0.0;
  // The operation's tool decides the diameter; the diameter measured on the wall is the fallback.
  if (!getToolDiameter(feature, operation, toolDiameter))
    toolDiameter = segmentDiameter;
  setInferredDouble(feature, "Diameter_1", toolDiameter);

  const CSYS_s       csys = CSYSUtils::GetFeatureCsys(feature);
  std::vector<tag_t> bodies;
  const size_t       n       = faces.size();
  tag_t              endCone = NULL_TAG;
  for (size_t i = 0; i < n; ++i)
  {
    // Just before the last face is reached, that face is tested for being the drill's point. With
    // three faces of which the third is a readable cone, the second (i = 1) becomes the last
    // segment and takes the cone along; the loop then stops, so the cone gets no cylinder of its
    // own.
    if (n >= 2 && i == n - 2)
      endCone = findEndCone(inProcess, operation, faces[n - 1]);
    const bool  last = endCone != NULL_TAG || i == n - 1;
    const tag_t body =
        createSegmentBody(inProcess, operation, faces[i], csys, toolDiameter, endCone, last);
    if (body != NULL_TAG)
      bodies.push_back(body);
    // The end cone is the last segment's point, not a segment of its own.
    if (last)
      break;
  }
  if (!bodies.empty())
  {
    // The count is kept because uniteBodies shortens the list when pieces touch; the message
    // appears only if something was in fact joined.
    const size_t count = bodies.size();
    uniteBodies(bodies);
    if (bodies.size() < count)
      log("Combined %d bodies in to %d features", static_cast<int>(count),
          static_cast<int>(bodies.size()));
    // Earlier features are taken away after uniting, so the subtraction sees the joined pieces.
    // The base class's own subtraction is switched off in the constructor, which keeps this from
    // being done twice.
    if (VolumeCalculatorFactory::Calculator subtract =
            VolumeCalculatorFactory::CreateSubtractPreviousInprocessFeaturesCalculator(feature,
                                                                                       false))
    {
      subtract->SetLogProgress(getLogProgress());
      subtract->SetBodies(bodies);
      const std::vector<int> left = subtract->CreateFeatureBodies();
      bodies.assign(left.begin(), left.end());
    }
    // Reached only when at least one solid was built, so the diagnostic tells that the subtraction
    // left nothing. Having no readable segment at all returns an empty list without it.
    if (bodies.empty())
      addDiagnostic(feature, 2, 3935049);
  }
  return {bodies.begin(), bodies.end()};
}

// Finds the narrowest face of the in-process feature and keeps the machining feature's faces that
// are at least that wide. If the narrowest is 10, faces of size 10 and 12 stay and one of size 8
// is dropped. The result is empty when either feature has no geometry interface.
std::vector<tag_t>
VolumeCalculatorInferInterruptedHole::collectSegmentFaces(IInProcessFeature* feature)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  auto* machining = dynamic_cast<IGeometry*>(getMachiningFeature(asFeature));
  auto* own       = dynamic_cast<IGeometry*>(feature);
  if (!machining || !own)
    return {};
  // Negative stands for not measured yet. If none of the in-process feature's faces yields a size,
  // it stays -1 and each machining face with a readable size of zero or more passes the test
  // below.
  double             narrowest = -1.0;
  std::vector<tag_t> faces;
  own->GetFaces(faces);
  for (const tag_t face : faces)
  {
    double size = 0.0;
    if (const auto interrogator = createEntityInterrogator(face, NULL_TAG))
      if (interrogator->GetSize(size) && (size < narrowest - 1e-6 || narrowest < -1e-6))
        narrowest = size;
  }
  std::vector<tag_t> candidates, segments;
  machining->GetFaces(candidates);
  for (const tag_t face : candidates)
  {
    double size = 0.0;
    if (const auto interrogator = createEntityInterrogator(face, NULL_TAG))
      if (interrogator->GetSize(size) && size > narrowest - 1e-6)
        segments.push_back(face);
  }
  // The order matters to InferParameters, which takes the last face as the hole's end and the one
  // before it as the segment that may carry the point.
  if (!segments.empty())
    IEntityInterrogator::SortFacesByDistance(segments, CSYSUtils::GetFeatureCsys(asFeature));
  return segments;
}

// Both results must come in negative, which marks them as not found; a value that no face supplies
// is left as it was. For cylinders the smallest wins: 10, 8 and 12 give dc = 8. Cones are read
// only for an in-process feature.
void VolumeCalculatorInferInterruptedHole::getSegmentDiameters(const std::vector<tag_t>& faces,
                                                               double& dc, double& dk)
{
  IFeature*  feature   = getFeature();
  const bool inProcess = dynamic_cast<IInProcessFeature*>(feature) != nullptr;
  for (const tag_t face : faces)
  {
    const auto interrogator = createEntityInterrogator(face, csysTagOf(feature));
    if (!interrogator)
      continue;
    const int type = getFaceType(face);
    if (type == kCylinderFace)
    {
      HoleData h;
      if (getHoleDataFromInterrogator(interrogator.get(), face, h.diameter, h.depth, h.position,
                                      h.x, h.y, h.z) &&
          (dc < -1e-6 || h.diameter < dc - 1e-6))
        dc = h.diameter;
    }
    else if (type == kConeFace && inProcess)
    {
      double depth = 0.0, top = 0.0, bottom = 0.0, angle = 0.0;
      bool   flag = false;
      if (inferConeParameters(face, feature, m_pOperation, depth, top, bottom, angle, flag) &&
          (dk < -1e-6 || bottom < dk - 1e-6))
        dk = top;
    }
  }
}

// Makes the same reads that createSegmentBody later makes on the cone. A cone that fails them is
// refused here, and InferParameters then handles it as an ordinary last face instead of ending one
// segment early.
tag_t VolumeCalculatorInferInterruptedHole::findEndCone(IInProcessFeature* feature, OPR* operation,
                                                        tag_t face)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (getFaceType(face) != kConeFace)
    return NULL_TAG;
  const auto interrogator = createEntityInterrogator(face, csysTagOf(asFeature));
  HoleData   h;
  double     depth = 0.0, top = 0.0, bottom = 0.0, angle = 0.0;
  bool       flag = false;
  if (!interrogator ||
      !getHoleDataFromInterrogator(interrogator.get(), face, h.diameter, h.depth, h.position, h.x,
                                   h.y, h.z) ||
      !inferConeParameters(face, asFeature, operation, depth, top, bottom, angle, flag))
    return NULL_TAG;
  return face;
}

// Builds a cylinder of the tool's diameter, not the face's, from the segment's start down its
// length. Only the last segment gets a drill point, floor stock and, where needed, a corrected
// length. The temporary transforms are deleted here; the returned body belongs to the caller.
tag_t VolumeCalculatorInferInterruptedHole::createSegmentBody(IInProcessFeature* feature,
                                                              OPR* operation, tag_t face,
                                                              const CSYS_s& /*frame*/,
                                                              double toolDiameter, tag_t endCone,
                                                              bool last)
{
  auto*      asFeature    = dynamic_cast<IFeature*>(feature);
  const auto interrogator = createEntityInterrogator(face, csysTagOf(asFeature));
  HoleData   s;
  if (!interrogator || !getHoleDataFromInterrogator(interrogator.get(), face, s.diameter, s.depth,
                                                    s.position, s.x, s.y, s.z))
  {
    // A positive angle is left behind on purpose of the later step: setThroughAndTipAngle takes a
    // negative one as a sign of a through hole, and an unreadable face says nothing of that kind.
    m_lastTipAngle = 180.0;
    return NULL_TAG;
  }
  double        length = s.depth, extra = 0.0;
  tag_t         cone = NULL_TAG;
  Math::Vector3 x = s.x, y = s.y, z = s.z;
  if (last)
  {
    // Without an end cone, or with another tracking point, the point is placed from the segment's
    // own length; otherwise the model's cone gives its place and angle.
    if (endCone == NULL_TAG || usesOtherTrackingPoint(operation))
    {
      IFeature* machining = dynamic_cast<IFeature*>(getMachiningFeature(asFeature));
      // The point is left out only when the machining feature is through and UpdateIsThrough
      // agrees. createTipCone is then not called, so this segment leaves m_lastTipAngle unchanged.
      // UpdateIsThrough is not called at all for a blind machining feature.
      if (!(isThrough(machining) && UpdateIsThrough(asFeature)))
      {
        // The length is corrected before the cone is placed, since the cone's origin is computed
        // from it.
        length = CompensateDepthWithTipAngle(feature, operation, s.diameter, toolDiameter, length);
        // The point hangs below the segment's end along the hole's axis.
        const Math::Point3 end   = s.position - s.z * length;
        // With the start at (0, 0, 40), z pointing up and a corrected length of 12, the cone is
        // placed at (0, 0, 28), where the cylinder ends.
        const double       o[3]  = {end[0], end[1], end[2]};
        const double       xa[3] = {s.x[0], s.x[1], s.x[2]}, ya[3] = {s.y[0], s.y[1], s.y[2]},
                     za[3] = {s.z[0], s.z[1], s.z[2]};
        const tag_t place  = createTransform(o, xa, ya, za);
        double      unused = 0.0;
        // The depth answered by createTipCone goes into a throwaway variable: the length already
        // holds the correction for the point, and adding it to extra would count it twice.
        cone = createTipCone(feature, operation, toolDiameter, 0.0, length, 180.0, place, unused);
        QBPlus::DeleteBrevikEntity(place);
      }
    }
    else
    {
      const auto coneInterrogator = createEntityInterrogator(endCone, csysTagOf(asFeature));
      HoleData   c;
      double     coneDepth = 0.0, top = 0.0, smallest = 0.0, angle = 0.0;
      bool       flag = false;
      if (coneInterrogator &&
          getHoleDataFromInterrogator(coneInterrogator.get(), endCone, c.diameter, c.depth,
                                      c.position, c.x, c.y, c.z) &&
          inferConeParameters(endCone, asFeature, operation, coneDepth, top, smallest, angle, flag))
      {
        const double o[3]  = {c.position[0], c.position[1], c.position[2]};
        const double xa[3] = {c.x[0], c.x[1], c.x[2]}, ya[3] = {c.y[0], c.y[1], c.y[2]},
                     za[3] = {c.z[0], c.z[1], c.z[2]};
        // Here the cone sits at the position read from the model's cone face, not at the computed
        // end of the segment.
        const tag_t place  = createTransform(o, xa, ya, za);
        // A cone measured to its apex may come out a rounding error below nothing wide.
        cone = createTipCone(feature, operation, toolDiameter, std::max(0.0, smallest), 0.0, angle,
                             place, extra);
        QBPlus::DeleteBrevikEntity(place);
        // The cylinder keeps the segment's start but takes the cone's axes, so that cylinder and
        // point share one direction.
        x = c.x;
        y = c.y;
        z = c.z;
        // No cone could be made, so the point's effect goes into the cylinder alone: the length is
        // adjusted for the difference in diameter and extra is worked out anew for the tool's
        // point.
        if (cone == NULL_TAG)
        {
          length = compensateForHoleDiameter(feature, toolDiameter, angle, 180.0, length);
          extra  = CompensateDepthWithTipAngle(feature, operation, 0.0, toolDiameter, 0.0);
        }
      }
    }
  }
  // In the end-cone case extra carries the depth compensation from createTipCone; in the other
  // cases it is still zero and the total is the length itself.
  double total = length + extra;
  if (last)
    subtractFloorStock(feature, operation, total);
  // Written as a negated comparison so that a total that is not a number is refused too. A cone
  // already made has to be deleted here, as nobody else holds its tag.
  if (!(total > 1e-6))
  {
    if (cone != NULL_TAG)
      QBPlus::DeleteBrevikEntity(cone);
    return NULL_TAG;
  }
  const double o[3]  = {s.position[0], s.position[1], s.position[2]};
  const double xa[3] = {x[0], x[1], x[2]}, ya[3] = {y[0], y[1], y[2]}, za[3] = {z[0], z[1], z[2]};
  const tag_t  place    = createTransform(o, xa, ya, za);
  const tag_t  cylinder = createCylinder(toolDiameter, total, place);
  QBPlus::DeleteBrevikEntity(place);
  if (cone == NULL_TAG)
    return cylinder;
  std::vector<tag_t> pair{cylinder, cone};
  uniteBodies(pair);
  return pair.empty() ? NULL_TAG : pair.front();
}

// Settles the point's angle, then makes a cone whose height follows from the two diameters. For D
// = 10, d = 0 and 118 degrees the height is 5 / 1.664, about 3.0. The angle used is kept in
// m_lastTipAngle, from which setThroughAndTipAngle later writes TIP_ANGLE.
tag_t VolumeCalculatorInferInterruptedHole::createTipCone(IInProcessFeature* feature,
                                                          OPR* operation, double D, double d,
                                                          double depth, double angle,
                                                          tag_t transform, double& depthOut)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  m_lastTipAngle  = angle;
  // The angle passed in is only the default: the tool's own tip angle replaces it, and
  // ResolveTipAngle, given both, may replace it once more.
  if (operation && operation->ask_cutter())
  {
    double toolAngle = 0.0;
    if (getToolTipAngle(asFeature, operation, false, toolAngle))
    {
      m_lastTipAngle  = toolAngle;
      double resolved = toolAngle;
      if (ResolveTipAngle(feature, toolAngle, angle, resolved))
        m_lastTipAngle = resolved;
    }
  }
  // An angle that fails the check yields no cone and leaves depthOut untouched; the caller tests
  // for NULL_TAG and lengthens the cylinder instead.
  if (!checkAngle(asFeature, m_lastTipAngle, false))
    return NULL_TAG;
  // For a tool driven by another tracking point depthOut keeps the caller's value, so no
  // compensation is added to the segment.
  if (!usesOtherTrackingPoint(operation))
    depthOut = CompensateDepthWithTipAngle(feature, operation, 0.0, D, depth);
  return createCone(d, (D - d) * 0.5 / tan2(m_lastTipAngle),
                    m_lastTipAngle * std::numbers::pi / 360.0, transform);
}

// Shortens the last segment by the stock left on the floor: 20 with a stock of 0.5 becomes 19.5,
// and a negative stock lengthens it. A through hole has no floor, so its length stays as it is.
void VolumeCalculatorInferInterruptedHole::subtractFloorStock(IInProcessFeature* feature,
                                                              OPR* operation, double& length)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!operation || isThrough(asFeature))
    return;
  double stock = 0.0;
  getDoubleParameter(operation, 264, stock);
  if (!(std::fabs(stock) > 1e-10))
    return;
  checkValue(asFeature, &VolumeCalculatorBase::isGreaterTol, length, stock, 3935062);
  length -= stock;
}

// The copies belong to the caller, who has to delete them. They do not depend on the sub-features,
// which SplitIntoHoleSegments replaces while it still needs the volumes.
std::vector<tag_t> VolumeCalculatorInferInterruptedHole::copySubFeatureCutVolumes(IFeature* feature)
{
  std::vector<tag_t> copies;
  for (IFeature* segment : subFeaturesOf(feature))
    if (auto* geometry = dynamic_cast<IGeometry*>(segment))
    {
      std::vector<tag_t> volumes;
      geometry->GetCutVolumes(volumes);
      for (const tag_t body : volumes)
        if (const tag_t copy = copyBody(body))
          copies.push_back(copy);
    }
  return copies;
}

// Works on the first feature only. It copies the cut volumes of the present sub-features, runs the
// plain hole calculator, and intersects the volumes found afterwards with the earlier copies. More
// than one remaining piece goes to the base class, which makes the new segments.
void VolumeCalculatorInferInterruptedHole::SplitIntoHoleSegments(
    std::vector<IFeature*>& features, const std::vector<tag_t>& /*bodies*/)
{
  IFeature* feature  = features.empty() ? nullptr : features.front();
  auto*     geometry = dynamic_cast<IGeometry*>(feature);
  auto*     hole     = dynamic_cast<IFeatureHole*>(feature);
  if (!geometry || !dynamic_cast<IInProcessFeature*>(feature))
    return;
  // Copied before the plain calculator runs, because that run can change the feature's
  // sub-features.
  std::vector<tag_t> before = copySubFeatureCutVolumes(feature);
  if (VolumeCalculatorFactory::Calculator plain =
          VolumeCalculatorFactory::CreateHoleInferCalculator(hole))
  {
    // Run for what it leaves on the feature. The bodies it returns are not wanted and are deleted
    // at once.
    plain->SetLogProgress(getLogProgress());
    std::vector<int> made = plain->CreateFeatureBodies();
    deleteBodies({made.begin(), made.end()});
  }
  // The starting assumption is that the plain run left no sub-features. Both lists then hold the
  // same tags, which the clean-up at the end has to allow for.
  std::vector<tag_t> segments = before;
  if (!subFeaturesOf(feature).empty())
  {
    segments = copySubFeatureCutVolumes(feature);
    if (!before.empty())
    {
      if (VolumeCalculatorFactory::Calculator intersect =
              VolumeCalculatorFactory::CreateIntersectBodyCalculator(
                  {segments.begin(), segments.end()}, {before.begin(), before.end()}))
      {
        intersect->SetResultLabel(
            UString("Intersect bodies with PART and IPW to find all intersections"));
        const std::vector<int> common = intersect->CreateFeatureBodies();
        // The copies have served as input and are replaced by the common pieces. The copies in
        // before are still held and are deleted at the end.
        deleteBodies(segments);
        segments.assign(common.begin(), common.end());
      }
    }
    // The old sub-features are detached before the base class adds its own, so that the feature
    // does not end up with both sets.
    std::vector<IFeature*> none;
    geometry->SetSubFeatures(none);
  }
  // Lets the status call below through again; without it the hold set in InferParameters would
  // swallow the result.
  m_setGeometryStatus = true;
  int status          = 0;
  if (segments.size() > 1)
  {
    VolumeCalculatorInferHole::SplitIntoHoleSegments(features, segments);
    status = 1;
    // The plain hole measured the first piece of the wall only: the hole reaches the last.
    if (!subFeaturesOf(feature).empty() && !hasOverride(feature, "Depth"))
      depthFromSegments(feature);
  }
  else if (segments.size() == 1)
    System::Assert::Failed(__FILE__, __LINE__, "!(vecQbAllBodies.size() == 1)");
  SetGeometryStatus(dynamic_cast<IInProcessFeature*>(feature), status);
  // When the lists are equal they name the same bodies, and deleting both would delete each body
  // twice.
  if (segments != before)
    deleteBodies(before);
  deleteBodies(segments);
}

void VolumeCalculatorInferInterruptedHole::moveOriginToFirstSegment(IFeature* feature)
{
  const std::vector<IFeature*> segments = subFeaturesOf(feature);
  Math::Point3                 position;
  if (!segments.empty() && segments.front()->GetPosition(position))
    moveFeatureOrigin(feature, position);
}

void VolumeCalculatorInferInterruptedHole::copyStartDiameterFromFirstSegment(IFeature* feature)
{
  const std::vector<IFeature*> segments = subFeaturesOf(feature);
  double                       start    = 0.0;
  if (!segments.empty() && readEffective(segments.front(), "START_DIAMETER", start))
    setInferredDouble(feature, "START_DIAMETER", start);
}

// The depth runs from the first segment's start to the last one's end, gaps included. Starts at
// (0, 0, 40) and (0, 0, 25) with a last depth of 12 give 15 + 12 = 27. With one segment the
// distance is zero and its own depth remains. Nothing is written when a position cannot be read.
void VolumeCalculatorInferInterruptedHole::depthFromSegments(IFeature* feature)
{
  const std::vector<IFeature*> segments = subFeaturesOf(feature);
  Math::Point3                 first, last;
  if (segments.empty() || !segments.front()->GetPosition(first) ||
      !segments.back()->GetPosition(last))
    return;
  double lastDepth = 0.0;
  if (!readEffective(segments.back(), "Depth", lastDepth))
    lastDepth = 0.0;
  const double depth = (first - last).Length() + lastDepth;
  if (depth > -1e-6)
    setInferredDouble(feature, "Depth", depth);
}

// A negative stored angle means that no drill point was made, which is first taken as through. The
// machining feature's own answer, when it has one, overrules that. The outcome is written both to
// the hole and to its last segment.
void VolumeCalculatorInferInterruptedHole::setThroughAndTipAngle(IFeature* feature, IFeature* last)
{
  double angle   = m_lastTipAngle;
  bool   through = angle < -1e-6;
  if (auto* inProcess = dynamic_cast<IInProcessFeature*>(getFeature()))
  {
    bool decided = through;
    if (isThrough(dynamic_cast<IFeature*>(getMachiningFeature(getFeature())), decided))
    {
      through = decided;
      // The machining feature says blind although no point was made: the tool's tip angle is used,
      // or 180 degrees, a flat bottom, when the tool gives none.
      if (!through && angle < -1e-6)
      {
        angle       = 180.0;
        double tool = 0.0;
        if (getToolTipAngle(getFeature(), inProcess->GetOperation(), false, tool))
          angle = tool;
      }
    }
  }
  // Negative is only an internal mark and must not reach the TIP_ANGLE attribute; a hole without a
  // point gets 0.
  if (angle < -1e-6)
    angle = 0.0;
  for (IFeature* target : {feature, last})
    if (target)
    {
      setInferredBool(target, "IS_THROUGH", through);
      setInferredDouble(target, "TIP_ANGLE", angle);
    }
}

// Calls the base class's InferDepthFromIPW by its qualified name, since this class overrides it to
// answer false. The radius passed is slightly below half the diameter, 4.99 for a diameter of 10.
// Front and back are both measured, even when the first one succeeds.
bool VolumeCalculatorInferInterruptedHole::measureSegmentEnds(IFeature* feature)
{
  const std::vector<IFeature*> segments = subFeaturesOf(feature);
  if (segments.empty())
    return false;
  double diameter = 0.0;
  readEffective(feature, "Diameter_1", diameter);
  const bool front =
      VolumeCalculatorInfer::InferDepthFromIPW(segments.front(), 0.499 * diameter, true, false);
  // The hole's origin follows the first segment, whose start may just have moved.
  if (front)
    moveOriginToFirstSegment(feature);
  const bool back =
      VolumeCalculatorInfer::InferDepthFromIPW(segments.back(), 0.499 * diameter, false, true);
  return front || back;
}

// Hands back the given bodies when no end changed. Otherwise it deletes them and builds each
// segment's body anew from its parameters, so the caller must go on with the returned list and not
// the one it passed in.
std::vector<int> VolumeCalculatorInferInterruptedHole::rebuildSegmentBodies(IFeature* feature,
                                                                            std::vector<int> bodies)
{
  const std::vector<IFeature*> segments = subFeaturesOf(feature);
  if (!measureSegmentEnds(feature))
    return bodies;
  deleteBodies({bodies.begin(), bodies.end()});
  bodies.clear();
  for (IFeature* segment : segments)
    if (VolumeCalculatorFactory::Calculator parametric =
            VolumeCalculatorFactory::CreateParametricFeatureBaseCalculator(segment,
                                                                           segment->GetType()))
    {
      parametric->SetLogProgress(getLogProgress());
      const std::vector<int> made = parametric->CreateFeatureBodies();
      bodies.insert(bodies.end(), made.begin(), made.end());
    }
  return bodies;
}

// Turns the recognised pieces into sub-features and moves the cut volume into them. The order
// counts: the segments are exported first, then their ends measured, then the hole's depth summed
// from them, and only then are their cut volumes made. Fewer than two bodies means there is
// nothing to split.
std::vector<int> VolumeCalculatorInferInterruptedHole::ApplyRecognizedFeatures(
    IFeature* feature, const std::vector<QivFbmFeature*>& found, const std::vector<int>& bodies)
{
  if (bodies.size() < 2)
    return bodies;
  const std::vector<tag_t> exported = exportSubFeatures(feature, found);
  moveOriginToFirstSegment(feature);
  copyStartDiameterFromFirstSegment(feature);
  // The last segment is found by the tag of the last exported object, not by its place in the
  // list. It stays null when there is no match, which setThroughAndTipAngle accepts.
  IFeature* last = nullptr;
  for (IFeature* segment : subFeaturesOf(feature))
    if (auto* object = dynamic_cast<OM::Object*>(segment))
      if (!exported.empty() && object->Tag() == exported.back())
        last = segment;
  setThroughAndTipAngle(feature, last);
  // A depth with an override set is respected: the ends are then not measured and the hole's depth
  // is not recomputed.
  const bool depthOverridden = hasOverride(feature, "Depth");
  const int  ipwType         = getIpwType(m_pOperation);
  // The segments' ends are measured on the workpiece here; the bodies that a rebuild would make
  // from them are the segments' own cut volumes, made below.
  if ((UsesHoleSegments(feature) || ipwType == 1) && !depthOverridden)
    measureSegmentEnds(feature);
  else if (ipwType == 1)
    setFacetedIpw(get3DGridIpw(m_pOperation));
  if (!depthOverridden)
    depthFromSegments(feature);
  for (IFeature* segment : subFeaturesOf(feature))
    if (auto* sub = dynamic_cast<SubFeature*>(segment))
      sub->CreateCutVolume();
  logDepths(subFeaturesOf(feature),
            [this](int number, double depth, const Math::Point3& at, bool through)
            {
              log("  %d. Depth %lf at (%lf, %lf, %lf) - %s", number, depth, at[0], at[1], at[2],
                  through ? "through" : "blind");
            });
  // The cut volume now lives in the segments; without a segment it stays the hole's own.
  if (exported.empty() || subFeaturesOf(feature).empty())
    return bodies;
  // The segments now carry the volume, so the hole's bodies are deleted and an empty list is
  // returned; returning them would hand out tags of deleted bodies.
  deleteBodies({bodies.begin(), bodies.end()});
  return {};
}
} // namespace Vorn::Cam
