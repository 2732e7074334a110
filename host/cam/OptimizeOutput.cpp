/*
 * Builds the combined path of a group's hole operations. MakeOptimizePathTopol pairs the group's
 * in-process features with the operations that hold them, and Output then turns that list into
 * motions on the group's path. Both keep the order the group gave, and Output relies on the
 * topology's path pointer staying valid between the two calls.
 */
#include "cam/OptimizeOutput.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "part/Part.h"

namespace Vorn::Cam
{
namespace
{
// The first operation in the group's list that holds the feature wins; null makes the caller leave
// the feature out.
OPR* holderOf(const NCGRP* group, const OM::Object* inProcess)
{
  std::vector<OPR*> operations;
  group->GetAllOperations(operations);
  for (OPR* operation : operations)
    for (OM::Object* held : operation->GetInProcessFeatures())
      if (held == inProcess)
        return operation;
  return nullptr;
}
} // namespace

OptimizePathTopol* TPTopolParametricFactory::MakeOptimizePathTopol(PARAM* group,
                                                                   const ToolPathChecker*)
{
  auto* grp    = dynamic_cast<NCGRP*>(group);
  auto* source = group ? static_cast<CamHost::IOptimizeOutputSource*>(
                             group->GetInterfaceByTypeInfo(typeid(CamHost::IOptimizeOutputSource)))
                       : nullptr;
  if (!grp || !source || !source->GetOptimizeOutputPath())
    return nullptr;
  // Allocated with plain new and not freed by Output, so it belongs to the caller.
  auto* topology = new OptimizePathTopol;
  topology->path = source->GetOptimizeOutputPath();
  std::vector<OM::Object*> features;
  source->GetOptimizeOutputFeatures(features);
  for (OM::Object* feature : features)
    if (OPR* operation = holderOf(grp, feature))
      topology->items.push_back({feature, operation});
  return topology;
}

OptimizeOutputFactory::OptimizeOutputFactory(PARAM* group) : m_group(group) {}

int OptimizeOutputFactory::Output(const OptimizePathTopol* topology)
{
  if (!topology || !topology->path)
    return 0;
  PATH_init_path_entity(topology->path, 3, nullptr);
  double      above[3] = {}, axis[3] = {0.0, 0.0, 1.0};
  int         written  = 0;
  // Starts as null so that the first hole written gets a marker. Members A, A, B, A give three
  // markers: A, B, A.
  const OPR*  marked   = nullptr;
  const tag_t part     = PART_ask_part_of_object_p(topology->path);
  for (const OptimizePathTopol::Item& item : topology->items)
  {
    auto* source = static_cast<CamHost::IHoleGeometrySource*>(
        item.inProcessFeature->GetInterfaceByTypeInfo(typeid(CamHost::IHoleGeometrySource)));
    double top[3], depth = 0.0;
    if (!source || !source->GenerateHoleGeometry(top, axis, &depth))
      continue;
    // Where the path passes to another member, a start marker names it: its holes are output
    // with its own feeds and coordinate system.
    if (item.operation != marked)
    {
      topology->path->add_event(PATH_create_opr_start(part, item.operation));
      marked = item.operation;
    }
    PATH_write_hole_cycle(topology->path, item.operation, top, axis, depth, above);
    ++written;
  }
  // With no hole written, above is still the origin, so the closing rapid is left out.
  if (written > 0)
    PATH_write_rapid(topology->path, above, axis);
  return written;
}
} // namespace Vorn::Cam
