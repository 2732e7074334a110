// Bodies: primitives, profiles, extrusion, revolution, transforms and booleans.
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <set>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

tag_t newBody(const TopoDS_Shape& shape)
{
  if (shape.IsNull())
    Fail(QB_ERROR_modelling_failed, "the modeller made no shape");
  return reg().NewBody(shape);
}

int bodyType(const TopoDS_Shape& shape)
{
  if (shape.IsNull())
    return QB_BODY_type_empty;
  const bool solids = TopExp_Explorer(shape, TopAbs_SOLID).More();
  const bool faces  = TopExp_Explorer(shape, TopAbs_FACE, TopAbs_SOLID).More();
  const bool edges  = TopExp_Explorer(shape, TopAbs_EDGE, TopAbs_FACE).More();
  if (solids && !faces && !edges)
    return QB_BODY_type_solid;
  if (!solids && faces && !edges)
    return QB_BODY_type_sheet;
  if (!solids && !faces && edges)
    return QB_BODY_type_wire;
  if (!solids && !faces && !edges)
    return QB_BODY_type_empty;
  return QB_BODY_type_general;
}

// The bodies a result falls into: one per solid; a result without solids stays one body.
std::vector<TopoDS_Shape> splitPieces(const TopoDS_Shape& result)
{
  std::vector<TopoDS_Shape> pieces;
  for (TopExp_Explorer it(result, TopAbs_SOLID); it.More(); it.Next())
    pieces.push_back(it.Current());
  if (pieces.empty() && bodyType(result) != QB_BODY_type_empty)
    pieces.push_back(result);
  return pieces;
}

// A sweep of a one-face profile gives a compound of one solid: the body is the solid itself.
// Anything else (several solids, a sheet, a wire) stays as the sweep made it.
TopoDS_Shape loneSolidOrShape(const TopoDS_Shape& shape)
{
  TopExp_Explorer solids(shape, TopAbs_SOLID);
  if (!solids.More())
    return shape;
  const TopoDS_Shape first = solids.Current();
  solids.Next();
  return solids.More() ? shape : first;
}

HistoryFn historyOf(BRepBuilderAPI_MakeShape& op)
{
  return [&op](const TopoDS_Shape& input)
  {
    std::vector<TopoDS_Shape> images;
    if (op.IsDeleted(input))
      return images;
    const TopTools_ListOfShape& modified = op.Modified(input);
    if (modified.IsEmpty())
      images.push_back(input);
    for (const TopoDS_Shape& s : modified)
      images.push_back(s);
    return images;
  };
}
} // namespace

QB_ERROR_code_t QB_BODY_create_solid_block(double x, double y, double z, const QB_AXIS2_sf_t* basis,
                                           QB_BODY_t* body)
{
  return Guard(
      "QB_BODY_create_solid_block",
      [&]
      {
        CheckOut(body);
        RequirePositive(x, "block x size");
        RequirePositive(y, "block y size");
        RequirePositive(z, "block z size");
        const gp_Ax2 ax = ToAx2(basis);
        const gp_Pnt corner =
            ax.Location().XYZ() - ax.XDirection().XYZ() * (x / 2) - ax.YDirection().XYZ() * (y / 2);
        *body = newBody(
            BRepPrimAPI_MakeBox(gp_Ax2(corner, ax.Direction(), ax.XDirection()), x, y, z).Solid());
      });
}

QB_ERROR_code_t QB_BODY_create_solid_cyl(double radius, double height, const QB_AXIS2_sf_t* basis,
                                         QB_BODY_t* body)
{
  return Guard("QB_BODY_create_solid_cyl",
               [&]
               {
                 CheckOut(body);
                 RequirePositive(radius, "cylinder radius");
                 RequirePositive(height, "cylinder height");
                 *body = newBody(BRepPrimAPI_MakeCylinder(ToAx2(basis), radius, height).Solid());
               });
}

QB_ERROR_code_t QB_BODY_create_solid_cone(double radius, double height, double semi_angle,
                                          const QB_AXIS2_sf_t* basis, QB_BODY_t* body)
{
  return Guard("QB_BODY_create_solid_cone",
               [&]
               {
                 CheckOut(body);
                 if (!(radius >= 0.0) || !std::isfinite(radius))
                   Fail(QB_ERROR_distance_le_0, "cone radius must not be negative");
                 RequirePositive(height, "cone height");
                 // A semi-angle of 0 would give equal end radii: that is a cylinder, not a cone.
                 if (!(semi_angle > 1e-11) || !(semi_angle < M_PI / 2 - 1e-11))
                   Fail(QB_ERROR_bad_angle, "cone semi-angle must lie strictly between 0 and pi/2");
                 const double wide = radius + height * std::tan(semi_angle);
                 *body = newBody(BRepPrimAPI_MakeCone(ToAx2(basis), radius, wide, height).Solid());
               });
}

