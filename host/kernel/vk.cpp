/*
 * Answers geometry and topology questions about bodies, faces and edges that callers know by tag.
 * A tag is looked up in the shared registry, which gives the shape, class and owning body, and the
 * answer then comes from QB calls or directly from Open CASCADE. Public functions that demand a
 * valid entity do their work inside Guard and return its code, while the helpers that use Require
 * leave that to their caller; plain lookups use Find and answer with a null tag or zero. Vector
 * wrappers append to what the caller passes in, whereas picking and offset sampling clear their
 * output first. Ray picking also keeps a cache of targets between calls, checked against the
 * registry whenever a target is requested.
 */
#include "kernel/vk.h"

#include "kernel/EdgeConvexity.h"
#include "kernel/OcctConvert.h"
#include "kernel/RayTarget.h"
#include "kernel/qb.h"
#include "part/Occurrence.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Curve2d.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <ElSLib.hxx>
#include <GProp_GProps.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Sphere.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

// Takes over an array returned by a QB call. The items are appended, so what out already holds
// stays, and the array is freed on success and failure alike; the caller must not use it
// afterwards. On an error out is unchanged and the code is passed back.
template <typename T> int fromQb(QB_ERROR_code_t code, int n, T* array, std::vector<T>& out)
{
  if (code == QB_ERROR_no_errors)
    out.insert(out.end(), array, array + n);
  QB_MEMORY_free(array);
  return code;
}

// Edges of one wire of a face that the kernel shows, split into loops where seams were removed.
std::vector<std::vector<tag_t>> loopsOfWire(tag_t body, const TopoDS_Wire& wire, bool& hadSeam)
{
  std::vector<tag_t> visible;
  hadSeam = false;
  for (TopExp_Explorer it(wire, TopAbs_EDGE); it.More(); it.Next())
  {
    // A degenerated edge is a point in space, such as the pole of a sphere. It is skipped before
    // the tag lookup so that its lack of a tag can't be mistaken for a seam.
    if (BRep_Tool::Degenerated(TopoDS::Edge(it.Current())))
      continue;
    const tag_t tag = reg().TagOf(body, it.Current());
    // An edge without a tag counts as a seam and just sets the flag. The explorer can reach the
    // same edge twice in a wire, so a tag already collected is not added again.
    if (tag == QB_ENTITY_null)
      hadSeam = true;
    else if (std::find(visible.begin(), visible.end(), tag) == visible.end())
      visible.push_back(tag);
  }
  // With no seam the wire stays whole, in the order the explorer gave. If nothing visible was
  // found the result has no loops, rather than one empty loop.
  if (!hadSeam)
  {
    std::vector<std::vector<tag_t>> single;
    if (!visible.empty())
      single.push_back(visible);
    return single;
  }
  // Group what is left by shared vertices: each group is one loop round the periodic surface.
  std::vector<std::vector<tag_t>> loops;
  std::vector<bool>               used(visible.size(), false);
  for (std::size_t i = 0; i < visible.size(); ++i)
  {
    if (used[i])
      continue;
    std::vector<tag_t> loop{visible[i]};
    used[i] = true;
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(reg().Require(visible[i]).shape, TopAbs_VERTEX, vertices);
    // Repeats until a full pass adds nothing, because an edge passed over early may touch one
    // taken later. Starting from A with vertices 1-2, the pass skips B (3-4), takes C (2-3), and
    // the next pass takes B through vertex 3.
    for (bool grown = true; grown;)
    {
      grown = false;
      for (std::size_t j = 0; j < visible.size(); ++j)
      {
        if (used[j])
          continue;
        // The map compares vertices by identity and ignores orientation, so two edges join when
        // they share a vertex, not when separate vertices merely lie at the same place.
        TopTools_IndexedMapOfShape vj;
        TopExp::MapShapes(reg().Require(visible[j]).shape, TopAbs_VERTEX, vj);
        bool touches = false;
        for (int k = 1; k <= vj.Extent() && !touches; ++k)
          touches = vertices.Contains(vj(k));
        if (touches)
        {
          used[j] = true;
          loop.push_back(visible[j]);
          for (int k = 1; k <= vj.Extent(); ++k)
            vertices.Add(vj(k));
          grown = true;
        }
      }
    }
    loops.push_back(loop);
  }
  return loops;
}

// Loops of one face, sorted by role. Either other is filled and the two remaining members are
// empty, or other is empty and the loops are split between periphery and holes.
struct FaceLoops
{
  std::vector<tag_t>              periphery;
  std::vector<std::vector<tag_t>> other, holes;
};

