#include "kernel/KernelBench.h"

#include "kernel/Registry.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Curve2d.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Writer.hxx>
#include <ShapeUpgrade_ShapeDivideArea.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

namespace Vorn::Kernel
{
bool RawSubtract(tag_t target, const std::vector<tag_t>& tools)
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
    return cut.IsDone() && !cut.HasErrors() && !cut.Shape().IsNull();
  }
  catch (...)
  {
    return false;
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

int ReferenceWalk(tag_t body)
{
  const Entity* entity = Registry::Get().Find(body);
  if (entity == nullptr || entity->cls != QB_CLASS_body)
    return -1;
  int                                       visited = 0;
  volatile int                              kinds   = 0;
  TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
  TopExp::MapShapesAndAncestors(entity->shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(entity->shape, TopAbs_FACE, faces);
  for (int i = 1; i <= faces.Extent(); ++i)
  {
    kinds = kinds + BRepAdaptor_Surface(TopoDS::Face(faces(i)), false).GetType();
    ++visited;
  }
  volatile double sum = 0;
  for (int i = 1; i <= edgeFaces.Extent(); ++i)
  {
    const TopoDS_Edge& edge = TopoDS::Edge(edgeFaces.FindKey(i));
    if (BRep_Tool::Degenerated(edge))
      continue;
    BRepAdaptor_Curve c(edge);
    const double      t = 0.5 * (c.FirstParameter() + c.LastParameter());
    for (const TopoDS_Shape& face : edgeFaces(i))
    {
      const TopoDS_Face&  f = TopoDS::Face(face);
      BRepAdaptor_Curve2d pcurve(edge, f);
      const gp_Pnt2d      uv = pcurve.Value(t);
      BRepLProp_SLProps   props(BRepAdaptor_Surface(f, false), uv.X(), uv.Y(), 1, 1e-9);
      if (props.IsNormalDefined())
        sum = sum + props.Normal().Z();
    }
    ++visited;
  }
  return visited;
}

tag_t CopyWithoutFace(tag_t body, tag_t face)
{
  try
  {
    const Entity* entity = Registry::Get().Find(body);
    const Entity* left   = Registry::Get().Find(face);
    if (entity == nullptr || entity->cls != QB_CLASS_body || left == nullptr ||
        left->cls != QB_CLASS_face || left->owner != body)
      return NULL_TAG;
    BRep_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    for (TopExp_Explorer f(entity->shape, TopAbs_FACE); f.More(); f.Next())
      if (!f.Current().IsSame(left->shape))
        builder.Add(shell, f.Current());
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    builder.Add(solid, shell);
    return Registry::Get().NewBody(solid);
  }
  catch (const Standard_Failure&)
  {
    return NULL_TAG;
  }
}

tag_t FreeFormCopy(tag_t body)
{
  try
  {
    const Entity* entity = Registry::Get().Find(body);
    if (entity == nullptr || entity->cls != QB_CLASS_body)
      return NULL_TAG;
    BRepBuilderAPI_NurbsConvert convert(entity->shape, true);
    if (!convert.IsDone())
      return NULL_TAG;
    return Registry::Get().NewBody(convert.Shape());
  }
  catch (const Standard_Failure&)
  {
    return NULL_TAG;
  }
}

bool WriteStepCopy(tag_t body, const std::string& path, bool freeForm, double maxFaceArea)
{
  try
  {
    const Entity* entity = Registry::Get().Find(body);
    if (entity == nullptr || entity->cls != QB_CLASS_body)
      return false;
    TopoDS_Shape shape = entity->shape;
    if (maxFaceArea > 0)
    {
      ShapeUpgrade_ShapeDivideArea divide(shape);
      divide.MaxArea() = maxFaceArea;
      if (!divide.Perform())
        return false;
      shape = divide.Result();
    }
    if (freeForm)
    {
      BRepBuilderAPI_NurbsConvert convert(shape, true);
      if (!convert.IsDone())
        return false;
      shape = convert.Shape();
    }
    // The writer sets its defaults when made: the units only after it.
    STEPControl_Writer writer;
    Interface_Static::SetCVal("xstep.cascade.unit", "M");
    Interface_Static::SetCVal("write.step.unit", "MM");
    return writer.Transfer(shape, STEPControl_AsIs) == IFSelect_RetDone &&
           writer.Write(path.c_str()) == IFSelect_RetDone;
  }
  catch (const Standard_Failure&)
  {
    return false;
  }
}
} // namespace Vorn::Kernel
