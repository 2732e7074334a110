// Topology queries, geometry of faces and edges, measurement and body checks.
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>

using namespace Vorn::Kernel;

namespace
{
// Answers questions about shapes held under tags: which faces, edges and vertices belong together,
// what geometry lies beneath them, how large they are and whether a body is valid. The public
// functions run their work inside Guard, resolve tags through the one Registry, and pass lists
// back through HandOut. Adjacency is read from the body's topology record, whose order also fixes
// the order of the lists. Surface, curve and point tags are made when first asked for, stored in
// the geometry field of their face, edge or vertex, and reused while the Registry still finds
// them.
Registry& reg()
{
  return Registry::Get();
}

// Tags of the body's entities of a class (kernel order) that lie in the given shape.
std::vector<tag_t> subsIn(tag_t body, const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
  // The map treats shapes that differ in orientation alone as one, so the seam edge of a cylinder,
  // which its face uses twice, comes back once.
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(shape, type, map);
  const BodyTopology& topo = reg().Topology(body);
  std::vector<tag_t>  result;
  // Indexed maps count from 1. A shape the body's index does not hold is skipped, so the result
  // carries no null tags.
  for (int i = 1; i <= map.Extent(); ++i)
    if (const tag_t* tag = topo.index.Seek(map(i)); tag != nullptr)
      result.push_back(*tag);
  // The map follows the traversal of the given shape; sorting by position makes the order that of
  // the body's own lists.
  std::sort(result.begin(), result.end(),
            [&](tag_t a, tag_t b) { return topo.PositionOf(a) < topo.PositionOf(b); });
  return result;
}

// Faces of the body (kernel order) that hold the edge or vertex.
std::vector<tag_t> facesHolding(tag_t body, tag_t sub)
{
  return reg().Topology(body).FacesAround(sub);
}

// Passing false leaves the adaptor unrestricted by the face's parameter bounds, which are not
// needed to learn the type. Kinds without a case, such as extruded or offset surfaces, are
// reported as bsurf.
int surfaceClass(const TopoDS_Face& face)
{
  switch (BRepAdaptor_Surface(face, false).GetType())
  {
  case GeomAbs_Plane:
    return QB_CLASS_plane;
  case GeomAbs_Cylinder:
    return QB_CLASS_cyl;
  case GeomAbs_Cone:
    return QB_CLASS_cone;
  case GeomAbs_Sphere:
    return QB_CLASS_sphere;
  case GeomAbs_Torus:
    return QB_CLASS_torus;
  default:
    return QB_CLASS_bsurf;
  }
}

// Curves without a case, such as parabolas and hyperbolas, are reported as bcurve.
int curveClass(const TopoDS_Edge& edge)
{
  switch (BRepAdaptor_Curve(edge).GetType())
  {
  case GeomAbs_Line:
    return QB_CLASS_line;
  case GeomAbs_Circle:
    return QB_CLASS_circle;
  case GeomAbs_Ellipse:
    return QB_CLASS_ellipse;
  default:
    return QB_CLASS_bcurve;
  }
}

// Measures an entity in its own dimension and reports that dimension, so that the caller can
// refuse to add lengths to areas or volumes.
GProp_GProps properties(const Entity& e, int& dimension)
{
  GProp_GProps props;
  int          type = e.cls;
  if (e.cls == QB_CLASS_body)
  {
    // A body is measured by the highest kind of shape it contains: volume if there is a solid,
    // otherwise area if there is a face, otherwise length. A wire body therefore goes the way of
    // an edge.
    const bool solid = TopExp_Explorer(e.shape, TopAbs_SOLID).More();
    const bool face  = TopExp_Explorer(e.shape, TopAbs_FACE).More();
    type             = solid ? QB_CLASS_body : face ? QB_CLASS_face : QB_CLASS_edge;
  }
  switch (type)
  {
  case QB_CLASS_body:
    dimension = 3;
    // The two flags here are OnlyClosed and SkipShared, so open shells add no volume. In the
    // surface and linear calls below the same positions mean SkipShared and UseTriangulation.
    BRepGProp::VolumeProperties(e.shape, props, true, true);
    break;
  case QB_CLASS_face:
    dimension = 2;
    BRepGProp::SurfaceProperties(e.shape, props, true, true);
    break;
  case QB_CLASS_edge:
    dimension = 1;
    BRepGProp::LinearProperties(e.shape, props, true, true);
    break;
  default:
    Fail(QB_ERROR_wrong_class, "vertices have no mass properties");
  }
  return props;
}
} // namespace

