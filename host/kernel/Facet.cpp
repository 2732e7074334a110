/*
 * Turns a kernel body into a numbered list of plane triangles in part units and answers ray
 * queries against it. FACET_facet_solid_body meshes a copy of the shape, collects the triangles,
 * builds a bounding-box tree over them and files the result under a new tag in a process-wide map.
 * The queries look the tag up with find and walk the tree with cast, which sorts the crossings by
 * distance. One mutex guards the map and the tag counter. The models themselves are read without
 * it, since nothing changes them once they are filed.
 */
#include "kernel/Facet.h"

#include "kernel/Registry.h"
#include "part/Toler.h"
#include "sys/Memory.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace
{
using Vec = std::array<double, 3>;

Vec sub(const Vec& a, const Vec& b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec cross(const Vec& a, const Vec& b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Corners run counterclockwise seen from the side the normal points to. The plane is normal . x +
// constant = 0, so a facet at z = 2 facing up has normal (0, 0, 1) and constant -2.
struct Facet
{
  Vec    a, b, c;
  Vec    normal;
  double constant = 0.0;
};

struct Box
{
  // The limits start inside out, so the first point added sets both lo and hi.
  Vec  lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
         std::numeric_limits<double>::max()};
  Vec  hi{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
         -std::numeric_limits<double>::max()};
  void add(const Vec& p)
  {
    for (int i = 0; i < 3; ++i)
    {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
  }
  // Whether the line through the point along the direction meets the box (slightly widened),
  // ahead of the point only with ahead.
  bool meets(const Vec& p, const Vec& d, double pad, bool ahead) const
  {
    // The line is cut down to the parameter range t0 to t1 that lies between the box's two planes
    // of each axis in turn; it misses once the range is empty.
    double t0 = ahead ? 0.0 : -std::numeric_limits<double>::max();
    double t1 = std::numeric_limits<double>::max();
    for (int i = 0; i < 3; ++i)
    {
      const double l = lo[i] - pad, h = hi[i] + pad;
      // A direction without a component on this axis would divide by zero. Such a line stays
      // between the two planes for its whole length or never gets there, so the point alone
      // decides.
      if (std::fabs(d[i]) < 1e-300)
      {
        if (p[i] < l || p[i] > h)
          return false;
        continue;
      }
      double a = (l - p[i]) / d[i], b = (h - p[i]) / d[i];
      if (a > b)
        std::swap(a, b);
      // From the origin along +X, a box from x = 2 to x = 3 narrows the range to 2..3; a y slab
      // the line crosses at 5..6 would then leave t0 = 5 above t1 = 3, a miss.
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (t0 > t1)
        return false;
    }
    return true;
  }
};

// A bounding-volume hierarchy over the facets: leaves of a few facets, split at the median of the
// widest extent of their centres.
struct Node
{
  Box              box;
  // Both stay -1 in a leaf, which is how cast tells leaves from inner nodes; facets is filled in
  // leaves only.
  int              left = -1, right = -1;
  std::vector<int> facets;
};

struct FacetedBody
{
  std::vector<Facet> facets;
  std::vector<Node>  nodes;
  double             pad = 0.0;

  // Builds the subtree for ids[begin, end), reordering that stretch in place, and returns its node
  // index. A node is appended before its children, so the first call makes node 0, the root where
  // cast starts.
  int build(std::vector<int>& ids, std::size_t begin, std::size_t end)
  {
    Node node;
    Box  centres;
    for (std::size_t i = begin; i < end; ++i)
    {
      const Facet& f = facets[ids[i]];
      node.box.add(f.a);
      node.box.add(f.b);
      node.box.add(f.c);
      centres.add({(f.a[0] + f.b[0] + f.c[0]) / 3, (f.a[1] + f.b[1] + f.c[1]) / 3,
                   (f.a[2] + f.b[2] + f.c[2]) / 3});
    }
    const int index = static_cast<int>(nodes.size());
    // The recursion below grows this vector and may move its elements, so the node is reached by
    // index from here on and no reference to it is kept.
    nodes.push_back(node);
    // Nine facets split into four and five, so both halves always hold something and the recursion
    // ends.
    if (end - begin <= 8)
    {
      nodes[index].facets.assign(ids.begin() + begin, ids.begin() + end);
      return index;
    }
    int axis = 0;
    for (int i = 1; i < 3; ++i)
      if (centres.hi[i] - centres.lo[i] > centres.hi[axis] - centres.lo[axis])
        axis = i;
    const std::size_t mid = (begin + end) / 2;
    // Comparing the sums of the three corners orders the facets like their centres, without the
    // division by three. Only the split at mid matters, so a full sort is not needed.
    std::nth_element(ids.begin() + begin, ids.begin() + mid, ids.begin() + end,
                     [&](int x, int y)
                     {
                       const Facet& f = facets[x];
                       const Facet& g = facets[y];
                       return f.a[axis] + f.b[axis] + f.c[axis] < g.a[axis] + g.b[axis] + g.c[axis];
                     });
    const int left     = build(ids, begin, mid);
    const int right    = build(ids, mid, end);
    nodes[index].left  = left;
    nodes[index].right = right;
    return index;
  }

  struct Hit
  {
    // Measured in multiples of the direction vector, so it is a length only when the direction is
    // a unit vector.
    double distance;
    int    facet;
  };

  // Every facet the line meets (ahead of the point only with ahead), edges and corners included,
  // by signed distance along the direction.
  std::vector<Hit> cast(const Vec& p, const Vec& d, bool ahead) const
  {
    std::vector<Hit> hits;
    if (nodes.empty())
      return hits;
    std::vector<int> stack{0};
    while (!stack.empty())
    {
      const Node& node = nodes[stack.back()];
      stack.pop_back();
      if (!node.box.meets(p, d, pad, ahead))
        continue;
      if (node.left >= 0)
      {
        stack.push_back(node.left);
        stack.push_back(node.right);
        continue;
      }
      for (int id : node.facets)
      {
        // The line-triangle test in barycentric terms, with a small tolerance so that a
        // crossing on a shared edge is met by each facet along it.
        const Facet& f  = facets[id];
        const Vec    e1 = sub(f.b, f.a), e2 = sub(f.c, f.a);
        const Vec    h   = cross(d, e2);
        const double det = dot(e1, h);
        // The determinant vanishes when the line runs parallel to the facet's plane, so a line
        // lying in a facet does not count as meeting it.
        if (std::fabs(det) < 1e-300)
          continue;
        const double inv = 1.0 / det;
        const Vec    s   = sub(p, f.a);
        // u and v are the weights of corners b and c at the crossing, and a has the rest. Inside
        // the triangle none of the three is negative.
        const double u   = dot(s, h) * inv;
        const Vec    q   = cross(s, e1);
        const double v   = dot(d, q) * inv;
        const double eps = 1e-9;
        if (u < -eps || v < -eps || u + v > 1.0 + eps)
          continue;
        const double t = dot(e2, q) * inv;
        // The box test only rules out whole nodes; a box around the point can still hold facets
        // behind it, so the sign is tested again here.
        if (!ahead || t >= 0.0)
          hits.push_back({t, id});
      }
    }
    // Equal distances are ordered by facet number, so the result does not depend on the order in
    // which the tree was walked.
    std::sort(hits.begin(), hits.end(),
              [](const Hit& x, const Hit& y) {
                return x.distance < y.distance || (x.distance == y.distance && x.facet < y.facet);
              });
    return hits;
  }
};

// The counter starts here and only steps up; deleting a faceted body does not give its tag back.
constexpr tag_t kFirstFacetedTag = 0x7F000000u;

// Held for every access to bodies() and nextTag().
std::mutex& lock()
{
  static std::mutex m;
  return m;
}
std::map<tag_t, std::shared_ptr<FacetedBody>>& bodies()
{
  static std::map<tag_t, std::shared_ptr<FacetedBody>> map;
  return map;
}
tag_t& nextTag()
{
  static tag_t tag = kFirstFacetedTag;
  return tag;
}

// The shared pointer keeps the model alive for a running query even if another thread deletes the
// body meanwhile.
std::shared_ptr<const FacetedBody> find(tag_t tag)
{
  std::lock_guard<std::mutex> guard(lock());
  auto                        it = bodies().find(tag);
  return it == bodies().end() ? nullptr : it->second;
}

Vec toVec(const double v[3])
{
  return {v[0], v[1], v[2]};
}
} // namespace

bool FACET_facet_solid_body(tag_t body, double tolerance, tag_t* faceted_body)
{
  // Cleared first, so that every failure below leaves 0 in it.
  if (faceted_body)
    *faceted_body = 0;
  using Vorn::Kernel::Registry;
  const Vorn::Kernel::Entity* entity = Registry::Get().Find(body);
  if (!faceted_body || !entity || entity->cls != QB_CLASS_body || entity->shape.IsNull() ||
      tolerance <= 0.0)
    return false;
  const double scale = vksfac(); // part to kernel
  auto         model = std::make_shared<FacetedBody>();
  try
  {
    // Meshing stores the triangles in the shape it is given; the copy keeps them out of the
    // registry's shape.
    TopoDS_Shape             shape = BRepBuilderAPI_Copy(entity->shape).Shape();
    // The deflection is an absolute length in kernel units, not relative to edge size, and 0.2 is
    // the angular limit in radians.
    BRepMesh_IncrementalMesh mesh(shape, tolerance * scale, false, 0.2, false);
    for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next())
    {
      const TopoDS_Face& face = TopoDS::Face(faces.Current());
      TopLoc_Location    location;
      Handle(Poly_Triangulation) triangles = BRep_Tool::Triangulation(face, location);
      // One face without triangles fails the whole body, because the result would have a gap
      // there.
      if (triangles.IsNull())
        return false;
      const gp_Trsf trsf     = location.Transformation();
      const bool    reversed = face.Orientation() == TopAbs_REVERSED;
      for (int i = 1; i <= triangles->NbTriangles(); ++i)
      {
        int n[3];
        triangles->Triangle(i).Get(n[0], n[1], n[2]);
        // The triangles follow the surface's own side. Swapping two corners on a reversed face
        // turns the cross product below outward.
        if (reversed)
          std::swap(n[1], n[2]);
        Vec corner[3];
        for (int k = 0; k < 3; ++k)
        {
          // The nodes are in the face's local frame, so its location is applied before the
          // division brings them to part units.
          const gp_Pnt p = triangles->Node(n[k]).Transformed(trsf);
          corner[k]      = {p.X() / scale, p.Y() / scale, p.Z() / scale};
        }
        Facet        f{corner[0], corner[1], corner[2], {}, 0.0};
        Vec          normal = cross(sub(f.b, f.a), sub(f.c, f.a));
        const double length = std::sqrt(dot(normal, normal));
        // A triangle without area has no normal and is dropped; facet numbers count only the
        // triangles kept.
        if (length < 1e-300)
          continue;
        for (double& x : normal)
          x /= length;
        f.normal   = normal;
        f.constant = -dot(normal, f.a);
        model->facets.push_back(f);
      }
    }
  }
  catch (const Standard_Failure&)
  {
    return false;
  }
  if (model->facets.empty())
    return false;
  // The tree sorts this index list and leaves the facets in place, so their public numbers hold.
  std::vector<int> ids(model->facets.size());
  for (std::size_t i = 0; i < ids.size(); ++i)
    ids[i] = static_cast<int>(i);
  model->build(ids, 0, ids.size());
  const Box& all = model->nodes.front().box;
  // Flat faces give boxes of no thickness, which rounding could make a line miss. The widening
  // grows with the body: 200 across gives 2e-7, and anything up to 1 across gives 1e-9.
  model->pad =
      1e-9 * std::max({all.hi[0] - all.lo[0], all.hi[1] - all.lo[1], all.hi[2] - all.lo[2], 1.0});
  // Taken only now, so other callers are not held up while the body is meshed.
  std::lock_guard<std::mutex> guard(lock());
  *faceted_body           = nextTag()++;
  bodies()[*faceted_body] = model;
  return true;
}

int FACET_ask_n_facets(tag_t faceted_body)
{
  const auto model = find(faceted_body);
  return model ? static_cast<int>(model->facets.size()) : 0;
}

bool FACET_is_faceted_body(tag_t faceted_body)
{
  return find(faceted_body) != nullptr;
}

// An unknown tag is ignored. A query already running on the body finishes on its own reference.
void FACET_delete_faceted_body(tag_t faceted_body)
{
  std::lock_guard<std::mutex> guard(lock());
  bodies().erase(faceted_body);
}

int FACET_intersect_with_ray(tag_t faceted_body, const double point[3], const double direction[3],
                             bool /*flag*/, int** facets, double** intersections,
                             double** distances)
{
  // The outputs given are nulled before any check, so they are null whenever the answer is 0.
  if (facets)
    *facets = nullptr;
  if (intersections)
    *intersections = nullptr;
  if (distances)
    *distances = nullptr;
  const auto model = find(faceted_body);
  if (!model || !point || !direction || !facets || !intersections || !distances)
    return 0;
  const Vec  p = toVec(point), d = toVec(direction);
  const auto hits = model->cast(p, d, false);
  if (hits.empty())
    return 0;
  const int n    = static_cast<int>(hits.size());
  *facets        = static_cast<int*>(SM_alloc_persistent(sizeof(int) * n));
  *intersections = static_cast<double*>(SM_alloc_persistent(sizeof(double) * 3 * n));
  *distances     = static_cast<double*>(SM_alloc_persistent(sizeof(double) * n));
  for (int i = 0; i < n; ++i)
  {
    (*facets)[i]    = hits[i].facet;
    (*distances)[i] = hits[i].distance;
    // Three coordinates per hit, side by side: hit 2 fills entries 6 to 8. From (0, 0, 5) along
    // (0, 0, -1), distance 3 gives (0, 0, 2).
    for (int k = 0; k < 3; ++k)
      (*intersections)[3 * i + k] = p[k] + hits[i].distance * d[k];
  }
  return n;
}

// Each output may be null to skip it, and none is written when the answer is false.
bool FACET_first_intersect_with_ray(tag_t faceted_body, const double point[3],
                                    const double direction[3], bool /*flag*/, int* facet,
                                    double intersection[3], double* distance)
{
  const auto model = find(faceted_body);
  if (!model || !point || !direction)
    return false;
  const Vec  p = toVec(point), d = toVec(direction);
  const auto hits = model->cast(p, d, true);
  if (hits.empty())
    return false;
  if (facet)
    *facet = hits.front().facet;
  if (distance)
    *distance = hits.front().distance;
  if (intersection)
    for (int k = 0; k < 3; ++k)
      intersection[k] = p[k] + hits.front().distance * d[k];
  return true;
}

// The constant may be null; normal must have room for three values.
bool FACET_ask_facet_plane_eqn(tag_t faceted_body, int facet, double normal[3], double* constant)
{
  const auto model = find(faceted_body);
  if (!model || facet < 0 || facet >= static_cast<int>(model->facets.size()))
    return false;
  const Facet& f = model->facets[facet];
  for (int k = 0; k < 3; ++k)
    normal[k] = f.normal[k];
  if (constant)
    *constant = f.constant;
  return true;
}
