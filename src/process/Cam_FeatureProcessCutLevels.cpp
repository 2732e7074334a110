// The cut levels of a created planar-milling operation from the rule engine: the cut-level method
// of a planar-mill cut level, or the top and the ranges of a z-level cut level, measured along
// the cut levels' axis from the highest feature of the operation's feature group.
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_AddOnReferences.h"
#include "process/Cam_FeatureGroupServices.h"
#include "process/Cam_RunRecObjectExchanger.h"

#include "cam/CutLevels.h"
#include "cam/Opr.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmRecObjectExchanger.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "foundation/Cam_IFeature.h"
#include "sys/Debug.h"
#include "sys/L10N.h"
#include "sys/Tolerance.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace Vorn::Cam
{
namespace
{
constexpr int kCutLevelKind            = 15;
constexpr int kSelectCutLevels         = 4;
constexpr int kOperationGeometryParent = 2;

constexpr const char* kContext = "Manufacturing: Create Feature Process -> Rule Based";
constexpr const char* kRange   = "ZLevelRange";

// Depths closer than this are one range.
constexpr double kSameDepth = 1e-10;

// Tells range objects from the cut level itself in the parallel id and class lists. Both the
// choice of the cut level in SetCutLevels and the loops that collect ranges rest on this test.
bool isRange(const std::string& className)
{
  return AddOnClassName(className) == kRange;
}

// A point and a direction to measure along. Height projects a point onto the axis, so its result
// is a true length when the axis has unit length: with origin (0,0,10) and axis (0,0,1), the point
// (5,5,30) has height 20.
struct Frame
{
  double origin[3] = {0.0, 0.0, 0.0};
  double axis[3]   = {0.0, 0.0, 1.0};

  double Height(const double point[3]) const
  {
    return (point[0] - origin[0]) * axis[0] + (point[1] - origin[1]) * axis[1] +
           (point[2] - origin[2]) * axis[2];
  }
  // A negative distance goes against the axis: from (5,5,30) along (0,0,1) by -12 gives (5,5,18).
  // Range bottoms are found this way.
  void Along(const double from[3], double distance, double to[3]) const
  {
    for (int i = 0; i < 3; ++i)
      to[i] = from[i] + distance * axis[i];
  }
};

// The feature group of the operation: its geometry parent, or that parent's parent.
FeatureGeometry* featureGroupOf(const OPR* operation)
{
  const PARAM* parent = operation->ask_nth_parent(kOperationGeometryParent);
  // Looks at two nodes at most, the parent and the one above it, and stops early at a null parent.
  for (int up = 0; parent && up < 2; ++up, parent = parent->ask_parent())
    if (FeatureGroupServices::IsFeatureGroup(parent))
      return dynamic_cast<FeatureGeometry*>(const_cast<PARAM*>(parent));
  return nullptr;
}

// The highest feature position of the operation's feature group along the frame's axis; false
// when no feature gives one (with needAxis, a feature must also give its axis).
bool highestFeature(const OPR* operation, const Frame& frame, bool needAxis, double point[3])
{
  FeatureGeometry* group = featureGroupOf(operation);
  if (!group)
    return false;
  std::vector<IFeature*> features;
  group->GetFeatures(features);
  // Starts below any realistic height, so features at negative heights can win too.
  double highest = -1e19;
  bool   found   = false;
  for (const IFeature* feature : features)
  {
    Math::Point3  position;
    Math::Vector3 axis;
    // The axis is asked for only to see whether the feature has one; its value plays no part in
    // the height.
    if (!feature || !feature->GetPosition(position) || (needAxis && !feature->GetAxisZ(axis)))
      continue;
    const double at[3]  = {position[0], position[1], position[2]};
    const double height = frame.Height(at);
    // The strict comparison keeps the first of several features at the same height. The point is
    // written only here, so after a false result the caller has to fill it.
    if (height > highest)
    {
      highest = height;
      for (int i = 0; i < 3; ++i)
        point[i] = at[i];
      found = true;
    }
  }
  return found;
}

// The top level becomes one given at the point (made when the levels have none yet).
void setTop(CLV_s* levels, const double point[3])
{
  const CLV_level_s top{CamHost::kClvLevelGiven, {point[0], point[1], point[2]}, 0.0};
  // Only the first level is replaced; the levels below it keep their points and depths per cut.
  if (levels->levels.empty())
    levels->levels.push_back(top);
  else
    levels->levels.front() = top;
}

// Copies the origin and normal, so the frame stays as it was while the levels are edited
// afterwards.
Frame frameOf(const CLV_s* levels)
{
  Frame frame;
  for (int i = 0; i < 3; ++i)
  {
    frame.origin[i] = levels->origin[static_cast<std::size_t>(i)];
    frame.axis[i]   = levels->normal[static_cast<std::size_t>(i)];
  }
  return frame;
}

// The current top point; the origin when the levels have none.
void currentTop(const CLV_s* levels, const Frame& frame, double point[3])
{
  if (!CLV__ask_level_point(levels, CLV__ask_top_level(levels), point))
    for (int i = 0; i < 3; ++i)
      point[i] = frame.origin[i];
}

// The operation's levels as it stores them, brought up to date; null (with the debug line) when
// it has none.
CLV_s* workingLevels(PMOP* operation, const FeatureProcessDebug* debug)
{
  // The levels belong to the operation and are edited in place; the callers get no copy to
  // release.
  CLV_s* levels = PMOP_ask_cut_levels(operation);
  if (!levels)
  {
    FeatureProcessDebug::Print(debug, 4,
                               "Failed to retrieve the Cut Levels object from the operation %s.",
                               operation->GetName().str().c_str());
    return nullptr;
  }
  // The stored records are read before the update. Edits made afterwards are put back into records
  // by SetZLevelCutLevels, once the range methods return true.
  PMOP_read_cut_level_records(operation);
  PMOP_update_cut_levels(operation);
  return levels;
}

const char* skippedRangesText()
{
  // The static string keeps the returned pointer valid after the call and limits the lookup to the
  // first use. The %s stays in the text for Print to fill.
  static const std::string text = System::L10N::Localize(
      kContext, "CAMFeatureProcessCutRangeObjectSkipMsg",
      "All Cut Range Object were skipped in the operation %s because the Range Type is set to "
      "Automatic.",
      nullptr, nullptr);
  return text.c_str();
}
} // namespace

// Either hands the whole job to the engine's exchanger or, with the flag at another value than 1,
// picks the cut level object here and passes it to the method for its kind.
bool FeatureProcessGeneration::SetCutLevels(OPR* operation, const std::string& id)
{
  if (!operation)
    return false;
  if (RDEBUG_ask_flag("Cam_RefactorCreateFeatureProcessStepCL", 1) == 1)
  {
    FbmEngine* engine = m_processGeneration.GetFbmEngine();
    if (!engine)
      return true;
    // The exchanger reads the rule objects of this generation's rule engine; the engine keeps
    // its own exchanger for its later generations.
    const RunRecObjectExchanger exchanger(engine, m_processGeneration.GetRuleEngine());
    // The exchanger made above lives until this block ends, so it is in place for the whole
    // export. The export's own result does not change what is returned.
    if (engine->getRecObjectExchanger())
      ExportOperationAddOns(operation, id, kSelectCutLevels);
    return true;
  }

  std::vector<std::string> ids, classNames;
  if (!GetAddOnReferences(m_processGeneration, id, "CutLevel", ids, classNames))
    return false;
  const std::string name = operation->GetName().str();
  if (!dynamic_cast<PMOP*>(operation))
  {
    FeatureProcessDebug::Print(&m_debug, 4,
                               "Warning: the operation %s can not have any Cut Levels objects.",
                               name.c_str());
    return false;
  }
  // The first object that is not a range is the cut level. For a range, a ZLevelBase and another
  // range, chosen stops at 1, and ids[1] is the matching object because both lists run in
  // parallel.
  std::size_t chosen = 0;
  while (chosen < classNames.size() && isRange(classNames[chosen]))
    ++chosen;
  // Reached when the list holds nothing but ranges, or nothing at all.
  if (chosen == classNames.size())
  {
    FeatureProcessDebug::Print(
        &m_debug, 4,
        "Warning: there is no Cut Levels Object that could be assigned into the operation %s.",
        name.c_str());
    return false;
  }
  // The z-level method gets the full lists because it still has to find the ranges in them; a
  // planar-mill cut level has no use for them.
  if (AddOnClassName(classNames[chosen]) == "ZLevelBase")
    return SetZLevelCutLevels(operation, ids[chosen], ids, classNames);
  return SetPlanarMillCutLevels(operation, ids[chosen]);
}

bool FeatureProcessGeneration::SetPlanarMillCutLevels(OPR* operation, const std::string& cutLevel)
{
  // The method comes as text and is stored as a number: "3" and "3 abc" both give 3, and a text
  // without a leading number gives 0.
  std::string method;
  // The method is read before anything is written, so when it is missing the operation keeps its
  // current cut level parameters.
  if (!m_processGeneration.GetValueText(kCutLevelKind, cutLevel.c_str(), "PARAM_cutlevel_method",
                                        method))
  {
    FeatureProcessDebug::Print(&m_debug, 4,
                               "Failed to create the PlanarMill Cut Levels Object in the operation "
                               "%s.",
                               operation->GetName().str().c_str());
    return false;
  }
  // The leading decimal digits, as the host's own readers of such texts take them.
  operation->set_int_value(CamHost::kParamClvMethod, std::atoi(method.c_str()));
  SetParamParameters(kCutLevelKind, operation, cutLevel);
  return true;
}

bool FeatureProcessGeneration::SetZLevelCutLevels(OPR* operation, const std::string& cutLevel,
                                                  const std::vector<std::string>& ids,
                                                  const std::vector<std::string>& classNames)
{
  auto* pmop = dynamic_cast<PMOP*>(operation);
  if (!pmop)
    return false;
  // The rule's parameters and units go in before the range type is asked, so the switch below
  // works with the operation as the rule has set it.
  SetParamParameters(kCutLevelKind, operation, cutLevel);
  SetParamUnits(kCutLevelKind, operation, cutLevel);

  const int         rangeType  = PMOP_ask_clv_range_type(pmop);
  // Remembered before the levels are touched, because the end of the method puts a missing feature
  // back to missing.
  const bool        hadFeature = PMOP_ask_feature(pmop) != NULL_TAG;
  const std::string name       = operation->GetName().str();
  bool              result     = true;
  switch (rangeType)
  {
  // With range type 0 the rule's ranges are not used. The loop only looks for one, so the message
  // appears once however many there are.
  case 0:
    for (const std::string& className : classNames)
      if (isRange(className))
      {
        FeatureProcessDebug::Print(&m_debug, 1, skippedRangesText(), name.c_str());
        break;
      }
    break;
  case 1:
    // Subdivision type 2 is kept for a PMOP_zl operation only. Others fall back to 0 with a
    // warning, and their ranges are still set.
    if (PMOP_ask_clv_range_subdiv_type(pmop) == 2 && !dynamic_cast<PMOP_zl*>(pmop))
    {
      PMOP_set_clv_range_subdiv_type(pmop, 0);
      FeatureProcessDebug::Print(
          &m_debug, 4,
          "Warning : The clv Range subdiv type couldn't be 'Optimized' in the operation %s!",
          name.c_str());
    }
    // The ranges are changed in the levels object first; writing the records stores them with the
    // operation. When there are no levels nothing is written, yet the result stays true.
    if (SetUserRanges(pmop, cutLevel, ids, classNames))
      PMOP_write_cut_level_records(pmop);
    break;
  case 2:
    if (SetSingleRange(pmop, cutLevel, ids, classNames))
      PMOP_write_cut_level_records(pmop);
    break;
  default:
    FeatureProcessDebug::Print(
        &m_debug, 4, "Failed to retrieve the clv range type from the operation %s.", name.c_str());
    result = false;
    break;
  }
  // An operation that came without a feature leaves without one, whatever the steps above
  // attached.
  if (!hadFeature)
    PMOP_set_feature(pmop, NULL_TAG);
  return result;
}

// Replaces all ranges below the top by those of the rule, each measured from the top level and not
// from the range before it.
bool FeatureProcessGeneration::SetUserRanges(PMOP* operation, const std::string& cutLevel,
                                             const std::vector<std::string>& ids,
                                             const std::vector<std::string>& classNames)
{
  CLV_s* levels = workingLevels(operation, &m_debug);
  if (!levels)
    return false;
  const Frame frame = frameOf(levels);

  // The height TopZc counts from: the highest feature that has both position and axis, or else the
  // current top.
  double base[3];
  if (!highestFeature(operation, frame, true, base))
    currentTop(levels, frame, base);
  double top[3];
  double topZc = 0.0;
  // With the highest feature at height 20 and TopZc 5, the top goes to 25. Without TopZc the base
  // is not used and the current top stays.
  if (m_processGeneration.GetDoubleParameter(kCutLevelKind, cutLevel.c_str(), "TopZc", topZc))
  {
    frame.Along(base, topZc, top);
    setTop(levels, top);
  }
  else
    currentTop(levels, frame, top);

  // Ascending depth, whatever order the rule gave the ranges in.
  std::map<double, double> ranges;
  for (std::size_t i = 0; i < ids.size() && i < classNames.size(); ++i)
  {
    double depth = 0.0;
    if (!isRange(classNames[i]) ||
        !m_processGeneration.GetDoubleParameter(kCutLevelKind, ids[i].c_str(), "RangeDepth", depth))
      continue;
    // The map alone would merge only exactly equal depths, so near ones are searched for. Of 10
    // and 10.00000000001 the first given is kept, along with its depth per cut.
    bool seen = false;
    for (const auto& [known, perCut] : ranges)
      if (std::fabs(known - depth) <= kSameDepth)
        seen = true;
    if (seen)
      continue;
    double perCut = 0.0;
    if (!m_processGeneration.GetDoubleParameter(kCutLevelKind, ids[i].c_str(), "DepthPerCut",
                                                perCut))
      perCut = PMOP_ask_global_depth_per_cut(operation);
    ranges.emplace(depth, perCut);
  }
  // When the rule gives no usable range, the existing levels below the top are left alone.
  if (!ranges.empty())
  {
    // The ranges need a top level at index 0 above them, so one is made if the list is still
    // empty.
    if (levels->levels.empty())
      setTop(levels, top);
    // Removes from the last level up to index 1, so the indices still to come stay valid and the
    // top survives: with four levels, 3, 2 and 1 go.
    for (int n = CLV__ask_num_levels(levels) - 1; n >= 1; --n)
      CLV__remove_level(levels, n);
    // Depths 30 and 10 are added as 10, then 30. From a top at height 25 their bottoms lie at 15
    // and -5.
    for (const auto& [depth, perCut] : ranges)
    {
      double bottom[3];
      frame.Along(top, -depth, bottom);
      CLV__add_level(levels, CamHost::kClvLevelGiven, bottom, perCut);
    }
  }
  return true;
}

// Sets one range below the top, from the first usable range object. Unlike SetUserRanges, it
// accepts features without an axis and applies TopZc only when a feature gives a height.
bool FeatureProcessGeneration::SetSingleRange(PMOP* operation, const std::string& cutLevel,
                                              const std::vector<std::string>& ids,
                                              const std::vector<std::string>& classNames)
{
  CLV_s* levels = workingLevels(operation, &m_debug);
  if (!levels)
    return false;
  const Frame frame = frameOf(levels);

  double topZc = 0.0;
  if (m_processGeneration.GetDoubleParameter(kCutLevelKind, cutLevel.c_str(), "TopZc", topZc))
  {
    double highest[3];
    if (highestFeature(operation, frame, false, highest))
    {
      double top[3];
      frame.Along(highest, topZc, top);
      setTop(levels, top);
    }
  }
  double top[3];
  // Read after TopZc has been applied, so the range depth counts from the new top.
  currentTop(levels, frame, top);

  for (std::size_t i = 0; i < ids.size() && i < classNames.size(); ++i)
  {
    double depth = 0.0;
    if (!isRange(classNames[i]) ||
        !m_processGeneration.GetDoubleParameter(kCutLevelKind, ids[i].c_str(), "RangeDepth",
                                                depth) ||
        std::fabs(depth) <= EQ_ask_length_tolerance())
      continue;
    double bottom[3];
    frame.Along(top, -depth, bottom);
    // The starting value is the depth per cut of the range already there, or the operation's
    // global one; the rule's DepthPerCut is read over it.
    double perCut = CLV__ask_num_levels(levels) > 1 ? CLV__ask_level_depth_per_cut(levels, 1)
                                                    : PMOP_ask_global_depth_per_cut(operation);
    m_processGeneration.GetDoubleParameter(kCutLevelKind, ids[i].c_str(), "DepthPerCut", perCut);
    if (levels->levels.empty())
      setTop(levels, top);
    // An existing first range is edited in place, and levels after index 1 are not touched.
    if (CLV__ask_num_levels(levels) > 1)
      CLV__edit_level(levels, 1, CamHost::kClvLevelGiven, bottom, perCut);
    else
      CLV__add_level(levels, CamHost::kClvLevelGiven, bottom, perCut);
    break;
  }
  // True even without a usable range, so a top moved by TopZc still gets written to the records.
  return true;
}
} // namespace Vorn::Cam
