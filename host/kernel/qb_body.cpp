// Bodies: primitives, profiles, extrusion, revolution, transforms and booleans.
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"

#include <BOPAlgo_Alerts.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

// Turns a null shape into a modelling failure before the registry sees it, so the create functions
// can pass a builder's result straight in. As with the other checks here, the code after Fail
// relies on Fail not returning.
tag_t newBody(const TopoDS_Shape& shape)
{
  if (shape.IsNull())
    Fail(QB_ERROR_modelling_failed, "the modeller made no shape");
  return reg().NewBody(shape);
}

// Sorts a shape by its loose parts: solids, faces outside solids and edges outside faces. One kind
// alone names the type, none means empty, and a mixture, such as a sheet with a free edge beside
// it, is general.
int bodyType(const TopoDS_Shape& shape)
{
  if (shape.IsNull())
    return QB_BODY_type_empty;
  const bool solids = TopExp_Explorer(shape, TopAbs_SOLID).More();
  // The third argument makes the explorer skip what lies inside that kind of shape, so the six
  // faces of a block do not count as loose faces and the block is still a solid body.
  const bool faces  = TopExp_Explorer(shape, TopAbs_FACE, TopAbs_SOLID).More();
  const bool edges  = TopExp_Explorer(shape, TopAbs_EDGE, TopAbs_FACE).More();
  if (solids && !faces && !edges)
    return IsNonManifold(shape) ? QB_BODY_type_general : QB_BODY_type_solid;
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
  // An empty result gives an empty list, which is how a boolean that leaves no material ends with
  // no bodies instead of one empty body.
  if (pieces.empty() && bodyType(result) != QB_BODY_type_empty)
    pieces.push_back(result);
  return pieces;
}

// A sweep of a one-face profile gives a compound of one solid: the body is the solid itself.
// Anything else (several solids, a sheet, a wire) stays as the sweep made it.
TopoDS_Shape loneSolidOrShape(const TopoDS_Shape& shape)
{
  // The walk stops at the second solid: whether there is exactly one is all that matters here.
  TopExp_Explorer solids(shape, TopAbs_SOLID);
  if (!solids.More())
    return shape;
  // Taken as a copy before Next, because Current refers to the explorer's present position.
  const TopoDS_Shape first = solids.Current();
  solids.Next();
  return solids.More() ? shape : first;
}

// The outcome the test switch makes the next booleans answer.
struct ForcedOutcome
{
  // How many of the coming booleans get the forced answer; QB_BODY_boolean_2 takes one off for
  // each, and at 0 the modeller runs again.
  int              calls  = 0;
  int              status = QB_boolean_result_success;
  std::vector<int> reports;
};
// One state for the whole process: QB_TEST_force_boolean_outcome writes it and QB_BODY_boolean_2
// reads it and counts it down. It is made on first use.
ForcedOutcome& forcedOutcome()
{
  static ForcedOutcome forced;
  return forced;
}

// Fills a result record for both outcomes. The two arrays belong to the caller afterwards and are
// released through QB_boolean_r_f.
void answer(QB_boolean_r_t& results, int status, const std::vector<tag_t>& bodies,
            const std::vector<int>& reports)
{
  results.result = status;
  HandOut(bodies, &results.n_bodies, &results.bodies);
  std::vector<QB_boolean_report_t> records;
  for (int type : reports)
    records.push_back({type});
  HandOut(records, &results.n_reports, &results.reports);
}

// Wraps a modelling operation as a function from an input sub-shape to what became of it: an empty
// list when it was deleted, the input itself when it was untouched, otherwise its images. The
// function holds the operation by reference, so the operation must outlive each use of it.
HistoryFn historyOf(BRepBuilderAPI_MakeShape& op)
{
  return [&op](const TopoDS_Shape& input)
  {
    std::vector<TopoDS_Shape> images;
    if (op.IsDeleted(input))
      return images;
    const TopTools_ListOfShape& modified = op.Modified(input);
    // An empty Modified list on a shape that was not deleted means it passed through unchanged. It
    // is returned as its own image, since an empty answer would read as deleted.
    if (modified.IsEmpty())
      images.push_back(input);
    for (const TopoDS_Shape& s : modified)
      images.push_back(s);
    return images;
  };
}
} // namespace

