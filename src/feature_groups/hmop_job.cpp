// The listing of older hole making, the job of `camhost holes`: per operation the geometry of
// each hole it machines and the checks of its tool, and the path its generation gives.
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "feature_groups/hmop.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Vorn;

// Lists the hole-making operations of a part, or those with a given name, in the listing window,
// and returns a status for the whole run. For each operation it goes through the features, then
// the tool, then unloads the operation's geometry and generates its path. The feature, tool and
// path steps each turn an Error::Exception from their guarded calls into a listed line and a false
// result, so one failure does not stop the steps after it. Those results are combined into the
// return value.
extern "C" int MF_run_holes(unsigned part, const char* operationName);

namespace
{
// Returned only when a name was given and no operation matched it; 0 and 1 report how a listing
// went.
constexpr int kUnknown = 2;

std::string triple(const double* v)
{
  char text[96];
  // Adding 0.0 turns a negative zero into a positive one, so %g does not print "-0".
  std::snprintf(text, sizeof text, "(%g, %g, %g)", v[0] + 0.0, v[1] + 0.0, v[2] + 0.0);
  return text;
}

// Rounds to the listing's precision so that noise below it does not show as "-0".
std::string point(bool found, const double* v)
{
  if (!found)
    return "-";
  double rounded[3];
  // Four decimals are kept: -0.00003 scales to -0.3, rounds to -0 and is printed as 0 by triple.
  for (int i = 0; i < 3; ++i)
    rounded[i] = std::round(v[i] * 1e4) / 1e4;
  return triple(rounded);
}

// One line per feature; false when a value raised an error (listed on the line).
bool listFeature(HMOP* operation, NCFEAT* feature)
{
  std::string line = "  Feature " + feature->GetFeatureName().str();
  try
  {
    Math::Vector3 axis;
    Math::Point3  top, clearance, retract, depth, ipwTop;
    const bool    hasAxis      = HMOP_ask_hole_axis(operation, feature, &axis);
    const bool    hasTop       = HMOP_ask_hole_top(operation, feature, &top);
    const bool    hasClearance = HMOP_ask_clr_pos(operation, feature, &clearance);
    const bool    hasRetract   = HMOP_ask_ret_pos(operation, feature, &retract);
    const bool    hasDepth     = HMOP_ask_cut_depth_point(operation, feature, &depth);
    const bool    hasIpwTop    = HMOP_ask_ipw_top(operation, feature, nullptr, &ipwTop);
    // The values are appended only after all six queries have returned, so a line that ends in an
    // error holds just the feature name and the error. A query that returned false shows as "-".
    line += " axis " + point(hasAxis, axis.Data()) + " top " + point(hasTop, top.Data()) +
            " clearance " + point(hasClearance, clearance.Data()) + " retract " +
            point(hasRetract, retract.Data()) + " depth " + point(hasDepth, depth.Data()) +
            " ipw_top " + point(hasIpwTop, ipwTop.Data());
    base_ListWin_OutputLine(line.c_str());
    return true;
  }
  catch (const Error::Exception& e)
  {
    line += " error " + std::to_string(e.code()) + ": " + e.message();
    base_ListWin_OutputLine(line.c_str());
    return false;
  }
}

// A missing tool is listed as "-" and skips the collision loop, but the validity check and the
// other queries still run. An invalid or colliding tool is a listed result, not a failure; only an
// exception gives false.
bool listTool(HMOP* operation)
{
  CUTTER*     tool = operation->ask_cutter();
  std::string line = "  Tool " + (tool ? tool->GetUserObjectName().str() : std::string("-"));
  try
  {
    const bool valid =
        HMOP_is_tool_valid(operation, tool, HMOP_is_check_flute_length(operation),
                           HMOP_is_check_tool_length(operation), HMOP_is_use_IPW(operation));
    bool collides = false;
    // The collision call stands left of the ||, so each feature is still tested after a first hit.
    // The line reports "collides" if at least one feature does.
    if (tool)
      for (const tag_t tag : HMOP_ask_features(operation))
        if (auto* feature = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(tag)))
          collides = HMOP_is_holder_collide_with_geometry(operation, feature) || collides;
    char text[160];
    std::snprintf(
        text, sizeof text, " valid=%s max_depth=%g holder=%s resize=%g", valid ? "yes" : "no",
        std::round(HMOP_ask_maximum_hole_depth(operation) * 1e4) / 1e4,
        collides ? "collides" : "clear", HMOP_ask_resize_of_oversize_tool(operation) + 0.0);
    base_ListWin_OutputLine((line + text).c_str());
    return true;
  }
  catch (const Error::Exception& e)
  {
    line += " error " + std::to_string(e.code()) + ": " + e.message();
    base_ListWin_OutputLine(line.c_str());
    return false;
  }
}

