// Faces: clash of faces, one-face sheets, parameter boxes, surface evaluation, checks of faces,
// edges and transforms, and edge convexity.
#include "kernel/EdgeConvexity.h"
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElSLib.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt2d.hxx>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

// A null tag stands for no movement: a default gp_Trsf is the identity.
gp_Trsf transfOf(QB_TRANSF_t transf)
{
  return transf == QB_ENTITY_null ? gp_Trsf() : reg().Require(transf, QB_CLASS_transf).transf;
}

// One side of a clash: its faces (moved), the face tags, and each face's body solid (moved).
struct Side
{
  // The four lists run in parallel: index i is the same face in tags, faces, boxes and bodies. The
  // maps below are keyed by body, so the faces of one body share one moved shape and one box.
  std::vector<tag_t>            tags;
  std::vector<TopoDS_Face>      faces;
  std::vector<Bnd_Box>          boxes;
  std::vector<tag_t>            bodies; // body of each face
  std::map<tag_t, TopoDS_Shape> solids; // moved body shape of each body
  std::map<tag_t, Bnd_Box>      bodyBoxes;
};

Side sideOf(int n, const QB_TOPOL_t* topols, QB_TRANSF_t transf, double tol)
{
  // An empty side is an error here, not a clash without results.
  if (n < 1 || topols == nullptr)
    Fail(QB_ERROR_bad_argument, "a clash needs targets and tools");
  const gp_Trsf         trsf = transfOf(transf);
  // Moving by a location leaves the stored shape as it is and shares its geometry.
  const TopLoc_Location move(trsf);
  Side                  side;
  auto                  add = [&](tag_t face, tag_t body)
  {
    const TopoDS_Face moved = TopoDS::Face(reg().Require(face).shape.Moved(move));
    Bnd_Box           box;
    // The last argument turns off triangulation, so the box comes from the geometry and not from a
    // mesh that may be coarse or absent.
    BRepBndLib::Add(moved, box, false);
    // Without this margin, faces within the tolerance but not overlapping would be thrown out by
    // the box tests before any contact is looked for.
    box.Enlarge(tol);
    side.tags.push_back(face);
    side.faces.push_back(moved);
    side.boxes.push_back(box);
    side.bodies.push_back(body);
    // The body is moved and boxed once, at its first face, even when only some of its faces take
    // part; the containment test needs the whole body.
    if (!side.solids.count(body))
    {
      const TopoDS_Shape whole = reg().Require(body).shape.Moved(move);
      side.solids[body]        = whole;
      Bnd_Box bodyBox;
      BRepBndLib::Add(whole, bodyBox, false);
      bodyBox.Enlarge(tol);
      side.bodyBoxes[body] = bodyBox;
    }
  };
  for (int i = 0; i < n; ++i)
  {
    const Entity& e = reg().RequireTopol(topols[i]);
    if (e.cls == QB_CLASS_body)
    {
      // A body stands for all its faces. Nothing is merged, so a face named twice, or beside its
      // own body, gets an entry each time.
      for (tag_t face : reg().Topology(topols[i]).faces)
        add(face, topols[i]);
    }
    else if (e.cls == QB_CLASS_face)
      add(topols[i], e.owner);
    else
      Fail(QB_ERROR_wrong_class, "a clash takes faces and bodies", topols[i]);
  }
  return side;
}

// A face with its boundary classifier, made once per clash: building it walks every loop of
// the face, which is the dear part of a face with many holes.
struct Classified
{
  explicit Classified(const TopoDS_Face& f, double t) : face(f), tol(t) {}
  TopoDS_Face                              face;
  double                                   tol;
  std::unique_ptr<BRepTopAdaptor_FClass2d> boundary;
  // The optional tells points not yet sought from points sought and not found, so a face without
  // any is not searched again.
  std::optional<std::vector<gp_Pnt>>       inner;

