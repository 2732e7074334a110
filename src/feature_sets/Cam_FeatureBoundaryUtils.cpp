/*
 * Gives the distribution code its message texts, its listing output, its engine objects and a
 * plane test for features. InitInfoTable has to run before GetInfoString can return a text,
 * because the table starts out with empty strings. The texts serve as formats for PrintInfo. The
 * plane test stands apart from this and keeps no state between calls.
 */
#include "feature_sets/Cam_FeatureBoundaryUtils.h"

#include "cam/GeometryGroups.h"
#include "engine/DBC.h"
#include "feature_sets/Cam_FeatureBoundaryEngine.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/ListingWindow.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

namespace Vorn::Cam::FeatureBoundaryUtils
{
namespace
{
std::vector<std::string>& infoTable()
{
  // Being local to the function, the table is built on the first call, so start-up code in another
  // source file can fill it whatever the order of static initialisation.
  static std::vector<std::string> table(kInfoTableSize);
  return table;
}
} // namespace

IFeatureBoundaryEngine* CreateMillBoundaryEngine()
{
  // Yields null when memory runs out, so the caller has to test the result; nothing here keeps the
  // pointer.
  return new (std::nothrow) FeatureMillBoundary();
}

IFeatureBoundaryEngine* CreateWedmBoundaryEngine()
{
  return new (std::nothrow) FeatureWedmBoundary();
}

void InitInfoTable()
{
  // Each index must stay below kInfoTableSize, since the loop that stores the texts does no range
  // check.
  static const std::pair<int, const char*> entries[] = {
      {1, "\nDistributing geometry: %s"},
      {2, "Distribute geometry successfully."},
      {3, "Failed to distribute geometry."},
      {11, "Failed to distribute because of operation axis."},
      {12, "Empty geometry group."},
      {13, "Unsupported geometry group."},
      {14, "WEDM_nocore only supports two-axis machine."},
      {21, "Feature(s) not distributed :"},
      {22, "Feature %s is blind"},
      {23, "Feature %s is open"},
      {24, "Feature %s is intersected."},
      {25, "Feature %s is not supported."},
      {26, "Feature(s) distributed :"},
      {27, "Feature %s is filtered out by tool axis."},
      {28, "Feature %s is filtered out by unique floor constraint."},
      {31, "Tool axis type is not set by template, rule or DQ."},
      {32, "Default tool axis type is WE_2_AXIS."},
      {41, "No feature. Empty feature group."},
      {51, "Set %s."},
      {52, "Failed to set %s."},
  };
  std::vector<std::string>& table = infoTable();
  for (const auto& [index, text] : entries)
    table[static_cast<std::size_t>(index)] = text;
}

const char* GetInfoString(int index)
{
  const std::vector<std::string>& table = infoTable();
  DBC_REQUIRE(index >= 0 && static_cast<std::size_t>(index) < table.size(),
              "strIndex < strInfoTable.size()");
  // Repeats the range test so that a call that gets past DBC_REQUIRE ends in null and not in a
  // read outside the table; 100, for example, is already out.
  if (index < 0 || static_cast<std::size_t>(index) >= table.size())
    return nullptr;
  DBC_REQUIRE(!table[static_cast<std::size_t>(index)].empty(), "!strInfoTable[strIndex].empty()");
  return table[static_cast<std::size_t>(index)].c_str();
}

void PrintInfo(const char* format, ...)
{
  DBC_ASSERT(format != nullptr, "0");
  if (!format)
    return;
  try
  {
    // One static buffer keeps the 12 KB off the stack; each call overwrites the text of the one
    // before.
    static char buffer[kPrintBufferSize];
    va_list     args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    base_ListWin_AddLine(nat110(buffer));
  }
  catch (...)
  {
    Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__).Report();
  }
}

OPR* TagToOperation(tag_t tag)
{
  return dynamic_cast<OPR*>(OM_ask_object_of_tag(tag));
}

bool IsFeatureOnOperationPlanes(const NCGRP* group, const std::vector<double>& levels,
                                IFeature* feature)
{
  std::vector<const ZQOpen::IPlane*> planes;
  if (group)
    for (PARAM* member : group->ask_member_list())
    {
      tag_t plane = NULL_TAG;
      if (!member || member->ask_param_status(CamHost::kParamPlane) < 0 ||
          !member->ask_eid_value(CamHost::kParamPlane, &plane) || plane == NULL_TAG)
        continue;
      if (OM::Object* object = OM_ask_object_of_tag(plane))
        if (auto* view =
                static_cast<const ZQOpen::IPlane*>(object->GetInterfaceByName("ZQOpen.IPlane")))
          planes.push_back(view);
    }
  // Without a plane there is nothing to fail, so the feature passes.
  if (planes.empty())
    return true;
  auto* record = feature ? dynamic_cast<NCFEAT*>(feature->GetBaseOMObject()) : nullptr;
  std::vector<Math::Vector3> vectors;
  std::vector<Math::Point3>  points;
  if (!record || record->ask_vectors(vectors, points) != 0 || vectors.empty() || points.empty())
    return true;
  constexpr double kTolerance = 1e-6;
  for (const ZQOpen::IPlane* plane : planes)
  {
    double origin[3], normal[3];
    plane->GetOrigin(origin);
    plane->GetNormal(normal);
    bool along = false;
    // Measures the distance between the tips of the two vectors, so direction and length both
    // count: (0,0,1) against (0,0,-1) gives 2 and does not match.
    for (const Math::Vector3& v : vectors)
      along = along ||
              std::hypot(normal[0] - v.X(), normal[1] - v.Y(), normal[2] - v.Z()) <= kTolerance;
    if (!along)
      return false;
    // With the plane's origin at Z 25 and the first position at Z 10 the height is 15, so a level
    // of 15 is needed. An empty list of levels rejects the feature.
    const double height  = origin[2] - points.front().Z();
    bool         onLevel = false;
    for (const double level : levels)
      onLevel = onLevel || std::fabs(height - level) <= kTolerance;
    if (!onLevel)
      return false;
  }
  return true;
}
} // namespace Vorn::Cam::FeatureBoundaryUtils