QB_ERROR_code_t QB_BODY_ask_faces(QB_BODY_t body, int* n_faces, QB_FACE_t** faces)
{
  return Guard("QB_BODY_ask_faces", [&] { HandOut(reg().Topology(body).faces, n_faces, faces); });
}

QB_ERROR_code_t QB_BODY_ask_edges(QB_BODY_t body, int* n_edges, QB_EDGE_t** edges)
{
  return Guard("QB_BODY_ask_edges", [&] { HandOut(reg().Topology(body).edges, n_edges, edges); });
}

QB_ERROR_code_t QB_BODY_ask_vertices(QB_BODY_t body, int* n_vertices, QB_VERTEX_t** vertices)
{
  return Guard("QB_BODY_ask_vertices",
               [&] { HandOut(reg().Topology(body).vertices, n_vertices, vertices); });
}

// The owner of a face is its body, whereas the owner of a surface entity made in QB_FACE_ask_surf
// is the face.
QB_ERROR_code_t QB_FACE_ask_body(QB_FACE_t face, QB_BODY_t* body)
{
  return Guard("QB_FACE_ask_body",
               [&]
               {
                 CheckOut(body);
                 *body = reg().Require(face, QB_CLASS_face).owner;
               });
}

QB_ERROR_code_t QB_EDGE_ask_body(QB_EDGE_t edge, QB_BODY_t* body)
{
  return Guard("QB_EDGE_ask_body",
               [&]
               {
                 CheckOut(body);
                 *body = reg().Require(edge, QB_CLASS_edge).owner;
               });
}

QB_ERROR_code_t QB_FACE_ask_edges(QB_FACE_t face, int* n_edges, QB_EDGE_t** edges)
{
  return Guard("QB_FACE_ask_edges",
               [&]
               {
                 const Entity& f = reg().Require(face, QB_CLASS_face);
                 HandOut(subsIn(f.owner, f.shape, TopAbs_EDGE), n_edges, edges);
               });
}

QB_ERROR_code_t QB_FACE_ask_vertices(QB_FACE_t face, int* n_vertices, QB_VERTEX_t** vertices)
{
  return Guard("QB_FACE_ask_vertices",
               [&]
               {
                 const Entity& f = reg().Require(face, QB_CLASS_face);
                 HandOut(subsIn(f.owner, f.shape, TopAbs_VERTEX), n_vertices, vertices);
               });
}

QB_ERROR_code_t QB_EDGE_ask_faces(QB_EDGE_t edge, int* n_faces, QB_FACE_t** faces)
{
  return Guard("QB_EDGE_ask_faces",
               [&]
               {
                 // The lookup checks the class and supplies the owning body, in whose topology the
                 // neighbours are recorded.
                 const Entity& e = reg().Require(edge, QB_CLASS_edge);
                 HandOut(facesHolding(e.owner, edge), n_faces, faces);
               });
}

// Gives the start and end vertex in the direction the edge runs. A closed edge such as a full
// circle gives its vertex first and null second, and an edge without vertices gives two nulls.
QB_ERROR_code_t QB_EDGE_ask_vertices(QB_EDGE_t edge, QB_VERTEX_t vertices[2])
{
  return Guard("QB_EDGE_ask_vertices",
               [&]
               {
                 CheckOut(vertices);
                 const Entity& e = reg().Require(edge, QB_CLASS_edge);
                 TopoDS_Vertex v1, v2;
                 // The last argument takes the edge's orientation into account: a reversed edge
                 // has its two vertices swapped.
                 TopExp::Vertices(TopoDS::Edge(e.shape), v1, v2, true);
                 vertices[0] = v1.IsNull() ? QB_ENTITY_null : reg().TagOf(e.owner, v1);
                 vertices[1] =
                     v2.IsNull() || v2.IsSame(v1) ? QB_ENTITY_null : reg().TagOf(e.owner, v2);
               });
}

QB_ERROR_code_t QB_VERTEX_ask_point(QB_VERTEX_t vertex, QB_POINT_t* point)
{
  return Guard("QB_VERTEX_ask_point",
               [&]
               {
                 CheckOut(point);
                 const Entity& v = reg().Require(vertex, QB_CLASS_vertex);
                 // A stored tag may outlive its entity, so it is looked up as well as compared
                 // with null; if it is gone, a new point is made.
                 if (v.geometry == QB_ENTITY_null || reg().Find(v.geometry) == nullptr)
                 {
                   Entity p;
                   p.cls                         = QB_CLASS_point;
                   p.owner                       = vertex;
                   p.point                       = BRep_Tool::Pnt(TopoDS::Vertex(v.shape));
                   const tag_t tag               = reg().Create(std::move(p));
                   // The link is written through a fresh lookup, and v is not read again after
                   // Create.
                   reg().Modify(vertex).geometry = tag;
                 }
                 *point = reg().Require(vertex).geometry;
               });
}

