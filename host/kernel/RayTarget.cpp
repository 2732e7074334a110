#include "kernel/RayTarget.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Vorn::Kernel
{
namespace
{
// A face needs its loops indexed once it has more inner loops than a classification against all
// of them costs beside a look-up.
constexpr int kIndexedLoops = 8;

// Boxes in D dimensions in a tree of median splits: the items of a node are a range of `order`,
// its children split that range at the median of the items' centres along the node's longest side.
template <int D> class BoxTree
{
public:
  struct Box
  {
    std::array<double, D> lo, hi;
  };

  void Add(const Box& box) { m_boxes.push_back(box); }

  void Build()
  {
    m_order.resize(m_boxes.size());
    for (std::size_t i = 0; i < m_order.size(); ++i)
      m_order[i] = static_cast<int>(i);
    m_nodes.clear();
    if (!m_boxes.empty())
      build(0, static_cast<int>(m_order.size()));
  }

  // Calls visit(item) for every item whose box `crosses` accepts, having accepted its nodes' boxes.
  template <class Crosses, class Visit> void Query(const Crosses& crosses, const Visit& visit) const
  {
    if (m_nodes.empty())
      return;
    int stack[128];
    int top      = 0;
    stack[top++] = 0;
    while (top > 0)
    {
      const Node& n = m_nodes[static_cast<std::size_t>(stack[--top])];
      if (!crosses(n.box))
        continue;
      if (n.left < 0)
      {
        for (int i = n.first; i < n.first + n.count; ++i)
          if (crosses(m_boxes[static_cast<std::size_t>(m_order[static_cast<std::size_t>(i)])]))
            visit(m_order[static_cast<std::size_t>(i)]);
        continue;
      }
      stack[top++] = n.left;
      stack[top++] = n.right;
    }
  }

private:
  struct Node
  {
    Box box;
    int first = 0, count = 0, left = -1, right = -1;
  };

  static constexpr int kLeaf = 4;

  int build(int first, int count)
  {
    Node node;
    node.first = first;
    node.count = count;
    for (int d = 0; d < D; ++d)
    {
      node.box.lo[d] = std::numeric_limits<double>::infinity();
      node.box.hi[d] = -std::numeric_limits<double>::infinity();
    }
    for (int i = first; i < first + count; ++i)
    {
      const Box& b = m_boxes[static_cast<std::size_t>(m_order[static_cast<std::size_t>(i)])];
      for (int d = 0; d < D; ++d)
      {
        node.box.lo[d] = std::min(node.box.lo[d], b.lo[d]);
        node.box.hi[d] = std::max(node.box.hi[d], b.hi[d]);
      }
    }
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back(node);
    // Depth stays within the query's stack: a median split halves the items each level.
    if (count <= kLeaf)
      return index;
    int    axis = 0;
    double best = -1.0;
    for (int d = 0; d < D; ++d)
    {
      const double extent = node.box.hi[d] - node.box.lo[d];
      if (extent > best && std::isfinite(extent))
        best = extent, axis = d;
    }
    const auto centre = [&](int item)
    {
      const Box& b = m_boxes[static_cast<std::size_t>(item)];
      return (std::isfinite(b.lo[axis]) ? b.lo[axis] : 0.0) +
             (std::isfinite(b.hi[axis]) ? b.hi[axis] : 0.0);
    };
    const int half = count / 2;
    std::nth_element(m_order.begin() + first, m_order.begin() + first + half,
                     m_order.begin() + first + count,
                     [&](int a, int b) { return centre(a) < centre(b); });
    const int left                                 = build(first, half);
    const int right                                = build(first + half, count - half);
    m_nodes[static_cast<std::size_t>(index)].left  = left;
    m_nodes[static_cast<std::size_t>(index)].right = right;
    return index;
  }

  std::vector<Box>  m_boxes;
  std::vector<int>  m_order;
  std::vector<Node> m_nodes;
};

using Box3 = BoxTree<3>::Box;
using Box2 = BoxTree<2>::Box;

Box3 boxOf(const TopoDS_Face& face, double tolerance)
{
  Bnd_Box box;
  // From the geometry, not the facets: a cylinder's facets lie inside it.
  BRepBndLib::Add(face, box, false);
  Box3 b;
  if (box.IsVoid())
  {
    b.lo.fill(-std::numeric_limits<double>::infinity());
    b.hi.fill(std::numeric_limits<double>::infinity());
    return b;
  }
  box.Enlarge(tolerance);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  const double inf = std::numeric_limits<double>::infinity();
  b.lo = {box.IsOpenXmin() ? -inf : x0, box.IsOpenYmin() ? -inf : y0, box.IsOpenZmin() ? -inf : z0};
  b.hi = {box.IsOpenXmax() ? inf : x1, box.IsOpenYmax() ? inf : y1, box.IsOpenZmax() ? inf : z1};
  return b;
}

// Whether the ray's part between the distances crosses the box (slabs).
bool crosses(const gp_Lin& ray, double from, double to, const Box3& box)
{
  const gp_Pnt& o = ray.Location();
  const gp_Dir& d = ray.Direction();
  const double  p[3]{o.X(), o.Y(), o.Z()}, v[3]{d.X(), d.Y(), d.Z()};
  double        t0 = from, t1 = to;
  for (int i = 0; i < 3; ++i)
  {
    if (std::fabs(v[i]) < 1e-300)
    {
      if (p[i] < box.lo[i] || p[i] > box.hi[i])
        return false;
      continue;
    }
    double a = (box.lo[i] - p[i]) / v[i], b = (box.hi[i] - p[i]) / v[i];
    if (a > b)
      std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1)
      return false;
  }
  return true;
}
} // namespace