  // The classifier is built at the first question, so faces that get sorted out earlier do not pay
  // for it.
  TopAbs_State stateAt(const gp_Pnt2d& uv)
  {
    if (!boundary)
      boundary = std::make_unique<BRepTopAdaptor_FClass2d>(face, tol);
    return boundary->Perform(uv);
  }
  TopAbs_State stateAt(const gp_Pnt& p)
  {
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    double u = 0, v = 0;
    // A plane gives its parameters directly and without a distance check; contactType asks about
    // points on the section of the two faces. On other surfaces the point is projected, and one
    // farther off than the tolerance counts as outside.
    if (const auto plane = Handle(Geom_Plane)::DownCast(surface); !plane.IsNull())
      ElSLib::Parameters(plane->Pln(), p, u, v);
    else
    {
      GeomAPI_ProjectPointOnSurf project(p, surface);
      if (project.NbPoints() == 0 || project.LowerDistance() > tol)
        return TopAbs_OUT;
      project.LowerDistanceParameters(u, v);
    }
    return stateAt(gp_Pnt2d(u, v));
  }
  // Points inside the face: a 5 x 5 grid over its parameter box, those the face holds.
  const std::vector<gp_Pnt>& innerPoints()
  {
    if (inner)
      return *inner;
    inner.emplace();
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    BRepAdaptor_Surface surface(face);
    for (int i = 1; i <= 5; ++i)
      for (int j = 1; j <= 5; ++j)
      {
        // The steps are sixths of the box with the ends left out: a box from 0 to 6 is sampled at
        // 1, 2, 3, 4 and 5. A narrow or ring-shaped face can miss all 25 points, so callers have
        // to handle an empty list.
        const gp_Pnt2d uv(u0 + (u1 - u0) * i / 6.0, v0 + (v1 - v0) * j / 6.0);
        if (stateAt(uv) == TopAbs_IN)
          inner->push_back(surface.Value(uv.X(), uv.Y()));
      }
    return *inner;
  }
};

// Returns a copy, because the classifier that owns the points ends with this call.
std::vector<gp_Pnt> innerPoints(const TopoDS_Face& face, double tol)
{
  Classified c(face, tol);
  return c.innerPoints();
}

// The face's normal (its own orientation) at the point of its surface nearest to p.
std::optional<gp_Dir> normalNear(const TopoDS_Face& face, const gp_Pnt& p)
{
  GeomAPI_ProjectPointOnSurf project(p, BRep_Tool::Surface(face));
  // No projection, or a point such as a cone's apex where the normal is undefined, gives no
  // answer; contactType then reports contact without a class.
  if (project.NbPoints() == 0)
    return std::nullopt;
  double u = 0, v = 0;
  project.LowerDistanceParameters(u, v);
  GeomLProp_SLProps props(BRep_Tool::Surface(face), u, v, 1, 1e-9);
  if (!props.IsNormalDefined())
    return std::nullopt;
  gp_Dir n = props.Normal();
  // The surface's normal ignores the face, so a reversed face needs it turned round.
  return face.Orientation() == TopAbs_REVERSED ? n.Reversed() : n;
}

// Distance to the whole surface under the face, not to the bounded face: a point beyond the face's
// edge but in its plane has distance 0. If the projection finds nothing, the largest real number
// makes a comparison with a tolerance fail.
double surfaceDistance(const TopoDS_Face& face, const gp_Pnt& p)
{
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  if (const auto plane = Handle(Geom_Plane)::DownCast(surface); !plane.IsNull())
    return plane->Pln().Distance(p);
  GeomAPI_ProjectPointOnSurf project(p, surface);
  return project.NbPoints() > 0 ? project.LowerDistance() : RealLast();
}

// The mass of surface properties is the area; a shape without faces gives 0.
double areaOf(const TopoDS_Shape& shape)
{
  GProp_GProps props;
  BRepGProp::SurfaceProperties(shape, props);
  return props.Mass();
}

