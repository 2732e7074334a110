#pragma once
// The optimize output of feature operations: the combined path of a group whose members are
// feature operations (hole drilling and its kinds), machined feature by feature in the group's
// order.
//
// The group answers IOptimizeOutputSource (through GetInterfaceByTypeInfo): its path and its
// in-process features in the order it machines them. The path topology is that order, each
// in-process feature with the member operation that holds it; Output empties the group's path and
// writes, per in-process feature that gives its hole, the cycle its operation drills it with (as
// the operation's own path would: rapid to the clearance point, the cycle motion at the top), so
// the tool moves between holes by rapids at the clearance; last the rapid at the last clearance
// point. Before the first hole of each run of one member a start marker of that member (630)
// tells the output whose feeds and coordinate system follow. In-process features without a hole, or held by no member, are passed over. The order is
// the group's decision; this output never changes it.
#include "om/Object.h"

#include <memory>
#include <vector>

class OPR;
class PARAM;
class PATH_entity;

namespace Vorn::CamHost
{
class IOptimizeOutputSource
{
public:
  virtual PATH_entity* GetOptimizeOutputPath() const                                        = 0;
  virtual void         GetOptimizeOutputFeatures(std::vector<OM::Object*>& inProcess) const = 0;

protected:
  IOptimizeOutputSource()          = default;
  virtual ~IOptimizeOutputSource() = default;
};
} // namespace Vorn::CamHost

namespace Vorn::Cam
{
// Checks a path as it is written (the stand-in's checker accepts every motion).
class ToolPathChecker
{
public:
  bool Accept() const { return true; }
};

// The group's path topology: its in-process features in order, each with its operation.
class OptimizePathTopol
{
public:
  struct Item
  {
    OM::Object* inProcessFeature;
    OPR*        operation;
  };
  std::vector<Item> items;
  PATH_entity*      path = nullptr;
};

class TPTopolParametricFactory
{
public:
  // Null when the group answers no IOptimizeOutputSource or has no path.
  static OptimizePathTopol* MakeOptimizePathTopol(PARAM* group, const ToolPathChecker* checker);
};

class OptimizeOutputFactory
{
public:
  explicit OptimizeOutputFactory(PARAM* group);
  const ToolPathChecker* GetPathChecker() const { return &m_checker; }
  // Writes the group's path from the topology; the number of holes written.
  int Output(const OptimizePathTopol* topology);

private:
  PARAM*          m_group;
  ToolPathChecker m_checker;
};
} // namespace Vorn::Cam
