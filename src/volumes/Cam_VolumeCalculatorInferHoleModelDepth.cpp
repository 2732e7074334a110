// The cut volume of a hole drilled to the model depth: the depth where the drill coming down the
// hole's axis first touches the part.
#include "volumes/Cam_VolumeCalculatorInferHoleModelDepth.h"

#include "cam/Camgeom.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "cam/ToolPathChecker.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "part/Csystem.h"
#include "kernel/vk.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Assert.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Finds how deep a drill can go before it touches the part and writes that depth, with the frame,
// tip angle and diameter, onto the in-process feature. The frame goes on first, because the depth
// search starts from the feature's position and Z axis. The main route drops a slightly shrunk
// copy of the tool down the axis. If that copy or its checker cannot be made, a bisection over
// straight motions takes over, and its result is snapped to the hole's cylinder depths or reduced
// by the allowance. Through holes take the machining feature's own depth instead, and shoulder and
// floor stock corrections follow.
constexpr int    kDrillType          = 2;
constexpr int    kStepDrillSubtype   = 12;
constexpr int    kBoringBarSubtype   = 15;
constexpr int    kMaxCutterSteps     = 20;
constexpr double kStartHeight        = 1000.0;
constexpr double kCoarseShrink       = 0.03;
constexpr double kFineDrillShrink    = 0.001;
constexpr double kSnapDistance       = 0.2;
constexpr double kBisectionTolerance = 0.01;
constexpr int    kBisectionPasses    = 50;

IFeature* machiningOf(IInProcessFeature* feature)
{
  return feature ? dynamic_cast<IFeature*>(feature->GetFeature()) : nullptr;
}

// False means the position or the axis is missing, and callers then give up before using either
// output.
bool featureAxis(IFeature* feature, Math::Point3& position, Math::Vector3& z)
{
  return feature && feature->GetPosition(position) && feature->GetAxisZ(z);
}

// The machining feature's own depth: its "DEPTH" when it has one, else its height.
bool machiningDepth(IFeature* machining, double& depth)
{
  // The order matters: a stated "DEPTH" wins, and the height is calculated only without one. When
  // neither works the assertion is raised and false tells the caller not to rely on the depth.
  if (!machining)
    return false;
  if (GetAttributeValue(machining->GetAttributeByName("DEPTH"), depth))
    return true;
  const bool measured = FeatureUtils::CalculateHeight(machining, depth);
  if (!measured)
    System::Assert::Failed(__FILE__, __LINE__, "bSuccess");
  return measured;
}
} // namespace

// Returns an empty list on every path; the results are the attributes and the frame written to the
// feature. Without an in-process feature or an operation nothing is written at all.
std::vector<int> VolumeCalculatorInferHoleModelDepth::InferParameters()
{
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  OPR*      operation = m_pOperation;
  if (!inProcess || !operation)
    return {};
  IFeature* machining = machiningOf(inProcess);

  CSYS_s frame = CSYSUtils::GetFeatureCsys(machining);
  if (inProcess->GetSenseStatus() != inProcess->GetDefaultSense())
  {
    // Drilled from the other side: the frame stands at the far end with its Z turned over.
    Math::Point3  origin = frame.origin;
    Math::Vector3 direction;
    if (auto* asFeature = dynamic_cast<Feature*>(machining))
      asFeature->GetAlternativePositionDirection(origin, direction);
    // Negating X while keeping Y reverses their cross product, so the frame stays right-handed
    // with Z turned over: X (1,0,0) and Y (0,1,0) give Z (0,0,1), while (-1,0,0) and (0,1,0) give
    // (0,0,-1).
    const Math::Vector3 x(-frame.matrix[0], -frame.matrix[1], -frame.matrix[2]);
    const Math::Vector3 y(frame.matrix[3], frame.matrix[4], frame.matrix[5]);
    frame = CSYSUtils::MakeCsys(origin, x, y);
  }
  // Must come before inferModelDepth, which takes the start point and the drilling direction from
  // this feature and not from the machining feature.
  CSYSUtils::SetFeatureCsys(feature, frame);

  double tipAngle = 0.0;
  if (operation->ask_cutter())
  {
    double angle = 0.0;
    if (getToolTipAngle(feature, operation, false, angle))
      tipAngle = angle;
  }
  else
  {
    System::Assert::Failed(__FILE__, __LINE__, "pOperation->ask_cutter() != nullptr");
    // With no cutter to ask, the angle falls back to the machining feature's own, and to 0 when
    // that has none.
    if (!machining || !GetAttributeValue(machining->GetAttributeByName("TIP_ANGLE"), tipAngle))
      tipAngle = 0.0;
  }
  setInferredDouble(feature, "TIP_ANGLE", tipAngle);

  double depth = 0.0;
  // The result is not needed here: every failing path leaves the depth at the 0 it starts with.
  inferModelDepth(inProcess, depth);
  // Written also when the depth could not be found: the cut volume then shows that nothing is
  // known of how deep the drill goes.
  setInferredDouble(feature, "Depth", depth);

  Math::Point3  origin;
  Math::Vector3 x, y, z(0.0, 0.0, 1.0);
  CSYSTEM*      csys = machining ? machining->GetCoordinateSystem() : nullptr;
  // The measurement starts from the origin and Z axis of the machining feature's coordinate
  // system, so it is skipped when there is none. It works on the "Depth" attribute and therefore
  // has to follow the write above.
  if (csys && getMcs(csys->Tag(), origin, x, y, z))
  {
    IAttribute* attribute = feature->GetAttributeByName("Depth");
    if (attribute)
      MeasureAtPoint(feature, attribute, origin, z, true, isThrough(feature));
  }
  // Comes after the depth has been written and measured, so that the stock is applied to the final
  // value.
  ApplyFloorStockToDepth(feature, operation);

  double diameter = 0.0;
  if (getToolDiameter(feature, operation, diameter))
    setInferredDouble(feature, "Diameter_1", diameter);
  return {};
}

