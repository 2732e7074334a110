/*
 * Turns the features of a hole-milling operation into a tool path, using a table of callbacks that
 * must be installed first. The answers for all features are collected before the path object is
 * made, and each usable hole then adds three moves: to clearance, to depth and to retract.
 * Separately, a map keyed by operation tag holds one opaque data block per operation together with
 * the function that frees it. The parameter rows of HMOP are defined at the end.
 */
#include "cam/Hmop.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/PathEntity.h"
#include "cam/ToolPath.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <map>

using namespace Vorn::CamHost;

namespace
{
HMOP_path_services& services()
{
  static HMOP_path_services table;
  return table;
}

// With a release function the entry is responsible for freeing its data; without one the data is
// just forgotten when the entry goes.
struct Cache
{
  void* data             = nullptr;
  void (*release)(void*) = nullptr;
};
std::map<tag_t, Cache>& caches()
{
  static std::map<tag_t, Cache> held;
  return held;
}

void appendMove(PATH_entity* path, tag_t part, int type, const double point[3],
                const double axis[3])
{
  PATH_motion_record_s record;
  for (int i = 0; i < 3; ++i)
  {
    record.end[static_cast<std::size_t>(i)]      = point[i];
    record.toolAxis[static_cast<std::size_t>(i)] = axis[i];
  }
  path->add_event(PATH_create_motion(part, type, record));
}

// Single doubles with a unit get part units, while plain doubles, pairs and triples get none: the
// clearance 3.0 of row 5202 is a length in part units, the tolerance pair of row 109 is unitless.
ParamDescriptor withDoubles(int index, const char* name, int type, std::vector<double> values)
{
  ParamDescriptor d      = ParamRow(index, name, type);
  d.hasDefault           = true;
  d.defaultValue.doubles = std::move(values);
  d.defaultValue.unit =
      type == kParamDouble || type == kParamTwoDoubles || type == kParamThreeDoubles
          ? kUnitNone
          : kUnitPartUnits;
  return d;
}
} // namespace

void HMOP_set_path_services(const HMOP_path_services& table)
{
  // The table is copied, so the caller's own may go away afterwards.
  services() = table;
}

const HMOP_path_services& HMOP_ask_path_services()
{
  return services();
}

bool HMOP_generate_tool_path(OPR* operation)
{
  const HMOP_path_services& s = services();
  // Five callbacks are required; release is optional and is tested where it is called.
  if (!operation || !operation->IsOfClass(HMOP::ThisClassId) || !s.askFeatures || !s.askHoleAxis ||
      !s.askCutDepthPoint || !s.askClearance || !s.askRetract)
    return false;
  struct Hole
  {
    double axis[3], clearance[3], depth[3], retract[3];
  };
  std::vector<Hole> holes;
  // The destructor calls release on each exit from here on, including the return without holes,
  // and after the path has been handed to the operation. Calls refused above do not reach it.
  struct Release
  {
    OPR*                      operation;
    const HMOP_path_services& s;
    ~Release()
    {
      if (s.release)
        s.release(operation);
    }
  } release{operation, s};
  for (const tag_t feature : s.askFeatures(operation))
  {
    Hole hole{};
    // A feature counts only when all four answers succeed, and the first failure skips the
    // remaining calls. Of four features with one failing, three holes remain and the path gets
    // nine moves.
    if (s.askHoleAxis(operation, feature, hole.axis) &&
        s.askClearance(operation, feature, hole.clearance) &&
        s.askCutDepthPoint(operation, feature, hole.depth) &&
        s.askRetract(operation, feature, hole.retract))
      holes.push_back(hole);
  }
  // Leaving before a path is created keeps whatever tool path the operation already has.
  if (holes.empty())
    return false;
  const tag_t  part = PART_ask_part_of_object_p(operation);
  PATH_entity* path = PATH_ud_entityFactory::object(part, 2, false);
  for (const Hole& hole : holes)
  {
    appendMove(path, part, 1, hole.clearance, hole.axis);
    appendMove(path, part, 2, hole.depth, hole.axis);
    appendMove(path, part, 1, hole.retract, hole.axis);
  }
  return OPR_set_tool_path(operation, path);
}