QB_ERROR_code_t QB_FACE_ask_surf(QB_FACE_t face, QB_SURF_t* surf)
{
  return Guard("QB_FACE_ask_surf",
               [&]
               {
                 CheckOut(surf);
                 const Entity& f = reg().Require(face, QB_CLASS_face);
                 if (f.geometry == QB_ENTITY_null || reg().Find(f.geometry) == nullptr)
                 {
                   const TopoDS_Face& shape = TopoDS::Face(f.shape);
                   Entity             s;
                   // Class and surface both come from the same face shape, so the tag's class
                   // agrees with the geometry stored under it.
                   s.cls                       = surfaceClass(shape);
                   s.owner                     = face;
                   // This form of Surface applies the face's location, so the geometry is in the
                   // body's coordinates. The face's orientation is not in it;
                   // QB_FACE_ask_oriented_surf reports that separately.
                   s.surface                   = BRep_Tool::Surface(shape);
                   const tag_t tag             = reg().Create(std::move(s));
                   reg().Modify(face).geometry = tag;
                 }
                 *surf = reg().Require(face).geometry;
               });
}

// Orientation is true when the face normal agrees with the natural normal of the surface, that is,
// when the face is not flagged as reversed.
QB_ERROR_code_t QB_FACE_ask_oriented_surf(QB_FACE_t face, QB_SURF_t* surf, logical* orientation)
{
  return Guard("QB_FACE_ask_oriented_surf",
               [&]
               {
                 CheckOut(orientation);
                 const QB_ERROR_code_t code = QB_FACE_ask_surf(face, surf);
                 // The inner call has its own Guard and reports by return code, so a failure has
                 // to be raised again here to stop this function and keep the message.
                 if (code != QB_ERROR_no_errors)
                   Fail(code, reg().LastError().message, face);
                 *orientation = reg().Require(face).shape.Orientation() != TopAbs_REVERSED;
               });
}

QB_ERROR_code_t QB_EDGE_ask_curve(QB_EDGE_t edge, QB_CURVE_t* curve)
{
  return Guard("QB_EDGE_ask_curve",
               [&]
               {
                 CheckOut(curve);
                 const Entity& e = reg().Require(edge, QB_CLASS_edge);
                 if (e.geometry == QB_ENTITY_null || reg().Find(e.geometry) == nullptr)
                 {
                   const TopoDS_Edge& shape = TopoDS::Edge(e.shape);
                   Entity             c;
                   c.cls   = curveClass(shape);
                   c.owner = edge;
                   // Curve also fills in the parameter range of the edge, so it must run before c
                   // is moved into the Registry.
                   c.curve = BRep_Tool::Curve(shape, c.first, c.last);
                   // A degenerate edge, such as the one at the pole of a sphere, has no 3D curve.
                   if (c.curve.IsNull())
                     Fail(QB_ERROR_modelling_failed, "edge has no curve", edge);
                   const tag_t tag             = reg().Create(std::move(c));
                   reg().Modify(edge).geometry = tag;
                 }
                 *curve = reg().Require(edge).geometry;
               });
}

// Sums the properties of the given topologies, which must share one dimension. Faces of area 2 and
// 3 give amount 5 and a centre weighted by area; a face listed twice counts twice.
QB_ERROR_code_t QB_TOPOL_eval_mass_props(int n_topols, const QB_TOPOL_t* topols, double,
                                         const QB_TOPOL_eval_mass_props_o_t*,
                                         QB_MASS_PROPS_r_t* props)
{
  return Guard("QB_TOPOL_eval_mass_props",
               [&]
               {
                 CheckOut(props);
                 if (n_topols < 1 || topols == nullptr)
                   Fail(QB_ERROR_bad_argument, "no topology given");
                 GProp_GProps total;
                 int          dimension = 0;
                 for (int i = 0; i < n_topols; ++i)
                 {
                   int                d = 0;
                   const GProp_GProps p = properties(reg().RequireTopol(topols[i]), d);
                   // Zero means that nothing has been measured yet, so the first topology sets the
                   // dimension for the rest.
                   if (dimension != 0 && d != dimension)
                     Fail(QB_ERROR_bad_argument, "topology of mixed dimensions", topols[i]);
                   dimension = d;
                   total.Add(p);
                 }
                 props->amount   = total.Mass();
                 props->accuracy = 1e-12;
                 props->c_of_g   = FromPnt(total.CentreOfMass());
               });
}

