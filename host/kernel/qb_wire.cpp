// Rays, distances, imprints, edges, curves and wires.
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace Vorn::Kernel;

namespace
{
// Works with curves and wires and with how shapes meet: it imprints bodies on each other, picks
// faces by ray, finds shortest distances, evaluates and builds curves, and turns edges into wires
// and faces. Functions that change a body first compute the new shape, then give it to the
// Registry's Rebind with a history function that relates old shapes to new ones, so the body keeps
// its tag. Topology must be read again after a Rebind. Results with several lists are zeroed
// before work starts and are released by their matching _r_f function.
Registry& reg()
{
  return Registry::Get();
}

// Tells what became of an input shape in an operation: nothing if it was deleted, itself if it was
// left alone, otherwise the shapes that replaced it. It serves as history for Rebind and helps to
// tell old edges from imprinted ones.
std::vector<TopoDS_Shape> imagesIn(BRepBuilderAPI_MakeShape& op, const TopoDS_Shape& input)
{
  std::vector<TopoDS_Shape> images;
  if (op.IsDeleted(input))
    return images;
  const TopTools_ListOfShape& modified = op.Modified(input);
  // An empty list also means unchanged, which can be told from deleted because that case has
  // already returned.
  if (modified.IsEmpty())
    images.push_back(input);
  for (const TopoDS_Shape& s : modified)
    images.push_back(s);
  return images;
}

// Tests for the presence of a curve and not for a class, so lines, circles, ellipses and bcurves
// pass alike.
const Entity& curveEntity(QB_CURVE_t curve)
{
  const Entity& c = reg().Require(curve);
  if (c.curve.IsNull())
    Fail(QB_ERROR_wrong_class, "not a curve", curve);
  return c;
}

// An interval of zero length passes; a caller that needs some extent must test for it, as
// QB_POINT_make_helical_curve does.
void checkInterval(const QB_INTERVAL_t& interval)
{
  if (!std::isfinite(interval.value[0]) || !std::isfinite(interval.value[1]) ||
      !(interval.value[1] >= interval.value[0]))
    Fail(QB_ERROR_bad_argument, "the interval must be finite and not reversed");
}

// The edges of the body's wire in the order they run, as the wire holds them.
std::vector<TopoDS_Edge> wireEdges(const TopoDS_Shape& body)
{
  std::vector<TopoDS_Edge> edges;
  // The explorer yields edges in stored order with their orientation inside the wire, which the
  // reversing functions below rely on.
  for (TopExp_Explorer it(body, TopAbs_EDGE); it.More(); it.Next())
    edges.push_back(TopoDS::Edge(it.Current()));
  return edges;
}

// The wire body of the edge, rebuilt from its edges as given (orientations included).
void rebuildWire(tag_t body, const std::vector<TopoDS_Edge>& edges)
{
  BRep_Builder builder;
  TopoDS_Wire  wire;
  builder.MakeWire(wire);
  for (const TopoDS_Edge& e : edges)
    builder.Add(wire, e);
  // The body is both source and target, so its tag moves on to the new wire. The edges are the
  // same shapes, at most reordered or flipped, so SameShape is enough as history.
  std::vector<tag_t> bodies{body};
  reg().Rebind({body}, bodies, {wire}, SameShape, nullptr);
}

// Restricts the caller to edges of wire bodies, where an edge can be flipped or a wire rebuilt
// without any face depending on it.
const Entity& wireEdge(QB_EDGE_t edge)
{
  const Entity& e = reg().Require(edge, QB_CLASS_edge);
  if (BodyTypeOf(reg().Require(e.owner).shape) != QB_BODY_type_wire)
    Fail(QB_ERROR_wrong_class, "the edge is not of a wire body", edge);
  return e;
}
} // namespace

// Clearing the struct after freeing leaves null pointers, so a second call on it frees nothing.
QB_ERROR_code_t QB_imprint_r_f(QB_imprint_r_t* results)
{
  if (results != nullptr)
  {
    std::free(results->target_edges);
    std::free(results->tool_edges);
    *results = QB_imprint_r_t{};
  }
  return QB_ERROR_no_errors;
}