// Measures the depth, records whether the hole is through, then corrects for the shoulder where
// needed. A blind hole driven by the usual tracking point keeps the measured depth as it is.
bool VolumeCalculatorInferHoleModelDepth::inferModelDepth(IInProcessFeature* feature, double& depth)
{
  bool through = false;
  if (!measureModelDepth(feature, through, depth))
  {
    log("Model depth failed");
    return false;
  }
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  // Has to precede CompensateDepthForShoulder, which asks the feature itself whether it is
  // through.
  setThrough(asFeature, through);
  if (!through && !usesOtherTrackingPoint(m_pOperation))
    return true;
  if (!CompensateDepthForShoulder(feature, depth))
    System::Assert::Failed(__FILE__, __LINE__,
                           "this->CompensateDepthForShoulder( pInProcessFeature, dDepth )");
  return true;
}

// Adds the tool's shoulder distance to the depth, for through holes and for operations driven by
// another tracking point: a depth of 30 with a shoulder of 4 becomes 34. On false the depth is
// untouched.
bool VolumeCalculatorInferHoleModelDepth::CompensateDepthForShoulder(IInProcessFeature* feature,
                                                                     double&            depth)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!usesOtherTrackingPoint(m_pOperation) && !isThrough(asFeature))
    return false;
  const CUTTER* tool = m_pOperation ? m_pOperation->ask_cutter() : nullptr;
  if (!tool)
    return false;
  const double shoulder = CUTTER_GetShoulderDistance(tool);
  // Written as a negated comparison so that a NaN distance is turned away along with zero and
  // negative ones.
  if (!(shoulder > 1e-10))
    return false;
  depth += shoulder;
  return true;
}

