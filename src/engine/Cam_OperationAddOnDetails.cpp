/*
 * Turns an operation's move sets and, for planar milling, its cut levels into indented text lines,
 * move sets first. Values missing at the operation are written as inherited instead of being
 * looked up at their source.
 */
#include "engine/Cam_OperationAddOnDetails.h"

#include "cam/CutLevels.h"
#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "om/ObjectStore.h"

#include <array>
#include <cstdio>

namespace Vorn::Cam
{
namespace
{
// Both tables are read by index, so their order has to follow the set and move numbers. A missing
// entry would compile and leave a null pointer.
constexpr std::array<const char*, kNcmSetCount> kKinds = {
    "NcmDefault", "NcmInitial", "NcmFinal", "NcmCheck", "NcmLocal", "NcmReposition"};
constexpr std::array<const char*, kNcmMoveCount> kMoves = {"Engage",   "EngageClosed", "Retract",
                                                           "Approach", "DepData",      "Traverse"};

std::string number(double value)
{
  // Ten significant digits need at most 17 characters plus the final zero, so 32 hold any double;
  // 10.0 is written as "10".
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string clearanceOf(const Ncm& ncm)
{
  if (ncm.is_inherited(kParamClearance))
    return "inherit";
  const auto* plane =
      dynamic_cast<const ClrgeomAutoPlane*>(TAG_ask_pointer_of_tag(ncm.ask_clearance(1)));
  return plane ? "plane " + number(plane->ask_distance()) : "none";
}
} // namespace

std::vector<std::string> OperationAddOnDetails(const OPR& operation)
{
  std::vector<std::string>             lines;
  const std::array<Ncm*, kNcmSetCount> ncms = AskNcms(&operation);
  for (std::size_t k = 0; k < ncms.size(); ++k)
  {
    // An operation that has not made move sets of its own takes every move from its source.
    const Ncm* ncm = ncms[k];
    // A null set is skipped when the operation's class has no move sets at all; otherwise its line
    // reads "inherit" throughout.
    if (!ncm && !operation.HasIndex(kParamNcmSets))
      continue;
    std::string line = std::string("    ncm ") + kKinds[k] + ": clearance " +
                       (ncm ? clearanceOf(*ncm) : std::string("inherit"));
    for (int m = 0; m < kNcmMoveCount; ++m)
    {
      const NcmData* data = ncm ? ncm->ask_move_data(m) : nullptr;
      line += std::string(", ") + kMoves[static_cast<std::size_t>(m)] + " " +
              (!data || data->is_inherited(kParamMoveType) ? std::string("inherit")
                                                           : std::to_string(data->ask_move_type()));
    }
    lines.push_back(line);
  }
  if (auto* pmop = dynamic_cast<PMOP*>(const_cast<OPR*>(&operation)))
  {
    // The records are read in before the levels are asked for. The cast drops const because the
    // call takes a changeable operation.
    PMOP_read_cut_level_records(pmop);
    const CLV_s* levels = PMOP_ask_cut_levels(pmop);
    if (CLV__ask_num_levels(levels) > 0)
    {
      std::string line = "    levels " + number(CLV__ask_level_z(levels, 0)) + ":";
      // Starts at 1 since level 0 is the top and has no depth per cut.
      for (int i = 1; i < CLV__ask_num_levels(levels); ++i)
        line += " " + number(CLV__ask_level_z(levels, i)) + "/" +
                number(CLV__ask_level_depth_per_cut(levels, i));
      lines.push_back(line);
    }
  }
  return lines;
}
} // namespace Vorn::Cam
