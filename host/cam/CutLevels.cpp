/*
 * Keeps one working set of cut levels per operation for the session, loads it from the operation's
 * stored records on first use, and lets callers query and edit it in place. Updating rebuilds the
 * set from planar faces or only refreshes its axis, depending on the range type. Edits and updates
 * change the working set alone; PMOP_write_cut_level_records must follow for them to reach the
 * operation. The level functions depend on the top being at index 0 and on heights falling by more
 * than kHeightTolerance from one level to the next.
 */
#include "cam/CutLevels.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "kernel/qb.h"
#include "om/Store.h"
#include "part/Part.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using namespace Vorn::CamHost;

namespace
{
// Heights no further apart than this count as one level, both when faces are merged and when
// levels are edited.
constexpr double kHeightTolerance = 1e-6;
constexpr int    kHeaderValues    = 6; // origin, normal
// The stored form is a flat list of doubles, a header and then a group per level: two levels take
// 6 + 2 * 5 = 16 values.
constexpr int    kLevelValues     = 5; // type, point, depth per cut

// Working sets by operation tag. A session reset clears the map and destroys the sets, so a CLV_s
// pointer must not be kept across one.
std::map<tag_t, std::unique_ptr<CLV_s>>& working()
{
  static std::map<tag_t, std::unique_ptr<CLV_s>> levels;
  // The static initialiser adds the hook once, however often working is called. The hook's own
  // call to working happens later, when both statics are complete.
  static const bool                              hooked = []
  {
    Vorn::OM::AddSessionResetHook([] { working().clear(); });
    return true;
  }();
  (void)hooked;
  return levels;
}

double dot(const std::array<double, 3>& a, const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Signed distance along the normal from the origin, given a unit normal: origin z 5, normal +Z and
// point z 12 give 7.
double heightOf(const CLV_s* levels, const double point[3])
{
  const double d[3] = {point[0] - levels->origin[0], point[1] - levels->origin[1],
                       point[2] - levels->origin[2]};
  return dot(levels->normal, d);
}

double heightOf(const CLV_s* levels, const CLV_level_s& level)
{
  return heightOf(levels, level.point.data());
}

// Inverse of heightOf for a unit normal. The result lies on the axis line through the origin, so a
// face's sideways position is not kept.
std::array<double, 3> pointAt(const CLV_s* levels, double height)
{
  return {levels->origin[0] + height * levels->normal[0],
          levels->origin[1] + height * levels->normal[1],
          levels->origin[2] + height * levels->normal[2]};
}

void takeToolAxis(PMOP* operation, CLV_s* levels)
{
  double axis[3];
  operation->ask_tool_axis(axis);
  levels->normal = {axis[0], axis[1], axis[2]};
}

// Heights of the planar faces of the part geometry whose outward normal is the tool axis.
std::vector<double> floorHeights(const PMOP* operation, const CLV_s* levels)
{
  std::vector<double> heights;
  double              kernelToPart = 1.0, partToKernel = 1.0;
  // Plane locations come in kernel units and are scaled to part units below; the plane's axis is a
  // direction and needs no scaling.
  PART_ask_ov_scale_factors(operation->Tag(), &kernelToPart, &partToKernel);
  for (const tag_t entity : operation->GetGeometry(3000, -1, -1))
  {
    int cls = 0;
    if (QB_ENTITY_ask_class(entity, &cls) != QB_ERROR_no_errors)
      continue;
    // A face counts by itself and a body through all its faces; entities of other classes leave
    // this list empty and add nothing.
    std::vector<QB_FACE_t> faces;
    if (cls == QB_CLASS_face)
      faces.push_back(entity);
    else if (cls == QB_CLASS_body)
    {
      int        n    = 0;
      QB_FACE_t* list = nullptr;
      if (QB_BODY_ask_faces(entity, &n, &list) == QB_ERROR_no_errors)
        faces.assign(list, list + n);
      QB_MEMORY_free(list);
    }
    for (const QB_FACE_t face : faces)
    {
      QB_SURF_t surf        = QB_ENTITY_null;
      logical   orientation = true;
      int       surfClass   = 0;
      if (QB_FACE_ask_oriented_surf(face, &surf, &orientation) != QB_ERROR_no_errors ||
          QB_ENTITY_ask_class(surf, &surfClass) != QB_ERROR_no_errors ||
          surfClass != QB_CLASS_plane)
        continue;
      QB_PLANE_sf_t plane{};
      if (QB_PLANE_ask(surf, &plane) != QB_ERROR_no_errors)
        continue;
      const double* axis   = plane.basis_set.axis.coord;
      // A false orientation means the face normal is opposite to the plane's axis. With the tool
      // axis +Z, a plane axis of -Z and orientation false, facing is -1 * -1 = 1, so the face
      // counts as a floor.
      const double  facing = (orientation ? 1.0 : -1.0) * dot(levels->normal, axis);
      // For unit vectors this allows a tilt of about 4.5e-5 radians, enough for rounding but not
      // for a sloped face.
      if (facing < 1.0 - 1e-9)
        continue;
      const double* at       = plane.basis_set.location.coord;
      const double  point[3] = {at[0] * kernelToPart, at[1] * kernelToPart, at[2] * kernelToPart};
      heights.push_back(heightOf(levels, point));
    }
  }
  // Sorting must come first, because unique compares only neighbours: 10, 4, 10 becomes 10, 10, 4
  // and then 10, 4. Of nearly equal heights the highest stays.
  std::sort(heights.begin(), heights.end(), std::greater<>());
  heights.erase(std::unique(heights.begin(), heights.end(),
                            [](double a, double b)
                            { return std::fabs(a - b) <= kHeightTolerance; }),
                heights.end());
  return heights;
}

bool inRange(int value, int lowest, int highest)
{
  return value >= lowest && value <= highest;
}
} // namespace

CLV_s* PMOP_ask_cut_levels(PMOP* operation)
{
  if (!operation)
    return nullptr;
  // A reference into a std::map stays valid when other entries are added, so slot can be used
  // across the calls below.
  auto& slot = working()[operation->Tag()];
  if (!slot)
  {
    // The slot must be filled before the records are read: PMOP_read_cut_level_records calls this
    // function again and would recurse without end on an empty slot. The tool axis is the starting
    // normal, which well-formed records then replace.
    slot = std::make_unique<CLV_s>();
    takeToolAxis(operation, slot.get());
    PMOP_read_cut_level_records(operation);
  }
  return slot.get();
}

void PMOP_read_cut_level_records(PMOP* operation)
{
  if (!operation)
    return;
  CLV_s*              levels = PMOP_ask_cut_levels(operation);
  std::vector<double> records;
  operation->ask_double_vla(kParamClvRecords, &records);
  // Accepts 6, 11, 16 and so on; 17 values are refused as a whole. The size test comes first
  // because the unsigned subtraction would wrap for a shorter list. Refused records empty the
  // levels but leave origin and normal as they were.
  if (records.size() < kHeaderValues || (records.size() - kHeaderValues) % kLevelValues != 0)
  {
    levels->levels.clear();
    return;
  }
  std::copy_n(records.begin(), 3, levels->origin.begin());
  std::copy_n(records.begin() + 3, 3, levels->normal.begin());
  levels->levels.clear();
  for (std::size_t i = kHeaderValues; i < records.size(); i += kLevelValues)
  {
    CLV_level_s level;
    level.type        = static_cast<int>(records[i]);
    level.point       = {records[i + 1], records[i + 2], records[i + 3]};
    level.depthPerCut = records[i + 4];
    levels->levels.push_back(level);
  }
}

// Writes the same layout that the reader expects, so the two must change together. Without levels
// just the six header values are stored.
void PMOP_write_cut_level_records(PMOP* operation)
{
  if (!operation)
    return;
  const CLV_s*        levels = PMOP_ask_cut_levels(operation);
  std::vector<double> records(levels->origin.begin(), levels->origin.end());
  records.insert(records.end(), levels->normal.begin(), levels->normal.end());
  for (const CLV_level_s& level : levels->levels)
    records.insert(records.end(), {static_cast<double>(level.type), level.point[0], level.point[1],
                                   level.point[2], level.depthPerCut});
  operation->set_double_vla(kParamClvRecords, static_cast<int>(records.size()), records.data());
}

bool PMOP_update_cut_levels(PMOP* operation)
{
  CLV_s* levels = PMOP_ask_cut_levels(operation);
  if (!levels)
    return false;
  // Work goes on in a copy, so a false return leaves the live set untouched, its normal included.
  // The final assignment fills the existing object, which keeps pointers that callers hold valid.
  CLV_s next = *levels;
  // The origin and, for range types 1 and 2, the level points stay; their heights are then
  // measured along the new axis.
  takeToolAxis(operation, &next);
  if (PMOP_ask_clv_range_type(operation) == 0)
  {
    const double              step    = PMOP_ask_global_depth_per_cut(operation);
    const std::vector<double> heights = floorHeights(operation, &next);
    // Written as a negated comparison so that a NaN step is refused as well.
    if (heights.empty() || !(step > 0.0))
      return false;
    next.levels.clear();
    for (std::size_t i = 0; i < heights.size(); ++i)
    {
      CLV_level_s level;
      // Heights 20, 12 and 0 with step 5 give a top at 20 with depth 0, then range bottoms at 12
      // and 0 with depth 5 each.
      level.type        = i == 0 ? kClvLevelTop : kClvLevelGeometry;
      level.point       = pointAt(&next, heights[i]);
      level.depthPerCut = i == 0 ? 0.0 : step;
      next.levels.push_back(level);
    }
  }
  *levels = next;
  return true;
}

int PMOP_ask_clv_range_type(const PMOP* operation)
{
  return operation ? operation->ask_int_value(kParamClvRangeType) : 0;
}
// The tests run from left to right, so a null operation or a value out of range never reaches the
// parameter. The other setters here work the same way.
bool PMOP_set_clv_range_type(PMOP* operation, int type)
{
  return operation && inRange(type, 0, 2) && operation->set_int_value(kParamClvRangeType, type);
}
int PMOP_ask_clv_range_subdiv_type(const PMOP* operation)
{
  return operation ? operation->ask_int_value(kParamClvSubdiv) : 0;
}
bool PMOP_set_clv_range_subdiv_type(PMOP* operation, int type)
{
  return operation && inRange(type, 0, 2) && operation->set_int_value(kParamClvSubdiv, type);
}
int PMOP_ask_cdepty(const PMOP* operation)
{
  return operation ? operation->ask_int_value(kParamClvCdepty) : 0;
}
bool PMOP_set_cdepty(PMOP* operation, int type)
{
  return operation && inRange(type, 0, 4) && operation->set_int_value(kParamClvCdepty, type);
}
double PMOP_ask_global_depth_per_cut(const PMOP* operation)
{
  return operation ? operation->ask_double_value(kParamClvGlobalDpc) : 0.0;
}
bool PMOP_set_global_depth_per_cut(PMOP* operation, double depth)
{
  return operation && std::isfinite(depth) && depth > 0.0 &&
         operation->set_double_value(kParamClvGlobalDpc, depth);
}
tag_t PMOP_ask_feature(const PMOP* operation)
{
  tag_t feature = NULL_TAG;
  // Asks whether the parameter is defined before reading it, so an operation without a feature
  // answers NULL_TAG.
  if (operation && operation->IsIndexDefined(kParamClvFeature))
    operation->ask_eid_value(kParamClvFeature, &feature);
  return feature;
}
void PMOP_set_feature(PMOP* operation, tag_t feature)
{
  if (!operation)
    return;
  // Clearing stores an empty tag list instead of a null tag.
  if (feature == NULL_TAG)
    operation->set_tag_vla(kParamClvFeature, {});
  else
    operation->set_eid_value(kParamClvFeature, feature);
}

// levels must not be null here; the count-based queries below do accept null.
void CLV__ask_normal(const CLV_s* levels, double normal[3])
{
  std::copy(levels->normal.begin(), levels->normal.end(), normal);
}
int CLV__ask_num_levels(const CLV_s* levels)
{
  return levels ? static_cast<int>(levels->levels.size()) : 0;
}
int CLV__ask_top_level(const CLV_s* levels)
{
  return CLV__ask_num_levels(levels) > 0 ? 0 : -1;
}
int CLV__ask_bottom_level(const CLV_s* levels)
{
  return CLV__ask_num_levels(levels) - 1;
}
bool CLV__ask_level_point(const CLV_s* levels, int level, double point[3])
{
  if (level < 0 || level >= CLV__ask_num_levels(levels))
    return false;
  std::copy(levels->levels[level].point.begin(), levels->levels[level].point.end(), point);
  return true;
}
// An index outside the list answers 0.0, which is also a possible height, so callers that need the
// difference must check the index.
double CLV__ask_level_z(const CLV_s* levels, int level)
{
  if (level < 0 || level >= CLV__ask_num_levels(levels))
    return 0.0;
  return heightOf(levels, levels->levels[level]);
}
double CLV__ask_level_depth_per_cut(const CLV_s* levels, int level)
{
  if (level < 0 || level >= CLV__ask_num_levels(levels))
    return 0.0;
  return levels->levels[level].depthPerCut;
}
// Depth 0 is accepted and means that the range is cut in one step straight to its bottom.
bool CLV__set_level_depth_per_cut(CLV_s* levels, int level, double depth)
{
  if (level < 0 || level >= CLV__ask_num_levels(levels) || !std::isfinite(depth) || depth < 0.0)
    return false;
  levels->levels[level].depthPerCut = depth;
  return true;
}

// A level may move only strictly between its neighbours: with heights 10, 6 and 0, level 1 can go
// to 3 but not to 0 or 10. The top has no upper limit and the last level no lower one. Null levels
// count as 0 levels and fail the index test.
bool CLV__edit_level(CLV_s* levels, int level, int type, const double point[3], double depth)
{
  const int count = CLV__ask_num_levels(levels);
  if (level < 0 || level >= count || !point || !std::isfinite(depth) || depth < 0.0)
    return false;
  const double height = heightOf(levels, point);
  if (!std::isfinite(height) ||
      (level > 0 && height >= CLV__ask_level_z(levels, level - 1) - kHeightTolerance) ||
      (level + 1 < count && height <= CLV__ask_level_z(levels, level + 1) + kHeightTolerance))
    return false;
  levels->levels[level] = {type, {point[0], point[1], point[2]}, depth};
  return true;
}

bool CLV__add_level(CLV_s* levels, int type, const double point[3], double depth)
{
  if (!levels || !point || levels->levels.empty() || !std::isfinite(depth) || depth < 0.0)
    return false;
  const double height = heightOf(levels, point);
  if (!std::isfinite(height) || height >= CLV__ask_level_z(levels, 0) - kHeightTolerance)
    return false;
  // Starts below the top and stops at the first lower level, which is where the new one goes:
  // adding 4 to 10, 6, 0 inserts it before 0. Reaching the end appends it as the new bottom.
  auto at = levels->levels.begin() + 1;
  for (; at != levels->levels.end(); ++at)
  {
    const double h = heightOf(levels, *at);
    if (std::fabs(h - height) <= kHeightTolerance)
      return false;
    if (h < height)
      break;
  }
  levels->levels.insert(at, CLV_level_s{type, {point[0], point[1], point[2]}, depth});
  return true;
}

// The range below then starts at the level above the removed one and keeps its own depth per cut,
// so its cuts may shift.
bool CLV__remove_level(CLV_s* levels, int level)
{
  if (level < 1 || level >= CLV__ask_num_levels(levels))
    return false;
  levels->levels.erase(levels->levels.begin() + level);
  return true;
}

// A top at 10 and a bottom at 5 with step 2 give 10, 8, 6, 5. Each bottom is cut exactly, whatever
// the step, and is the start of the next range. The top's own depth is not used.
std::vector<double> CLV__ask_cut_heights(const CLV_s* levels)
{
  std::vector<double> heights;
  if (CLV__ask_num_levels(levels) == 0)
    return heights;
  double above = CLV__ask_level_z(levels, 0);
  heights.push_back(above);
  for (int i = 1; i < CLV__ask_num_levels(levels); ++i)
  {
    const double bottom = CLV__ask_level_z(levels, i);
    const double step   = levels->levels[i].depthPerCut;
    // The tolerance keeps rounding in the repeated subtraction from adding a second cut almost at
    // the bottom.
    if (step > 0.0)
      for (double h = above - step; h > bottom + kHeightTolerance; h -= step)
        heights.push_back(h);
    heights.push_back(bottom);
    above = bottom;
  }
  return heights;
}

namespace Vorn::CamHost
{
void DefineCutLevelParameters()
{
  auto row = [](int index, const char* name, int type)
  {
    ParamDescriptor d;
    d.index = index;
    d.name  = name;
    d.type  = type;
    return d;
  };
  // The integer parameters default to 0, so an operation starts with automatic ranges; the depth,
  // feature and records rows carry no default.
  auto withInt = [&](int index, const char* name)
  {
    ParamDescriptor d   = row(index, name, kParamInteger);
    d.hasDefault        = true;
    d.defaultValue.ints = {0};
    return d;
  };
  PARAM_define_class_params(PMOP::ThisClassId,
                            {withInt(kParamClvMethod, "Cut Level Method"),
                             withInt(kParamClvRangeType, "Cut Level Range Type"),
                             withInt(kParamClvSubdiv, "Cut Range Subdivide Type"),
                             withInt(kParamClvCdepty, "Cut Depth Type"),
                             row(kParamClvGlobalDpc, "Global Depth Per Cut", kParamDoubleUnit),
                             row(kParamClvFeature, "Cut Level Feature", kParamTag),
                             row(kParamClvRecords, "Cut Level Records", kParamDoubleList)});
}
} // namespace Vorn::CamHost