QB_ERROR_code_t QB_BODY_imprint_body(QB_BODY_t target, QB_BODY_t tool, const QB_BODY_imprint_o_t*,
                                     QB_imprint_r_t* results)
{
  // Done outside Guard, so that a call that fails on its arguments still leaves a result that can
  // be passed to QB_imprint_r_f.
  if (results != nullptr)
    *results = QB_imprint_r_t{};
  return Guard("QB_BODY_imprint_body",
               [&]
               {
                 CheckOut(results);
                 const Entity& t = reg().Require(target, QB_CLASS_body);
                 const Entity& u = reg().Require(tool, QB_CLASS_body);
                 if (target == tool)
                   Fail(QB_ERROR_bad_argument, "a body cannot imprint itself", tool);
                 // Both splits first, so that a failure changes nothing.
                 auto split = [](const TopoDS_Shape& shape, const TopoDS_Shape& by)
                 {
                   // The splitter is kept on the heap and returned whole, because its history is
                   // still needed when the body is rebound.
                   auto                 op = std::make_unique<BRepAlgoAPI_Splitter>();
                   TopTools_ListOfShape args, tools;
                   args.Append(shape);
                   tools.Append(by);
                   op->SetArguments(args);
                   op->SetTools(tools);
                   op->Build();
                   if (!op->IsDone() || op->HasErrors())
                     Fail(QB_ERROR_modelling_failed, "the imprint failed");
                   return op;
                 };
                 // The second split needs the target's shape as it was before the imprint, which
                 // is another reason for holding back both rebinds until here.
                 auto onTarget = split(t.shape, u.shape);
                 auto onTool   = split(u.shape, t.shape);
                 auto rebind   = [](tag_t body, BRepAlgoAPI_Splitter& op)
                 {
                   // Edges that are images of none of the body's old edges are the imprinted ones.
                   TopTools_IndexedMapOfShape old;
                   // This must run before Rebind, while the topology still lists the old edges. If
                   // an edge is cut in two, both halves enter the set and neither is reported as
                   // imprinted.
                   for (tag_t e : reg().Topology(body).edges)
                     for (const TopoDS_Shape& image : imagesIn(op, reg().Require(e).shape))
                       old.Add(image);
                   TopoDS_Shape shape = op.Shape();
                   // A splitter answers a compound of the pieces: a lone piece stands for itself.
                   TopoDS_Iterator only(shape);
                   // An empty compound is left as it is.
                   if (only.More())
                   {
                     // The piece is copied before the iterator moves on, since the next step may
                     // exhaust it.
                     const TopoDS_Shape first = only.Value();
                     only.Next();
                     // No further child means there was exactly one piece. A piece that is itself
                     // a compound is not unwrapped.
                     if (!only.More() && first.ShapeType() != TopAbs_COMPOUND)
                       shape = first;
                   }
                   std::vector<tag_t> bodies{body};
                   reg().Rebind(
                       {body}, bodies, {shape},
                       [&op](const TopoDS_Shape& input) { return imagesIn(op, input); }, nullptr);
                   std::vector<tag_t> made;
                   // The topology is now that of the new shape. The map compares without regard to
                   // orientation, so an old edge that comes back flipped is still recognised as
                   // old.
                   for (tag_t e : reg().Topology(body).edges)
                     if (!old.Contains(reg().Require(e).shape))
                       made.push_back(e);
                   return made;
                 };
                 const std::vector<tag_t> targetEdges = rebind(target, *onTarget);
                 const std::vector<tag_t> toolEdges   = rebind(tool, *onTool);
                 HandOut(targetEdges, &results->n_target_edges, &results->target_edges);
                 HandOut(toolEdges, &results->n_tool_edges, &results->tool_edges);
               });
}

// The three lists of a pick are separate allocations, so they are freed one by one.
QB_ERROR_code_t QB_BODY_pick_topols_r_f(QB_BODY_pick_topols_r_t* picks)
{
  if (picks != nullptr)
  {
    std::free(picks->topols);
    std::free(picks->distances);
    std::free(picks->points);
    *picks = QB_BODY_pick_topols_r_t{};
  }
  return QB_ERROR_no_errors;
}

// Shoots one ray at the given bodies and returns the faces it hits, with distance and point in
// parallel arrays sorted by distance. A ray that hits nothing gives empty lists and no error.
QB_ERROR_code_t QB_BODY_pick_topols(int n_bodies, const QB_BODY_t* bodies,
                                    const QB_TRANSF_t*             transfs,
                                    const QB_BODY_pick_topols_o_t* options,
                                    QB_BODY_pick_topols_r_t*       picks)
{
  if (picks != nullptr)
    *picks = QB_BODY_pick_topols_r_t{};
  return Guard("QB_BODY_pick_topols",
               [&]
               {
                 CheckOut(options);
                 CheckOut(picks);
                 if (n_bodies < 1 || bodies == nullptr)
                   Fail(QB_ERROR_bad_argument, "no bodies to pick from");
                 if (options->method != QB_pick_method_ray)
                   Fail(QB_ERROR_bad_argument, "only rays pick here");
                 if (options->direction != QB_pick_ahead && options->direction != QB_pick_both_ways)
                   Fail(QB_ERROR_bad_argument, "unknown pick direction");
                 // The axis becomes a unit direction, so a parameter along the line is a distance
                 // in model units from the ray's location.
                 const gp_Lin ray(ToPnt(options->ray.location), ToDir(options->ray.axis, "ray"));
                 // Ahead starts at the ray's location. Both ways reaches far behind it, and hits
                 // there carry negative distances.
                 const double from = options->direction == QB_pick_ahead ? 0.0 : -1e100;
                 struct Hit
                 {
                   double distance;
                   tag_t  face;
                   gp_Pnt point;
                 };
                 std::vector<Hit> hits;
                 for (int i = 0; i < n_bodies; ++i)
                 {
                   const Entity&         b     = reg().Require(bodies[i], QB_CLASS_body);
                   // The array of transforms may be missing as a whole or hold null for single
                   // bodies; either way the body is tested where it stands.
                   const bool            moves = transfs != nullptr && transfs[i] != QB_ENTITY_null;
                   const TopLoc_Location move(
                       moves ? reg().Require(transfs[i], QB_CLASS_transf).transf : gp_Trsf());
                   IntCurvesFace_ShapeIntersector intersector;
                   intersector.Load(moves ? b.shape.Moved(move) : b.shape, 1e-7);
                   intersector.Perform(ray, from, 1e100);
                   // Intersection results are numbered from 1.
                   for (int k = 1; k <= intersector.NbPnt(); ++k)
                   {
                     // A hit face of a moved body is a moved copy: the body's own face is the one
                     // unmoved.
                     const TopoDS_Shape face = moves ? intersector.Face(k).Moved(move.Inverted())
                                                     : TopoDS_Shape(intersector.Face(k));
                     // The face must be one the body knows, otherwise there is no tag to report
                     // and the hit is dropped.
                     if (const tag_t tag = reg().TagOf(bodies[i], face); tag != QB_ENTITY_null)
                       hits.push_back({intersector.WParameter(k), tag, intersector.Pnt(k)});
                   }
                 }
                 // Hits of all bodies are merged into one order by signed distance: -3, 2 and 5
                 // stay in that order although 2 is nearer to the start than -3. Equal distances
                 // keep the order in which the bodies were given.
                 std::stable_sort(hits.begin(), hits.end(),
                                  [](const Hit& x, const Hit& y)
                                  { return x.distance < y.distance; });
                 std::vector<tag_t>       faces;
                 std::vector<double>      distances;
                 std::vector<QB_VECTOR_t> points;
                 for (const Hit& h : hits)
                 {
                   faces.push_back(h.face);
                   distances.push_back(h.distance);
                   points.push_back(FromPnt(h.point));
                 }
                 HandOut(faces, &picks->n_topols, &picks->topols);
                 // The count is wanted once, in n_topols. The other two lists have the same
                 // length, so their counts go into a local that is not read.
                 int n = 0;
                 HandOut(distances, &n, &picks->distances);
                 HandOut(points, &n, &picks->points);
               });
}