// A face of many loops cut down to the loops near a box: its outer loop and the inner loops whose
// boxes meet the box. Near the box it is the same face, so the pair work there gives the same
// answer, without walking loops far away.
TopoDS_Face nearPart(const TopoDS_Face& face, const Bnd_Box& near)
{
  // Counting stops at nine, which is enough to know that the face is worth cutting down. With
  // eight loops or fewer the face itself is returned, and QB_TOPOL_clash relies on that to tell
  // whole faces from cut ones.
  int nWires = 0;
  for (TopoDS_Iterator it(face); it.More() && nWires <= 8; it.Next())
    ++nWires;
  if (nWires <= 8)
    return face;
  const TopoDS_Wire outer = BRepTools::OuterWire(face);
  TopLoc_Location   location;
  BRep_Builder      builder;
  TopoDS_Face       part;
  builder.MakeFace(part, BRep_Tool::Surface(face, location), location, BRep_Tool::Tolerance(face));
  // The loops are taken from the face turned forward, so that they keep their own orientation. The
  // iterator would otherwise fold a reversed face into them, and setting the orientation of the
  // part at the end would count it twice.
  for (TopoDS_Iterator it(face.Oriented(TopAbs_FORWARD)); it.More(); it.Next())
  {
    // The outer loop stays even if its box misses, since the inner loops alone would not bound the
    // part.
    if (!it.Value().IsSame(outer))
    {
      Bnd_Box box;
      BRepBndLib::Add(it.Value(), box, false);
      if (box.IsOut(near))
        continue;
    }
    builder.Add(part, it.Value());
  }
  part.Orientation(face.Orientation());
  return part;
}

// The clash type of two faces whose boxes meet, 0 when they do not touch. The section of the two
// tells contact for faces that cross or meet; only faces of one surface need the distance.
int contactType(Classified& ca, Classified& cb, double tol)
{
  const TopoDS_Face& a = ca.face;
  const TopoDS_Face& b = cb.face;
  // One surface: every inner point of b lies on a's surface.
  const std::vector<gp_Pnt>& samples = cb.innerPoints();
  // Without sample points the faces cannot be shown to share a surface, and the pair goes to the
  // section test instead.
  bool                       onOne   = !samples.empty();
  for (const gp_Pnt& p : samples)
    onOne = onOne && surfaceDistance(a, p) <= tol;
  if (onOne)
  {
    BRepAlgoAPI_Common common(a, b);
    // An overlap no larger than the square of the tolerance counts as none. The faces may still
    // meet along an edge or at a corner, which the distance settles: that is contact without a
    // class.
    if (!common.IsDone() || areaOf(common.Shape()) <= tol * tol)
    {
      BRepExtrema_DistShapeShape distance(a, b);
      return distance.IsDone() && distance.Value() <= tol ? QB_TOPOL_clash_abut_no_class : 0;
    }
    TopExp_Explorer shared(common.Shape(), TopAbs_FACE);
    // The normals are compared at a point within the overlap; the first sample of b is the
    // stand-by when the shared face yields no inner point.
    gp_Pnt          at = samples.front();
    if (shared.More())
    {
      const std::vector<gp_Pnt> in = innerPoints(TopoDS::Face(shared.Current()), tol);
      if (!in.empty())
        at = in.front();
    }
    const auto na = normalNear(a, at);
    const auto nb = normalNear(b, at);
    if (!na || !nb)
      return QB_TOPOL_clash_abut_no_class;
    // Equal directions mean both materials lie on the same side. For a box standing on another,
    // the top face points up and the bottom face down, the product is -1, and b lies outside a.
    return na->Dot(*nb) > 0 ? QB_TOPOL_clash_abut_b_in_a : QB_TOPOL_clash_abut_b_out_a;
  }
  // Crossing faces meet along curves inside both.
  BRepAlgoAPI_Section section(a, b, false);
  // The constructor was told not to compute yet, so these settings have to come before Build. Only
  // the curves in space are used, so approximated curves and parameter curves on the first face
  // would be wasted work.
  section.Approximation(false);
  section.ComputePCurveOn1(false);
  section.Build();
  // When the section fails, the distance can still show that the faces touch, but not that they
  // cross, so the most reported is contact without a class.
  if (!section.IsDone() || section.HasErrors())
  {
    BRepExtrema_DistShapeShape distance(a, b);
    return distance.IsDone() && distance.Value() <= tol ? QB_TOPOL_clash_abut_no_class : 0;
  }
  for (TopExp_Explorer it(section.Shape(), TopAbs_EDGE); it.More(); it.Next())
  {
    BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
    const gp_Pnt      mid = curve.Value(0.5 * (curve.FirstParameter() + curve.LastParameter()));
    // The middle of a section curve has to be inside both faces. Where a face merely rests on the
    // other with its edge, the middle lies on that face's boundary, which is not a crossing.
    if (ca.stateAt(mid) == TopAbs_IN && cb.stateAt(mid) == TopAbs_IN)
      return QB_TOPOL_clash_interfere;
  }
  // Curves in the section bring their end vertices along, so this one search covers contact along
  // a line as well as at a single point.
  return TopExp_Explorer(section.Shape(), TopAbs_VERTEX).More() ? QB_TOPOL_clash_abut_no_class : 0;
}