// Sorts the loops of a face. The side of a full cylinder, whose seam has no tag, yields its two
// end circles in other, since neither is the outer one; a plate with one bore yields its outline
// in periphery and the bore's rim in holes.
FaceLoops faceLoops(tag_t face)
{
  const Entity&     f     = reg().Require(face, QB_CLASS_face);
  const TopoDS_Face shape = TopoDS::Face(f.shape);
  const TopoDS_Wire outer = BRepTools::OuterWire(shape);
  FaceLoops         loops;
  bool              anySeam = false;
  // The wires are collected before sorting because a seam in a later wire also decides where the
  // loops of earlier wires go.
  std::vector<std::pair<TopoDS_Wire, std::vector<std::vector<tag_t>>>> wires;
  for (TopExp_Explorer it(shape, TopAbs_WIRE); it.More(); it.Next())
  {
    bool seam = false;
    wires.emplace_back(TopoDS::Wire(it.Current()),
                       loopsOfWire(f.owner, TopoDS::Wire(it.Current()), seam));
    anySeam = anySeam || seam;
  }
  for (auto& [wire, parts] : wires)
  {
    if (anySeam)
      for (auto& p : parts)
        loops.other.push_back(p);
    else if (wire.IsSame(outer) && !parts.empty())
      loops.periphery = parts.front();
    else
      for (auto& p : parts)
        loops.holes.push_back(p);
  }
  return loops;
}

// Makes a new list for each loop and puts that list's tag into the caller's list, so the result is
// a list of lists with the loops kept apart.
void appendLists(tag_t list, const std::vector<std::vector<tag_t>>& loops)
{
  for (const auto& loop : loops)
  {
    tag_t sub = QB_ENTITY_null;
    if (const int code = QE_crlist(QB_CLASS_list, &sub); code != 0)
      Fail(code, "list could not be made");
    for (tag_t e : loop)
      QE_adinli(sub, e);
    QE_adinli(list, sub);
  }
}

// Lexicographic comparison of points along three directions, ties within tol.
struct Lex
{
  std::array<gp_Dir, 3> dirs;
  double                tol;
  // A strict test: points that tie along the three directions are not better than each other. With
  // directions X, Y, Z, (5,2,0) beats (5,1,9), because X ties, Y decides and Z is not reached.
  bool                  Better(const gp_Pnt& a, const gp_Pnt& b) const // a beyond b
  {
    for (const gp_Dir& d : dirs)
    {
      const double da = gp_Vec(a.XYZ()).Dot(gp_Vec(d)), db = gp_Vec(b.XYZ()).Dot(gp_Vec(d));
      if (da > db + tol)
        return true;
      if (da < db - tol)
        return false;
    }
    return false;
  }
};

// Appends points of the edge that may lie furthest along one of the directions. Both ends go in
// regardless of curve type; curved edges add interior peaks. The candidates are not compared here,
// which is left to ExtremePoint.
void edgeCandidates(const TopoDS_Edge& edge, const Lex& lex, std::vector<gp_Pnt>& out)
{
  BRepAdaptor_Curve c(edge);
  const double      first = c.FirstParameter(), last = c.LastParameter();
  out.push_back(c.Value(first));
  out.push_back(c.Value(last));
  // Distance along a direction changes steadily on a straight line, so its furthest point is an
  // end.
  if (c.GetType() == GeomAbs_Line)
    return;
  if (c.GetType() == GeomAbs_Circle)
  {
    const gp_Circ circle = c.Circle();
    for (const gp_Dir& d : lex.dirs)
    {
      // Along d a circle point measures a constant plus radius times (a cos t + b sin t), which
      // peaks at t = atan2(b, a). For d along the circle's Y axis, a is 0 and b is 1, so the peak
      // is at a quarter turn.
      const double a = circle.XAxis().Direction().Dot(d), b = circle.YAxis().Direction().Dot(d);
      // Here d is square to the circle's plane: the whole circle lies equally far along it, and
      // atan2 would give a meaningless angle.
      if (std::hypot(a, b) < 1e-14)
        continue;
      // Moving the angle into the turn that starts at first lets one comparison with last tell
      // whether the peak is on the arc. For an arc from 1.5 pi to 2.5 pi, a peak at 0 becomes 2 pi
      // and is accepted.
      const double t = ElCLib::InPeriod(std::atan2(b, a), first, first + 2 * M_PI);
      if (t <= last + 1e-12)
        out.push_back(c.Value(t));
    }
    return;
  }
  // Other curves: dense sampling refined by golden section around the best sample of each key.
  constexpr int kSamples = 128;
  for (const gp_Dir& d : lex.dirs)
  {
    auto   key  = [&](double t) { return gp_Vec(c.Value(t).XYZ()).Dot(gp_Vec(d)); };
    // Picks the best of 129 evenly spaced samples, both ends included. The later search refines
    // around this one sample, so a peak narrower than the sample spacing can be missed.
    double best = first;
    for (int i = 0; i <= kSamples; ++i)
    {
      const double t = first + (last - first) * i / kSamples;
      if (key(t) > key(best))
        best = t;
    }
    // Brackets the peak by one sample step on either side, clamped so that the search can't leave
    // the edge.
    double lo = std::max(first, best - (last - first) / kSamples);
    double hi = std::min(last, best + (last - first) / kSamples);
    // Each step keeps about 0.618 of the bracket, so after 80 steps it has shrunk by a factor of
    // about 2e-17, at the limit of double precision.
    for (int i = 0; i < 80; ++i)
    {
      // Two inner points are compared and the bracket end beside the lower one moves in to it.
      // With a single peak in the bracket, the peak stays between lo and hi.
      const double m1 = hi - (hi - lo) * 0.618033988749895, m2 = lo + (hi - lo) * 0.618033988749895;
      (key(m1) < key(m2) ? lo : hi) = key(m1) < key(m2) ? m1 : m2;
    }
    out.push_back(c.Value(0.5 * (lo + hi)));
  }
}
} // namespace