// Tries the contact search first and bisects only when that search could not be set up. A search
// that ran but met nothing still counts as success and is reported as a through hole.
bool VolumeCalculatorInferHoleModelDepth::measureModelDepth(IInProcessFeature* feature,
                                                            bool& through, double& depth)
{
  if (!feature || !m_pOperation)
  {
    System::Assert::Failed(__FILE__, __LINE__,
                           !feature ? "pInProcessFeature == nullptr" : "pOperation == nullptr");
    return false;
  }
  bool ok = GetContactPoint(feature, depth, through);
  if (!ok)
  {
    ERROR_ASSERT_MSG(
        false, "Encountered an situation not covered by devtests. Please report to development.");
    // The bisection only ever sets this flag to false, so a depth found by this fallback is always
    // treated as blind.
    through         = false;
    auto*         g = dynamic_cast<IFeature*>(feature);
    Math::Point3  position;
    Math::Vector3 z;
    if (featureAxis(g, position, z))
    {
      ThreadMillingOutputFactory factory(m_pOperation);
      if (TPC_s* checker = factory.GetPathChecker())
      {
        ok = bisectModelDepth(checker, g, through, depth);
        // A snapped depth is kept exactly; only an unsnapped one loses the allowance. With
        // allowances 0.3 and 0.2, a bisected depth of 10 becomes 9.5.
        if (ok && !snapDepthToCylinders(feature, depth))
        {
          double allowance[2] = {0.0, 0.0};
          m_pOperation->ask_2d_value(109, allowance);
          // An allowance larger than the depth leaves a depth of nothing, never a negative one.
          depth = std::max(0.0, depth - (allowance[0] + allowance[1]));
        }
      }
    }
  }
  // A drop that met nothing leaves a depth of 0, so a through hole needs the machining feature's
  // depth in its place.
  if (ok && through)
  {
    IFeature* machining = machiningOf(feature);
    if (!machining)
      System::Assert::Failed(__FILE__, __LINE__, "pMachiningFeature!=nullptr");
    else
    {
      double own = 0.0;
      if (machiningDepth(machining, own))
        depth = own;
    }
  }
  return ok;
}

// Builds the checker, the cutter position and two shrunk tools, then leaves the search to
// findContactDistance. The return value says whether the checker and both tools were made, not
// whether the part was touched; a miss comes back in the through flag.
bool VolumeCalculatorInferHoleModelDepth::GetContactPoint(IInProcessFeature* feature, double& depth,
                                                          bool& through)
{
  CMEM_pool_s*  pool    = CMEM_private_create_pool(0, "GetContactPoint");
  TPC_s*        checker = TPC_create(pool, nullptr);
  DRPOS_s*      drive   = DRPOS_create(checker);
  CPOS_s*       cutter  = CPOS_create(checker, drive);
  const double  tol     = EQ_ask_length_tolerance();
  const CUTTER* tool    = m_pOperation ? m_pOperation->ask_cutter() : nullptr;
  TOOL_s *      coarse = nullptr, *fine = nullptr;
  if (tool && CUTTER_ask_type(tool) == kDrillType)
  {
    const bool boringBar = CUTTER_ask_subtype(tool) == kBoringBarSubtype;
    // Shrinking keeps the tool from catching on the walls of a hole of its own size. The coarse
    // copy gives up the tolerance plus 0.03, the fine one much less, so that it can settle closer
    // to where the real tool would.
    coarse               = CUTTER_resize_drill(tool, -tol - kCoarseShrink, boringBar);
    fine                 = CUTTER_resize_drill(tool, -kFineDrillShrink, boringBar);
  }
  else if (tool)
  {
    coarse = CUTTER_resize(tool, -tol - kCoarseShrink);
    fine   = CUTTER_resize(tool, -tol);
  }
  const bool made = checker && coarse && fine;
  if (made)
    depth = findContactDistance(feature, checker, cutter, fine, coarse, pool, through);
  TOOL_delete(coarse);
  TOOL_delete(fine);
  // The pool goes last, since the checker and the geometry lists of the search were made with it.
  CMEM_private_delete_pool(pool);
  return made;
}