struct RayTarget::Tree : BoxTree<3>
{
};

struct RayTarget::Face
{
  TopoDS_Face face;
  double      tolerance = 0.0;
  // Intersects the face itself, or only its outer loop where the inner loops are indexed.
  mutable std::unique_ptr<IntCurvesFace_Intersector> intersector;

  // A planar face of many inner loops: its outer loop, its inner loops and their boxes in the
  // plane's parameters (lengths, so the tolerance applies to them as it stands), and for each
  // inner loop, made when a hit first falls in its box, the face bounded by the outer loop and
  // that loop alone. A hit is classified on that face by the exact classifier, which follows the
  // loop's curves and costs a few edges; a polygonal classifier made for every loop would cost
  // more to make than the rays that use it.
  bool                             indexed = false;
  TopoDS_Wire                      outer;
  std::vector<TopoDS_Wire>         inner;
  BoxTree<2>                       loops;
  double                           classification = 0.0;
  mutable std::vector<TopoDS_Face> bounds;

  TopoDS_Face bounded(const std::vector<TopoDS_Wire>& wires) const
  {
    TopoDS_Face  sub = TopoDS::Face(face.EmptyCopied());
    BRep_Builder builder;
    for (const TopoDS_Wire& w : wires)
      builder.Add(sub, w);
    return sub;
  }