namespace Vorn::Kernel
{
// Collects candidate points from the given entities, then keeps the one furthest along the first
// direction, with the second and third breaking ties. The directions become unit vectors, so the
// 1e-9 tie tolerance is a length; gp_Dir raises on a zero vector, so callers must rule that out.
// Returns false, with point untouched, when there are no candidates.
bool ExtremePoint(const std::vector<tag_t>& entities, const double directions[9], double point[3])
{
  Lex                 lex{{gp_Dir(directions[0], directions[1], directions[2]),
                           gp_Dir(directions[3], directions[4], directions[5]),
                           gp_Dir(directions[6], directions[7], directions[8])},
          1e-9};
  std::vector<gp_Pnt> candidates;
  for (tag_t entity : entities)
  {
    const Entity& e = reg().RequireTopol(entity);
    if (e.cls == QB_CLASS_vertex)
    {
      candidates.push_back(BRep_Tool::Pnt(TopoDS::Vertex(e.shape)));
      continue;
    }
    // Edge tags are looked up per body, so a face or edge needs its owner here while a body serves
    // as its own.
    const tag_t                body = e.cls == QB_CLASS_body ? entity : e.owner;
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(e.shape, TopAbs_VERTEX, vertices);
    for (int i = 1; i <= vertices.Extent(); ++i)
      candidates.push_back(BRep_Tool::Pnt(TopoDS::Vertex(vertices(i))));
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(e.shape, TopAbs_EDGE, edges);
    // Degenerated edges have no curve to sample. Edges without a tag are left out too, though
    // their vertices were already added above.
    for (int i = 1; i <= edges.Extent(); ++i)
      if (!BRep_Tool::Degenerated(TopoDS::Edge(edges(i))) && reg().TagOf(body, edges(i)) != 0)
        edgeCandidates(TopoDS::Edge(edges(i)), lex, candidates);
    // Planes, cylinders and cones take their extremes on their boundary; a sphere can take it
    // inside the face, at the pole along the direction.
    for (TopExp_Explorer it(e.shape, TopAbs_FACE); it.More(); it.Next())
    {
      const TopoDS_Face&  face = TopoDS::Face(it.Current());
      BRepAdaptor_Surface surface(face);
      if (surface.GetType() != GeomAbs_Sphere)
        continue;
      const gp_Sphere sphere = surface.Sphere();
      // The pole is built for the first direction alone, since the other two merely break ties. A
      // sphere of radius 5 centred at (0,0,10) with first direction Z gives (0,0,15).
      const gp_Pnt    pole   = sphere.Location().XYZ() + lex.dirs[0].XYZ() * sphere.Radius();
      double          u = 0, v = 0;
      // The pole lies on the full sphere but perhaps not on the trimmed face, so it is converted
      // to surface parameters and classified against the face; a pole on the boundary counts too.
      ElSLib::Parameters(sphere, pole, u, v);
      BRepClass_FaceClassifier inside(face, gp_Pnt2d(u, v), 1e-9);
      if (inside.State() == TopAbs_IN || inside.State() == TopAbs_ON)
        candidates.push_back(pole);
    }
  }
  if (candidates.empty())
    return false;
  // Better is strict, so among tied points the earliest candidate stays.
  gp_Pnt best = candidates.front();
  for (const gp_Pnt& p : candidates)
    if (lex.Better(p, best))
      best = p;
  for (int i = 0; i < 3; ++i)
    point[i] = best.Coord(i + 1);
  return true;
}
} // namespace Vorn::Kernel

// The two vectors run in parallel: entry i of each belongs to the same hit. They must therefore be
// pushed to and cleared together.
void VK_BODY_picked::Add(tag_t face, double distance)
{
  m_faces.push_back(face);
  m_distances.push_back(distance);
}

void VK_BODY_picked::Clear()
{
  m_faces.clear();
  m_distances.clear();
}