QB_ERROR_code_t QB_BODY_create_sheet_circle(double radius, const QB_AXIS2_sf_t* basis,
                                            QB_BODY_t* body)
{
  return Guard("QB_BODY_create_sheet_circle",
               [&]
               {
                 CheckOut(body);
                 RequirePositive(radius, "circle radius");
                 const gp_Ax2      ax   = ToAx2(basis);
                 const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Circ(ax, radius));
                 const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(edge);
                 *body = newBody(BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(ax)), wire, true).Face());
               });
}

QB_ERROR_code_t QB_BODY_create_sheet_rectangle(double x, double y, const QB_AXIS2_sf_t* basis,
                                               QB_BODY_t* body)
{
  return Guard(
      "QB_BODY_create_sheet_rectangle",
      [&]
      {
        CheckOut(body);
        RequirePositive(x, "rectangle width");
        RequirePositive(y, "rectangle height");
        const gp_Ax2 ax = ToAx2(basis);
        *body           = newBody(
                      BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(ax)), -x / 2, x / 2, -y / 2, y / 2).Face());
      });
}

QB_ERROR_code_t QB_CURVE_make_wire_body_2(int n_curves, const QB_CURVE_t* curves,
                                          const QB_INTERVAL_t* bounds, double tolerance,
                                          QB_BODY_t* body)
{
  return Guard("QB_CURVE_make_wire_body_2",
               [&]
               {
                 CheckOut(body);
                 if (n_curves < 1 || curves == nullptr)
                   Fail(QB_ERROR_bad_argument, "no curves");
                 (void)tolerance;
                 BRepBuilderAPI_MakeWire wire;
                 for (int i = 0; i < n_curves; ++i)
                 {
                   const Entity& c = reg().Require(curves[i]);
                   if (c.curve.IsNull())
                     Fail(QB_ERROR_wrong_class, "not a curve", curves[i]);
                   const double first = bounds != nullptr ? bounds[i].value[0] : c.first;
                   const double last  = bounds != nullptr ? bounds[i].value[1] : c.last;
                   if (!std::isfinite(first) || !std::isfinite(last) || !(last > first))
                     Fail(QB_ERROR_bad_argument, "curve needs a finite interval", curves[i]);
                   BRepBuilderAPI_MakeEdge edge(c.curve, first, last);
                   if (!edge.IsDone())
                     Fail(QB_ERROR_modelling_failed, "edge could not be made", curves[i]);
                   wire.Add(edge.Edge());
                   if (!wire.IsDone())
                     Fail(QB_ERROR_modelling_failed, "curves do not join end to end", curves[i]);
                 }
                 *body = newBody(wire.Wire());
               });
}

QB_ERROR_code_t QB_BODY_make_sheet_from_wire(QB_BODY_t wire, QB_BODY_t* sheet)
{
  return Guard("QB_BODY_make_sheet_from_wire",
               [&]
               {
                 CheckOut(sheet);
                 const Entity&   w = reg().Require(wire, QB_CLASS_body);
                 TopExp_Explorer it(w.shape, TopAbs_WIRE);
                 if (!it.More())
                   Fail(QB_ERROR_wrong_class, "not a wire body", wire);
                 BRepBuilderAPI_MakeFace face(TopoDS::Wire(it.Current()), true);
                 if (!face.IsDone())
                   Fail(QB_ERROR_modelling_failed, "wire is not closed and planar", wire);
                 *sheet = newBody(face.Face());
               });
}

QB_ERROR_code_t QB_BODY_extrude(QB_BODY_t profile, const QB_VECTOR_t* path,
                                const QB_BODY_extrude_o_t* options, QB_BODY_t* body)
{
  return Guard("QB_BODY_extrude",
               [&]
               {
                 CheckOut(path);
                 CheckOut(body);
                 const Entity& p     = reg().Require(profile, QB_CLASS_body);
                 const gp_Vec  v     = ToVec(*path);
                 const gp_Dir  dir   = ToDir(*path, "extrusion path");
                 const double  start = options != nullptr ? options->start_distance : 0.0;
                 const double  end   = options != nullptr && options->end_distance != 0.0
                                           ? options->end_distance
                                           : v.Magnitude();
                 RequirePositive(end - start, "extrusion length");
                 const int type = bodyType(p.shape);
                 if (type != QB_BODY_type_sheet && type != QB_BODY_type_wire)
                   Fail(QB_ERROR_wrong_class, "profile must be a wire or sheet body", profile);
                 gp_Trsf shift;
                 shift.SetTranslation(gp_Vec(dir) * start);
                 const TopoDS_Shape    moved = p.shape.Moved(TopLoc_Location(shift));
                 BRepPrimAPI_MakePrism prism(moved, gp_Vec(dir) * (end - start));
                 if (!prism.IsDone())
                   Fail(QB_ERROR_modelling_failed, "extrusion failed", profile);
                 *body = newBody(loneSolidOrShape(prism.Shape()));
               });
}

