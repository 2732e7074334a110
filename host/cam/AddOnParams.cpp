// Parameter rows of the operation add-ons: the path events an operation outputs before and after
// its path and with its cycle, and a drilling operation's cycle.
#include "cam/CamSchema.h"
#include "cam/CycleTable.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"

namespace Vorn::CamHost
{
namespace
{
ParamDescriptor row(int index, const char* name, int type)
{
  ParamDescriptor d;
  d.index = index;
  d.name  = name;
  d.type  = type;
  return d;
}
ParamDescriptor withInt(int index, const char* name, int type, int value)
{
  ParamDescriptor d   = row(index, name, type);
  d.hasDefault        = true;
  d.defaultValue.ints = {value};
  return d;
}
} // namespace

void DefineAddOnParameters()
{
  // Each holds a container of path events (PATH_entity).
  PARAM_define_class_params(OPR::ThisClassId, {row(114, "Start of Path Events", kParamTag),
                                               row(115, "End of Path Events", kParamTag),
                                               row(5208, "Cycle Event", kParamTag)});
  // 7458: 0 the cycle is output as a canned cycle, 1 expanded into moves; 7460 its attribute set.
  PARAM_define_class_params(Vorn::Cam::HoleDrilling::ThisClassId,
                            {withInt(7458, "Cycle Output Mode", kParamInteger, 0),
                             row(7460, "Cycle Attribute Set", kParamTag)});
}
} // namespace Vorn::CamHost