int Vorn::Kernel::BodyTypeOf(const TopoDS_Shape& shape)
{
  return bodyType(shape);
}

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
        // The basis point is the centre of the bottom face, while MakeBox wants a corner, so the
        // corner is moved back by half of x and y but not of z. A block of 4 by 2 by 3 on the
        // world axes starts at (-2, -1, 0) and rises to z = 3.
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
                 // A radius of 0 is allowed and gives a pointed cone. The test is written as a
                 // negation so that NaN, which fails each comparison, is refused too.
                 if (!(radius >= 0.0) || !std::isfinite(radius))
                   Fail(QB_ERROR_distance_le_0, "cone radius must not be negative");
                 RequirePositive(height, "cone height");
                 // A semi-angle of 0 would give equal end radii: that is a cylinder, not a cone.
                 if (!(semi_angle > 1e-11) || !(semi_angle < M_PI / 2 - 1e-11))
                   Fail(QB_ERROR_bad_angle, "cone semi-angle must lie strictly between 0 and pi/2");
                 // The cone opens along the axis: the given radius is at the basis point and the
                 // wide end is at the full height. Radius 1, height 2 and a semi-angle of pi/4
                 // give a wide radius of 1 + 2 * 1 = 3.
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
                 // The circle and the plane are built from the same axes, so the wire lies exactly
                 // in the face's plane and the face normal is the main direction of the basis.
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
        // The parameters of the plane are lengths along its X and Y directions from the basis
        // point, so the sheet is centred there: 6 by 4 covers -3 to 3 and -2 to 2.
        const gp_Ax2 ax = ToAx2(basis);
        *body           = newBody(
                      BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(ax)), -x / 2, x / 2, -y / 2, y / 2).Face());
      });
}

