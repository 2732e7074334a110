#include "kernel/KernelBench.h"

#include "kernel/Registry.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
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

int RawFaceDistances(tag_t body, tag_t tool)
{
  try
  {
    const Registry&     reg       = Registry::Get();
    const TopoDS_Shape& toolShape = reg.Require(tool, QB_CLASS_body).shape;
    int                 touching  = 0;
    reg.Require(body, QB_CLASS_body);
    for (tag_t face : reg.Topology(body).faces)
    {
      BRepExtrema_DistShapeShape distance(reg.Require(face).shape, toolShape);
      if (distance.IsDone() && distance.Value() <= 1e-7)
        ++touching;
    }
    return touching;
  }
  catch (...)
  {
    return -1;
  }
}
} // namespace Vorn::Kernel
