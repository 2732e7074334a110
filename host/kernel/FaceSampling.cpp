// Point queries on faces that ray-casting labellers use: the midpoint and its normal, a grid of
// surface points, whether points lie on a face, the edge a point lies on and the normal at a
// point (qb.h, vk.h, QBPlus.h declare them).
#include "kernel/OcctConvert.h"
#include "kernel/QBPlus.h"
#include "kernel/Registry.h"
#include "kernel/SolidEntity.h"
#include "kernel/qb.h"
#include "kernel/vk.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>

#include <cmath>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

// Require is asked for the face class, so callers get a face or a failure. It is called inside
// Guard bodies here; the functions without a Guard use Find and test the class themselves.
TopoDS_Face faceOf(tag_t face)
{
  return TopoDS::Face(reg().Require(face, QB_CLASS_face).shape);
}

// The face's own normal at (u, v): the surface normal, turned where the face runs against it.
bool normalAt(const TopoDS_Face& face, double u, double v, gp_Pnt& point, gp_Dir& normal)
{
  // The false keeps the surface's own parameter range instead of working out the face's bounds,
  // which a single evaluation does not need.
  BRepAdaptor_Surface surface(face, false);
  BRepLProp_SLProps   props(surface, u, v, 1, 1e-9);
  // The point is set before the normal is tested, so it is valid even when false is returned, as
  // at a cone's apex. QB_FACE_contains_vectors relies on this.
  point = props.Value();
  if (!props.IsNormalDefined())
    return false;
  normal = props.Normal();
  // The adaptor ignores the face's orientation: a reversed face on a plane with normal (0, 0, 1)
  // must answer (0, 0, -1).
  if (face.Orientation() == TopAbs_REVERSED)
    normal.Reverse();
  return true;
}

// The parameters of the face's surface nearest the point.
bool parametersOf(const TopoDS_Face& face, const gp_Pnt& point, double& u, double& v)
{
  // The projection runs on the untrimmed surface, already placed in the body's coordinates. A
  // point over a hole in a plane therefore still gets parameters, and callers that care about the
  // boundary must classify them.
  Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  GeomAPI_ProjectPointOnSurf project(point, surface);
  if (project.NbPoints() < 1)
    return false;
  project.LowerDistanceParameters(u, v);
  return true;
}
} // namespace

int VK_face_ask_normal_at_midpoint(tag_t face, double point[3], double normal[3])
{
  return Guard("VK_face_ask_normal_at_midpoint",
               [&]
               {
                 CheckOut(point);
                 CheckOut(normal);
                 const TopoDS_Face f  = faceOf(face);
                 double            u0 = 0, u1 = 0, v0 = 0, v1 = 0;
                 // The midpoint is that of the face's parameter box: u 0 to 4 and v 0 to 2 give
                 // (2, 1). It lies on the surface but not necessarily within the boundary; for a
                 // flat ring it is the centre of the hole.
                 BRepTools::UVBounds(f, u0, u1, v0, v1);
                 gp_Pnt p;
                 gp_Dir n;
                 if (!normalAt(f, 0.5 * (u0 + u1), 0.5 * (v0 + v1), p, n))
                   Fail(QB_ERROR_modelling_failed, "the face has no normal at its midpoint", face);
                 for (int i = 0; i < 3; ++i)
                 {
                   point[i]  = p.Coord(i + 1);
                   normal[i] = n.Coord(i + 1);
                 }
               });
}

QB_ERROR_code_t QB_SURF_eval_grid(QB_SURF_t surf, int n_u, const double* u, int n_v,
                                  const double* v, QB_VECTOR_t* points)
{
  return Guard("QB_SURF_eval_grid",
               [&]
               {
                 CheckOut(points);
                 if (n_u < 1 || n_v < 1 || u == nullptr || v == nullptr)
                   Fail(QB_ERROR_bad_argument, "a grid needs parameters along u and v");
                 // No class is asked for here; holding a surface is what qualifies the entity.
                 const Entity& s = reg().Require(surf);
                 if (s.surface.IsNull())
                   Fail(QB_ERROR_wrong_class, "not a surface", surf);
                 for (int i = 0; i < n_u; ++i)
                   for (int j = 0; j < n_v; ++j)
                   {
                     if (!std::isfinite(u[i]) || !std::isfinite(v[j]))
                       Fail(QB_ERROR_bad_argument, "parameters must be finite");
                     // v runs fastest, so with n_v = 3 the point for i = 1, j = 2 lands at index
                     // 5. The caller's array must hold n_u * n_v points, and those before a
                     // non-finite parameter are already written when the call fails.
                     points[i * n_v + j] = FromPnt(s.surface->Value(u[i], v[j]));
                   }
               });
}

