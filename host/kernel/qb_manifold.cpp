// Bodies made manifold, turned inside out, and cleared of redundant topology.
#include "kernel/OcctConvert.h"
#include "kernel/qb.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRep_Builder.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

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

// Finds the representative of a set and shortens the path on the way by pointing each visited
// entry at its grandparent. In the chain 3 to 2 to 1 to 0, starting at 3, entry 3 is redirected to
// 1, and the next step reaches 0. This is why parent is not const.
std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t i)
{
  while (parent[i] != i)
    i = parent[i] = parent[parent[i]];
  return i;
}

// Connected sets of the shapes (faces by edges, edges by vertices), in the order of their first.
std::vector<std::vector<TopoDS_Shape>> connectedSets(const std::vector<TopoDS_Shape>& shapes,
                                                     TopAbs_ShapeEnum                 through)
{
  // Each shape starts as its own set and is merged with another as soon as they share a link.
  std::vector<std::size_t> parent(shapes.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  std::map<int, std::size_t> firstOwner;
  TopTools_IndexedMapOfShape links;
  for (std::size_t i = 0; i < shapes.size(); ++i)
    for (TopExp_Explorer it(shapes[i], through); it.More(); it.Next())
    {
      // Add returns the existing number for a shape already in the map and ignores orientation. An
      // edge used forward by one face and reversed by its neighbour therefore counts as the same
      // link.
      const int link   = links.Add(it.Current());
      // The first shape to use a link stays its owner; any later user is joined to that owner's
      // set, which is enough to connect them all.
      auto [at, fresh] = firstOwner.emplace(link, i);
      if (!fresh)
        parent[rootOf(parent, i)] = rootOf(parent, at->second);
    }
  std::vector<std::vector<TopoDS_Shape>> sets;
  // Sets are numbered as their roots turn up in input order, so the result does not depend on
  // which member became the root. If A and C share an edge and B stands alone, the sets are {A, C}
  // and {B}.
  std::map<std::size_t, std::size_t>     setOfRoot;
  for (std::size_t i = 0; i < shapes.size(); ++i)
  {
    const std::size_t root = rootOf(parent, i);
    auto [at, fresh]       = setOfRoot.emplace(root, sets.size());
    if (fresh)
      sets.emplace_back();
    sets[at->second].push_back(shapes[i]);
  }
  return sets;
}
} // namespace

// The history of an operation that leaves every entity in place: each shape is its own single
// image.
std::vector<TopoDS_Shape> Vorn::Kernel::SameShape(const TopoDS_Shape& input)
{
  return {input};
}