// Chains the curves into one wire in the order given; they are not sorted. Each curve must touch
// the end reached so far with one of its own ends, and the last may come back to the start to
// close the loop. Body tags are made after the whole chain has succeeded.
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
                 if (!std::isfinite(tolerance) || tolerance < 0.0)
                   Fail(QB_ERROR_bad_argument, "tolerance must be finite and not negative");
                 // Ends closer than the tolerance share one vertex (its tolerance covers the gap);
                 // the next curve may run either way from the end reached so far.
                 const double tol = std::max(tolerance, Precision::Confusion());
                 BRep_Builder builder;
                 TopoDS_Wire  wire;
                 builder.MakeWire(wire);
                 TopoDS_Vertex start, end;
                 gp_Pnt        startPoint, endPoint;
                 for (int i = 0; i < n_curves; ++i)
                 {
                   const Entity& c = reg().Require(curves[i]);
                   if (c.curve.IsNull())
                     Fail(QB_ERROR_wrong_class, "not a curve", curves[i]);
                   // Bounds, when given, replace the range stored with every curve, so the array
                   // must hold one interval for each curve.
                   const double first = bounds != nullptr ? bounds[i].value[0] : c.first;
                   const double last  = bounds != nullptr ? bounds[i].value[1] : c.last;
                   // The interval must ascend even for a curve that the wire runs through
                   // backwards; direction is kept apart, in the reversed flag.
                   if (!std::isfinite(first) || !std::isfinite(last) || !(last > first))
                     Fail(QB_ERROR_bad_argument, "curve needs a finite interval", curves[i]);
                   const gp_Pnt  p1 = c.curve->Value(first), p2 = c.curve->Value(last);
                   TopoDS_Vertex v1, v2;
                   bool          reversed = false;
                   if (i == 0)
                   {
                     // The first curve runs towards the second: from whichever of its ends the
                     // second does not meet.
                     if (n_curves > 1)
                     {
                       const Entity& next   = reg().Require(curves[1]);
                       const double  nFirst = bounds != nullptr ? bounds[1].value[0] : next.first;
                       const double  nLast  = bounds != nullptr ? bounds[1].value[1] : next.last;
                       if (!next.curve.IsNull())
                       {
                         const gp_Pnt q1 = next.curve->Value(nFirst), q2 = next.curve->Value(nLast);
                         // The first curve is turned round when its start meets the second curve
                         // and its end does not. With curves (0,0) to (1,0) and (0,0) to (0,1),
                         // the start touches and the end is at least 1 away, so the wire runs
                         // (1,0), (0,0), (0,1). If both ends meet, as with two half circles, the
                         // curve keeps its own direction.
                         reversed = std::min(q1.Distance(p1), q2.Distance(p1)) <= tol &&
                                    std::min(q1.Distance(p2), q2.Distance(p2)) > tol;
                       }
                     }
                     // v1 belongs to the lower parameter and v2 to the upper one, whichever way
                     // the wire runs. A reversed first curve therefore opens the wire at v2.
                     TopoDS_Vertex& opening = reversed ? v2 : v1;
                     builder.MakeVertex(opening, reversed ? p2 : p1, tol);
                     start      = opening;
                     startPoint = reversed ? p2 : p1;
                   }
                   else if (p1.Distance(endPoint) <= tol)
                     v1 = end;
                   else if (p2.Distance(endPoint) <= tol)
                   {
                     // The upper end meets the chain, so this curve is run backwards. The lower
                     // end was tested first, so a curve with both ends there runs forwards.
                     v2       = end;
                     reversed = true;
                   }
                   else
                     Fail(QB_ERROR_modelling_failed, "curves do not join end to end", curves[i]);
                   // The far end: a new vertex, or the wire's start when the loop closes there.
                   const gp_Pnt  far = reversed ? p1 : p2;
                   TopoDS_Vertex farVertex;
                   // Closing is tried for the last curve alone, so a chain that passes its start
                   // earlier gets a separate vertex there. Sharing the start vertex is what makes
                   // the loop closed in topology; a single full circle gets one vertex for both
                   // ends.
                   if (i == n_curves - 1 && far.Distance(startPoint) <= tol)
                     farVertex = start;
                   else
                     builder.MakeVertex(farVertex, far, tol);
                   (reversed ? v1 : v2) = farVertex;
                   // An edge end has to lie within the tolerance of its vertex. A shared vertex
                   // sits where the earlier curve ended, so the distance to this curve's end is
                   // measured and the tolerance raised where it falls short, with one percent to
                   // spare.
                   for (const TopoDS_Vertex& v : {v1, v2})
                   {
                     const double gap = BRep_Tool::Pnt(v).Distance(v.IsSame(v1) ? p1 : p2);
                     if (gap > BRep_Tool::Tolerance(v))
                       builder.UpdateVertex(v, gap * 1.01);
                   }
                   BRepBuilderAPI_MakeEdge edge(c.curve, v1, v2, first, last);
                   if (!edge.IsDone())
                     Fail(QB_ERROR_modelling_failed, "edge could not be made", curves[i]);
                   TopoDS_Edge e = edge.Edge();
                   // The edge is built along the rising parameter and then flipped, which changes
                   // its orientation in the wire and leaves the curve as it is.
                   if (reversed)
                     e.Reverse();
                   builder.Add(wire, e);
                   // The next curve is matched against this point and takes over this very vertex,
                   // which joins the two edges.
                   end      = farVertex;
                   endPoint = far;
                 }
                 *body = newBody(wire);
               });
}

// Makes a new sheet body from the first wire found in the given body, which is itself only read.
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
                 // The second argument allows planar faces only, so a wire that does not lie in a
                 // plane makes the builder fail instead of getting a curved surface.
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
                 // Both distances are measured from the profile along the path. An end distance of
                 // 0 counts as not given and falls back to the path length. For a path of length
                 // 10, no options give 0 to 10, and a start of 2 with no end gives 2 to 10, a
                 // length of 8.
                 const double  start = options != nullptr ? options->start.distance : 0.0;
                 const double  end   = options != nullptr && options->end.distance != 0.0
                                           ? options->end.distance
                                           : v.Magnitude();
                 // What must be positive is the difference, so a negative start is fine: -5 to 5
                 // is a length of 10.
                 RequirePositive(end - start, "extrusion length");
                 if (options != nullptr && (options->start.type != QB_extrude_bound_distance ||
                                            options->end.type != QB_extrude_bound_distance))
                   Fail(QB_ERROR_bad_argument, "only distance bounds are made");
                 // Sweeping raises the dimension by one: a wire becomes a sheet and a sheet
                 // becomes a solid. Solid, general and empty bodies have no such result and are
                 // refused.
                 const int type = bodyType(p.shape);
                 if (type != QB_BODY_type_sheet && type != QB_BODY_type_wire)
                   Fail(QB_ERROR_wrong_class, "profile must be a wire or sheet body", profile);
                 // A prism begins where its profile lies, so the profile is shifted to the start
                 // distance first. Moved returns a relocated shape and leaves the profile body in
                 // place.
                 gp_Trsf shift;
                 shift.SetTranslation(gp_Vec(dir) * start);
                 const TopoDS_Shape    moved = p.shape.Moved(TopLoc_Location(shift));
                 BRepPrimAPI_MakePrism prism(moved, gp_Vec(dir) * (end - start));
                 if (!prism.IsDone())
                   Fail(QB_ERROR_modelling_failed, "extrusion failed", profile);
                 *body = newBody(loneSolidOrShape(prism.Shape()));
               });
}