int VK_body_ask_faces_sm(tag_t body, std::vector<tag_t>& faces)
{
  int        n     = 0;
  QB_FACE_t* array = nullptr;
  const int  code  = QB_BODY_ask_faces(body, &n, &array);
  return fromQb(code, n, array, faces);
}

int VK_body_ask_edges_sm(tag_t body, std::vector<tag_t>& edges)
{
  int        n     = 0;
  QB_EDGE_t* array = nullptr;
  const int  code  = QB_BODY_ask_edges(body, &n, &array);
  return fromQb(code, n, array, edges);
}

int VK_face_ask_edges_sm(tag_t face, std::vector<tag_t>& edges)
{
  int        n     = 0;
  QB_EDGE_t* array = nullptr;
  const int  code  = QB_FACE_ask_edges(face, &n, &array);
  return fromQb(code, n, array, edges);
}

int VK_edge_ask_faces_sm(tag_t edge, std::vector<tag_t>& faces)
{
  int        n     = 0;
  QB_FACE_t* array = nullptr;
  const int  code  = QB_EDGE_ask_faces(edge, &n, &array);
  return fromQb(code, n, array, faces);
}

// Gathers the faces across each edge of the given face. The face itself is left out, a neighbour
// sharing two edges is listed once, and faces the caller already had in the vector are not added
// again.
int VK_face_ask_adjacent_faces(tag_t face, std::vector<tag_t>& faces)
{
  std::vector<tag_t> edges;
  if (const int code = VK_face_ask_edges_sm(face, edges); code != 0)
    return code;
  for (tag_t edge : edges)
  {
    std::vector<tag_t> around;
    VK_edge_ask_faces_sm(edge, around);
    for (tag_t f : around)
      if (f != face && std::find(faces.begin(), faces.end(), f) == faces.end())
        faces.push_back(f);
  }
  return 0;
}

// Uses Find, so an unknown tag or one that isn't a face gives a null tag instead of an error.
tag_t VK_face_ask_body_sm(tag_t face)
{
  const Entity* e = reg().Find(face);
  return e != nullptr && e->cls == QB_CLASS_face ? e->owner : NULL_TAG;
}

tag_t VK_edge_ask_body_sm(tag_t edge)
{
  const Entity* e = reg().Find(edge);
  return e != nullptr && e->cls == QB_CLASS_edge ? e->owner : NULL_TAG;
}

// The type is the QB class of the underlying surface, so callers can compare it with values such
// as QB_CLASS_plane. The tag is checked before the QB calls run, and a failure of either call
// gives the none value.
int VK_face_ask_type(tag_t face)
{
  QB_SURF_t     surf = QB_ENTITY_null;
  int           cls  = VK_face_type_none;
  const Entity* e    = reg().Find(face);
  if (e == nullptr || e->cls != QB_CLASS_face || QB_FACE_ask_surf(face, &surf) != 0 ||
      QB_ENTITY_ask_class(surf, &cls) != 0)
    return VK_face_type_none;
  return cls;
}

int VK_edge_ask_type(tag_t edge)
{
  QB_CURVE_t    curve = QB_ENTITY_null;
  int           cls   = 0;
  const Entity* e     = reg().Find(edge);
  if (e == nullptr || e->cls != QB_CLASS_edge || QB_EDGE_ask_curve(edge, &curve) != 0 ||
      QB_ENTITY_ask_class(curve, &cls) != 0)
    return 0;
  return cls;
}