// Finds the closest pair between two sets of topologies by measuring every pair, so the cost grows
// with n_a times n_b. If no pair qualifies, the call succeeds and the result stays at not found.
QB_ERROR_code_t QB_TOPOL_range_array(int n_a, const QB_TOPOL_t* a, int n_b, const QB_TOPOL_t* b,
                                     const QB_TOPOL_range_array_o_t* options,
                                     QB_TOPOL_range_r_t*             range)
{
  if (range != nullptr)
    *range = QB_TOPOL_range_r_t{QB_range_not_found, 0.0, 0, 0, {}, {}};
  return Guard("QB_TOPOL_range_array",
               [&]
               {
                 CheckOut(range);
                 if (n_a < 1 || a == nullptr || n_b < 1 || b == nullptr)
                   Fail(QB_ERROR_bad_argument, "a range needs topologies on both sides");
                 // A negative limit means no limit, which is also what missing options give.
                 const double limit = options != nullptr ? options->max_distance : -1.0;
                 bool         found = false;
                 for (int i = 0; i < n_a; ++i)
                   for (int j = 0; j < n_b; ++j)
                   {
                     const Entity&              ea = reg().RequireTopol(a[i]);
                     const Entity&              eb = reg().RequireTopol(b[j]);
                     BRepExtrema_DistShapeShape distance(ea.shape, eb.shape);
                     if (!distance.IsDone() || distance.NbSolution() < 1)
                       continue;
                     // A pair exactly at the limit still counts.
                     if (limit >= 0.0 && distance.Value() > limit)
                       continue;
                     // The flag is needed because range->distance starts at 0, and without it even
                     // the first pair would be refused. Ties keep the earlier pair: with distances
                     // 5, 3, 3 and a limit of 4, the first is too far, the second is taken and the
                     // third is skipped.
                     if (found && distance.Value() >= range->distance)
                       continue;
                     found              = true;
                     range->result      = QB_range_found;
                     range->distance    = distance.Value();
                     // Several places can be equally near; the first solution supplies the points
                     // and the supports, so that they belong together.
                     range->point_a     = FromPnt(distance.PointOnShape1(1));
                     range->point_b     = FromPnt(distance.PointOnShape2(1));
                     // Tags are looked up within a body: a body serves as its own owner, while a
                     // face, edge or vertex names the body it belongs to.
                     const tag_t ownerA = ea.cls == QB_CLASS_body ? a[i] : ea.owner;
                     const tag_t ownerB = eb.cls == QB_CLASS_body ? b[j] : eb.owner;
                     const tag_t subA   = reg().TagOf(ownerA, distance.SupportOnShape1(1));
                     const tag_t subB   = reg().TagOf(ownerB, distance.SupportOnShape2(1));
                     // The support is the vertex, edge or face on which the nearest point lies. If
                     // the body has no tag for it, the topology the caller passed stands in.
                     range->topol_a     = subA != QB_ENTITY_null ? subA : a[i];
                     range->topol_b     = subB != QB_ENTITY_null ? subB : b[j];
                   }
               });
}

// The single-point counterpart of QB_TOPOL_range_array, without a distance limit.
QB_ERROR_code_t QB_TOPOL_range_vector(QB_TOPOL_t topol, const QB_VECTOR_t* vector,
                                      QB_TOPOL_range_vector_r_t* range)
{
  if (range != nullptr)
    *range = QB_TOPOL_range_vector_r_t{QB_range_not_found, 0.0, 0, {}};
  return Guard("QB_TOPOL_range_vector",
               [&]
               {
                 CheckOut(range);
                 if (vector == nullptr)
                   Fail(QB_ERROR_bad_argument, "a range needs a position");
                 const Entity&              e = reg().RequireTopol(topol);
                 // The extrema tool measures between shapes, so the position is wrapped in a
                 // temporary vertex.
                 const TopoDS_Vertex        v = BRepBuilderAPI_MakeVertex(ToPnt(*vector));
                 BRepExtrema_DistShapeShape distance(e.shape, v);
                 // Leaving here is not an error: the result still says not found, as set at the
                 // top.
                 if (!distance.IsDone() || distance.NbSolution() < 1)
                   return;
                 range->result     = QB_range_found;
                 range->distance   = distance.Value();
                 range->point      = FromPnt(distance.PointOnShape1(1));
                 const tag_t owner = e.cls == QB_CLASS_body ? topol : e.owner;
                 const tag_t sub   = reg().TagOf(owner, distance.SupportOnShape1(1));
                 range->topol      = sub != QB_ENTITY_null ? sub : topol;
               });
}