// Revolves a body about an axis in place: the swept shape takes over the tag of the profile, and
// no second body is made.
QB_ERROR_code_t QB_BODY_spin(QB_BODY_t body, const QB_AXIS1_sf_t* axis, double angle)
{
  return Guard("QB_BODY_spin",
               [&]
               {
                 CheckOut(axis);
                 const Entity& b = reg().Require(body, QB_CLASS_body);
                 // The small allowance lets through a full turn that rounding has pushed just past
                 // 2 pi; the value is then clipped to 2 pi before the sweep. The negated test also
                 // stops NaN.
                 if (!(angle > 0.0) || angle > 2 * M_PI + 1e-12)
                   Fail(QB_ERROR_bad_angle, "spin angle must lie in (0, 2 pi]");
                 const gp_Ax1          ax(ToPnt(axis->location), ToDir(axis->axis, "spin axis"));
                 // The last argument makes the sweep work on a copy, so its result does not share
                 // the profile's own geometry.
                 BRepPrimAPI_MakeRevol revol(b.shape, ax, std::min(angle, 2 * M_PI), true);
                 if (!revol.IsDone())
                   Fail(QB_ERROR_modelling_failed, "revolution failed", body);
                 const TopoDS_Shape shape = loneSolidOrShape(revol.Shape());
                 std::vector<tag_t> bodies{body};
                 // An empty history function goes in here, so no mapping from the profile's faces,
                 // edges and vertices to the swept ones is supplied.
                 reg().Rebind({body}, bodies, {shape}, HistoryFn(), nullptr);
               });
}

QB_ERROR_code_t QB_BODY_spin(QB_BODY_t body, const QB_AXIS1_sf_t* axis, double angle,
                             logical local_check, int* n_faces, QB_FACE_t** faces,
                             int* check_result)
{
  // Outputs are cleared before any check can fail, so a caller never reads old values after an
  // error.
  if (n_faces != nullptr)
    *n_faces = 0;
  if (faces != nullptr)
    *faces = nullptr;
  if (check_result != nullptr)
    *check_result = QB_local_check_not_done;
  return Guard("QB_BODY_spin",
               [&]
               {
                 // The inner call has its own Guard and gives back a code instead of leaving this
                 // function. The code must be raised again, with its recorded message, or the rest
                 // would run on a body that was not swept.
                 const QB_ERROR_code_t code = QB_BODY_spin(body, axis, angle);
                 if (code != QB_ERROR_no_errors)
                   Fail(code, reg().LastError().message, body);
                 // Every face of the swept body is new: the revolution made them all.
                 HandOut(reg().Topology(body).faces, n_faces, faces);
                 // The check is made on request and after the sweep has been stored. A failed
                 // check is reported in check_result while the call still succeeds and the body
                 // stays swept.
                 if (check_result != nullptr && local_check)
                   *check_result = BRepCheck_Analyzer(reg().Require(body).shape).IsValid()
                                       ? QB_local_check_ok
                                       : QB_local_check_failed;
               });
}

// Moves a body and keeps its tag. The unnamed number is accepted but not used.
QB_ERROR_code_t QB_BODY_transform_2(QB_BODY_t body, QB_TRANSF_t transf, double,
                                    QB_TRACK_r_t* tracking)
{
  return Guard("QB_BODY_transform_2",
               [&]
               {
                 const Entity&            b = reg().Require(body, QB_CLASS_body);
                 const gp_Trsf            t = reg().Require(transf, QB_CLASS_transf).transf;
                 // With no forced copy, a rigid move changes the location and keeps the geometry;
                 // a scaling or mirroring makes new geometry.
                 BRepBuilderAPI_Transform op(b.shape, t, false);
                 if (!op.IsDone())
                   Fail(QB_ERROR_modelling_failed, "transform failed", body);
                 std::vector<tag_t> bodies{body};
                 // The history ties each old face, edge and vertex to its moved one. It refers to
                 // op, which lives until this call has returned.
                 reg().Rebind({body}, bodies, {op.Shape()}, historyOf(op), tracking);
               });
}