// Reports the surface behind a face; out pointers may be null when a value isn't wanted. Radius
// and rad_data depend on the type: reference radius and half angle in radians for a cone, major
// and minor radius for a torus, and zero where they don't apply. For planes and general surfaces
// dir follows the face's orientation; for the others it is an axis, and norm_dir carries the
// orientation.
int VK_face_ask_data(tag_t face, int* type, double point[3], double dir[3], double box[6],
                     double* radius, double* rad_data, int* norm_dir)
{
  return Guard("VK_face_ask_data",
               [&]
               {
                 const Entity&       f     = reg().Require(face, QB_CLASS_face);
                 const TopoDS_Face   shape = TopoDS::Face(f.shape);
                 // Passing false leaves the surface untrimmed, so the parameter ranges used in the
                 // default case are those of the surface, not of the face's boundary.
                 BRepAdaptor_Surface s(shape, false);
                 gp_Pnt              p;
                 gp_Dir              d;
                 double              r = 0.0, r2 = 0.0;
                 const bool          reversed = shape.Orientation() == TopAbs_REVERSED;
                 switch (s.GetType())
                 {
                 case GeomAbs_Plane:
                   p = s.Plane().Location();
                   d = s.Plane().Axis().Direction();
                   if (reversed)
                     d.Reverse();
                   break;
                 case GeomAbs_Cylinder:
                   p = s.Cylinder().Location();
                   d = s.Cylinder().Axis().Direction();
                   r = s.Cylinder().Radius();
                   break;
                 case GeomAbs_Cone:
                   p  = s.Cone().Location();
                   d  = s.Cone().Axis().Direction();
                   r  = s.Cone().RefRadius();
                   r2 = s.Cone().SemiAngle();
                   // For example, a half angle of -0.3 about +Z is reported as 0.3 about -Z, with
                   // location and reference radius unchanged.
                   if (r2 < 0)
                   {
                     // Keep the axis pointing to the wide end, with the radius at the same
                     // location.
                     d.Reverse();
                     r2 = -r2;
                   }
                   break;
                 case GeomAbs_Sphere:
                   p = s.Sphere().Location();
                   d = s.Sphere().Position().Direction();
                   r = s.Sphere().Radius();
                   break;
                 case GeomAbs_Torus:
                   p  = s.Torus().Location();
                   d  = s.Torus().Axis().Direction();
                   r  = s.Torus().MajorRadius();
                   r2 = s.Torus().MinorRadius();
                   break;
                 default:
                 {
                   // A general surface has no axis, so the point and normal at the middle of its
                   // parameter range stand in for one.
                   const double u = 0.5 * (s.FirstUParameter() + s.LastUParameter());
                   const double v = 0.5 * (s.FirstVParameter() + s.LastVParameter());
                   gp_Vec       du, dv;
                   s.D1(u, v, p, du, dv);
                   d = gp_Dir(du.Crossed(dv));
                   if (reversed)
                     d.Reverse();
                 }
                 }
                 if (type != nullptr)
                   *type = VK_face_ask_type(face);
                 for (int i = 0; i < 3; ++i)
                 {
                   if (point != nullptr)
                     point[i] = p.Coord(i + 1);
                   if (dir != nullptr)
                     dir[i] = d.Coord(i + 1);
                 }
                 if (box != nullptr)
                 {
                   Bnd_Box b;
                   // The two false flags make the box come from exact geometry, not from a
                   // triangulation, and without adding shape tolerances. The six values are the
                   // minimum corner followed by the maximum corner.
                   BRepBndLib::AddOptimal(shape, b, false, false);
                   b.Get(box[0], box[1], box[2], box[3], box[4], box[5]);
                 }
                 if (radius != nullptr)
                   *radius = r;
                 if (rad_data != nullptr)
                   *rad_data = r2;
                 if (norm_dir != nullptr)
                   *norm_dir = reversed ? -1 : 1;
               });
}

// Appends the edges of the outer loop directly to the list. A face with a seam has no periphery,
// so nothing is added and the call can still succeed.
int VK_face_ask_periph_edges(tag_t face, tag_t list)
{
  return Guard("VK_face_ask_periph_edges",
               [&]
               {
                 reg().Require(list, QB_CLASS_list);
                 for (tag_t e : faceLoops(face).periphery)
                   QE_adinli(list, e);
               });
}

// Adds one sub-list per loop, and does so just for faces with a seam; other faces leave the list
// as it was.
int VK_face_ask_other_loops(tag_t face, tag_t list)
{
  return Guard("VK_face_ask_other_loops",
               [&]
               {
                 reg().Require(list, QB_CLASS_list);
                 appendLists(list, faceLoops(face).other);
               });
}

// Adds one sub-list per inner loop. Faces with a seam add none, as their loops are reported by
// VK_face_ask_other_loops.
int VK_face_ask_hole_loops(tag_t face, tag_t list)
{
  return Guard("VK_face_ask_hole_loops",
               [&]
               {
                 reg().Require(list, QB_CLASS_list);
                 appendLists(list, faceLoops(face).holes);
               });
}

int VK_curve_ask_radius(tag_t curve, double* radius)
{
  return Guard("VK_curve_ask_radius",
               [&]
               {
                 CheckOut(radius);
                 tag_t c = curve;
                 // The tag may name an edge or a curve. An edge is first exchanged for its curve,
                 // because the circle query works on curves.
                 if (reg().Require(curve).cls == QB_CLASS_edge)
                   if (const int code = QB_EDGE_ask_curve(curve, &c); code != 0)
                     Fail(code, reg().LastError().message, curve);
                 QB_CIRCLE_sf_t sf{};
                 if (const int code = QB_CIRCLE_ask(c, &sf); code != 0)
                   Fail(code, "not a circular curve", curve);
                 *radius = sf.radius;
               });
}

// Guard's code is dropped, so the answer is the convexity itself. It stays unknown unless the edge
// has exactly two faces, as with the free border of a sheet.
int vkcnvx(tag_t edge)
{
  int result = VK_convexity_unknown;
  Guard("vkcnvx",
        [&]
        {
          const Entity&      e = reg().Require(edge, QB_CLASS_edge);
          std::vector<tag_t> faces;
          VK_edge_ask_faces_sm(edge, faces);
          if (faces.size() != 2)
            return;
          result = EdgeConvexity(TopoDS::Edge(e.shape), TopoDS::Face(reg().Require(faces[0]).shape),
                                 TopoDS::Face(reg().Require(faces[1]).shape));
        });
  return result;
}

