// Parameter rows of the operation add-ons: the path events an operation outputs before and after
// its path and with its cycle, and a drilling operation's cycle.
#include "cam/CamSchema.h"
#include "cam/CycleTable.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"

namespace Vorn::CamHost
{
void DefineAddOnParameters()
{
  // Each holds a container of path events (PATH_entity).
  PARAM_define_class_params(OPR::ThisClassId, {ParamRow(114, "Start of Path Events", kParamTag),
                                               ParamRow(115, "End of Path Events", kParamTag),
                                               ParamRow(5208, "Cycle Event", kParamTag)});
  // 7458: 0 the cycle is output as a canned cycle, 1 expanded into moves; 7460 its attribute set.
  PARAM_define_class_params(Vorn::Cam::HoleDrilling::ThisClassId,
                            {ParamRowWithInt(7458, "Cycle Output Mode", kParamInteger, 0),
                             ParamRow(7460, "Cycle Attribute Set", kParamTag)});
}
} // namespace Vorn::CamHost