QB_ERROR_code_t QB_FACE_contains_vectors(QB_FACE_t face, int n_vectors, const QB_VECTOR_t* vectors,
                                         logical* on_face)
{
  return Guard("QB_FACE_contains_vectors",
               [&]
               {
                 CheckOut(on_face);
                 if (n_vectors < 0 || (n_vectors > 0 && vectors == nullptr))
                   Fail(QB_ERROR_bad_argument, "no positions given");
                 const TopoDS_Face f         = faceOf(face);
                 double            precision = 1e-8;
                 QB_SESSION_ask_precision(&precision);
                 // Built once for the whole batch, since it depends on the face's boundary and not
                 // on the points.
                 BRepTopAdaptor_FClass2d classifier(f, precision);
                 for (int i = 0; i < n_vectors; ++i)
                 {
                   const gp_Pnt p = ToPnt(vectors[i]);
                   double       u = 0.0, v = 0.0;
                   // Set first so that each early continue leaves a definite answer for this
                   // point.
                   on_face[i] = false;
                   if (!parametersOf(f, p, u, v))
                     continue;
                   gp_Pnt onSurface;
                   gp_Dir normal;
                   // Only the point matters here, so a missing normal does not rule the position
                   // out.
                   normalAt(f, u, v, onSurface, normal);
                   // With a precision of 1e-8 the limit is 1e-7: a point 5e-8 off the surface goes
                   // on, one 2e-7 off is not on the face.
                   if (onSurface.Distance(p) > 10.0 * precision)
                     continue;
                   // Being on the surface is not enough; the parameters must also fall inside the
                   // face's loops or on them. Perform shifts parameters by whole periods where the
                   // surface is periodic, so a face across the seam is handled.
                   const TopAbs_State state = classifier.Perform(gp_Pnt2d(u, v));
                   on_face[i]               = state == TopAbs_IN || state == TopAbs_ON;
                 }
               });
}

// Answers the first edge within tolerance in the order the face lists them, not the nearest, so at
// a corner shared by two edges the earlier one wins. A null point, an unknown tag or a tag of
// another class gives the null entity.
tag_t QBP_EDGE_FindMatchEdge(tag_t face, const double point[3])
{
  const Entity* e = point ? reg().Find(face) : nullptr;
  if (e == nullptr || e->cls != QB_CLASS_face)
    return QB_ENTITY_null;
  double precision = 1e-8;
  QB_SESSION_ask_precision(&precision);
  const TopoDS_Vertex vertex = BRepBuilderAPI_MakeVertex(gp_Pnt(point[0], point[1], point[2]));
  std::vector<tag_t>  edges;
  VK_face_ask_edges_sm(face, edges);
  for (const tag_t edge : edges)
  {
    const Entity* ee = reg().Find(edge);
    if (ee == nullptr)
      continue;
    // The distance is to the bounded edge, so a point on the extension of a line beyond its end
    // does not match.
    BRepExtrema_DistShapeShape distance(ee->shape, vertex);
    if (distance.IsDone() && distance.NbSolution() > 0 && distance.Value() <= 10.0 * precision)
      return edge;
  }
  return QB_ENTITY_null;
}

// The point need not lie on the face: the normal is taken at the nearest place on the untrimmed
// surface, with no distance test. For the plane z = 0, (1, 2, 5) gets the normal at (1, 2, 0).
int QBP_FACE_evaluate_normal(tag_t face, const double point[3], double normal[3])
{
  return Guard("QBP_FACE_evaluate_normal",
               [&]
               {
                 CheckOut(point);
                 CheckOut(normal);
                 const TopoDS_Face f = faceOf(face);
                 double            u = 0.0, v = 0.0;
                 if (!parametersOf(f, gp_Pnt(point[0], point[1], point[2]), u, v))
                   Fail(QB_ERROR_modelling_failed, "the point has no place on the face", face);
                 gp_Pnt p;
                 gp_Dir n;
                 if (!normalAt(f, u, v, p, n))
                   Fail(QB_ERROR_modelling_failed, "the face has no normal there", face);
                 for (int i = 0; i < 3; ++i)
                   normal[i] = n.Coord(i + 1);
               });
}

std::uint16_t Vorn::Solid::Face::AskFaceType() const
{
  const Entity* e = reg().Find(KernelTag());
  // 17 is kept for a tag that is not a known face, apart from the 31 for a face whose surface has
  // no code of its own.
  if (e == nullptr || e->cls != QB_CLASS_face)
    return 17;
  // The type is that of the surface as stored: a cylinder given as a B-spline answers 26, not 22,
  // unlike in the face graph, which recognises such shapes.
  switch (BRepAdaptor_Surface(TopoDS::Face(e->shape), false).GetType())
  {
  case GeomAbs_Plane:
    return 21;
  case GeomAbs_Cylinder:
    return 22;
  case GeomAbs_Cone:
    return 23;
  case GeomAbs_Sphere:
    return 24;
  case GeomAbs_Torus:
    return 25;
  case GeomAbs_BezierSurface:
  case GeomAbs_BSplineSurface:
    return 26;
  case GeomAbs_OffsetSurface:
    return 28;
  case GeomAbs_SurfaceOfExtrusion:
    return 29;
  case GeomAbs_SurfaceOfRevolution:
    return 30;
  case GeomAbs_OtherSurface:
    return 31;
  }
  return 31;
}
