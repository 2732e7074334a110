#include "kernel/KernelBench.h"

#include "kernel/Registry.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>

namespace Vorn::Kernel
{
double RawSubtractVolume(tag_t target, const std::vector<tag_t>& tools)
{
  try
  {
    const Registry&      reg = Registry::Get();
    TopTools_ListOfShape arguments, toolShapes;
    arguments.Append(reg.Require(target, QB_CLASS_body).shape);
    for (tag_t tool : tools)
      toolShapes.Append(reg.Require(tool, QB_CLASS_body).shape);
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(toolShapes);
    cut.Build();
    if (!cut.IsDone() || cut.HasErrors())
      return -1.0;
    GProp_GProps props;
    BRepGProp::VolumeProperties(cut.Shape(), props, true, true);
    return props.Mass();
  }
  catch (...)
  {
    return -1.0;
  }
}
} // namespace Vorn::Kernel
