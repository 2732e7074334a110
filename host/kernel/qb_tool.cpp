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
#include <BRepAdaptor_Surface.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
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

#include <algorithm>
#include <cmath>
#include <vector>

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

// The faces of the part of a solid that lies on a plane (empty when the plane misses it).
std::vector<TopoDS_Face> sectionFaces(const TopoDS_Shape& solid, const gp_Pln& plane, double reach)
{
  const TopoDS_Face  cut = BRepBuilderAPI_MakeFace(plane, -reach, reach, -reach, reach).Face();
  BRepAlgoAPI_Common common(solid, cut);
  std::vector<TopoDS_Face> faces;
  if (!common.IsDone() || common.HasErrors())
    Fail(QB_ERROR_modelling_failed, "the tool has no section by the plane of its outline");
  for (TopExp_Explorer face(common.Shape(), TopAbs_FACE); face.More(); face.Next())
    faces.push_back(TopoDS::Face(face.Current()));
  return faces;
}

// What a tool of revolution placed with its tip at `from` sweeps moving by d with its axis a
// held, less the tool at both ends (the caller adds those). The tool is cut into slabs between
// the heights of its vertices along the axis; each slab is convex with one surface of revolution
// (cylinder, cone or sphere). A line along d meets a slab in one chord: when an end of the chord
// lies on a flat end of the slab, the prism of that end along d covers the gap between the slab
// at the start and at the end of the motion; otherwise both ends lie on the quadric, and the
// chord's midpoint lies on the plane conjugate to d (through the axis across the motion for a
// cylinder, through the apex for a cone, through the centre for a sphere), so the prism of the
// slab's section by that plane covers it. The union is exact.
std::vector<TopoDS_Shape> obliqueSweep(const TopoDS_Shape& here, const gp_Pnt& from,
                                       const gp_Vec& d, const gp_Dir& a, double reach)
{
  const gp_Vec        axis(a);
  std::vector<double> heights;
  for (TopExp_Explorer v(here, TopAbs_VERTEX); v.More(); v.Next())
    heights.push_back(gp_Vec(BRep_Tool::Pnt(TopoDS::Vertex(v.Current())).XYZ()).Dot(axis));
  std::sort(heights.begin(), heights.end());
  const double apart = std::max(reach * 1e-9, Precision::Confusion());
  heights.erase(std::unique(heights.begin(), heights.end(),
                            [&](double x, double y) { return std::abs(x - y) <= apart; }),
                heights.end());
  if (heights.size() < 2)
    Fail(QB_ERROR_modelling_failed, "the tool has no length along its axis");
  const gp_Vec across = d - axis * d.Dot(axis);
  gp_Dir       x      = std::abs(a.Z()) < 0.9 ? a.Crossed(gp::DZ()) : a.Crossed(gp::DX());
  const gp_Dir y      = a.Crossed(x);
  const double fromAt = gp_Vec(from.XYZ()).Dot(axis);

  std::vector<TopoDS_Shape> pieces;
  for (std::size_t i = 0; i + 1 < heights.size(); ++i)
  {
    const gp_Pnt corner = from.Translated(axis * (heights[i] - fromAt) - gp_Vec(x) * reach -
                                          gp_Vec(y) * reach);
    const TopoDS_Shape box =
        BRepPrimAPI_MakeBox(gp_Ax2(corner, a, x), 2 * reach, 2 * reach, heights[i + 1] - heights[i])
            .Shape();
    BRepAlgoAPI_Common slab(here, box);
    if (!slab.IsDone() || slab.HasErrors())
      Fail(QB_ERROR_modelling_failed, "the tool could not be cut into slabs along its axis");
    bool   conjugate = false;
    gp_Pln plane;
    for (TopExp_Explorer it(slab.Shape(), TopAbs_FACE); it.More(); it.Next())
    {
      const TopoDS_Face   face = TopoDS::Face(it.Current());
      BRepAdaptor_Surface surface(face);
      switch (surface.GetType())
      {
      case GeomAbs_Plane:
        if (!surface.Plane().Axis().Direction().IsParallel(a, 1e-9))
          Fail(QB_ERROR_modelling_failed, "the tool is not a solid of revolution about its axis");
        pieces.push_back(BRepPrimAPI_MakePrism(face, d).Shape());
        continue;
      case GeomAbs_Cylinder:
        if (across.Magnitude() <= Precision::Confusion())
          continue; // along the axis: the flat ends cover it
        plane = gp_Pln(surface.Cylinder().Location(), gp_Dir(across));
        break;
      case GeomAbs_Cone:
      {
        const gp_Cone cone = surface.Cone();
        const gp_Vec  ca(cone.Axis().Direction());
        const double  t = std::tan(cone.SemiAngle());
        const gp_Vec  n = ca * ((1.0 + t * t) * ca.Dot(d)) - d;
        if (n.Magnitude() <= Precision::Confusion())
          continue;
        plane = gp_Pln(cone.Apex(), gp_Dir(n));
        break;
      }
      case GeomAbs_Sphere:
        plane = gp_Pln(surface.Sphere().Location(), gp_Dir(d));
        break;
      default:
        Fail(QB_ERROR_modelling_failed,
             "a motion oblique to the tool axis sweeps only cylinders, cones and spheres");
      }
      conjugate = true;
    }
    if (conjugate)
      for (const TopoDS_Face& section : sectionFaces(slab.Shape(), plane, reach))
        pieces.push_back(BRepPrimAPI_MakePrism(section, d).Shape());
  }
  return pieces;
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
          else if (c.GetType() == GeomAbs_Line)
          {
            for (TopoDS_Shape& piece : obliqueSweep(here, from, gp_Vec(from, to), a, reach))
              pieces.push_back(std::move(piece));
          }
          else
            Fail(QB_ERROR_modelling_failed,
                 "only lines and curves across the tool axis are swept (not a helix)", wire);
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