void* OPR_ask_geom_cache(const OPR* operation)
{
  if (!operation)
    return nullptr;
  const auto found = caches().find(operation->Tag());
  return found != caches().end() ? found->second.data : nullptr;
}

void OPR_set_geom_cache(OPR* operation, void* data, void (*release)(void* data))
{
  if (!operation)
    return;
  const tag_t tag   = operation->Tag();
  const auto  found = caches().find(tag);
  if (found != caches().end())
  {
    // The entry is copied because erase invalidates the iterator. It leaves the map before its
    // release runs, so a callback asking for this cache finds nothing instead of data being freed.
    const Cache old = found->second;
    caches().erase(found);
    // Storing the same pointer again must not free it; just its release function is replaced. Null
    // data drops the entry and frees the old block.
    if (old.data && old.release && old.data != data)
      old.release(old.data);
  }
  if (data)
    caches()[tag] = Cache{data, release};
}

void OPR_release_geom_caches()
{
  std::map<tag_t, Cache> held;
  // Swapping empties the shared map first, so a release function that reads or sets a cache cannot
  // disturb the loop over the old entries.
  held.swap(caches());
  for (const auto& [tag, cache] : held)
    if (cache.data && cache.release)
      cache.release(cache.data);
}

std::vector<tag_t> OPR_ask_prior_ipw(const OPR* operation)
{
  return operation ? operation->GetGeometry(3001, -1, -1) : std::vector<tag_t>{};
}

bool OPR_map_feature(OPR*, tag_t, int)
{
  return false;
}

void Vorn::CamHost::DefineHmopParameters()
{
  // Rows made with plain ParamRow, such as the limits 856 and 857, are given no default value
  // here, whereas the hole axis starts as (0, 0, 1).
  PARAM_define_class_params(
      HMOP::ThisClassId,
      {withDoubles(109, "Tolerances", kParamTwoDoubles, {0.03, 0.03}),
       ParamRowWithInt(280, "Tool Axis Type", kParamInteger, 0),
       ParamRow(1202, "Fixed Tool Axis", kParamTag),
       withDoubles(851, "Depth Offset Through", kParamDoubleUnit, {0.0}),
       withDoubles(852, "Depth Offset Blind", kParamDoubleUnit, {0.0}),
       ParamRow(856, "Top Limit", kParamTag),
       ParamRow(857, "Bottom Limit", kParamTag),
       ParamRowWithInt(1822, "Oversize Tool", kParamLogical, 0),
       ParamRow(1823, "Oversize Resize", kParamDouble),
       withDoubles(5202, "Clearance Distance", kParamDoubleUnit, {3.0}),
       withDoubles(5204, "Retract Distance", kParamDoubleUnit, {3.0}),
       withDoubles(5206, "Hole Axis Vector", kParamThreeDoubles, {0.0, 0.0, 1.0}),
       ParamRow(5211, "Depth Distance", kParamDoubleUnit),
       ParamRow(5213, "Retract Distance On Axis Change", kParamDoubleUnit),
       ParamRowWithInt(5216, "Depth Reference", kParamInteger, 0),
       ParamRowWithInt(5217, "Hole Axis Mode", kParamInteger, 2),
       ParamRowWithInt(5218, "Depth Mode", kParamInteger, 0),
       ParamRowWithInt(5219, "Depth By Distance", kParamInteger, 0),
       ParamRowWithInt(5220, "Check Flute Length", kParamLogical, 0),
       ParamRowWithInt(5221, "Check Tool Length", kParamLogical, 0),
       ParamRowWithInt(5222, "Output IPW Top", kParamInteger, 0),
       ParamRowWithInt(5223, "Alternative Clearance", kParamInteger, 0),
       ParamRow(5224, "Alternative Clearance Distance", kParamDoubleUnit),
       ParamRowWithInt(5229, "Manual Hole", kParamLogical, 0),
       withDoubles(5233, "Holder Clearance", kParamDoubleUnit, {0.0}),
       ParamRowWithInt(5550, "Holder Collision Check", kParamLogical, 0)});
}