int VK_edge_ask_shape(tag_t edge, int* kind, bool* convex)
{
  return Guard("VK_edge_ask_shape",
               [&]
               {
                 const Entity&      e = reg().Require(edge, QB_CLASS_edge);
                 std::vector<tag_t> faces;
                 VK_edge_ask_faces_sm(edge, faces);
                 // Unless the edge joins exactly two faces, the default values of EdgeShape are
                 // what the caller receives.
                 EdgeShape shape;
                 if (faces.size() == 2)
                   shape = ClassifyEdgeShape(TopoDS::Edge(e.shape),
                                             TopoDS::Face(reg().Require(faces[0]).shape),
                                             TopoDS::Face(reg().Require(faces[1]).shape));
                 if (kind != nullptr)
                   *kind = shape.kind;
                 if (convex != nullptr)
                   *convex = shape.convex;
               });
}

// Returns 1 for success and 0 otherwise, the reverse of the functions that return error codes. A
// face that isn't planar gives 0 and leaves normal untouched; for a plane the normal is already
// turned to match the face's orientation.
int VK_get_planar_face_normal(tag_t face, double normal[3])
{
  const Entity* e = reg().Find(face);
  if (e == nullptr || e->cls != QB_CLASS_face || normal == nullptr ||
      VK_face_ask_type(face) != QB_CLASS_plane)
    return 0;
  return VK_face_ask_data(face, nullptr, nullptr, normal, nullptr, nullptr, nullptr, nullptr) == 0
             ? 1
             : 0;
}

int VK_is_face_planar(tag_t face)
{
  return VK_face_ask_type(face) == QB_CLASS_plane ? 1 : 0;
}

int VK_ask_extreme_point(tag_t entity, const double directions[9], double point[3])
{
  return Guard(
      "VK_ask_extreme_point",
      [&]
      {
        CheckOut(directions);
        CheckOut(point);
        // The converted directions are not kept. The calls put each triple through ToDir before
        // ExtremePoint builds its own directions from the raw numbers.
        for (int i = 0; i < 3; ++i)
          ToDir(QB_VECTOR_t{{directions[3 * i], directions[3 * i + 1], directions[3 * i + 2]}});
        if (!ExtremePoint({entity}, directions, point))
          Fail(QB_ERROR_modelling_failed, "entity has no boundary to measure", entity);
      });
}