QB_ERROR_code_t QB_BODY_spin(QB_BODY_t body, const QB_AXIS1_sf_t* axis, double angle)
{
  return Guard("QB_BODY_spin",
               [&]
               {
                 CheckOut(axis);
                 const Entity& b = reg().Require(body, QB_CLASS_body);
                 if (!(angle > 0.0) || angle > 2 * M_PI + 1e-12)
                   Fail(QB_ERROR_bad_angle, "spin angle must lie in (0, 2 pi]");
                 const gp_Ax1          ax(ToPnt(axis->location), ToDir(axis->axis, "spin axis"));
                 BRepPrimAPI_MakeRevol revol(b.shape, ax, std::min(angle, 2 * M_PI), true);
                 if (!revol.IsDone())
                   Fail(QB_ERROR_modelling_failed, "revolution failed", body);
                 const TopoDS_Shape shape = loneSolidOrShape(revol.Shape());
                 std::vector<tag_t> bodies{body};
                 reg().Rebind({body}, bodies, {shape}, HistoryFn(), nullptr);
               });
}

QB_ERROR_code_t QB_BODY_transform_2(QB_BODY_t body, QB_TRANSF_t transf, double,
                                    QB_TRACK_r_t* tracking)
{
  return Guard("QB_BODY_transform_2",
               [&]
               {
                 const Entity&            b = reg().Require(body, QB_CLASS_body);
                 const gp_Trsf            t = reg().Require(transf, QB_CLASS_transf).transf;
                 BRepBuilderAPI_Transform op(b.shape, t, false);
                 if (!op.IsDone())
                   Fail(QB_ERROR_modelling_failed, "transform failed", body);
                 std::vector<tag_t> bodies{body};
                 reg().Rebind({body}, bodies, {op.Shape()}, historyOf(op), tracking);
               });
}

QB_ERROR_code_t QB_BODY_boolean_2(QB_BODY_t target, int n_tools, const QB_BODY_t* tools,
                                  const QB_BODY_boolean_o_t* options, QB_TRACK_r_t* tracking,
                                  QB_boolean_r_t* results)
{
  if (results != nullptr)
    *results = QB_boolean_r_t{};
  if (tracking != nullptr)
    *tracking = QB_TRACK_r_t{};
  return Guard(
      "QB_BODY_boolean_2",
      [&]
      {
        CheckOut(results);
        if (n_tools < 1 || tools == nullptr)
          Fail(QB_ERROR_bad_argument, "a boolean needs at least one tool");
        const Entity& t        = reg().Require(target, QB_CLASS_body);
        const int     function = options != nullptr ? options->function : QB_boolean_subtract;
        if (function != QB_boolean_intersect && function != QB_boolean_subtract &&
            function != QB_boolean_unite)
          Fail(QB_ERROR_bad_argument, "unknown boolean function " + std::to_string(function));
        std::set<tag_t>      seen{target};
        TopTools_ListOfShape arguments, toolShapes;
        arguments.Append(t.shape);
        std::vector<tag_t> inputs{target};
        for (int i = 0; i < n_tools; ++i)
        {
          const Entity& tool = reg().Require(tools[i], QB_CLASS_body);
          if (!seen.insert(tools[i]).second)
            Fail(QB_ERROR_bad_argument, "a body is given twice to one boolean", tools[i]);
          if (tool.partition != t.partition)
            Fail(QB_ERROR_not_in_same_partition, "tool is not in the target's partition", tools[i]);
          toolShapes.Append(tool.shape);
          inputs.push_back(tools[i]);
        }

        std::unique_ptr<BRepAlgoAPI_BooleanOperation> op;
        switch (function)
        {
        case QB_boolean_intersect:
          op = std::make_unique<BRepAlgoAPI_Common>();
          break;
        case QB_boolean_unite:
          op = std::make_unique<BRepAlgoAPI_Fuse>();
          break;
        default:
          op = std::make_unique<BRepAlgoAPI_Cut>();
          break;
        }
        op->SetArguments(arguments);
        op->SetTools(toolShapes);
        op->Build();
        if (!op->IsDone() || op->HasErrors())
        {
          results->result = QB_boolean_result_failed;
          Fail(QB_ERROR_boolean_failed, "the boolean operation failed", target);
        }
        const std::vector<TopoDS_Shape> pieces = splitPieces(op->Shape());
        std::vector<tag_t>              bodies(pieces.size(), QB_ENTITY_null);
        if (!bodies.empty())
          bodies[0] = target;
        reg().Rebind(inputs, bodies, pieces, historyOf(*op), tracking);
        results->result = QB_boolean_result_success;
        HandOut(bodies, &results->n_bodies, &results->bodies);
      });
}

QB_ERROR_code_t QB_boolean_r_f(QB_boolean_r_t* results)
{
  if (results == nullptr)
    return QB_ERROR_no_errors;
  std::free(results->bodies);
  std::free(results->reports);
  *results = QB_boolean_r_t{};
  return QB_ERROR_no_errors;
}

QB_ERROR_code_t QB_BODY_ask_type(QB_BODY_t body, int* body_type)
{
  return Guard("QB_BODY_ask_type",
               [&]
               {
                 CheckOut(body_type);
                 *body_type = bodyType(reg().Require(body, QB_CLASS_body).shape);
               });
}