// Two tests are made: whether several solids share an edge or vertex, and whether an edge within
// one solid carries more than two faces. Sharing means the same topological entity, so solids that
// merely coincide in space do not count. A shape without solids is reported as manifold.
bool Vorn::Kernel::IsNonManifold(const TopoDS_Shape& shape)
{
  int nSolids = 0;
  for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
    ++nSolids;
  if (nSolids == 0)
    return false;
  // Solids meeting in an edge or a vertex; one solid alone meets none.
  for (const TopAbs_ShapeEnum kind : {TopAbs_EDGE, TopAbs_VERTEX})
  {
    if (nSolids == 1)
      break;
    TopTools_IndexedDataMapOfShapeListOfShape around;
    // The unique variant lists a solid once however many of its faces lead to the edge. Otherwise
    // an ordinary box edge, reached through two faces, would look shared between solids.
    TopExp::MapShapesAndUniqueAncestors(shape, kind, TopAbs_SOLID, around);
    for (int i = 1; i <= around.Extent(); ++i)
      if (around(i).Extent() > 1)
        return true;
  }
  for (TopExp_Explorer solid(shape, TopAbs_SOLID); solid.More(); solid.Next())
  {
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndUniqueAncestors(solid.Current(), TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    // An ordinary edge joins two faces, and a seam lists its single face once. Two blocks joined
    // into one solid along a common edge put four faces on it.
    for (int i = 1; i <= edgeFaces.Extent(); ++i)
      if (edgeFaces(i).Extent() > 2)
        return true;
  }
  return false;
}

QB_ERROR_code_t QB_BODY_make_manifold_bodies(QB_BODY_t body, const QB_BODY_make_manifold_o_t*,
                                             int* n_bodies, QB_BODY_t** bodies)
{
  if (n_bodies != nullptr)
    *n_bodies = 0;
  if (bodies != nullptr)
    *bodies = nullptr;
  return Guard("QB_BODY_make_manifold_bodies",
               [&]
               {
                 CheckOut(n_bodies);
                 CheckOut(bodies);
                 const Entity& b = reg().Require(body, QB_CLASS_body);
                 // Solids first, then faces outside them as sheets, then edges outside faces as
                 // wires.
                 std::vector<TopoDS_Shape> pieces;
                 // The order matters beyond the output: the first piece found keeps the original
                 // body's tag and its original shapes.
                 for (TopExp_Explorer it(b.shape, TopAbs_SOLID); it.More(); it.Next())
                   pieces.push_back(it.Current());
                 std::vector<TopoDS_Shape> looseFaces, looseEdges;
                 for (TopExp_Explorer it(b.shape, TopAbs_FACE, TopAbs_SOLID); it.More(); it.Next())
                   looseFaces.push_back(it.Current());
                 for (TopExp_Explorer it(b.shape, TopAbs_EDGE, TopAbs_FACE); it.More(); it.Next())
                   looseEdges.push_back(it.Current());
                 BRep_Builder builder;
                 // Faces that meet in a vertex alone are not connected here and end in separate
                 // shells.
                 for (const auto& set : connectedSets(looseFaces, TopAbs_EDGE))
                 {
                   TopoDS_Shell shell;
                   builder.MakeShell(shell);
                   for (const TopoDS_Shape& f : set)
                     builder.Add(shell, f);
                   pieces.push_back(shell);
                 }
                 // Here a shared vertex is enough to connect, so edges branching from one point
                 // stay together in one wire.
                 for (const auto& set : connectedSets(looseEdges, TopAbs_VERTEX))
                 {
                   TopoDS_Wire wire;
                   builder.MakeWire(wire);
                   for (const TopoDS_Shape& e : set)
                     builder.Add(wire, e);
                   pieces.push_back(wire);
                 }
                 // With at most one piece and nothing non-manifold, the body is handed back under
                 // its own tag and the registry is left alone.
                 if (pieces.size() <= 1 && !IsNonManifold(b.shape))
                 {
                   HandOut(std::vector<tag_t>{body}, n_bodies, bodies);
                   return;
                 }
                 // Pieces share the entities where they touch: every piece after the first is a
                 // copy, so that no entity belongs to two bodies; the copy of a shared entity gets
                 // a tag of its own with the attributes of the one it copies.
                 std::vector<std::unique_ptr<BRepBuilderAPI_Copy>> copies;
                 // copied[c] belongs to copies[c], and both describe pieces[c + 1], as piece 0 is
                 // not copied. With three pieces, slots 0 and 1 are filled and slot 2 stays empty.
                 std::vector<TopTools_IndexedMapOfShape>           copied(pieces.size());
                 for (std::size_t i = 1; i < pieces.size(); ++i)
                 {
                   // The sub-shapes must be recorded before pieces[i] is overwritten by its copy,
                   // because the history is asked about the original shapes.
                   TopExp::MapShapes(pieces[i], copied[i - 1]);
                   // The flags duplicate the geometry too, so that pieces do not share surfaces or
                   // curves, and leave any mesh behind.
                   copies.push_back(std::make_unique<BRepBuilderAPI_Copy>(pieces[i], true, false));
                   pieces[i] = copies.back()->Shape();
                 }
                 // The input leads the list, followed by its copy from each piece that contained
                 // it. An edge shared by pieces 0 and 2 gives itself and the copy from copies[1].
                 // The Contains test keeps a copier from being asked about shapes it was not
                 // given.
                 const HistoryFn history = [&](const TopoDS_Shape& input)
                 {
                   std::vector<TopoDS_Shape> images{input};
                   for (std::size_t c = 0; c < copies.size(); ++c)
                     if (copied[c].Contains(input))
                       for (const TopoDS_Shape& s : copies[c]->Modified(input))
                         images.push_back(s);
                   return images;
                 };
                 std::vector<tag_t> result(pieces.size(), QB_ENTITY_null);
                 result[0] = body;
                 reg().Rebind({body}, result, pieces, history, nullptr);
                 HandOut(result, n_bodies, bodies);
               });
}

QB_ERROR_code_t QB_BODY_reverse_orientation(QB_BODY_t body)
{
  return Guard("QB_BODY_reverse_orientation",
               [&]
               {
                 const Entity&      b = reg().Require(body, QB_CLASS_body);
                 std::vector<tag_t> bodies{body};
                 // Reversed changes the orientation flag and keeps the same underlying shape, so
                 // faces, edges and vertices are still the same entities and SameShape describes
                 // the change fully.
                 reg().Rebind({body}, bodies, {b.shape.Reversed()}, SameShape, nullptr);
               });
}

QB_ERROR_code_t QB_TOPOL_delete_redundant_2(int n_topols, const QB_TOPOL_t* topols,
                                            const QB_TOPOL_delete_redundant_o_t*,
                                            QB_TRACK_r_t* tracking)
{
  if (tracking != nullptr)
    *tracking = QB_TRACK_r_t{};
  return Guard("QB_TOPOL_delete_redundant_2",
               [&]
               {
                 if (n_topols < 1 || topols == nullptr)
                   Fail(QB_ERROR_bad_argument, "no topologies");
                 std::vector<tag_t> owners;
                 for (int i = 0; i < n_topols; ++i)
                 {
                   const Entity& e    = reg().RequireTopol(topols[i]);
                   const tag_t   body = e.cls == QB_CLASS_body ? topols[i] : e.owner;
                   // Several topologies of one body count once, in order of first mention: two
                   // faces of body 7 and body 7 itself give the list {7}. Without this the body
                   // would be simplified and rebound repeatedly.
                   if (std::find(owners.begin(), owners.end(), body) == owners.end())
                     owners.push_back(body);
                 }
                 // Every shape first, so that a failure changes nothing.
                 std::vector<std::unique_ptr<ShapeUpgrade_UnifySameDomain>> ops;
                 for (tag_t body : owners)
                 {
                   // The flags merge edges and faces that lie on the same geometry, but do not
                   // join B-spline pieces into one curve or surface. The whole owning body is
                   // processed, however few of its topologies were named.
                   ops.push_back(std::make_unique<ShapeUpgrade_UnifySameDomain>(
                       reg().Require(body).shape, true, true, false));
                   ops.back()->Build();
                 }
                 std::vector<QB_TRACK_record_t> records;
                 for (std::size_t i = 0; i < owners.size(); ++i)
                 {
                   ShapeUpgrade_UnifySameDomain& op      = *ops[i];
                   // Removal is tested before the Modified list, since an empty list is taken to
                   // mean unchanged. When several faces merge into one, each of them reports that
                   // same merged face as its image.
                   const HistoryFn               history = [&op](const TopoDS_Shape& input)
                   {
                     std::vector<TopoDS_Shape> images;
                     const Handle(BRepTools_History)& h = op.History();
                     if (h->IsRemoved(input))
                       return images;
                     const TopTools_ListOfShape& modified = h->Modified(input);
                     if (modified.IsEmpty())
                       images.push_back(input);
                     for (const TopoDS_Shape& s : modified)
                       images.push_back(s);
                     return images;
                   };
                   std::vector<tag_t> bodies{owners[i]};
                   QB_TRACK_r_t       mine{};
                   // The body keeps its tag and takes the simplified shape. The callback refers to
                   // the operation held in ops, which therefore stays alive through the loop.
                   reg().Rebind({owners[i]}, bodies, {op.Shape()}, history,
                                tracking != nullptr ? &mine : nullptr);
                   for (int r = 0; r < mine.n_track_records; ++r)
                     records.push_back(mine.track_records[r]);
                   std::free(mine.track_records);
                 }
                 // Records from all bodies leave as one array, handed over after the last body is
                 // done.
                 if (tracking != nullptr)
                   HandOut(records, &tracking->n_track_records, &tracking->track_records);
               });
}