// Samples the outline of a planar face moved inward by a distance. Each edge gives its mitred
// start corner, then points along it, so a square gives 8 points and a full circle 16. Points are
// cleared before any check, so an error can't leave old ones behind.
int VK_face_ask_offset_boundary(tag_t face, double inward,
                                std::vector<std::array<double, 3>>& points)
{
  points.clear();
  return Guard(
      "VK_face_ask_offset_boundary",
      [&]
      {
        const Entity&       f     = reg().Require(face, QB_CLASS_face);
        const TopoDS_Face   shape = TopoDS::Face(f.shape);
        BRepAdaptor_Surface surface(shape, true);
        int                 loops = 0;
        for (TopExp_Explorer w(shape, TopAbs_WIRE); w.More(); w.Next())
          ++loops;
        // A face that isn't planar, or has holes, is no error: the call succeeds with no points,
        // and callers have to test for that.
        if (surface.GetType() != GeomAbs_Plane || loops != 1)
          return;
        gp_Dir normal = surface.Plane().Axis().Direction();
        if (shape.Orientation() == TopAbs_REVERSED)
          normal.Reverse();
        GProp_GProps props;
        BRepGProp::SurfaceProperties(shape, props);
        const gp_Pnt             centroid = props.CentreOfMass();
        const TopoDS_Wire        wire     = BRepTools::OuterWire(shape);
        std::vector<TopoDS_Edge> edges;
        // The wire explorer walks edges in connected order, which the corner step needs because it
        // treats the previous entry as the edge ending where this one starts.
        for (BRepTools_WireExplorer e(wire, shape); e.More(); e.Next())
          edges.push_back(e.Current());
        // The direction into the face at a parameter of an edge: material lies to the left of
        // the loop's direction seen against the normal.
        auto into = [&](const TopoDS_Edge& edge, double u, gp_Pnt& p)
        {
          BRepAdaptor_Curve curve(edge);
          gp_Vec            t;
          curve.D1(u, p, t);
          // The tangent follows the curve's own parameter, so it is turned for a reversed edge to
          // follow the loop. With the normal along +Z and a loop running along +X, the cross
          // product below points along +Y, to the left.
          if (edge.Orientation() == TopAbs_REVERSED)
            t.Reverse();
          gp_Vec v = gp_Vec(normal).Crossed(t);
          // A zero tangent can't be normalised; the vector then stays near zero and the point is
          // hardly moved.
          if (v.Magnitude() > 1e-12)
            v.Normalize();
          return v;
        };
        auto startOf = [](const TopoDS_Edge& edge, const BRepAdaptor_Curve& c)
        { return edge.Orientation() != TopAbs_REVERSED ? c.FirstParameter() : c.LastParameter(); };
        auto endOf = [](const TopoDS_Edge& edge, const BRepAdaptor_Curve& c)
        { return edge.Orientation() != TopAbs_REVERSED ? c.LastParameter() : c.FirstParameter(); };
        auto place = [&](gp_Pnt q)
        {
          // To the centroid's height along the normal.
          q.Translate(gp_Vec(normal) * gp_Vec(q, centroid).Dot(gp_Vec(normal)));
          points.push_back({q.X(), q.Y(), q.Z()});
        };
        for (std::size_t k = 0; k < edges.size(); ++k)
        {
          const TopoDS_Edge& edge = edges[k];
          // The first edge is paired with the last to close the loop; a loop of one edge is paired
          // with itself.
          const TopoDS_Edge& prev = edges[(k + edges.size() - 1) % edges.size()];
          BRepAdaptor_Curve  curve(edge), before(prev);
          // The corner where the edge starts: offset from both edges, as a mitre.
          gp_Pnt       p, unused;
          const gp_Vec a = into(prev, endOf(prev, before), unused);
          const gp_Vec b = into(edge, startOf(edge, curve), p);
          const double c = a.Dot(b);
          // Dividing by 1 + c keeps the corner at the full distance from both edges: for a square
          // corner with a = (1,0), b = (0,1) and inward 2, c is 0 and the shift is (2,2). When the
          // edges nearly fold back, c nears -1 and the mitre would shoot far away, so the offset
          // of this edge alone is used.
          place(c > -0.99 ? p.Translated((a + b) * (inward / (1.0 + c)))
                          : p.Translated(b * inward));
          // Samples between its ends, offset square to the edge.
          const int    n  = curve.GetType() == GeomAbs_Line ? 2 : 16;
          // For a reversed edge s0 is the larger parameter, so the samples still run in loop
          // order.
          const double s0 = startOf(edge, curve), s1 = endOf(edge, curve);
          // Both ends are left out, since they are corners placed by this edge and the next. A
          // line gives its midpoint, other curves 15 points.
          for (int i = 1; i < n; ++i)
          {
            const gp_Vec v = into(edge, s0 + (s1 - s0) * i / n, p);
            place(p.Translated(v * inward));
          }
        }
      });
}

namespace
{
// One ray target per body, made on the body's first ray and kept while its shape stays the same:
// making one costs as much as many rays, and recognition casts several rays per feature.
Vorn::Kernel::RayTarget& rayTargetOf(tag_t body, const TopoDS_Shape& shape)
{
  // The map owns the targets and lives as long as the program. A returned reference is valid until
  // a later call drops that body's entry, so it shouldn't be stored.
  static std::map<tag_t, std::unique_ptr<Vorn::Kernel::RayTarget>> targets;
  // Bodies that are gone or changed are forgotten.
  for (auto it = targets.begin(); it != targets.end();)
  {
    const Entity* e = reg().Find(it->first);
    // IsEqual compares the underlying shape, its location and its orientation, so moving a body
    // also discards its target. Taking the iterator from erase keeps the loop valid after a
    // removal.
    it = e == nullptr || !e->shape.IsEqual(it->second->Shape()) ? targets.erase(it) : std::next(it);
  }
  std::unique_ptr<Vorn::Kernel::RayTarget>& target = targets[body];
  if (!target)
    target = std::make_unique<Vorn::Kernel::RayTarget>(shape, 1e-7);
  return *target;
}
} // namespace

// Casts one ray at several bodies and reports the tagged faces it hits, nearest first across the
// bodies together rather than body by body.
int VK_BODY_pick_topols(const std::vector<tag_t>& bodies, const double origin[3],
                        const double direction[3], const VK_BODY_pick_options& options,
                        VK_BODY_picked& picked)
{
  // Cleared ahead of Guard, and filled only once the bodies have been cast at, so a failure on one
  // of them leaves no partial result.
  picked.Clear();
  return Guard(
      "VK_BODY_pick_topols",
      [&]
      {
        CheckOut(origin);
        CheckOut(direction);
        const gp_Dir d = ToDir(QB_VECTOR_t{{direction[0], direction[1], direction[2]}}, "ray");
        const gp_Lin ray(gp_Pnt(origin[0], origin[1], origin[2]), d);
        std::vector<std::pair<double, tag_t>> hits;
        for (tag_t body : bodies)
        {
          const Entity&            b      = reg().Require(body, QB_CLASS_body);
          Vorn::Kernel::RayTarget& target = rayTargetOf(body, b.shape);
          // The limits are clamped to plus or minus 1e100, so infinite values reach the cast as
          // finite numbers. Hits on a face that has no tag are dropped.
          for (const auto& hit : target.Cast(ray, std::max(options.min_distance, -1e100),
                                             std::min(options.max_distance, 1e100)))
            if (const tag_t face = reg().TagOf(body, hit.face); face != QB_ENTITY_null)
              hits.emplace_back(hit.distance, face);
        }
        // The stable sort keeps hits at equal distance in the order the bodies were given, so the
        // result doesn't vary between runs.
        std::stable_sort(hits.begin(), hits.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [distance, face] : hits)
          picked.Add(face, distance);
      });
}