// Drops the coarse tool from 1000 above the feature's position and returns the distance from that
// position to where the cutter stops. With the position at Z 0 and a stop at Z -25 the result is
// 25. The early returns give 0 and leave the through flag as the caller set it.
double VolumeCalculatorInferHoleModelDepth::findContactDistance(IInProcessFeature* feature,
                                                                TPC_s* checker, CPOS_s* cutter,
                                                                TOOL_s* fine, TOOL_s* coarse,
                                                                CMEM_pool_s* pool, bool& through)
{
  auto* drilling = dynamic_cast<HoleDrilling*>(m_pOperation);
  auto* g        = dynamic_cast<IFeature*>(feature);
  if (!drilling)
    return 0.0;
  Math::Point3  position;
  Math::Vector3 z;
  if (!featureAxis(g, position, z))
    return 0.0;
  const Math::Point3 start   = position + z * kStartHeight;
  const double       s[3]    = {start.X(), start.Y(), start.Z()};
  const double       up[3]   = {z[0], z[1], z[2]};
  const double       down[3] = {-z[0], -z[1], -z[2]};
  CPOS_set(cutter, s, up, down);
  TPC_set_tool(checker, coarse);

  std::vector<tag_t> faces;
  if (auto* geometry = dynamic_cast<IGeometry*>(feature->GetFeature()))
    geometry->GetFaces(faces);
  RING_header_s* items = FeatureUtils::GetGeomItems(faces, pool, 0.001);
  if (!items || CAMGEOM_ask_list_entities(items).empty())
    return 0.0;

  // The machining feature's own faces are tried first; the cached part geometry is fetched only
  // when they are missed. The list that was hit is remembered, because the second drop needs the
  // same one.
  bool           hit     = TPC_position_cutter(checker, cutter, items);
  RING_header_s* hitList = items;
  if (!hit)
  {
    RING_header_s* cached = drilling->GetCachedPartGeometry(pool);
    if (cached && !CAMGEOM_ask_list_entities(cached).empty())
    {
      hit     = TPC_position_cutter(checker, cutter, cached);
      hitList = cached;
    }
  }
  through = !hit;
  if (!hit)
    return 0.0;
  double contact[3] = {};
  CPOS_ask_point(cutter, contact);
  double distance = (position - Math::Point3(contact[0], contact[1], contact[2])).Length();

  // Touching a face that is not planar, the coarse tool's shrinking may have let it go deeper
  // than the tool itself would: the tool shrunk only by the tolerance comes down again onto it.
  const tag_t touched = CPOS_ask_contact_entity(cutter);
  if (touched != NULL_TAG && VK_face_ask_type(touched) != 4001)
  {
    // The first drop moved the cutter, so it goes back to the start height before the fine tool
    // comes down.
    CPOS_set(cutter, s, up, down);
    TPC_set_tool(checker, fine);
    // If the fine tool misses the face, the coarse distance stands.
    if (TPC_position_cutter_at_entity(checker, cutter, touched, hitList))
    {
      CPOS_ask_point(cutter, contact);
      distance = (position - Math::Point3(contact[0], contact[1], contact[2])).Length();
    }
  }
  return distance;
}

// Halves the range between a free and a colliding depth. Starting at 10 with contact at 6, it
// tests 10 (hit), 5 (free), 7.5 (hit), 6.25 (hit), 5.625 (free) and so on, until the range is at
// most 0.01 after ten halvings. A starting depth that is already free ends the search at once, so
// the result never exceeds it.
bool VolumeCalculatorInferHoleModelDepth::bisectModelDepth(TPC_s* checker, IFeature* feature,
                                                           bool& through, double& depth)
{
  if (!checker || !feature)
  {
    System::Assert::Failed(__FILE__, __LINE__, "pPathChecker != nullptr && pFeature != nullptr");
    return false;
  }
  Math::Point3  position;
  Math::Vector3 z;
  if (!featureAxis(feature, position, z))
    return false;
  const double tol = EQ_ask_number_tolerance();
  // Without a depth to start from, the search reaches down to the machining feature's own depth.
  if (!(depth > tol))
    machiningDepth(machiningOf(dynamic_cast<IInProcessFeature*>(feature)), depth);
  const Math::Point3 top  = position + z * (tol + 2.5);
  double             high = depth, low = 0.0;
  for (int pass = 0;;)
  {
    // The motion stops one tolerance short of the tested depth, so that merely reaching a surface
    // need not count as a collision.
    const Math::Point3 bottom = position - z * (depth - tol);
    if (checkLinearMotion(checker, bottom, top, z) > 0)
    {
      high = depth;
      log("%d: Limit range max to %lf", pass, high);
      through = false;
    }
    else
    {
      low = depth;
      log("%d: Limit range min to %lf", pass, low);
    }
    if (std::fabs(low - high) <= kBisectionTolerance)
    {
      // The lower bound is the deepest position tested free, so the result errs on the shallow
      // side.
      depth = low;
      break;
    }
    ++pass;
    depth = (high + low) / 2.0;
    // Ends the loop even if the range never closes, for instance with a NaN depth.
    if (pass >= kBisectionPasses)
      break;
  }
  return true;
}

