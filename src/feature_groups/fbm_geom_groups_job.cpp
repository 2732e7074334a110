// The feature geometry group job of the host program: per feature geometry group of a part its
// information listing and its operations; with an axis, the groups' tool axis becomes that fixed
// direction first, the groups re-check their features, and the lines the update wrote to the
// feature update information are listed.
//
// Listing:
//   Tool axis of NAME: (x, y, z)                (with an axis, per group changed)
//   Feature update information:                 (with an axis)
//     LINE ...
//   <the group's information listing>
//   Operations of NAME: OP [update INDEX ...] ...   (none: "Operations of NAME: none")
#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/fbm_geom.h"
#include "feature_groups/mfm.h"
#include "om/ObjectStore.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Vorn;

extern "C" int MF_run_feature_groups(unsigned part, const char* groupName, const double* axis);

namespace
{
constexpr int kUnknown         = 2;
constexpr int kAxisOfDirection = 1;

std::vector<FBM_geom*> groupsOf(tag_t part)
{
  std::vector<FBM_geom*> out;
  for (const tag_t tag : PART_cycle_objects(part, FBM_geom::ThisClassId))
    if (auto* group = dynamic_cast<FBM_geom*>(OM_ask_object_of_tag(tag)))
      out.push_back(group);
  return out;
}

std::streamoff sizeOf(const std::string& path)
{
  if (path.empty())
    return 0;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// The entries written to the update information since offset: its header (rules and
// "name : value" lines) and blank separators left out.
std::vector<std::string> entriesSince(const std::string& path, std::streamoff offset)
{
  std::vector<std::string> out;
  std::ifstream            in(path, std::ios::binary);
  if (!in)
    return out;
  in.seekg(offset);
  std::string line;
  while (std::getline(in, line))
  {
    if (line.find_first_not_of(" =") == std::string::npos || line.find(" :  ") != std::string::npos)
      continue;
    out.push_back(line);
  }
  return out;
}

void listOperations(const FBM_geom* group)
{
  std::string line = "Operations of " + group->GetUserObjectName().str() + ":";
  bool        any  = false;
  for (const OPR* op = group->ask_next_opr(nullptr); op; op = group->ask_next_opr(op))
  {
    any = true;
    line += " " + op->GetUserObjectName().str();
    std::string updates;
    for (const auto& entry : op->ask_update_list())
      updates += " " + std::to_string(entry.second);
    if (!updates.empty())
      line += " [update" + updates + "]";
  }
  base_ListWin_OutputLine((line + (any ? "" : " none")).c_str());
}
} // namespace

int MF_run_feature_groups(unsigned part, const char* groupName, const double* axis)
{
  try
  {
    if (!CAM_session_ask_current())
      CAM_session_start();
    Part::Context::SetWorkPart(part);
    std::vector<FBM_geom*> groups = groupsOf(part);
    if (groupName && *groupName)
    {
      std::vector<FBM_geom*> named;
      for (FBM_geom* group : groups)
        if (group->GetUserObjectName().str() == groupName)
          named.push_back(group);
      if (named.empty())
      {
        base_ListWin_OutputPrintf("The part has no feature geometry group %s\n", groupName);
        return kUnknown;
      }
      groups = named;
    }
    for (FBM_geom* group : groups)
      FBM_geom_run_boot_exit(group);
    if (axis)
    {
      const std::string    file   = Mfm::UpdateInformationFile();
      const std::streamoff before = sizeOf(file);
      for (FBM_geom* group : groups)
      {
        // The type first: a fixed axis re-checks the features once its direction is there.
        group->set_int_value(FBM_geom::kToolAxisTypeIndex, kAxisOfDirection);
        group->set_eid_value(FBM_geom::kFixedAxisIndex,
                             DIRR_create_doubles(part, 0, Math::Point3(0, 0, 0),
                                                 Math::Vector3(axis[0], axis[1], axis[2])));
        Math::Vector3 given;
        group->GetToolAxis(given);
        base_ListWin_OutputPrintf("Tool axis of %s: (%g, %g, %g)\n",
                                  group->GetUserObjectName().utf8(), given[0], given[1], given[2]);
        group->UserExitPostProcess();
      }
      base_ListWin_OutputLine("Feature update information:");
      const std::string written = Mfm::UpdateInformationFile();
      for (const std::string& entry : entriesSince(written, written == file ? before : 0))
        base_ListWin_OutputLine(("  " + entry).c_str());
    }
    for (FBM_geom* group : groups)
    {
      FBM_geom_write_group_listing(group);
      listOperations(group);
    }
    return 0;
  }
  catch (const Error::Exception& e)
  {
    e.Report();
    return 1;
  }
}