QB_ERROR_code_t QB_EDGE_ask_type(QB_EDGE_t edge, int* type)
{
  return Guard("QB_EDGE_ask_type",
               [&]
               {
                 CheckOut(type);
                 const TopoDS_Edge e = TopoDS::Edge(reg().Require(edge, QB_CLASS_edge).shape);
                 TopoDS_Vertex     v1, v2;
                 // An edge counts as a ring if it is closed, has no start vertex, or starts and
                 // ends at the same vertex. The null test precedes the comparison of the two
                 // vertices.
                 TopExp::Vertices(e, v1, v2);
                 *type = BRep_Tool::IsClosed(e) || v1.IsNull() || v1.IsSame(v2) ? QB_EDGE_type_ring
                                                                                : QB_EDGE_type_open;
               });
}

QB_ERROR_code_t QB_EDGE_ask_geometry(QB_EDGE_t edge, QB_CURVE_t* curve, QB_INTERVAL_t* interval)
{
  return Guard("QB_EDGE_ask_geometry",
               [&]
               {
                 CheckOut(curve);
                 CheckOut(interval);
                 const TopoDS_Edge e     = TopoDS::Edge(reg().Require(edge, QB_CLASS_edge).shape);
                 double            first = 0, last = 0;
                 // An edge without a 3D curve is an ordinary answer here, a null curve with the
                 // interval 0 to 0, whereas QB_EDGE_ask_curve treats it as a failure. That is why
                 // it is tested before the call below.
                 if (BRep_Tool::Curve(e, first, last).IsNull())
                 {
                   *curve    = QB_ENTITY_null;
                   *interval = QB_INTERVAL_t{{0.0, 0.0}};
                   return;
                 }
                 // The curve tag comes from the shared function, so repeated questions about an
                 // edge give the same tag while it lives. Its failure arrives as a code and is
                 // raised again for this Guard.
                 const QB_ERROR_code_t code = QB_EDGE_ask_curve(edge, curve);
                 if (code != QB_ERROR_no_errors)
                   Fail(code, reg().LastError().message, edge);
                 *interval = QB_INTERVAL_t{{first, last}};
               });
}

// The answer comes from the orientation flag on the edge's shape, because the curve alone does not
// tell which way the edge runs. True means along increasing parameter.
QB_ERROR_code_t QB_EDGE_ask_oriented_curve(QB_EDGE_t edge, QB_CURVE_t* curve, logical* orientation)
{
  return Guard("QB_EDGE_ask_oriented_curve",
               [&]
               {
                 CheckOut(orientation);
                 const QB_ERROR_code_t code = QB_EDGE_ask_curve(edge, curve);
                 if (code != QB_ERROR_no_errors)
                   Fail(code, reg().LastError().message, edge);
                 *orientation = reg().Require(edge).shape.Orientation() != TopAbs_REVERSED;
               });
}

// The interval is in curve parameters, not in lengths: on a circle of radius 2, the interval from
// 0 to pi gives 2 pi, about 6.283.
QB_ERROR_code_t QB_CURVE_find_length(QB_CURVE_t curve, QB_INTERVAL_t interval, double* length)
{
  return Guard("QB_CURVE_find_length",
               [&]
               {
                 CheckOut(length);
                 checkInterval(interval);
                 GeomAdaptor_Curve c(curveEntity(curve).curve);
                 *length = GCPnts_AbscissaPoint::Length(c, interval.value[0], interval.value[1]);
               });
}

// Turns two points into the parameter interval that runs from the first to the second. The points
// need not lie exactly on the curve, since the nearest projection is used.
QB_ERROR_code_t QB_CURVE_find_vector_interval(QB_CURVE_t curve, const QB_VECTOR_t* start,
                                              const QB_VECTOR_t* end, QB_INTERVAL_t* interval)
{
  return Guard("QB_CURVE_find_vector_interval",
               [&]
               {
                 CheckOut(interval);
                 if (start == nullptr || end == nullptr)
                   Fail(QB_ERROR_bad_argument, "both points are needed");
                 const Handle(Geom_Curve)& c = curveEntity(curve).curve;
                 const auto parameterOf      = [&](const QB_VECTOR_t& v)
                 {
                   GeomAPI_ProjectPointOnCurve projection(
                       gp_Pnt(v.coord[0], v.coord[1], v.coord[2]), c);
                   // Projection looks for perpendicular feet, so a point beyond the end of a
                   // bounded curve may have none.
                   if (projection.NbPoints() == 0)
                     Fail(QB_ERROR_bad_argument, "the point does not project onto the curve");
                   return projection.LowerDistanceParameter();
                 };
                 double t0 = parameterOf(*start);
                 double t1 = parameterOf(*end);
                 // On a periodic curve the end is moved on by one period when it does not lie
                 // after the start. On a circle, a start at 3 pi/2 and an end at pi/2 give 3 pi/2
                 // to 5 pi/2. Equal points give a full turn and not an empty interval.
                 if (c->IsPeriodic() && t1 <= t0 + Precision::PConfusion())
                   t1 += c->Period();
                 interval->value[0] = t0;
                 interval->value[1] = t1;
               });
}