  void index()
  {
    if (BRepAdaptor_Surface(face, false).GetType() != GeomAbs_Plane)
      return;
    std::vector<TopoDS_Wire> wires;
    std::vector<Box2>        boxes;
    for (TopoDS_Iterator it(face); it.More(); it.Next())
    {
      if (it.Value().ShapeType() != TopAbs_WIRE)
        return;
      const TopoDS_Wire w = TopoDS::Wire(it.Value());
      double            u0, u1, v0, v1;
      BRepTools::UVBounds(face, w, u0, u1, v0, v1);
      wires.push_back(w);
      boxes.push_back(Box2{{u0, v0}, {u1, v1}});
    }
    if (static_cast<int>(wires.size()) <= kIndexedLoops + 1)
      return;
    // The outer loop is the one whose box holds every other's.
    int outerIndex = -1;
    for (std::size_t i = 0; i < wires.size() && outerIndex < 0; ++i)
    {
      bool holds = true;
      for (std::size_t j = 0; j < wires.size() && holds; ++j)
        holds = i == j || (boxes[i].lo[0] <= boxes[j].lo[0] && boxes[i].lo[1] <= boxes[j].lo[1] &&
                           boxes[i].hi[0] >= boxes[j].hi[0] && boxes[i].hi[1] >= boxes[j].hi[1]);
      if (holds)
        outerIndex = static_cast<int>(i);
    }
    if (outerIndex < 0)
      return;
    // Classified as the face's own intersection classifies: within the larger of the tolerance
    // and its edges' tolerances.
    classification = tolerance;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
      classification = std::max(classification, BRep_Tool::Tolerance(TopoDS::Edge(e.Current())));
    const double margin = 2.0 * classification + 1e-12;
    outer               = wires[static_cast<std::size_t>(outerIndex)];
    for (std::size_t i = 0; i < wires.size(); ++i)
    {
      if (static_cast<int>(i) == outerIndex)
        continue;
      inner.push_back(wires[i]);
      Box2 b = boxes[i];
      b.lo   = {b.lo[0] - margin, b.lo[1] - margin};
      b.hi   = {b.hi[0] + margin, b.hi[1] + margin};
      loops.Add(b);
    }
    loops.Build();
    bounds.resize(inner.size());
    indexed = true;
  }

  // The face's state at a point of the plane already in or on its outer loop.
  TopAbs_State classify(double u, double v) const
  {
    TopAbs_State state = TopAbs_IN;
    loops.Query([&](const Box2& b)
                { return u >= b.lo[0] && u <= b.hi[0] && v >= b.lo[1] && v <= b.hi[1]; },
                [&](int loop)
                {
                  if (state == TopAbs_OUT)
                    return;
                  TopoDS_Face& bound = bounds[static_cast<std::size_t>(loop)];
                  if (bound.IsNull())
                    bound = bounded({outer, inner[static_cast<std::size_t>(loop)]});
                  const TopAbs_State s =
                      BRepClass_FaceClassifier(bound, gp_Pnt2d(u, v), classification).State();
                  if (s == TopAbs_OUT)
                    state = TopAbs_OUT;
                  else if (s == TopAbs_ON)
                    state = TopAbs_ON;
                });
    return state;
  }

  IntCurvesFace_Intersector& intersect() const
  {
    if (!intersector)
      intersector =
          std::make_unique<IntCurvesFace_Intersector>(indexed ? bounded({outer}) : face, tolerance);
    return *intersector;
  }
};

RayTarget::RayTarget(const TopoDS_Shape& body, double tolerance)
    : m_shape(body), m_tolerance(tolerance), m_tree(std::make_unique<Tree>())
{
  for (TopExp_Explorer e(body, TopAbs_FACE); e.More(); e.Next())
  {
    auto face       = std::make_unique<Face>();
    face->face      = TopoDS::Face(e.Current());
    face->tolerance = tolerance;
    face->index();
    m_tree->Add(boxOf(face->face, tolerance + BRep_Tool::Tolerance(face->face)));
    m_faces.push_back(std::move(face));
  }
  m_tree->Build();
}

RayTarget::~RayTarget() = default;

std::vector<RayTarget::Hit> RayTarget::Cast(const gp_Lin& ray, double from, double to) const
{
  std::vector<int> candidates;
  m_tree->Query([&](const Box3& box)
                { return crosses(ray, from - m_tolerance, to + m_tolerance, box); },
                [&](int face) { candidates.push_back(face); });
  std::sort(candidates.begin(), candidates.end());
  std::vector<Hit> hits;
  for (int index : candidates)
  {
    const Face&                f           = *m_faces[static_cast<std::size_t>(index)];
    IntCurvesFace_Intersector& intersector = f.intersect();
    intersector.Perform(ray, from, to);
    if (!intersector.IsDone())
      continue;
    for (int i = 1; i <= intersector.NbPnt(); ++i)
    {
      if (f.indexed &&
          f.classify(intersector.UParameter(i), intersector.VParameter(i)) == TopAbs_OUT)
        continue;
      hits.push_back({intersector.WParameter(i), intersector.Pnt(i), f.face});
    }
  }
  return hits;
}
} // namespace Vorn::Kernel
