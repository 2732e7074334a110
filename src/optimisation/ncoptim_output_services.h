#pragma once
// What the program-order group asks of its output module (the postprocessor output of the
// group's combined path, built beside the group): passing the path's events through a
// motion-filter ring, the listing of the postprocessed path, and the postprocessor variables that
// only the output module writes. The output module registers its answers when the library is
// loaded; until it has, a group passes no event, lists nothing and writes no variable.
// Registering again replaces the entries; Reset empties them (library unload, tests).
#include <functional>

class MOM;
class OPR;
struct RING_header_s;

namespace Vorn
{
class NCOPTIM;
}

namespace Vorn::NcoptimOutputServices
{
struct Entries
{
  // The events of the group's path, in order, into the ring (display and output).
  std::function<void(NCOPTIM* group, RING_header_s* ring)> outputPath;
  // The listing of the group's postprocessed path; the result is the listing's status.
  std::function<int(NCOPTIM* group, const char* instruction, const char* file)> listPath;
  // The operation's own postprocessor variables (the first member's, for the group).
  std::function<void(OPR* operation, MOM* mom)> addOperationVars;
  // The group's own variables: the machine mode of a postprocessor and parameter 142's value.
  std::function<void(NCOPTIM* group, MOM* mom)> addGroupVars;
  // The tool-axis type variable of a group of feature operations (0 along the MCS Z axis, 1 one
  // other constant axis, 2 varying), posted as the operation posts it.
  std::function<void(OPR* operation, MOM* mom, int type)> postToolAxisType;
};

void           Register(const Entries& entries);
void           Reset();
const Entries& Get();
} // namespace Vorn::NcoptimOutputServices