bool inside(const TopoDS_Shape& solid, const Bnd_Box& solidBox, Classified& face, double tol)
{
  // A sheet or wire body encloses nothing.
  if (!TopExp_Explorer(solid, TopAbs_SOLID).More())
    return false;
  // One point stands for the whole face, as the caller asks only about faces without a recorded
  // contact. The box test spares the costly classifier when that point is plainly outside.
  const std::vector<gp_Pnt>& points = face.innerPoints();
  if (points.empty() || solidBox.IsOut(points.front()))
    return false;
  BRepClass3d_SolidClassifier classifier(solid, points.front(), tol);
  return classifier.State() == TopAbs_IN;
}

std::vector<QB_BODY_check_fault_t> checkTopol(tag_t topol, int maxFaults)
{
  const Entity&                      e = reg().Require(topol);
  std::vector<QB_BODY_check_fault_t> found;
  BRepCheck_Analyzer                 analyzer(e.shape);
  if (!analyzer.IsValid())
  {
    const Handle(BRepCheck_Result)& result = analyzer.Result(e.shape);
    // The code is 18000 plus the first real status of the shape itself: a status of value 5 gives
    // 18005. If only a part of the shape is at fault and the shape shows no status of its own,
    // 18000 remains.
    int state                              = 18000;
    if (!result.IsNull())
      for (const BRepCheck_Status status : result->Status())
        if (status != BRepCheck_NoError)
        {
          state += static_cast<int>(status);
          break;
        }
    found.push_back({state, topol});
  }
  // The widest tolerance among the face, its edges and its vertices. A shape can pass the analyzer
  // and still be reported for this, so up to two faults come back for one topol.
  double widest = 0.0;
  if (e.cls == QB_CLASS_face)
    widest = BRep_Tool::Tolerance(TopoDS::Face(e.shape));
  for (TopExp_Explorer it(e.shape, TopAbs_EDGE); it.More(); it.Next())
    widest = std::max(widest, BRep_Tool::Tolerance(TopoDS::Edge(it.Current())));
  for (TopExp_Explorer it(e.shape, TopAbs_VERTEX); it.More(); it.Next())
    widest = std::max(widest, BRep_Tool::Tolerance(TopoDS::Vertex(it.Current())));
  // Precision::Confusion is 1e-7, so the limit is 1e-6.
  if (widest > 10 * Precision::Confusion())
    found.push_back({QB_check_fault_tolerance, topol});
  // A negative maximum means no limit, and 0 returns no fault even for a bad shape.
  if (maxFaults >= 0 && static_cast<int>(found.size()) > maxFaults)
    found.resize(static_cast<std::size_t>(maxFaults));
  return found;
}

