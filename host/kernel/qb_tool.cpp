// Swept tool volumes: an axisymmetric tool moving along a wire with its axis fixed.
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>

#include <cmath>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

TopoDS_Shape movedBy(const TopoDS_Shape& shape, const gp_Vec& v)
{
  gp_Trsf t;
  t.SetTranslation(v);
  return BRepBuilderAPI_Transform(shape, t, true).Shape();
}

// The tool's section by the plane through its axis across the motion's direction, at the motion's
// start: what sweeps the volume between the tool's positions.
TopoDS_Shape axialSection(const TopoDS_Shape& tool, const gp_Pnt& at, const gp_Dir& across,
                          double reach)
{
  const gp_Pln       plane(at, across);
  const TopoDS_Face  cut = BRepBuilderAPI_MakeFace(plane, -reach, reach, -reach, reach).Face();
  BRepAlgoAPI_Common common(tool, cut);
  if (!common.IsDone() || common.HasErrors())
    Fail(QB_ERROR_modelling_failed, "the tool has no section across the motion");
  TopExp_Explorer face(common.Shape(), TopAbs_FACE);
  if (!face.More())
    Fail(QB_ERROR_modelling_failed, "the tool has no section across the motion");
  return face.Current();
}

// The tool's face furthest along its axis: the end of the shank.
TopoDS_Face shankEnd(const TopoDS_Shape& tool, const gp_Dir& axis)
{
  TopoDS_Face best;
  double      furthest = -RealLast();
  for (TopExp_Explorer it(tool, TopAbs_FACE); it.More(); it.Next())
  {
    const TopoDS_Face f     = TopoDS::Face(it.Current());
    const auto        plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(f));
    if (plane.IsNull() || !plane->Pln().Axis().Direction().IsParallel(axis, 1e-9))
      continue;
    const double along = gp_Vec(plane->Pln().Location().XYZ()).Dot(gp_Vec(axis));
    if (along > furthest)
    {
      furthest = along;
      best     = f;
    }
  }
  if (best.IsNull())
    Fail(QB_ERROR_modelling_failed, "the tool has no flat shank end for a motion along its axis");
  return best;
}
} // namespace

QB_ERROR_code_t QB_BODY_make_swept_tool(QB_BODY_t tool, QB_BODY_t wire, const QB_VECTOR_t* axis,
                                        double tolerance, QB_BODY_t* swept)
{
  return Guard(
      "QB_BODY_make_swept_tool",
      [&]
      {
        CheckOut(axis);
        CheckOut(swept);
        const Entity& t = reg().Require(tool, QB_CLASS_body);
        const Entity& w = reg().Require(wire, QB_CLASS_body);
        if (BodyTypeOf(t.shape) != QB_BODY_type_solid)
          Fail(QB_ERROR_wrong_class, "the tool must be a solid", tool);
        if (BodyTypeOf(w.shape) != QB_BODY_type_wire)
          Fail(QB_ERROR_wrong_class, "the path must be a wire body", wire);
        if (!std::isfinite(tolerance) || tolerance < 0.0)
          Fail(QB_ERROR_bad_argument, "tolerance must be finite and not negative");
        const gp_Dir a   = ToDir(*axis, "tool axis");
        const double tol = std::max(tolerance, Precision::Confusion());
        Bnd_Box      box;
        BRepBndLib::Add(t.shape, box, false);
        const double reach = 2 * std::sqrt(box.SquareExtent()) + 1.0;

        // The edges in the order the wire runs, each from where the last one ended.
        TopExp_Explorer wires(w.shape, TopAbs_WIRE);
        if (!wires.More())
          Fail(QB_ERROR_wrong_class, "the path has no wire", wire);
        std::vector<TopoDS_Edge> edges;
        for (BRepTools_WireExplorer it(TopoDS::Wire(wires.Current())); it.More(); it.Next())
          edges.push_back(it.Current());
        if (edges.empty())
          Fail(QB_ERROR_bad_argument, "the path has no edges", wire);
        BRepAdaptor_Curve first(edges.front());
        const gp_Pnt      origin = edges.front().Orientation() == TopAbs_REVERSED
                                       ? first.Value(first.LastParameter())
                                       : first.Value(first.FirstParameter());

        std::vector<TopoDS_Shape> pieces{t.shape};
        for (const TopoDS_Edge& edge : edges)
        {
          BRepAdaptor_Curve  c(edge);
          const bool         back = edge.Orientation() == TopAbs_REVERSED;
          const double       u0 = c.FirstParameter(), u1 = c.LastParameter();
          const gp_Pnt       from = c.Value(back ? u1 : u0), to = c.Value(back ? u0 : u1);
          const TopoDS_Shape here  = movedBy(t.shape, gp_Vec(origin, from));
          const TopoDS_Shape there = movedBy(t.shape, gp_Vec(origin, to));
          pieces.push_back(there);
          // Across the axis: every tangent perpendicular to it, the curve at one height.
          bool across = true, along = c.GetType() == GeomAbs_Line;
          for (int k = 0; k <= 8; ++k)
          {
            gp_Pnt p;
            gp_Vec d;
            c.D1(u0 + (u1 - u0) * k / 8.0, p, d);
            if (d.Magnitude() < 1e-15)
              continue;
            const double lean = std::abs(d.Normalized().Dot(gp_Vec(a)));
            across = across && lean < 1e-7 && std::abs(gp_Vec(from, p).Dot(gp_Vec(a))) <= tol;
            along  = along && std::abs(lean - 1.0) < 1e-9;
          }
          if (across)
          {
            gp_Pnt p;
            gp_Vec d;
            c.D1(back ? u1 : u0, p, d);
            if (back)
              d.Reverse();
            const TopoDS_Shape          section = axialSection(here, from, gp_Dir(d), reach);
            BRepOffsetAPI_MakePipeShell pipe(BRepBuilderAPI_MakeWire(edge).Wire());
            pipe.SetMode(a); // the tool's axis stays as it is: the section turns about it only
            pipe.Add(BRepTools::OuterWire(TopoDS::Face(section)));
            pipe.Build();
            if (!pipe.IsDone() || !pipe.MakeSolid())
              Fail(QB_ERROR_modelling_failed, "the tool could not be swept along the path", wire);
            pieces.push_back(pipe.Shape());
          }
          else if (along)
          {
            const TopoDS_Face end =
                TopoDS::Face(movedBy(shankEnd(t.shape, a), gp_Vec(origin, from)));
            pieces.push_back(BRepPrimAPI_MakePrism(end, gp_Vec(from, to)).Shape());
          }
          else
            Fail(QB_ERROR_modelling_failed, "only motions across or along the tool axis are swept",
                 wire);
        }
        BRepAlgoAPI_Fuse     fuse;
        TopTools_ListOfShape args, tools;
        args.Append(pieces.front());
        for (std::size_t i = 1; i < pieces.size(); ++i)
          tools.Append(pieces[i]);
        fuse.SetArguments(args);
        fuse.SetTools(tools);
        fuse.Build();
        if (!fuse.IsDone() || fuse.HasErrors())
          Fail(QB_ERROR_modelling_failed, "the swept pieces could not be united", wire);
        ShapeUpgrade_UnifySameDomain clean(fuse.Shape(), true, true, false);
        clean.Build();
        TopExp_Explorer solid(clean.Shape(), TopAbs_SOLID);
        if (!solid.More())
          Fail(QB_ERROR_modelling_failed, "the sweep made no solid", wire);
        TopoDS_Shape result = solid.Current();
        solid.Next();
        if (solid.More())
          result = clean.Shape();
        *swept = reg().NewBody(result, t.partition);
      });
}