// Runs in stages: check the arguments, build the result on shapes alone, judge it, and then store
// it through Rebind. Bodies change in that last stage only, so a refusal or failure before it
// leaves target and tools as they were. A refused result comes back through the results record
// with a normal return, while a failed operation is an error.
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
        // Starting with the target in the set also catches a target that is passed as its own
        // tool.
        std::set<tag_t>      seen{target};
        TopTools_ListOfShape arguments, toolShapes;
        arguments.Append(t.shape);
        // The target must stay first: the removal of unused tools below starts behind it.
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
        // A subtract or intersect does not use a tool whose box lies apart from the target's:
        // such a tool stays as it is, for the caller to keep or delete.
        if (function != QB_boolean_unite)
        {
          Bnd_Box targetBox;
          BRepBndLib::Add(t.shape, targetBox);
          // This shortens the list of bodies Rebind takes over; the operation itself still gets
          // every tool shape. For a target from x = 0 to 10, a tool from 20 to 22 is dropped from
          // the list. The boxes include the shapes' tolerances, so a tool that just touches the
          // target stays in.
          inputs.erase(std::remove_if(inputs.begin() + 1, inputs.end(),
                                      [&](tag_t tool)
                                      {
                                        Bnd_Box toolBox;
                                        BRepBndLib::Add(reg().Require(tool, QB_CLASS_body).shape,
                                                        toolBox);
                                        return targetBox.IsOut(toolBox);
                                      }),
                       inputs.end());
        }

        const int nonManifold =
            options != nullptr ? options->non_manifold : QB_boolean_non_manifold_refuse_c;
        if (nonManifold != QB_boolean_non_manifold_refuse_c &&
            nonManifold != QB_boolean_non_manifold_keep_c)
          Fail(QB_ERROR_bad_argument, "unknown non-manifold option " + std::to_string(nonManifold));
        const double fuzzy = options != nullptr ? options->fuzzy.value[0] : 0.0;
        if (!std::isfinite(fuzzy) || fuzzy < 0.0)
          Fail(QB_ERROR_bad_argument, "the fuzzy value must be finite and not negative");

        // Placed after the argument checks, so a forced call still refuses bad input, and before
        // the modeller, so it changes no body. It hands out no bodies, even when the forced status
        // is success.
        if (forcedOutcome().calls > 0)
        {
          --forcedOutcome().calls;
          answer(*results, forcedOutcome().status, {}, forcedOutcome().reports);
          return;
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
        // The function code was checked above, so subtract is the one case left for the default.
        default:
          op = std::make_unique<BRepAlgoAPI_Cut>();
          break;
        }
        op->SetArguments(arguments);
        op->SetTools(toolShapes);
        // A value at or below the standard confusion distance adds nothing to the tolerances, so
        // the operation keeps its default.
        if (fuzzy > Precision::Confusion())
          op->SetFuzzyValue(fuzzy);
        op->Build();
        if (!op->IsDone() || op->HasErrors())
        {
          // Written directly because Fail leaves before answer could fill the record; the caller
          // thus gets both the error code and a failed result.
          results->result = QB_boolean_result_failed;
          Fail(QB_ERROR_boolean_failed, "the boolean operation failed", target);
        }
        // Alerts on the inputs make the result untrustworthy: it is refused and nothing changes.
        std::vector<int> reports;
        // However many of these warnings occur, they add one report between them.
        if (op->HasWarning(STANDARD_TYPE(BOPAlgo_AlertSelfInterferingShape)) ||
            op->HasWarning(STANDARD_TYPE(BOPAlgo_AlertAcquiredSelfIntersection)) ||
            op->HasWarning(STANDARD_TYPE(BOPAlgo_AlertBadPositioning)) ||
            op->HasWarning(STANDARD_TYPE(BOPAlgo_AlertTooSmallEdge)) ||
            op->HasWarning(STANDARD_TYPE(BOPAlgo_AlertNotSplittableEdge)))
          reports.push_back(QB_boolean_report_faulty_input);
        const TopoDS_Shape result     = op->Shape();
        const bool         notOneEach = IsNonManifold(result);
        if (notOneEach && nonManifold == QB_boolean_non_manifold_refuse_c)
          reports.push_back(QB_boolean_report_non_manifold);
        if (!reports.empty())
        {
          answer(*results, QB_boolean_result_failed, {}, reports);
          return;
        }
        // A non-manifold result gets this far under the keep option alone and stays one body.
        // Others are split by solid: cutting a slab through the middle of a block leaves two
        // solids, hence two bodies.
        const std::vector<TopoDS_Shape> pieces =
            notOneEach ? std::vector<TopoDS_Shape>{result} : splitPieces(result);
        // The first piece inherits the target's tag, and the null entries are left for Rebind to
        // fill. Two halves start as {target, null}. With no pieces the list stays empty, and the
        // call succeeds with no bodies.
        std::vector<tag_t> bodies(pieces.size(), QB_ENTITY_null);
        if (!bodies.empty())
          bodies[0] = target;
        reg().Rebind(inputs, bodies, pieces, historyOf(*op), tracking);
        answer(*results, QB_boolean_result_success, bodies, {});
      });
}