// The array p must have room for n_derivs + 1 entries: the point, then the derivatives asked for.
QB_ERROR_code_t QB_CURVE_eval_with_tangent(QB_CURVE_t curve, double t, int n_derivs,
                                           QB_VECTOR_t p[], QB_VECTOR_t* tangent)
{
  return Guard("QB_CURVE_eval_with_tangent",
               [&]
               {
                 CheckOut(p);
                 CheckOut(tangent);
                 if (n_derivs < 0 || n_derivs > 2 || !std::isfinite(t))
                   Fail(QB_ERROR_bad_argument, "up to two derivatives at a finite parameter");
                 gp_Pnt point;
                 gp_Vec d1, d2;
                 // Both derivatives are computed whatever was asked, since the tangent needs the
                 // first one even when n_derivs is 0.
                 curveEntity(curve).curve->D2(t, point, d1, d2);
                 // A vector of no length cannot be made into a direction. Testing before the first
                 // write also leaves the outputs untouched on this failure.
                 if (d1.Magnitude() < 1e-15)
                   Fail(QB_ERROR_modelling_failed, "the curve has no tangent there", curve);
                 p[0] = FromPnt(point);
                 // The derivative keeps its length, while the tangent is a unit vector. On a
                 // circle of radius 2, p[1] has length 2 and the tangent length 1.
                 if (n_derivs >= 1)
                   p[1] = FromXYZ(d1.XYZ());
                 if (n_derivs >= 2)
                   p[2] = FromXYZ(d2.XYZ());
                 *tangent = FromDir(gp_Dir(d1));
               });
}

// Turns a stretch of the curve into a polyline whose spacing follows the chord tolerance, so
// strongly bent parts get more points than flat ones.
QB_ERROR_code_t QB_CURVE_output_vectors(QB_CURVE_t curve, QB_INTERVAL_t interval, double chord_tol,
                                        int* n_vectors, QB_VECTOR_t** vectors)
{
  // The outputs are cleared ahead of the checks, so that a caller who frees them after a failure
  // meets null and not an old pointer.
  if (n_vectors != nullptr)
    *n_vectors = 0;
  if (vectors != nullptr)
    *vectors = nullptr;
  return Guard("QB_CURVE_output_vectors",
               [&]
               {
                 CheckOut(n_vectors);
                 CheckOut(vectors);
                 checkInterval(interval);
                 RequirePositive(chord_tol, "chord tolerance");
                 GeomAdaptor_Curve             c(curveEntity(curve).curve);
                 GCPnts_QuasiUniformDeflection points(c, chord_tol, interval.value[0],
                                                      interval.value[1]);
                 if (!points.IsDone())
                   Fail(QB_ERROR_modelling_failed, "the curve could not be output", curve);
                 std::vector<QB_VECTOR_t> out;
                 // The points are numbered from 1 and follow the curve from the start of the
                 // interval to its end.
                 for (int i = 1; i <= points.NbPoints(); ++i)
                   out.push_back(FromPnt(points.Value(i)));
                 HandOut(out, n_vectors, vectors);
               });
}

// Flips the direction of one edge within its wire. Its curve and the order and directions of the
// other edges stay as they are.
QB_ERROR_code_t QB_EDGE_reverse_2(QB_EDGE_t edge)
{
  return Guard("QB_EDGE_reverse_2",
               [&]
               {
                 const Entity&            e     = wireEdge(edge);
                 std::vector<TopoDS_Edge> edges = wireEdges(reg().Require(e.owner).shape);
                 // IsSame ignores orientation, so the edge is found whichever way the wire holds
                 // it. Reverse acts on the local copy, and the body sees the change when the wire
                 // is rebuilt.
                 for (TopoDS_Edge& x : edges)
                   if (x.IsSame(e.shape))
                     x.Reverse();
                 rebuildWire(e.owner, edges);
               });
}

// Makes the chain that contains the edge run head to tail in that edge's direction, flipping
// neighbours where needed, and stores the edges in running order. The given edge is never flipped
// itself.
QB_ERROR_code_t QB_EDGE_propagate_orientation(QB_EDGE_t edge)
{
  return Guard("QB_EDGE_propagate_orientation",
               [&]
               {
                 const Entity&            e     = wireEdge(edge);
                 std::vector<TopoDS_Edge> edges = wireEdges(reg().Require(e.owner).shape);
                 std::vector<bool>        done(edges.size(), false);
                 std::vector<TopoDS_Edge> ordered;
                 std::size_t              start = 0;
                 // The search has no end test; it relies on the edge being part of the wire of the
                 // body that owns it.
                 while (!edges[start].IsSame(e.shape))
                   ++start;
                 done[start] = true;
                 ordered.push_back(edges[start]);
                 // Walk on from the end of the chain, then back from its start.
                 for (const bool forward : {true, false})
                   for (bool grew = true; grew;)
                   {
                     // One pass adds at most one edge; the chain stops growing in this direction
                     // when a whole pass finds no neighbour.
                     grew                    = false;
                     const TopoDS_Edge&  tip = forward ? ordered.back() : ordered.front();
                     // The free vertex is where the chain can still grow: the end of its last edge
                     // going forward, the start of its first edge going back. Both follow
                     // orientation, so flips made earlier are counted.
                     const TopoDS_Vertex free =
                         forward ? TopExp::LastVertex(tip, true) : TopExp::FirstVertex(tip, true);
                     // The scan stops once an edge is added, because the tip and its free vertex
                     // must then be taken anew. Where several edges meet at a vertex, the first
                     // one in wire order continues the chain.
                     for (std::size_t i = 0; i < edges.size() && !grew; ++i)
                     {
                       if (done[i])
                         continue;
                       TopoDS_Edge   next  = edges[i];
                       TopoDS_Vertex v1    = TopExp::FirstVertex(next, true),
                                     v2    = TopExp::LastVertex(next, true);
                       // Suppose the given edge runs from 1 to 2, and the others from 3 to 2 and
                       // from 3 to 4. The free vertex is 2, the second edge ends there and is
                       // flipped to run from 2 to 3, and the third then runs on from 3 unchanged.
                       const bool runsOn   = forward ? v1.IsSame(free) : v2.IsSame(free);
                       const bool runsBack = forward ? v2.IsSame(free) : v1.IsSame(free);
                       if (!runsOn && !runsBack)
                         continue;
                       // An edge that fits both ways, such as one closing a loop of two, is kept
                       // as it runs.
                       if (!runsOn)
                         next.Reverse();
                       // Marking the edge as done also ends the walk around a closed loop, as
                       // there is then nothing left to add.
                       done[i] = grew = true;
                       if (forward)
                         ordered.push_back(next);
                       else
                         ordered.insert(ordered.begin(), next);
                     }
                   }
                 for (std::size_t i = 0; i < edges.size(); ++i)
                   if (!done[i])
                     ordered.push_back(edges[i]); // not connected to the chain: left as it is
                 rebuildWire(e.owner, ordered);
               });
}