// The tag itself comes back unchanged if the registry knows it; the function is an existence
// check, not a translation.
tag_t VK_ask_ptag_of_kt_eid(tag_t kernelEntity)
{
  return reg().Find(kernelEntity) != nullptr ? kernelEntity : NULL_TAG;
}

std::vector<tag_t> ES_solid_ask_faces(tag_t entity)
{
  std::vector<tag_t> faces;
  const tag_t        body = ES_solid_ask_body(entity);
  if (body == NULL_TAG)
    return faces;
  int        n     = 0;
  QB_FACE_t* array = nullptr;
  const int  code  = QB_BODY_ask_faces(body, &n, &array);
  // The caller gets a vector and no code, so a failure shows as an empty result and the recorded
  // QB error is cleared here.
  if (fromQb(code, n, array, faces) != QB_ERROR_no_errors)
    QB_ERROR_clear_last();
  return faces;
}

bool MOD_UI_ask_ref_of_disp_entity(tag_t displayed, tag_t* kernelFace)
{
  const Entity* e  = reg().Find(displayed);
  const bool    ok = e != nullptr && e->cls == QB_CLASS_face;
  // Written on failure too, so the caller's variable never keeps an earlier tag.
  if (kernelFace)
    *kernelFace = ok ? displayed : NULL_TAG;
  return ok;
}

// Accepts a body, face or edge. A body answers with its own tag, the other two with their owner,
// and other classes with a null tag.
tag_t ES_solid_ask_body(tag_t entity)
{
  const Entity* e = reg().Find(entity);
  if (e == nullptr)
    return NULL_TAG;
  if (e->cls == QB_CLASS_body)
    return entity;
  return e->cls == QB_CLASS_face || e->cls == QB_CLASS_edge ? e->owner : NULL_TAG;
}

// Unlike ES_solid_ask_body, a body tag gives a null tag here. For an occurrence, the owner is
// found on the prototype and then mapped back to the body's occurrence under the same part
// occurrence, so the answer stays in the caller's assembly context.
tag_t OCC_get_body_of_face_or_edge(tag_t entity)
{
  if (!OCC_is_occurrence(entity))
  {
    const Entity* e = reg().Find(entity);
    return e && (e->cls == QB_CLASS_face || e->cls == QB_CLASS_edge) ? e->owner : NULL_TAG;
  }
  const tag_t   prototype = OCC_ask_prototype_of_occ(entity);
  const Entity* e         = reg().Find(prototype);
  if (!e || (e->cls != QB_CLASS_face && e->cls != QB_CLASS_edge))
    return NULL_TAG;
  return OCC_find_occurrence(OCC_ask_part_occurrence(entity), e->owner);
}

tag_t ES_solid_ask_brevik_tag(tag_t entity)
{
  return VK_ask_ptag_of_kt_eid(entity);
}

// On false neither output is written. Both pointers are required, and type is the same for the
// three supported classes; subtype tells them apart.
bool ES_solid_ask_type_and_subtype(tag_t entity, int* type, int* subtype)
{
  const Entity* e = reg().Find(entity);
  if (e == nullptr || type == nullptr || subtype == nullptr)
    return false;
  switch (e->cls)
  {
  case QB_CLASS_body:
    *subtype = VK_solid_body_subtype;
    break;
  case QB_CLASS_face:
    *subtype = VK_solid_face_subtype;
    break;
  case QB_CLASS_edge:
    *subtype = VK_solid_edge_subtype;
    break;
  default:
    return false;
  }
  *type = VK_solid_entity_type;
  return true;
}

int VK_ATT_set_ustring_field(tag_t attrib, int field, const Vorn::UString& value)
{
  return QB_ATTRIB_set_string(attrib, field, value.utf8());
}

int VK_ATT_get_ustring_field(tag_t attrib, int field, Vorn::UString& value)
{
  char*     text = nullptr;
  const int code = QB_ATTRIB_ask_string(attrib, field, &text);
  // On failure the value becomes empty instead of keeping its old text. The conversion must come
  // before the free below, as it reads the buffer.
  value          = code == 0 ? Vorn::UString::FromUtf8(text) : Vorn::UString();
  QB_MEMORY_free(text);
  return code;
}