QB_ERROR_code_t QB_BODY_unite_bodies(QB_BODY_t target, int n_tools, const QB_BODY_t* tools,
                                     const QB_BODY_boolean_o_t* options, QB_TRACK_r_t* tracking,
                                     QB_boolean_r_t* results)
{
  // The options are copied before the function is set, so the caller's record is not changed and
  // whatever function it named is overridden.
  QB_BODY_boolean_o_t unite = options != nullptr ? *options : QB_BODY_boolean_o_t{};
  unite.function            = QB_boolean_unite;
  return QB_BODY_boolean_2(target, n_tools, tools, &unite, tracking, results);
}

void QB_TEST_force_boolean_outcome(int n_calls, int status, int n_reports, const int* reports)
{
  ForcedOutcome& forced = forcedOutcome();
  forced.calls          = std::max(0, n_calls);
  forced.status         = status;
  // A null array or a negative count gives an empty range, so no reports are stored. In the same
  // way a negative number of calls counts as 0, which turns the forcing off.
  forced.reports.assign(reports, reports + (reports != nullptr ? std::max(0, n_reports) : 0));
}

QB_ERROR_code_t QB_boolean_r_f(QB_boolean_r_t* results)
{
  if (results == nullptr)
    return QB_ERROR_no_errors;
  // Freeing null does nothing, and the record is reset afterwards, so an empty record or a second
  // call on the same one has no effect.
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

namespace
{
// Faces of one source body that share edges, copied: the new body's shape and, per face, edge and
// vertex of the source that it copies, the copy (in the order the products are listed).
struct SheetPiece
{
  TopoDS_Shape                                shape;
  std::vector<std::pair<tag_t, TopoDS_Shape>> products; // source entity, its copy
};

// Finds the representative of a set in a parent table and shortens the path on the way by pointing
// each visited entry at its grandparent. With parents {0, 0, 1, 2}, a search from 3 sets entry 3
// to 1, moves to 1, then reaches 0 and returns it.
std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i)
{
  while (parent[i] != i)
    i = parent[i] = parent[parent[i]];
  return i;
}

// The pieces the faces of one body make: one per connected set, a solid when the set closes.
std::vector<SheetPiece> sheetPiecesOf(tag_t body, const std::vector<tag_t>& faces)
{
  const Entity& b = reg().Require(body, QB_CLASS_body);
  // Each face as the body's shells orient it, so that the copies face the same way.
  TopTools_IndexedMapOfShape oriented;
  for (TopExp_Explorer it(b.shape, TopAbs_FACE); it.More(); it.Next())
    oriented.Add(it.Current());
  // One copier serves the whole body, so two faces that share an edge share the copied edge as
  // well. Copying face by face would give each its own edge, and no faces would be found
  // connected. Geometry is copied, meshes are not.
  BRepBuilderAPI_Copy       copier(b.shape, true, false);
  std::vector<TopoDS_Shape> copies;
  TopoDS_Compound           all;
  BRep_Builder              builder;
  builder.MakeCompound(all);
  for (tag_t face : faces)
  {
    const TopoDS_Shape& original = oriented.FindKey(oriented.FindIndex(reg().Require(face).shape));
    TopoDS_Shape        copy     = copier.Modified(original).First();
    copy.Orientation(original.Orientation());
    copies.push_back(copy);
    builder.Add(all, copy);
  }
  // Faces sharing an edge belong together; a set is closed when every edge but a degenerate one
  // bounds its faces twice (a seam edge twice in its one face).
  TopTools_IndexedMapOfShape faceIndex;
  for (const TopoDS_Shape& c : copies)
    faceIndex.Add(c);
  TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
  TopExp::MapShapesAndAncestors(all, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
  std::vector<std::size_t> parent(copies.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  for (int e = 1; e <= edgeFaces.Extent(); ++e)
  {
    // Joins all faces around one edge under the root of the first. If one edge links faces 0 and 1
    // and another links 1 and 2, all three end with one root, while a face 3 that shares no edge
    // keeps its own.
    const TopTools_ListOfShape& around = edgeFaces(e);
    const std::size_t           first =
        findRoot(parent, static_cast<std::size_t>(faceIndex.FindIndex(around.First()) - 1));
    for (const TopoDS_Shape& f : around)
      parent[findRoot(parent, static_cast<std::size_t>(faceIndex.FindIndex(f) - 1))] = first;
  }
  std::map<std::size_t, std::vector<std::size_t>> sets; // by root, listed by first face given
  // The map sorts by root number, which depends on how the joins went; this list keeps the order
  // in which the caller first named a face of each set.
  std::vector<std::size_t>                        order;
  for (std::size_t i = 0; i < copies.size(); ++i)
  {
    const std::size_t root = findRoot(parent, i);
    if (!sets.count(root))
      order.push_back(root);
    sets[root].push_back(i);
  }
  std::vector<SheetPiece> pieces;
  for (std::size_t root : order)
  {
    SheetPiece   piece;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    std::set<std::size_t> mine(sets[root].begin(), sets[root].end());
    for (std::size_t i : sets[root])
    {
      builder.Add(shell, copies[i]);
      piece.products.emplace_back(faces[i], copies[i]);
    }
    bool closed = true;
    for (int e = 1; e <= edgeFaces.Extent() && closed; ++e)
    {
      const TopTools_ListOfShape& around = edgeFaces(e);
      // The faces around an edge are all in one set by now, so looking at the first is enough to
      // tell whose edge it is.
      if (!mine.count(static_cast<std::size_t>(faceIndex.FindIndex(around.First()) - 1)))
        continue;
      // Six copied faces of a block have twelve edges with two faces each and close. Without one
      // face, four edges have a single face and the set stays a sheet. An edge with three faces
      // leaves it open too.
      closed = BRep_Tool::Degenerated(TopoDS::Edge(edgeFaces.FindKey(e))) || around.Extent() == 2;
    }
    if (closed)
    {
      shell.Closed(true);
      TopoDS_Solid solid;
      builder.MakeSolid(solid);
      builder.Add(solid, shell);
      // Turns the shell so that the material lies inside. The copies may face the other way round,
      // for example when they come from the wall of a cavity.
      if (!BRepLib::OrientClosedSolid(solid))
        Fail(QB_ERROR_modelling_failed, "the closed faces do not bound a solid",
             faces[sets[root][0]]);
      piece.shape = solid;
    }
    else
      piece.shape = shell;
    // Edges and vertices of the set's source faces, each once, in the order met.
    std::set<tag_t> listed;
    for (const TopAbs_ShapeEnum kind : {TopAbs_EDGE, TopAbs_VERTEX})
      for (std::size_t i : sets[root])
        for (TopExp_Explorer it(reg().Require(faces[i]).shape, kind); it.More(); it.Next())
        {
          // Tags belong to the source body, so the lookup uses the source shape and the copier
          // then supplies its copy. Shapes without a tag are left out.
          const tag_t source = reg().TagOf(body, it.Current());
          if (source != QB_ENTITY_null && listed.insert(source).second)
            piece.products.emplace_back(source, copier.Modified(it.Current()).First());
        }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}
} // namespace

// Copies faces into new bodies, one for each connected group within a source body, and records
// which entity each copy came from. The source bodies are only read. The unnamed options are not
// used.
QB_ERROR_code_t QB_FACE_make_sheet_bodies(int n_faces, const QB_FACE_t*              faces,
                                          const QB_FACE_make_sheet_bodies_o_t*, int* n_bodies,
                                          QB_BODY_t** bodies, QB_TRACK_r_t* tracking)
{
  if (n_bodies != nullptr)
    *n_bodies = 0;
  if (bodies != nullptr)
    *bodies = nullptr;
  if (tracking != nullptr)
    *tracking = QB_TRACK_r_t{};
  return Guard("QB_FACE_make_sheet_bodies",
               [&]
               {
                 CheckOut(n_bodies);
                 CheckOut(bodies);
                 if (n_faces < 1 || faces == nullptr)
                   Fail(QB_ERROR_bad_argument, "no faces");
                 std::vector<tag_t>                  owners; // source bodies, first met first
                 std::map<tag_t, std::vector<tag_t>> byBody;
                 std::set<tag_t>                     seen;
                 for (int i = 0; i < n_faces; ++i)
                 {
                   const Entity& f = reg().Require(faces[i], QB_CLASS_face);
                   if (!seen.insert(faces[i]).second)
                     Fail(QB_ERROR_bad_argument, "a face is given twice", faces[i]);
                   // Faces are grouped by owning body, as connections are sought within one body.
                   // Faces of A, B and A again give the owners {A, B}, so the bodies made from A
                   // come first in the result.
                   if (!byBody.count(f.owner))
                     owners.push_back(f.owner);
                   byBody[f.owner].push_back(faces[i]);
                 }
                 // All shapes first: a failure leaves the model as it was.
                 std::vector<std::pair<tag_t, std::vector<SheetPiece>>> made;
                 for (tag_t owner : owners)
                   made.emplace_back(owner, sheetPiecesOf(owner, byBody[owner]));
                 std::vector<tag_t>             result;
                 std::vector<QB_TRACK_record_t> records;
                 for (const auto& [owner, pieces] : made)
                   for (const SheetPiece& piece : pieces)
                   {
                     const Entity& source    = reg().Require(owner, QB_CLASS_body);
                     // The new body joins the partition of its source and, on the next line, its
                     // part.
                     const tag_t   body      = reg().NewBody(piece.shape, source.partition);
                     reg().Modify(body).part = reg().Require(owner).part;
                     // The new body lists its entities in the order of the faces given.
                     auto topo   = std::make_shared<BodyTopology>();
                     // The index the registry made for the new body is carried over; what changes
                     // is the order in which faces, edges and vertices are listed.
                     topo->index = reg().Topology(body).index;
                     for (const auto& [from, copy] : piece.products)
                     {
                       const tag_t product = reg().TagOf(body, copy);
                       // A copy that has no tag in the new body gets neither attributes nor a
                       // tracking record.
                       if (product == QB_ENTITY_null)
                         continue;
                       reg().CopyAttribs(from, product);
                       // The products hold faces, edges and vertices alone, so the last branch
                       // takes just the vertices.
                       const int cls = reg().Require(product).cls;
                       (cls == QB_CLASS_face   ? topo->faces
                        : cls == QB_CLASS_edge ? topo->edges
                                               : topo->vertices)
                           .push_back(product);
                       // Each record pairs one source entity with one copy and owns two arrays of
                       // length 1, which are released with the tracking record.
                       QB_TRACK_record_t r{};
                       r.track                = QB_TOPOL_track_copy;
                       r.n_original_entities  = 1;
                       r.original_entities    = AllocArray<QB_ENTITY_t>(1);
                       r.original_entities[0] = from;
                       r.n_product_entities   = 1;
                       r.product_entities     = AllocArray<QB_ENTITY_t>(1);
                       r.product_entities[0]  = product;
                       records.push_back(r);
                     }
                     // Stored after the loop, since the TagOf calls above still work with the
                     // topology the registry made itself.
                     reg().Modify(body).topology = topo;
                     result.push_back(body);
                   }
                 HandOut(result, n_bodies, bodies);
                 // The records already own allocated arrays, so they are gathered here even when
                 // the caller wants no tracking; in that case they are released at once instead of
                 // leaking.
                 QB_TRACK_r_t temp{};
                 HandOut(records, &temp.n_track_records, &temp.track_records);
                 if (tracking != nullptr)
                   *tracking = temp;
                 else
                   QB_ENTITY_track_r_f(&temp);
               });
}