// Copies the given edges, joins ends that lie within tolerance, and makes one wire body for each
// connected set. The source edges and their bodies stay unchanged.
QB_ERROR_code_t QB_EDGE_make_wire_bodies(int n_edges, const QB_EDGE_t* edges, double tolerance,
                                         int* n_bodies, QB_BODY_t** bodies)
{
  if (n_bodies != nullptr)
    *n_bodies = 0;
  if (bodies != nullptr)
    *bodies = nullptr;
  return Guard("QB_EDGE_make_wire_bodies",
               [&]
               {
                 CheckOut(n_bodies);
                 CheckOut(bodies);
                 if (n_edges < 1 || edges == nullptr)
                   Fail(QB_ERROR_bad_argument, "no edges");
                 if (!std::isfinite(tolerance) || tolerance < 0.0)
                   Fail(QB_ERROR_bad_argument, "tolerance must be finite and not negative");
                 // An edge given twice would put two coincident copies into a wire, so it is
                 // refused.
                 std::set<tag_t>          seen;
                 std::vector<TopoDS_Edge> copies;
                 for (int i = 0; i < n_edges; ++i)
                 {
                   const Entity& e = reg().Require(edges[i], QB_CLASS_edge);
                   if (!seen.insert(edges[i]).second)
                     Fail(QB_ERROR_bad_argument, "an edge is given twice", edges[i]);
                   double first = 0, last = 0;
                   const Handle(Geom_Curve) curve =
                       BRep_Tool::Curve(TopoDS::Edge(e.shape), first, last);
                   if (curve.IsNull())
                     Fail(QB_ERROR_modelling_failed, "the edge has no curve", edges[i]);
                   TopoDS_Edge copy = BRepBuilderAPI_MakeEdge(curve, first, last);
                   // An edge built from a curve runs along the curve, so the direction of the
                   // source has to be put back.
                   if (e.shape.Orientation() == TopAbs_REVERSED)
                     copy.Reverse();
                   copies.push_back(copy);
                 }
                 // Ends within tolerance share one vertex; sets of edges joined by vertices make
                 // bodies.
                 const double               tol = std::max(tolerance, Precision::Confusion());
                 std::vector<gp_Pnt>        joints;
                 std::vector<TopoDS_Vertex> jointVertex;
                 // Returns the index of the joint for a point, making a new one if none is near.
                 // Distance is taken to the first point that founded the joint: with tolerance 1
                 // and points at 0, 0.8 and 1.6 on a line, the second joins the first and the
                 // third starts its own.
                 auto                       joint = [&](const gp_Pnt& p)
                 {
                   for (std::size_t k = 0; k < joints.size(); ++k)
                     if (joints[k].Distance(p) <= tol)
                       return k;
                   joints.push_back(p);
                   BRep_Builder  b;
                   TopoDS_Vertex v;
                   // The vertex is given the joining tolerance, so that an edge whose curve ends
                   // slightly away from it can still be built on it.
                   b.MakeVertex(v, p, tol);
                   jointVertex.push_back(v);
                   return joints.size() - 1;
                 };
                 std::vector<std::pair<std::size_t, std::size_t>> ends;
                 std::vector<TopoDS_Edge>                         joined;
                 for (const TopoDS_Edge& c : copies)
                 {
                   double first = 0, last = 0;
                   const Handle(Geom_Curve) curve = BRep_Tool::Curve(c, first, last);
                   // The ends are taken in curve direction whatever the orientation, because
                   // MakeEdge below expects its vertices in the order of first and last.
                   const std::size_t a = joint(curve->Value(first)), z = joint(curve->Value(last));
                   BRepBuilderAPI_MakeEdge make(curve, jointVertex[a], jointVertex[z], first, last);
                   if (!make.IsDone())
                     Fail(QB_ERROR_modelling_failed, "an edge copy could not be joined");
                   TopoDS_Edge edge = make.Edge();
                   if (c.Orientation() == TopAbs_REVERSED)
                     edge.Reverse();
                   joined.push_back(edge);
                   ends.emplace_back(a, z);
                 }
                 // Groups connected edges as sets: an entry points to another edge of its set, and
                 // an edge that points to itself is the root. At first every edge stands alone.
                 std::vector<std::size_t> set(joined.size());
                 for (std::size_t i = 0; i < set.size(); ++i)
                   set[i] = i;
                 // Finds the root and shortens the path on the way back, so later lookups take
                 // fewer steps.
                 std::function<std::size_t(std::size_t)> root = [&](std::size_t i)
                 { return set[i] == i ? i : set[i] = root(set[i]); };
                 // Compares every pair of edges by joint index. With ends (0,1), (2,3) and (1,2),
                 // the first two share nothing, but the third touches both, and all three end
                 // under one root.
                 for (std::size_t i = 0; i < joined.size(); ++i)
                   for (std::size_t j = 0; j < i; ++j)
                     if (ends[i].first == ends[j].first || ends[i].first == ends[j].second ||
                         ends[i].second == ends[j].first || ends[i].second == ends[j].second)
                       set[root(i)] = root(j);
                 std::map<std::size_t, TopoDS_Wire> wires;
                 // The map sorts by root, which says little to the caller; this list keeps the
                 // order in which the sets first appear among the given edges, and the bodies come
                 // out in that order.
                 std::vector<std::size_t>           order;
                 BRep_Builder                       builder;
                 // Roots are final only after every pair has been compared, hence the separate
                 // loop. Edges enter a wire in the order given and are not sorted end to end;
                 // QB_EDGE_propagate_orientation can do that later.
                 for (std::size_t i = 0; i < joined.size(); ++i)
                 {
                   const std::size_t r = root(i);
                   if (!wires.count(r))
                   {
                     // Indexing creates a null wire under this root, which MakeWire then turns
                     // into an empty one.
                     builder.MakeWire(wires[r]);
                     order.push_back(r);
                   }
                   builder.Add(wires[r], joined[i]);
                 }
                 std::vector<TopoDS_Shape> made;
                 for (std::size_t r : order)
                   made.push_back(wires[r]);
                 std::vector<tag_t> result;
                 // Bodies are registered after every wire has been built, so the failures raised
                 // above leave no new bodies behind.
                 for (const TopoDS_Shape& w : made)
                   result.push_back(reg().NewBody(w));
                 // Each copy keeps the attributes of the edge it copies.
                 for (std::size_t i = 0; i < joined.size(); ++i)
                   for (tag_t body : result)
                     if (const tag_t tag = reg().TagOf(body, joined[i]); tag != QB_ENTITY_null)
                       reg().CopyAttribs(edges[i], tag);
                 HandOut(result, n_bodies, bodies);
               });
}