QB_ERROR_code_t QB_TOPOL_find_box(QB_TOPOL_t topol, QB_BOX_t* box)
{
  return Guard("QB_TOPOL_find_box",
               [&]
               {
                 CheckOut(box);
                 Bnd_Box b;
                 // The two false flags ask for exact geometry instead of a triangulation, and for
                 // a box not widened by the shape's tolerances.
                 BRepBndLib::AddOptimal(reg().RequireTopol(topol).shape, b, false, false);
                 if (b.IsVoid())
                   Fail(QB_ERROR_modelling_failed, "topology has no extent", topol);
                 // Get writes the three minima and then the three maxima, so coord holds the low
                 // corner in 0 to 2 and the high corner in 3 to 5.
                 b.Get(box->coord[0], box->coord[1], box->coord[2], box->coord[3], box->coord[4],
                       box->coord[5]);
               });
}

// The box is aligned to the frame the caller supplies; no search is made for a tighter one.
QB_ERROR_code_t QB_TOPOL_find_nabox(int n_topols, const QB_TOPOL_t* topols,
                                    const QB_TOPOL_find_nabox_o_t* options, QB_NABOX_r_t* box)
{
  return Guard(
      "QB_TOPOL_find_nabox",
      [&]
      {
        CheckOut(options);
        CheckOut(box);
        if (n_topols < 1 || topols == nullptr)
          Fail(QB_ERROR_bad_argument, "no topology given");
        const gp_Ax2 frame = ToAx2(&options->frame);
        gp_Trsf      toFrame;
        // This maps absolute coordinates to frame coordinates. With the frame's origin at (10, 0,
        // 0) and standard axes, a point at x = 12 lands at x = 2.
        toFrame.SetTransformation(gp_Ax3(frame));
        Bnd_Box b;
        // One box gathers every topology. Moved returns relocated copies, so the registered shapes
        // stay where they are.
        for (int i = 0; i < n_topols; ++i)
          BRepBndLib::AddOptimal(
              reg().RequireTopol(topols[i]).shape.Moved(TopLoc_Location(toFrame)), b, false, false);
        if (b.IsVoid())
          Fail(QB_ERROR_modelling_failed, "topology has no extent");
        // The corners are frame coordinates and mean nothing without the frame, so it is returned
        // with them.
        box->frame = FromAx2(frame);
        b.Get(box->low[0], box->low[1], box->low[2], box->high[0], box->high[1], box->high[2]);
      });
}

QB_ERROR_code_t QB_BODY_check(QB_BODY_t body, int max_faults, int* n_faults,
                              QB_BODY_check_fault_t** faults)
{
  return Guard("QB_BODY_check",
               [&]
               {
                 CheckOut(n_faults);
                 const Entity&                      b = reg().Require(body, QB_CLASS_body);
                 BRepCheck_Analyzer                 analyzer(b.shape);
                 std::vector<QB_BODY_check_fault_t> found;
                 if (!analyzer.IsValid())
                 {
                   const BodyTopology& topo = *b.topology;
                   for (const auto* list : {&topo.faces, &topo.edges, &topo.vertices})
                     for (tag_t sub : *list)
                     {
                       const Handle(BRepCheck_Result)& result =
                           analyzer.Result(reg().Require(sub).shape);
                       // A faulty entity gives one entry, for the first status in its list; that
                       // status number is added to 18000.
                       if (!result.IsNull() && !result->Status().IsEmpty() &&
                           result->Status().First() != BRepCheck_NoError)
                         found.push_back({18000 + static_cast<int>(result->Status().First()), sub});
                     }
                   // The analyzer can reject a body for a fault in a shape not walked above, such
                   // as a wire or shell. The body itself is then named, so an invalid body does
                   // not come back with an empty list.
                   if (found.empty())
                     found.push_back({18000, body});
                 }
                 // A negative maximum means no limit. With five faults and a maximum of 3 the
                 // first three are kept, in the order faces, edges, vertices, and the count handed
                 // out is 3.
                 if (max_faults >= 0 && static_cast<int>(found.size()) > max_faults)
                   found.resize(static_cast<std::size_t>(max_faults));
                 HandOut(found, n_faults, faults);
               });
}