// Checks the straight move between the two points. Each motion is copied into a new path so that
// it can carry the feature's axis as its tool axis. Any nonzero result means a collision to the
// bisection.
int VolumeCalculatorInferHoleModelDepth::checkLinearMotion(TPC_s*               checker,
                                                           const Math::Point3&  bottom,
                                                           const Math::Point3&  top,
                                                           const Math::Vector3& axis)
{
  const std::unique_ptr<IMotionPath> linear = createLinearPath(bottom, top);
  std::unique_ptr<IMotionPath>       path   = MotionPathFactory::MakeBufferedPath();
  for (int i = 0; i < linear->AskCount(); ++i)
  {
    PATH_motion_record_s motion = linear->AskMotion(i);
    motion.toolAxis             = {axis[0], axis[1], axis[2]};
    path->AddMotion(motion);
  }
  return CheckMotion(checker, path.get(), 3);
}

int VolumeCalculatorInferHoleModelDepth::CheckMotion(TPC_s* checker, const IMotionPath* path,
                                                     int mask)
{
  CMEM_pool_s* pool =
      CMEM_private_create_pool(0, "VolumeCalculator__TPParametricUtilities__CheckMotion Pool");
  int result = 0;
  // Every event of a buffered path is a motion (event type 100).
  for (int i = 0; path && i < path->AskCount() && result != mask; ++i)
    result |= TPC_check_motion(checker, path->AskMotion(i)) & mask;
  // The bisection passes the same checker in on every pass, so nothing of this check may carry
  // over to the next.
  TPC_reset(checker);
  CMEM_private_delete_pool(pool);
  return result;
}

// Replaces the depth with the first candidate within 0.2 of it. Candidates are the running sums of
// the hole's cylinder depths: for cylinders of 10 and 5, a depth of 14.9 fails against 10 and
// snaps to 15. A step drill adds its base value and the running sum of its step lengths to each.
bool VolumeCalculatorInferHoleModelDepth::snapDepthToCylinders(IInProcessFeature* feature,
                                                               double&            depth)
{
  auto*         asFeature = dynamic_cast<IFeature*>(feature);
  const CUTTER* tool      = getTool(asFeature, m_pOperation);
  if (!tool)
    return false;
  double              base  = 0.0;
  // A tool without steps keeps one candidate per cylinder, with a base of 0.
  int                 count = 1;
  std::vector<double> steps(kMaxCutterSteps, 0.0);
  if (CUTTER_ask_type(tool) == kDrillType && CUTTER_ask_subtype(tool) == kStepDrillSubtype)
  {
    tool->ask_double_value(1177, &base);
    tool->ask_int_value(1190, &count);
    std::vector<double> lengths;
    tool->ask_double_vla(1192, &lengths);
    count = std::clamp(count, 0, kMaxCutterSteps);
    if (static_cast<int>(lengths.size()) < count)
      System::Assert::Failed(__FILE__, __LINE__, "nCutterSteps <= nSize");
    // Copies no more than either vector holds; steps without a length stay 0 and only repeat the
    // previous candidate.
    std::copy_n(lengths.begin(), std::min<size_t>(lengths.size(), steps.size()), steps.begin());
  }
  IFeature* machining  = machiningOf(feature);
  double    cumulative = 0.0;
  for (int k = 1; k <= 6 && machining; ++k)
  {
    HoleAdapter   adapter(machining, UString(("FACES_CYLINDER_" + std::to_string(k)).c_str()));
    IFeatureHole* hole = adapter.GetHole();
    // The first number without a hole ends the search, whereas a cylinder whose depth cannot be
    // read is skipped and adds nothing to the sum.
    if (!hole)
      break;
    double cylinder = 0.0;
    if (!hole->GetDepthValue(cylinder))
      continue;
    cumulative += cylinder;
    double stepped = 0.0;
    for (int j = 0; j < count; ++j)
    {
      // The first candidate has no step length in it; candidate j includes the first j lengths.
      if (j > 0)
        stepped += steps[j - 1];
      const double value = base + stepped + cumulative;
      if (std::fabs(value - depth) <= kSnapDistance)
      {
        log("Rounded depth from %lf to %lf", depth, value);
        depth = value;
        return true;
      }
      // Step lengths only push the candidates deeper, so once one lies beyond the depth the
      // remaining steps cannot match and the next cylinder is tried.
      if (depth + 0.1 < value)
        break;
    }
  }
  return false;
}
} // namespace Vorn::Cam