// Turns a wire body into a sheet under the same body tag. The first edge serves to find the body,
// and the first wire in that body bounds the face.
QB_ERROR_code_t QB_EDGE_make_faces_from_wire(int n_edges, const QB_EDGE_t* edges, const logical*,
                                             const int*, int* n_faces, QB_FACE_t** faces)
{
  if (n_faces != nullptr)
    *n_faces = 0;
  if (faces != nullptr)
    *faces = nullptr;
  return Guard("QB_EDGE_make_faces_from_wire",
               [&]
               {
                 CheckOut(n_faces);
                 CheckOut(faces);
                 if (n_edges < 1 || edges == nullptr)
                   Fail(QB_ERROR_bad_argument, "no edges");
                 const Entity&   e    = wireEdge(edges[0]);
                 const tag_t     body = e.owner;
                 TopExp_Explorer wire(reg().Require(body).shape, TopAbs_WIRE);
                 if (!wire.More())
                   Fail(QB_ERROR_wrong_class, "not a wire body", body);
                 // The second argument accepts planar wires only, so a loop that does not lie in a
                 // plane fails instead of receiving some other surface.
                 BRepBuilderAPI_MakeFace face(TopoDS::Wire(wire.Current()), true);
                 if (!face.IsDone())
                   Fail(QB_ERROR_modelling_failed, "the loop is not closed and planar", edges[0]);
                 std::vector<tag_t> bodies{body};
                 // The history comes from the face builder, so the wire's edges are traced to the
                 // edges of the new face.
                 reg().Rebind(
                     {body}, bodies, {face.Face()},
                     [&face](const TopoDS_Shape& input) { return imagesIn(face, input); }, nullptr);
                 // The face tags exist since the Rebind, so the topology is read here and not
                 // earlier.
                 HandOut(reg().Topology(body).faces, n_faces, faces);
               });
}

QB_ERROR_code_t QB_FACE_attach_surf_fitting(int n_faces, const QB_FACE_t* faces,
                                            logical local_check, int* status)
{
  return Guard("QB_FACE_attach_surf_fitting",
               [&]
               {
                 CheckOut(status);
                 if (n_faces < 1 || faces == nullptr)
                   Fail(QB_ERROR_bad_argument, "no faces");
                 // The check stands to the left of the && so that it runs for every face. A tag of
                 // the wrong class is thus reported even after an earlier face has proved invalid,
                 // and also when no local check was asked for.
                 bool valid = true;
                 for (int i = 0; i < n_faces; ++i)
                   valid =
                       BRepCheck_Analyzer(reg().Require(faces[i], QB_CLASS_face).shape).IsValid() &&
                       valid;
                 *status = !local_check ? QB_local_status_unchecked
                           : valid      ? QB_local_status_ok
                                        : QB_local_status_failed;
               });
}