// The drilling moves of the generated path: each feed with where it ends.
bool listPath(HMOP* operation)
{
  try
  {
    // An operation that yields no path counts as success; only an exception makes the step fail.
    if (!OPR_generate_tool_path(operation))
    {
      base_ListWin_OutputLine("  Path: none");
      return true;
    }
  }
  catch (const Error::Exception& e)
  {
    base_ListWin_OutputPrintf("  Path: error %d: %s\n", e.code(), e.message().c_str());
    return false;
  }
  int         feeds = 0;
  std::string ends;
  for (PATH_event* event : OPR_ask_tool_path(operation)->ask_events())
  {
    PATH_motion_record_s record;
    auto*                motion = dynamic_cast<PATH_motion*>(event);
    // The tests run left to right: the cast must succeed before the motion type is read, and the
    // record is used only once its conversion has succeeded.
    if (motion && motion->ask_motion_type() == 2 && PATH_entity_event_to_cevent(event, &record))
    {
      ++feeds;
      ends += " " + point(true, record.end.data());
    }
  }
  base_ListWin_OutputPrintf("  Path: %d drilling moves%s\n", feeds, ends.c_str());
  return true;
}
} // namespace

int MF_run_holes(unsigned part, const char* operationName)
{
  try
  {
    if (!CAM_session_ask_current())
      CAM_session_start();
    Part::Context::SetWorkPart(part);
    std::vector<HMOP*> operations;
    // A null or empty name selects every operation found; otherwise the match is exact, and
    // several operations with the same name are all listed.
    for (const tag_t tag : PART_cycle_objects(part, HMOP::ThisClassId))
      if (auto* op = dynamic_cast<HMOP*>(OM_ask_object_of_tag(tag)))
        if (!operationName || !*operationName || op->GetUserObjectName().str() == operationName)
          operations.push_back(op);
    // A part without operations is not an error when no name was given: the loop below does
    // nothing and the result is 0.
    if (operations.empty() && operationName && *operationName)
    {
      base_ListWin_OutputPrintf("The part has no hole-making operation %s\n", operationName);
      return kUnknown;
    }
    bool ok = true;
    for (HMOP* operation : operations)
    {
      base_ListWin_OutputPrintf("Operation %s\n", operation->GetUserObjectName().utf8());
      // The call comes before && ok, here and in the steps below, so an earlier failure never
      // short-circuits the remaining listings.
      for (const tag_t tag : HMOP_ask_features(operation))
        if (auto* feature = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(tag)))
          ok = listFeature(operation, feature) && ok;
      ok = listTool(operation) && ok;
      // The unload comes after the last feature and tool query and before path generation; keep
      // this order when adding queries.
      HMOP_unload_geom(operation);
      ok = listPath(operation) && ok;
    }
    return ok ? 0 : 1;
  }
  catch (const Error::Exception& e)
  {
    // Exceptions that the listing steps do not catch themselves, such as one from reading a
    // feature name, end the run here and leave later operations unlisted.
    e.Report();
    return 1;
  }
}