int convexityOf(tag_t edge)
{
  const Entity& e     = reg().Require(edge, QB_CLASS_edge);
  const auto&   faces = reg().Topology(e.owner).FacesAround(edge);
  // Convexity is defined between two faces. The free edge of a sheet has one and an edge where
  // three walls meet has three; both are unknown.
  if (faces.size() != 2)
    return QB_EDGE_convexity_unknown;
  switch (EdgeConvexity(TopoDS::Edge(e.shape), TopoDS::Face(reg().Require(faces[0]).shape),
                        TopoDS::Face(reg().Require(faces[1]).shape)))
  {
  case VK_convexity_convex:
    return QB_EDGE_convexity_convex;
  case VK_convexity_concave:
    return QB_EDGE_convexity_concave;
  case VK_convexity_smooth:
    return QB_EDGE_convexity_smooth;
  default:
    return QB_EDGE_convexity_unknown;
  }
}
} // namespace

QB_ERROR_code_t QB_TOPOL_clash(int n_targets, const QB_TOPOL_t* targets, QB_TRANSF_t target_transf,
                               int n_tools, const QB_TOPOL_t* tools, QB_TRANSF_t tool_transf,
                               const QB_TOPOL_clash_o_t* options, int* n_clashes,
                               QB_TOPOL_clash_t** clashes)
{
  // Cleared outside Guard, so the caller finds an empty result even if the call fails. Null
  // pointers are passed over here and checked by CheckOut inside.
  if (n_clashes != nullptr)
    *n_clashes = 0;
  if (clashes != nullptr)
    *clashes = nullptr;
  return Guard("QB_TOPOL_clash",
               [&]
               {
                 CheckOut(n_clashes);
                 CheckOut(clashes);
                 const QB_TOPOL_clash_o_t o = options != nullptr ? *options : QB_TOPOL_clash_o_t{};
                 // The finite test also turns away a NaN, which the comparison with 0 would let
                 // through.
                 if (!std::isfinite(o.tolerance) || o.tolerance < 0.0)
                   Fail(QB_ERROR_bad_argument, "clash tolerance must be finite and not negative");
                 // A tolerance of 0 becomes 1e-7, the distance at which the modelling library
                 // takes points as one.
                 const double tol = std::max(o.tolerance, Precision::Confusion());
                 const Side   a   = sideOf(n_targets, targets, target_transf, tol);
                 const Side   b   = sideOf(n_tools, tools, tool_transf, tol);

                 // Faces near the other side's bodies at all.
                 auto nearOther = [](const Bnd_Box& box, const Side& other)
                 {
                   // Compared with the boxes of whole bodies, not of faces: a small face deep
                   // inside a large solid meets none of that solid's face boxes, yet it must stay
                   // in for the containment test.
                   for (const auto& [body, bodyBox] : other.bodyBoxes)
                     if (!box.IsOut(bodyBox))
                       return true;
                   return false;
                 };
                 std::vector<bool> aNear(a.faces.size()), bNear(b.faces.size());
                 for (std::size_t i = 0; i < a.faces.size(); ++i)
                   aNear[i] = nearOther(a.boxes[i], b);
                 for (std::size_t j = 0; j < b.faces.size(); ++j)
                   bNear[j] = nearOther(b.boxes[j], a);

                 // Filled on demand by face index. A std::map keeps references to its entries
                 // valid while others are added, so the references that aFaces and bFaces return
                 // can be held during a contact test.
                 std::map<std::size_t, Classified> aCache, bCache;
                 auto                              aFaces = [&](std::size_t i) -> Classified&
                 { return aCache.try_emplace(i, a.faces[i], tol).first->second; };
                 auto bFaces = [&](std::size_t j) -> Classified&
                 { return bCache.try_emplace(j, b.faces[j], tol).first->second; };
                 // Contacts of face pairs whose boxes meet.
                 std::map<std::pair<std::size_t, std::size_t>, int> contact;
                 std::vector<bool> aTouches(a.faces.size()), bTouches(b.faces.size());
                 for (std::size_t i = 0; i < a.faces.size(); ++i)
                 {
                   if (!aNear[i])
                     continue;
                   for (std::size_t j = 0; j < b.faces.size(); ++j)
                   {
                     if (!bNear[j] || a.boxes[i].IsOut(b.boxes[j]))
                       continue;
                     // Each face is cut to the loops near the other one's box, so the result
                     // depends on the pair.
                     const TopoDS_Face nearA = nearPart(a.faces[i], b.boxes[j]);
                     const TopoDS_Face nearB = nearPart(b.faces[j], a.boxes[i]);
                     int               type  = 0;
                     // Only a pair of uncut faces may use the caches. A cut face fits just this
                     // partner, and keeping it under the face's index would give wrong answers for
                     // the next one.
                     if (nearA.IsEqual(a.faces[i]) && nearB.IsEqual(b.faces[j]))
                       type = contactType(aFaces(i), bFaces(j), tol);
                     else
                     {
                       Classified ca(nearA, tol), cb(nearB, tol);
                       type = contactType(ca, cb, tol);
                     }
                     if (type == 0)
                       continue;
                     contact[{i, j}] = type;
                     aTouches[i] = bTouches[j] = true;
                   }
                 }
                 // Faces touching nothing of the other side may lie inside one of its solids: the
                 // body that holds them.
                 auto holder = [tol](Classified& face, const Side& other)
                 {
                   // With nested bodies the one with the lowest tag wins, since the map is walked
                   // in tag order and the first hit is returned.
                   for (const auto& [body, solid] : other.solids)
                     if (inside(solid, other.bodyBoxes.at(body), face, tol))
                       return body;
                   return tag_t{QB_ENTITY_null};
                 };
                 std::vector<tag_t> aIn(a.faces.size(), QB_ENTITY_null),
                     bIn(b.faces.size(), QB_ENTITY_null);
                 // Without this option contained faces are not sought, and they are missing from
                 // the result altogether.
                 if (o.find_containment)
                 {
                   for (std::size_t i = 0; i < a.faces.size(); ++i)
                     if (aNear[i] && !aTouches[i])
                       aIn[i] = holder(aFaces(i), b);
                   for (std::size_t j = 0; j < b.faces.size(); ++j)
                     if (bNear[j] && !bTouches[j])
                       bIn[j] = holder(bFaces(j), a);
                 }
                 std::vector<QB_TOPOL_clash_t> found;
                 for (std::size_t i = 0; i < a.faces.size(); ++i)
                   for (std::size_t j = 0; j < b.faces.size(); ++j)
                   {
                     // The break leaves only the inner loop, but each later round stops at once in
                     // the same way, so the limit holds. It counts reported clashes, after the
                     // filter below; a limit of 0 or less means none.
                     if (o.max_clashes > 0 && static_cast<int>(found.size()) >= o.max_clashes)
                       break;
                     int type = 0;
                     // A contact goes before containment. A contained face is paired with every
                     // listed face of the body that holds it: one face inside a six-sided block
                     // given as a body makes six entries.
                     if (const auto at = contact.find({i, j}); at != contact.end())
                       type = at->second;
                     else if (aIn[i] != QB_ENTITY_null && aIn[i] == b.bodies[j])
                       type = QB_TOPOL_clash_a_in_b;
                     else if (bIn[j] != QB_ENTITY_null && bIn[j] == a.bodies[i])
                       type = QB_TOPOL_clash_b_in_a;
                     // The abutting types are treated as one unbroken range of values, so a new
                     // type numbered within it would be filtered out along with them.
                     if (type == 0 || (!o.find_abutting && type >= QB_TOPOL_clash_abut_no_class &&
                                       type <= QB_TOPOL_clash_abut_b_out_a))
                       continue;
                     found.push_back({a.tags[i], b.tags[j], type});
                   }
                 HandOut(found, n_clashes, clashes);
               });
}