// Builds a helix through the given point around an axis. Points are computed at even steps of the
// turn count and fitted with a B-spline that uses those counts as its parameters.
QB_ERROR_code_t QB_POINT_make_helical_curve(QB_POINT_t point, const QB_VECTOR_t* axis_dir,
                                            const QB_VECTOR_t* axis_point, int hand,
                                            QB_INTERVAL_t turns, double pitch, double spiral_pitch,
                                            double tolerance, QB_CURVE_t* curve)
{
  return Guard(
      "QB_POINT_make_helical_curve",
      [&]
      {
        CheckOut(axis_dir);
        CheckOut(axis_point);
        CheckOut(curve);
        const gp_Pnt start = reg().Require(point, QB_CLASS_point).point;
        const gp_Dir axis  = ToDir(*axis_dir, "helix axis");
        checkInterval(turns);
        if (hand != 1 && hand != -1)
          Fail(QB_ERROR_bad_argument, "hand must be 1 or -1");
        // A pitch of 0 passes, and a negative one makes the helix advance against the axis.
        if (!std::isfinite(pitch) || spiral_pitch != 0.0)
          Fail(QB_ERROR_bad_argument, "a helix of finite pitch without spiral only");
        // The interval check accepts equal ends, but a fit needs points that differ.
        if (!(turns.value[1] > turns.value[0]))
          Fail(QB_ERROR_bad_argument, "the helix needs turns");
        const gp_Pnt origin = ToPnt(*axis_point);
        // Removes the part of the offset that runs along the axis. For the z axis through the
        // origin and a start at (3, 0, 5), the radial vector is (3, 0, 0).
        const gp_Vec radial =
            gp_Vec(origin, start) - gp_Vec(axis) * gp_Vec(origin, start).Dot(axis);
        // On the axis there is no radius and no radial direction, and the normalising below would
        // fail.
        if (radial.Magnitude() < Precision::Confusion())
          Fail(QB_ERROR_distance_le_0, "the start point lies on the axis");
        // Sampled by turns, so that the curve's parameter counts turns as the interval does.
        const gp_Dir x    = gp_Dir(radial);
        // The sense of rotation is set by turning the second direction round, while the advance
        // still follows the original axis. A left-handed helix therefore climbs the same way as a
        // right-handed one of equal pitch.
        const gp_Dir y    = (hand == 1 ? axis : axis.Reversed()).Crossed(x);
        // The foot lies on the axis level with the start, so turn 0 falls on the start point. An
        // interval that begins at 0.5 starts half a turn further along.
        const gp_Pnt foot = start.Translated(-radial);
        const double r    = radial.Magnitude();
        // Uses 48 steps per turn and at least 8: 2.5 turns give 120 steps, while 0.1 turn would
        // give 5 and is raised to 8.
        const int    n =
            std::max(8, static_cast<int>(std::ceil(48 * (turns.value[1] - turns.value[0]))));
        // Both arrays count from 1 and hold one entry more than there are steps, since both ends
        // are sampled.
        TColgp_Array1OfPnt   points(1, n + 1);
        TColStd_Array1OfReal params(1, n + 1);
        for (int k = 0; k <= n; ++k)
        {
          const double t     = turns.value[0] + (turns.value[1] - turns.value[0]) * k / n;
          const double angle = 2 * M_PI * t;
          // With radius 3, pitch 2 and t = 0.25 the angle is a quarter turn, so the point lies 3
          // along y and 0.5 along the axis from the foot.
          points(k + 1) =
              foot.Translated(gp_Vec(x) * (r * std::cos(angle)) +
                              gp_Vec(y) * (r * std::sin(angle)) + gp_Vec(axis) * (pitch * t));
          params(k + 1) = t;
        }
        // The fit may use degrees 3 to 8 and keeps the second derivative continuous. Tolerances
        // below 1e-7 are raised to that value.
        GeomAPI_PointsToBSpline fit(points, params, 3, 8, GeomAbs_C2, std::max(tolerance, 1e-7));
        if (!fit.IsDone())
          Fail(QB_ERROR_modelling_failed, "the helix could not be approximated");
        // Unlike a curve asked from an edge, this one has no owner set. Its range is the interval
        // of turns, so parameter 1 means one full turn from the start point.
        Entity c;
        c.curve = fit.Curve();
        c.first = turns.value[0];
        c.last  = turns.value[1];
        c.cls   = QB_CLASS_bcurve;
        *curve  = reg().Create(std::move(c));
      });
}

QB_ERROR_code_t QB_VECTOR_normalise(const QB_VECTOR_t* vector, QB_VECTOR_t* unit)
{
  return Guard("QB_VECTOR_normalise",
               [&]
               {
                 CheckOut(vector);
                 // The division by the length happens in the conversion to a direction: (0, 3, 4)
                 // comes back as (0, 0.6, 0.8).
                 CheckOut(unit);
                 *unit = FromDir(ToDir(*vector, "vector"));
               });
}

QB_ERROR_code_t QB_VECTOR_perpendicular(const QB_VECTOR_t* vector, QB_VECTOR_t* perpendicular)
{
  return Guard("QB_VECTOR_perpendicular",
               [&]
               {
                 CheckOut(vector);
                 CheckOut(perpendicular);
                 // Testing x alone is enough, since the components are those of a unit vector.
                 // Below 0.6 the vector is far from the X axis; from 0.6 up, y is at most 0.8, so
                 // it is far from the Y axis. The cross product therefore does not vanish. For (0,
                 // 0, 1) the X axis is used and the result is (0, 1, 0).
                 const gp_Dir d = ToDir(*vector, "vector");
                 // Crossed with the axis it leans on least.
                 const gp_Dir other = std::abs(d.X()) < 0.6 ? gp::DX() : gp::DY();
                 *perpendicular     = FromDir(d.Crossed(other));
               });
}