QB_ERROR_code_t QB_FACE_make_sheet_body(QB_FACE_t face, QB_BODY_t* body)
{
  return Guard("QB_FACE_make_sheet_body",
               [&]
               {
                 CheckOut(body);
                 int                   n      = 0;
                 QB_BODY_t*            bodies = nullptr;
                 // The one-face case of the general call, which hands back an array. Its error is
                 // raised again here with the message the registry kept, so the cause is not lost.
                 const QB_ERROR_code_t code =
                     QB_FACE_make_sheet_bodies(1, &face, nullptr, &n, &bodies, nullptr);
                 if (code != QB_ERROR_no_errors)
                   Fail(code, reg().LastError().message, face);
                 *body = n > 0 ? bodies[0] : QB_ENTITY_null;
                 // Only the array is freed; the sheet body lives on under the tag just copied out.
                 std::free(bodies);
               });
}

QB_ERROR_code_t QB_FACE_find_uvbox(QB_FACE_t face, QB_UVBOX_t* uvbox)
{
  return Guard("QB_FACE_find_uvbox",
               [&]
               {
                 CheckOut(uvbox);
                 const TopoDS_Face f  = TopoDS::Face(reg().Require(face, QB_CLASS_face).shape);
                 double            u0 = 0, u1 = 0, v0 = 0, v1 = 0;
                 // The bounds come back as both u values and then both v values, while the box is
                 // stored as the low corner (u0, v0) followed by the high corner (u1, v1).
                 BRepTools::UVBounds(f, u0, u1, v0, v1);
                 *uvbox = QB_UVBOX_t{{u0, v0, u1, v1}};
               });
}

QB_ERROR_code_t QB_SURF_eval_with_normal(QB_SURF_t surf, QB_UV_t uv, int n_u_derivs, int n_v_derivs,
                                         logical triangular, QB_VECTOR_t p[], QB_VECTOR_t* normal)
{
  return Guard("QB_SURF_eval_with_normal",
               [&]
               {
                 CheckOut(p);
                 CheckOut(normal);
                 const Entity& s = reg().Require(surf);
                 if (s.surface.IsNull())
                   Fail(QB_ERROR_wrong_class, "not a surface", surf);
                 if (n_u_derivs < 0 || n_u_derivs > 1 || n_v_derivs < 0 || n_v_derivs > 1)
                   Fail(QB_ERROR_bad_argument, "at most one derivative along u and v");
                 if (!std::isfinite(uv.param[0]) || !std::isfinite(uv.param[1]))
                   Fail(QB_ERROR_bad_argument, "parameters must be finite");
                 GeomLProp_SLProps props(s.surface, uv.param[0], uv.param[1], 1, 1e-12);
                 // Tested before anything is written, so p and normal stay untouched at a singular
                 // point such as a cone's apex.
                 if (!props.IsNormalDefined())
                   Fail(QB_ERROR_modelling_failed, "the surface has no normal there", surf);
                 // The results are packed without gaps: point, u derivative, v derivative, mixed
                 // derivative. With derivatives along v only, p[1] holds the v derivative; with
                 // both and not triangular, the caller needs room for four vectors.
                 int k  = 0;
                 p[k++] = FromPnt(props.Value());
                 if (n_u_derivs == 1)
                   p[k++] = FromXYZ(props.D1U().XYZ());
                 if (n_v_derivs == 1)
                   p[k++] = FromXYZ(props.D1V().XYZ());
                 if (n_u_derivs == 1 && n_v_derivs == 1 && !triangular)
                 {
                   gp_Pnt pt;
                   gp_Vec du, dv, duu, dvv, duv;
                   // The properties above go to first order only, so the mixed derivative takes a
                   // separate evaluation, whose other values are dropped.
                   s.surface->D2(uv.param[0], uv.param[1], pt, du, dv, duu, dvv, duv);
                   p[k++] = FromXYZ(duv.XYZ());
                 }
                 *normal = FromDir(props.Normal());
               });
}

QB_ERROR_code_t QB_FACE_check(QB_FACE_t face, const QB_TOPOL_check_o_t* options, int* n_faults,
                              QB_BODY_check_fault_t** faults)
{
  return Guard("QB_FACE_check",
               [&]
               {
                 CheckOut(n_faults);
                 // The class is checked here because checkTopol takes a tag of any class.
                 reg().Require(face, QB_CLASS_face);
                 HandOut(checkTopol(face, options != nullptr ? options->max_faults : 10), n_faults,
                         faults);
               });
}

QB_ERROR_code_t QB_EDGE_check(QB_EDGE_t edge, const QB_TOPOL_check_o_t* options, int* n_faults,
                              QB_BODY_check_fault_t** faults)
{
  return Guard("QB_EDGE_check",
               [&]
               {
                 CheckOut(n_faults);
                 reg().Require(edge, QB_CLASS_edge);
                 // For an edge the tolerance part of the check covers the edge and its vertices,
                 // not the faces beside it. Without options the limit is ten faults.
                 HandOut(checkTopol(edge, options != nullptr ? options->max_faults : 10), n_faults,
                         faults);
               });
}

QB_ERROR_code_t QB_TRANSF_check(QB_TRANSF_t transf, int* n_faults, QB_BODY_check_fault_t** faults)
{
  return Guard("QB_TRANSF_check",
               [&]
               {
                 CheckOut(n_faults);
                 const gp_Trsf& t = reg().Require(transf, QB_CLASS_transf).transf;
                 // A rigid motion or reflection with a uniform scale keeps its rows orthogonal
                 // and of one length.
                 const gp_Mat m  = t.VectorialPart();
                 // A scale of practically 0 flattens everything to a point and is a fault by
                 // itself; the loops are then skipped.
                 bool         ok = std::abs(t.ScaleFactor()) > 1e-12;
                 for (int r = 1; r <= 3 && ok; ++r)
                   for (int c = 1; c <= 3 && ok; ++c)
                   {
                     double dot = 0;
                     for (int k = 1; k <= 3; ++k)
                       dot += m(r, k) * m(c, k);
                     // The vectorial part includes the scale, so for scale 2 each row times itself
                     // must give 4 and two different rows 0. Squaring lets a reflection with scale
                     // -1 pass. The allowed error grows with the expected value: 4e-9 for the 4,
                     // 1e-9 for the 0.
                     const double expected = r == c ? t.ScaleFactor() * t.ScaleFactor() : 0.0;
                     ok = std::abs(dot - expected) <= 1e-9 * std::max(1.0, expected);
                   }
                 std::vector<QB_BODY_check_fault_t> found;
                 if (!ok)
                   found.push_back({QB_check_fault_transform, transf});
                 HandOut(found, n_faults, faults);
               });
}

QB_ERROR_code_t QB_EDGE_ask_convexity(QB_EDGE_t edge, int* convexity)
{
  return Guard("QB_EDGE_ask_convexity",
               [&]
               {
                 CheckOut(convexity);
                 *convexity = convexityOf(edge);
               });
}

// An edge that does not have exactly two faces has unknown convexity and so comes out as not
// smooth, without an error.
QB_ERROR_code_t QB_EDGE_is_smooth(QB_EDGE_t edge, double angle_tol, logical* smooth)
{
  return Guard("QB_EDGE_is_smooth",
               [&]
               {
                 CheckOut(smooth);
                 // Written as negated comparisons so that a NaN is refused too.
                 if (!(angle_tol > 0.0) || !(angle_tol < M_PI / 2))
                   Fail(QB_ERROR_bad_angle, "angular tolerance must lie in (0, pi/2)");
                 *smooth = convexityOf(edge) == QB_EDGE_convexity_smooth;
               });
}
