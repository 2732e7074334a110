/*
 * Turns kernel edges and faces into chained, planar boundaries, and saves and restores these as
 * CAM_boundary objects. Edges pass through readEdge into the items of a BND_s: a caller runs
 * BND_create, then BND_add_item, then BND_complete_adding_items, which orders and directs the
 * items. Finished boundaries are gathered in GM lists that NCGEOM_write_bnd_list_of_type saves on
 * an object and NCGEOM_read_all_bnds_of_type reads back, climbing to parents where an object has
 * none. Face sets go through chainLoops, which finds the rims of a feature. The working structures
 * live in the caller's pool and point to one another, so they last no longer than it does.
 */
#include "cam/Boundary.h"

#include "cam/CamSchema.h"
#include "cam/GeometryGroups.h"
#include "cam/Opr.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>

using Vorn::UString;
using namespace Vorn::CamHost;

int CAM_boundary::ThisClassId = 0;

namespace
{
constexpr double kPi = 3.14159265358979323846;
// Points closer than this (part units) are one point when chaining items and loops.
constexpr double kJoin = 1e-5;

constexpr int kPlaneRow            = 8630; // origin, normal
constexpr int kTypeRow             = 8631;
constexpr int kFlagRow             = 8632;
constexpr int kClosedRow           = 8633;
constexpr int kKindsRow            = 8634;
constexpr int kGeometryRow         = 8635; // per item: start, end, centre, radius, sweep
constexpr int kToolPosRow          = 8636;
constexpr int kMachineRow          = 8637;
constexpr int kEdgesRow            = 8638;
// Doubles that keep writes to kGeometryRow per item: 3 + 3 + 3 for the points, then radius and
// sweep. restore multiplies by the same number and refuses a list of another length, so a changed
// layout makes boundaries saved before it unreadable.
constexpr int kPerItem             = 11;
constexpr int kInheritedToolPosRow = 8639;

// Keeps the last failure until it is cleared. BND_complete_adding_items clears it on entry, but a
// successful BND_add_item leaves an older code standing, so go by the return value there.
int g_error        = 0;
// These three are session defaults for callers to ask. GM_add_face_bnd_to_list does not read them;
// it works from the arguments it is given.
int g_faceHoles    = 1;
int g_faceIslands  = 1;
int g_toolPosition = 1;

// Value-initialises the object inside the pool block, so links and counts start at their defaults.
// No destructor is run in this code, so a type made this way should own nothing outside the pool.
template <typename T> T* make(CMEM_pool_s* pool)
{
  void* block = CMEM_private_alloc_in_pool(pool, sizeof(T));
  return block ? new (block) T() : nullptr;
}

double dot(const double a[3], const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double distance(const double a[3], const double b[3])
{
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(dot(d, d));
}
void copy3(double to[3], const double from[3])
{
  std::memcpy(to, from, 3 * sizeof(double));
}
// Drops the point onto the plane along the normal, which must have unit length. With origin
// (0,0,5) and normal (0,0,1), the point (3,4,7) has h = 2 and lands on (3,4,5).
void project(const double point[3], const double origin[3], const double normal[3], double out[3])
{
  const double d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
  const double h    = dot(d, normal);
  for (int i = 0; i < 3; ++i)
    out[i] = point[i] - h * normal[i];
}
// The negated comparison also turns away a NaN length. On false the output is left untouched, so a
// caller must supply its own fallback.
bool unit(const double in[3], double out[3])
{
  const double length = std::sqrt(dot(in, in));
  if (!(length > 1e-12))
    return false;
  for (int i = 0; i < 3; ++i)
    out[i] = in[i] / length;
  return true;
}

// One kernel edge read in part units: a line or an arc (circle about axis).
struct EdgeGeometry
{
  int    kind = 0; // BND_item_line, BND_item_arc, 0 unsupported
  double start[3]{}, end[3]{}, center[3]{}, axis[3]{};
  double radius = 0.0, sweep = 0.0; // sweep about axis
  bool   ring = false;
};

// Evaluates the curve at both ends of the edge's parameter range and divides by the part-to-kernel
// scale: with a scale of 0.001, a kernel coordinate of 0.025 becomes 25. An edge without a body is
// taken as unscaled. A curve that is neither a line nor a circle leaves kind at 0 and gives false.
bool readEdge(tag_t edge, EdgeGeometry& g)
{
  QB_CURVE_t    curve = NULL_TAG;
  QB_INTERVAL_t range{};
  if (QB_EDGE_ask_geometry(edge, &curve, &range) != 0 || curve == NULL_TAG)
    return false;
  const tag_t  body   = VK_edge_ask_body_sm(edge);
  const double scale  = body ? PART_ask_part_to_kernel_scale(PART_ask_part_of_object(body)) : 1.0;
  const double toPart = scale > 0.0 ? 1.0 / scale : 1.0;
  QB_VECTOR_t  p[1], tangent;
  if (QB_CURVE_eval_with_tangent(curve, range.value[0], 0, p, &tangent) != 0)
    return false;
  for (int i = 0; i < 3; ++i)
    g.start[i] = p[0].coord[i] * toPart;
  if (QB_CURVE_eval_with_tangent(curve, range.value[1], 0, p, &tangent) != 0)
    return false;
  for (int i = 0; i < 3; ++i)
    g.end[i] = p[0].coord[i] * toPart;
  logical along = 1;
  QB_EDGE_ask_oriented_curve(edge, &curve, &along);
  int cls = 0;
  QB_ENTITY_ask_class(curve, &cls);
  if (cls == QB_CLASS_line)
  {
    g.kind = BND_item_line;
  }
  else if (cls == QB_CLASS_circle)
  {
    QB_CIRCLE_sf_t circle{};
    if (QB_CIRCLE_ask(curve, &circle) != 0)
      return false;
    g.kind   = BND_item_arc;
    g.radius = circle.radius * toPart;
    for (int i = 0; i < 3; ++i)
    {
      g.center[i] = circle.basis_set.location.coord[i] * toPart;
      g.axis[i]   = circle.basis_set.axis.coord[i];
    }
    // A circle's parameter is its angle in radians, so the length of the range is the sweep. A
    // range of 2 pi marks a ring, whose start and end are the same point.
    g.sweep = range.value[1] - range.value[0];
    g.ring  = std::fabs(std::fabs(g.sweep) - 2.0 * kPi) < 1e-9;
  }
  // The range follows the curve, which may run against its edge. The ends and the sign of the
  // sweep have to change together; swapping the ends alone would leave an arc that sweeps away
  // from its own end point.
  if (!along)
  {
    double t[3];
    copy3(t, g.start);
    copy3(g.start, g.end);
    copy3(g.end, t);
    g.sweep = -g.sweep;
  }
  return g.kind != 0;
}

double itemLength(const BND_item_s* item)
{
  return item->kind == BND_item_arc ? item->radius * std::fabs(item->sweep)
                                    : distance(item->start, item->end);
}

// Centre and radius do not depend on the direction of travel and stay as they are. The next link
// is not touched either, so whoever reverses a chain must relink it.
void reverse(BND_item_s* item)
{
  double t[3];
  copy3(t, item->start);
  copy3(item->start, item->end);
  copy3(item->end, t);
  item->sweep = -item->sweep;
}

// ---- loops of edges ----
struct Loop
{
  // Kept in the order in which chainLoops found them, which need not be the order along the loop,
  // because a loop grows at both ends. BND_complete_adding_items puts the items in order later.
  std::vector<tag_t> edges;
  bool               closed  = false;
  bool               planar  = true; // in one plane normal to the axis
  bool               crosses = false;
  // Distance along the axis from the part origin, taken at the start of the first edge; the planar
  // test measures the other end points against it.
  double             height  = 0.0;
};

// The loops that the edges form, joined at their end points.
std::vector<Loop> chainLoops(const std::vector<tag_t>& edges, const double axis[3])
{
  std::vector<EdgeGeometry> geometry(edges.size());
  std::vector<bool>         ok(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i)
    ok[i] = readEdge(edges[i], geometry[i]);
  std::vector<bool> used(edges.size(), false);
  std::vector<Loop> loops;
  const auto        heightOf = [&](const double p[3]) { return dot(p, axis); };
  // Each unused edge starts a loop and takes in what connects to it, so an edge ends up in one
  // loop.
  for (std::size_t s = 0; s < edges.size(); ++s)
  {
    if (used[s])
      continue;
    used[s] = true;
    Loop loop;
    loop.edges.push_back(edges[s]);
    if (!ok[s])
    {
      // An unreadable edge becomes a loop of its own, neither closed nor planar, so callers that
      // test those flags see the gap instead of losing the edge silently.
      loop.planar = false;
      loops.push_back(loop);
      continue;
    }
    const EdgeGeometry& first = geometry[s];
    loop.height               = heightOf(first.start);
    const auto check          = [&](const EdgeGeometry& g)
    {
      if (std::fabs(heightOf(g.start) - loop.height) > kJoin ||
          std::fabs(heightOf(g.end) - loop.height) > kJoin)
        loop.planar = false;
      // End heights alone do not prove that an arc is flat: a half circle standing upright on its
      // diameter has both ends at one height. Its axis must also be parallel to the loop's axis,
      // in either sense.
      if (g.kind == BND_item_arc && std::fabs(std::fabs(dot(g.axis, axis)) - 1.0) > 1e-9)
        loop.planar = false;
    };
    check(first);
    // A ring is complete by itself. It is also kept out of the growing below, where its coinciding
    // ends would say nothing about which way to go on.
    if (first.ring)
    {
      loop.closed = true;
      loops.push_back(loop);
      continue;
    }
    double head[3], tail[3];
    copy3(head, first.start);
    copy3(tail, first.end);
    // Passes repeat until one adds nothing, since an edge can fit only after a later one has
    // joined. Starting from 0-1 with 2-3 and 1-2 remaining, the first pass skips 2-3 and takes
    // 1-2, and the second takes 2-3.
    for (bool grown = true; grown;)
    {
      grown = false;
      for (std::size_t j = 0; j < edges.size(); ++j)
      {
        if (used[j] || !ok[j] || geometry[j].ring)
          continue;
        const EdgeGeometry& g = geometry[j];
        const bool atTail     = distance(g.start, tail) < kJoin || distance(g.end, tail) < kJoin;
        const bool atHead     = distance(g.start, head) < kJoin || distance(g.end, head) < kJoin;
        if (!atTail && !atHead)
          continue;
        used[j] = true;
        grown   = true;
        check(g);
        loop.edges.push_back(edges[j]);
        // The end that does not touch becomes the new open end. An edge that fits both ends is
        // treated as joining the tail, which moves the tail onto the head and so closes the loop.
        if (atTail)
          copy3(tail, distance(g.start, tail) < kJoin ? g.end : g.start);
        else
          copy3(head, distance(g.start, head) < kJoin ? g.end : g.start);
      }
    }
    loop.closed = distance(head, tail) < kJoin;
    loops.push_back(loop);
  }
  // A loop crosses itself where more than two of its edges meet at one point.
  for (Loop& loop : loops)
  {
    // Counts how many edge ends fall on each point. Along a simple loop a point gets two, one from
    // each neighbour; where two loops touch in a figure of eight it gets four, and the third
    // already sets the flag.
    std::vector<std::pair<std::array<double, 3>, int>> ends;
    for (const tag_t edge : loop.edges)
    {
      const auto at = std::find(edges.begin(), edges.end(), edge) - edges.begin();
      if (!ok[static_cast<std::size_t>(at)] || geometry[static_cast<std::size_t>(at)].ring)
        continue;
      for (const double* p : {geometry[static_cast<std::size_t>(at)].start,
                              geometry[static_cast<std::size_t>(at)].end})
      {
        bool found = false;
        for (auto& [point, count] : ends)
          if (distance(point.data(), p) < kJoin)
          {
            found = true;
            if (++count > 2)
              loop.crosses = true;
          }
        if (!found)
          ends.push_back({{p[0], p[1], p[2]}, 1});
      }
    }
  }
  return loops;
}

// The edges bounding the union of the faces (on one of them only; seams left out).
std::vector<tag_t> boundingEdges(const FBND_s* fbnd)
{
  // Counts the faces of the set on which each edge lies. An edge shared by two of them reaches 2
  // and is inner; one with its other face outside the set stays at 1 and bounds it. The separate
  // order list keeps the result in the order of discovery instead of tag order.
  std::map<tag_t, int> count;
  std::vector<tag_t>   order;
  for (int i = 0; i < fbnd->count; ++i)
  {
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(fbnd->faces[i], edges);
    for (const tag_t edge : edges)
    {
      std::vector<tag_t> around;
      VK_edge_ask_faces_sm(edge, around);
      // An edge that meets the same face on both sides may list it twice. Removing repeats first
      // makes the size the number of different faces.
      std::sort(around.begin(), around.end());
      around.erase(std::unique(around.begin(), around.end()), around.end());
      if (around.size() < 2)
        continue; // a seam
      if (count[edge]++ == 0)
        order.push_back(edge);
    }
  }
  std::vector<tag_t> out;
  for (const tag_t edge : order)
    if (count[edge] == 1)
      out.push_back(edge);
  return out;
}

// Whether the face runs along the axis: a plane containing it, a cylinder about it, or a cone
// about it (a drill tip).
bool runsAlong(tag_t face, const double axis[3])
{
  // For a plane the direction is its normal, which must be square to the axis; for a cylinder or
  // cone it is the surface's own axis, which must be parallel to it. Only directions are compared,
  // so the point is read but plays no part.
  int    type = 0;
  double point[3], direction[3];
  if (VK_face_ask_data(face, &type, point, direction, nullptr, nullptr, nullptr, nullptr) != 0)
    return false;
  if (type == QB_CLASS_plane)
    return std::fabs(dot(direction, axis)) < 1e-9;
  if (type == QB_CLASS_cyl || type == QB_CLASS_cone)
    return std::fabs(std::fabs(dot(direction, axis)) - 1.0) < 1e-9;
  return false;
}

// Builds a finished boundary in the plane at the loop's height; axis must have unit length, so
// that (0,0,1) and height 12 give the origin (0,0,12). It returns null as soon as an edge is
// refused or the items do not chain, and the partly filled boundary then simply stays in the pool.
BND_s* bndOfLoop(CMEM_pool_s* pool, const Loop& loop, const double axis[3], int type, int flag)
{
  const double origin[3] = {axis[0] * loop.height, axis[1] * loop.height, axis[2] * loop.height};
  BND_s*       bnd       = BND_create(pool, flag, origin, axis);
  if (!bnd)
    return nullptr;
  for (const tag_t edge : loop.edges)
    if (BND_add_item(bnd, edge) != 0)
      return nullptr;
  if (BND_complete_adding_items(bnd, flag, origin, axis, 1) != 0)
    return nullptr;
  bnd->type = type;
  return bnd;
}

// Loops of a planar face's edges.
std::vector<Loop> faceLoops(tag_t face, const double normal[3])
{
  std::vector<tag_t> edges;
  VK_face_ask_edges_sm(face, edges);
  std::vector<tag_t> real;
  for (const tag_t edge : edges)
  {
    std::vector<tag_t> around;
    VK_edge_ask_faces_sm(edge, around);
    // A face listed twice around an edge means the edge is a seam inside the face, not part of its
    // outline.
    if (std::count(around.begin(), around.end(), face) < 2)
      real.push_back(edge);
  }
  return chainLoops(real, normal);
}

// Gives the diagonal of a bounding box, used for ranking loops by size. An arc counts as its whole
// circle, with the radius added along all three axes, so the figure is an estimate and not a
// measurement.
double loopExtent(const Loop& loop)
{
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (const tag_t edge : loop.edges)
  {
    EdgeGeometry g;
    if (!readEdge(edge, g))
      continue;
    for (int i = 0; i < 3; ++i)
    {
      const double r = g.kind == BND_item_arc ? g.radius : 0.0;
      const double a = g.kind == BND_item_arc ? g.center[i] : std::min(g.start[i], g.end[i]);
      const double b = g.kind == BND_item_arc ? g.center[i] : std::max(g.start[i], g.end[i]);
      lo[i]          = std::min(lo[i], a - r);
      hi[i]          = std::max(hi[i], b + r);
    }
  }
  return distance(lo, hi);
}
} // namespace

// ---- errors and defaults ----
int CERR_ask_error()
{
  return g_error;
}
void CERR_set_error(int code)
{
  g_error = code;
}
void CERR_clear_error()
{
  g_error = 0;
}
int CCD_ask_bnd_fce_hol()
{
  return g_faceHoles;
}
int CCD_ask_bnd_fce_iln()
{
  return g_faceIslands;
}
int CCD_ask_bnd_app_tl_pos()
{
  return g_toolPosition;
}
void CCD_set_bnd_defaults(int faceHoles, int faceIslands, int toolPosition)
{
  g_faceHoles    = faceHoles;
  g_faceIslands  = faceIslands;
  g_toolPosition = toolPosition;
}

// ---- boundaries ----
BND_s* BND_create(CMEM_pool_s* pool, int flag, const double origin[3], const double normal[3])
{
  if (!pool)
    return nullptr;
  BND_s* bnd = make<BND_s>(pool);
  bnd->pool  = pool;
  bnd->flag  = flag;
  if (origin)
    copy3(bnd->origin, origin);
  // A normal too short to have a direction is replaced by +Z, so that the projections and axis
  // tests that follow still work with a unit vector.
  if (normal && !unit(normal, bnd->normal))
    copy3(bnd->normal, std::array<double, 3>{0.0, 0.0, 1.0}.data());
  return bnd;
}

// Both checks come before the allocation, so a refused edge leaves the boundary as it was. Items
// are linked in the order of the calls, and neither their connection nor their direction is looked
// at until BND_complete_adding_items.
int BND_add_item(BND_s* bnd, tag_t edge)
{
  EdgeGeometry g;
  if (!bnd || !readEdge(edge, g))
  {
    CERR_set_error(CERR_bad_edge);
    return CERR_bad_edge;
  }
  // A circle seen at a slant would project to an ellipse, which an item cannot hold. A parallel
  // circle at another height is accepted and moved into the plane.
  if (g.kind == BND_item_arc && std::fabs(std::fabs(dot(g.axis, bnd->normal)) - 1.0) > 1e-9)
  {
    CERR_set_error(CERR_off_plane);
    return CERR_off_plane;
  }
  BND_item_s* item = make<BND_item_s>(bnd->pool);
  item->kind       = g.kind;
  item->edge       = edge;
  project(g.start, bnd->origin, bnd->normal, item->start);
  project(g.end, bnd->origin, bnd->normal, item->end);
  if (g.kind == BND_item_arc)
  {
    project(g.center, bnd->origin, bnd->normal, item->center);
    item->radius = g.radius;
    // The stored sweep is about the boundary's normal, not the circle's own axis. A sweep of 1.57
    // about (0,0,-1) becomes -1.57 when the normal is (0,0,1).
    item->sweep  = dot(g.axis, bnd->normal) > 0.0 ? g.sweep : -g.sweep;
  }
  if (bnd->last)
    bnd->last->next = item;
  else
    bnd->first = item;
  bnd->last = item;
  ++bnd->count;
  return 0;
}

// Arranges the items into one connected chain, gives it a direction and records whether it closes.
// The plane stays the one given to BND_create, because the items are already projected onto it;
// only the flag is taken over here. An open chain is still a success, with closed set to 0, while
// items that fall into separate pieces give CERR_not_chain.
int BND_complete_adding_items(BND_s* bnd, int flag, const double origin[3], const double normal[3],
                              int /*option*/)
{
  CERR_clear_error();
  if (!bnd || bnd->count == 0)
  {
    CERR_set_error(CERR_no_items);
    return CERR_no_items;
  }
  bnd->flag = flag;
  (void)origin;
  (void)normal;
  std::vector<BND_item_s*> rest;
  for (BND_item_s* item = bnd->first; item; item = item->next)
    rest.push_back(item);
  std::vector<BND_item_s*> chain = {rest.front()};
  rest.erase(rest.begin());
  while (!rest.empty())
  {
    const double* tail = chain.back()->end;
    auto          found =
        std::find_if(rest.begin(), rest.end(),
                     [&](const BND_item_s* i) {
                       return distance(i->start, tail) < kJoin || distance(i->end, tail) < kJoin;
                     });
    if (found == rest.end())
    {
      // The chain may continue at its head: turn it round once and go on there.
      const double* head = chain.front()->start;
      found =
          std::find_if(rest.begin(), rest.end(),
                       [&](const BND_item_s* i) {
                         return distance(i->start, head) < kJoin || distance(i->end, head) < kJoin;
                       });
      if (found == rest.end())
      {
        CERR_set_error(CERR_not_chain);
        return CERR_not_chain;
      }
      // Reversing both the order and the items turns the old head into the tail, so the next round
      // finds the same item by the ordinary search, and the loop is sure to advance.
      std::reverse(chain.begin(), chain.end());
      for (BND_item_s* item : chain)
        reverse(item);
      continue;
    }
    // The item touches the tail with its end, so it has to be turned before it is appended;
    // otherwise the next search would start from the wrong point.
    if (distance((*found)->start, tail) >= kJoin)
      reverse(*found);
    chain.push_back(*found);
    rest.erase(found);
  }
  // Counter-clockwise about the normal, so that boundaries of one kind run alike.
  double area = 0.0;
  // Only the sign of the sum matters. A 10 by 10 square run counter-clockwise gives 200 and stays.
  // A full circle has equal ends and a zero cross product, so the arc term decides: radius 5 swept
  // by -2 pi gives about -157 and is turned.
  for (const BND_item_s* item : chain)
  {
    double       a[3] = {item->start[0] - bnd->origin[0], item->start[1] - bnd->origin[1],
                         item->start[2] - bnd->origin[2]};
    double       b[3] = {item->end[0] - bnd->origin[0], item->end[1] - bnd->origin[1],
                         item->end[2] - bnd->origin[2]};
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    area += dot(c, bnd->normal);
    if (item->kind == BND_item_arc)
      area += item->radius * item->radius * item->sweep;
  }
  if (area < 0.0)
  {
    std::reverse(chain.begin(), chain.end());
    for (BND_item_s* item : chain)
      reverse(item);
  }
  // Up to here the next links still show the order of adding, which is why the chain was built in
  // a separate vector. They are rewritten only once all items have found a place.
  for (std::size_t i = 0; i < chain.size(); ++i)
    chain[i]->next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
  bnd->first  = chain.front();
  bnd->last   = chain.back();
  bnd->closed = distance(chain.back()->end, chain.front()->start) < kJoin ? 1 : 0;
  return 0;
}

void BND_set_type(BND_s* bnd, int type)
{
  if (bnd)
    bnd->type = type;
}

double BND_ask_length(const BND_s* bnd)
{
  double length = 0.0;
  for (const BND_item_s* item = bnd ? bnd->first : nullptr; item; item = item->next)
    length += itemLength(item);
  return length;
}

double BND_ask_height(const BND_s* bnd)
{
  // Signed along the boundary's own normal: an origin at (0,0,12) gives 12 with normal +Z but -12
  // with -Z. Compare heights only between boundaries that share a normal.
  return bnd ? dot(bnd->origin, bnd->normal) : 0.0;
}

// ---- lists ----
GM_list_s* GM_create_list(CMEM_pool_s* pool, int type)
{
  if (!pool)
    return nullptr;
  GM_list_s* list = make<GM_list_s>(pool);
  list->pool      = pool;
  list->type      = type;
  return list;
}

namespace
{
// The caller must have checked the list, and must set the node's kind and matching pointer
// straight away. The node refers to the boundary without copying it.
GM_node_s* append(GM_list_s* list)
{
  GM_node_s* node = make<GM_node_s>(list->pool);
  if (list->last)
    list->last->next = node;
  else
    list->first = node;
  list->last = node;
  ++list->count;
  return node;
}
} // namespace

GM_node_s* GM_add_bnd_to_list(GM_list_s* list, BND_s* bnd)
{
  if (!list || !bnd)
    return nullptr;
  GM_node_s* node = append(list);
  node->kind      = GM_node_bnd;
  node->bnd       = bnd;
  return node;
}

// Needs both rims, so FBND_create_upper_lower_bnds must have succeeded on the set first.
GM_node_s* GM_add_fbnd_to_list(GM_list_s* list, FBND_s* fbnd)
{
  if (!list || !fbnd || !fbnd->upper || !fbnd->lower)
    return nullptr;
  GM_node_s* node = append(list);
  node->kind      = GM_node_fbnd;
  node->fbnd      = fbnd;
  return node;
}

// Adds the outline of a planar face and, when holes is 1, its inner loops. It succeeds if at least
// one closed loop became a boundary, so a return of 0 does not mean that all loops were taken.
int GM_add_face_bnd_to_list(GM_list_s* list, tag_t face, int holes, int /*islands*/, int /*option*/,
                            int boundaryType)
{
  double normal[3];
  if (!list || VK_get_planar_face_normal(face, normal) == 0)
    return CERR_bad_edge;
  std::vector<Loop> loops = faceLoops(face, normal);
  if (loops.empty())
    return CERR_no_items;
  // Puts the largest loop first, and the loop below relies on that: index 0 is treated as the
  // outline and the others as holes. The outline therefore also comes first in the list.
  std::stable_sort(loops.begin(), loops.end(),
                   [](const Loop& a, const Loop& b) { return loopExtent(a) > loopExtent(b); });
  int added = 0;
  for (std::size_t i = 0; i < loops.size(); ++i)
  {
    if (i > 0 && holes != 1)
      break;
    if (!loops[i].closed)
      continue;
    if (BND_s* bnd = bndOfLoop(list->pool, loops[i], normal, boundaryType, 0))
    {
      GM_add_bnd_to_list(list, bnd);
      ++added;
    }
  }
  return added > 0 ? 0 : CERR_not_chain;
}

int GM_item_of_list_is_bnd(const GM_node_s* node)
{
  return node && node->kind == GM_node_bnd && node->bnd ? 1 : 0;
}

int GM_APP_write_list_machine_data(const GM_list_s* list, PARAM* /*object*/)
{
  return list ? 0 : 1;
}

int GM_APP_write_item_machine_data(const BND_item_s* item, PARAM* /*object*/)
{
  return item ? 0 : 1;
}

void GM_APP_set_tool_position_to_item(BND_item_s* item, int toolPosition)
{
  if (item)
    item->toolPosition = toolPosition;
}

// ---- face-boundary analysis ----
FBND_s* FBND_create(CMEM_pool_s* pool)
{
  if (!pool)
    return nullptr;
  FBND_s* fbnd = make<FBND_s>(pool);
  fbnd->pool   = pool;
  return fbnd;
}

// Adding a face twice must not happen, because boundingEdges would count its edges twice and take
// them for inner ones. A repeated face is therefore a success that skips the callback. A callback
// that returns non-zero refuses the face, and the set stays unchanged.
int FBND_insert_item(FBND_s* fbnd, tag_t face, FBND_item_cb_t callback, void* data)
{
  if (!fbnd)
    return 1;
  if (std::find(fbnd->faces, fbnd->faces + fbnd->count, face) != fbnd->faces + fbnd->count)
    return 0;
  if (callback && callback(fbnd, face, data) != 0)
    return 1;
  fbnd->callback = callback;
  fbnd->data     = data;
  if (fbnd->count == fbnd->capacity)
  {
    // Capacity goes 8, 16, 32 and so on. The old array is not given back but stays in the pool, so
    // a pointer to faces taken earlier no longer follows the set.
    const int capacity = std::max(8, 2 * fbnd->capacity);
    auto*     grown    = static_cast<tag_t*>(
        CMEM_private_alloc_in_pool(fbnd->pool, sizeof(tag_t) * static_cast<std::size_t>(capacity)));
    if (fbnd->count)
      std::memcpy(grown, fbnd->faces, sizeof(tag_t) * static_cast<std::size_t>(fbnd->count));
    fbnd->faces    = grown;
    fbnd->capacity = capacity;
  }
  fbnd->faces[fbnd->count++] = face;
  fbnd->sorted               = 0;
  return 0;
}

// Looks at all faces before sorting, so a face that no longer has a body gives 1 and leaves the
// order alone. The order is by tag value, not by position on the part.
int FBND_sort_faces(FBND_s* fbnd)
{
  if (!fbnd)
    return 1;
  for (int i = 0; i < fbnd->count; ++i)
    if (VK_face_ask_body_sm(fbnd->faces[i]) == NULL_TAG)
      return 1;
  std::sort(fbnd->faces, fbnd->faces + fbnd->count);
  fbnd->sorted = 1;
  return 0;
}

// Finds the lowest rim of a feature whose faces run along the axis. Status 0 is success; -1 means
// a bad axis or a face that does not run along it; 2 no faces, more than two loops or a crossing
// loop; 1 no loop, or one that is open or not flat. The test for 2 comes before the one for 1, so
// a loop that is both crossing and open reports 2.
int FBND_analyze_feature_faces(FBND_s* fbnd, const double axisIn[3], FBND_result_s* result)
{
  if (!fbnd || !result || fbnd->count == 0)
    return result ? (result->status = 2) : 2;
  *result = FBND_result_s{};
  double axis[3];
  if (!unit(axisIn, axis))
    return result->status = -1;
  for (int i = 0; i < fbnd->count; ++i)
    if (!runsAlong(fbnd->faces[i], axis))
      return result->status = -1;
  const std::vector<Loop> loops = chainLoops(boundingEdges(fbnd), axis);
  if (loops.size() > 2 ||
      std::any_of(loops.begin(), loops.end(), [](const Loop& l) { return l.crosses; }))
    return result->status = 2;
  if (loops.empty() ||
      std::any_of(loops.begin(), loops.end(), [](const Loop& l) { return !l.closed || !l.planar; }))
    return result->status = 1;
  // A through hole with rims at heights 0 and 20 yields the rim at 0. A cylinder ending in a cone
  // has just its open rim left, because the edge between the two faces belongs to both and is
  // dropped.
  const Loop& lowest = *std::min_element(
      loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return a.height < b.height; });
  result->count  = static_cast<int>(lowest.edges.size());
  // Holds edge tags and comes from the set's pool, so the result must not be used after that pool
  // is gone.
  result->curves = static_cast<tag_t*>(
      CMEM_private_alloc_in_pool(fbnd->pool, sizeof(tag_t) * lowest.edges.size()));
  std::copy(lowest.edges.begin(), lowest.edges.end(), result->curves);
  result->marker = 1;
  for (int i = 0; i < 3; ++i)
  {
    // A point in the rim's plane on the line through the part origin, not the centre of the rim.
    result->origin[i] = axis[i] * lowest.height;
    result->normal[i] = axis[i];
  }
  return result->status = 0;
}

// Builds the top and bottom rims of the faces as boundaries. The item callback sees the faces
// before any geometry is tested, and a non-zero return from either callback stops the work with 1.
int FBND_create_upper_lower_bnds(FBND_s* fbnd, const double axisIn[3], FBND_head_cb_t head,
                                 FBND_item_cb_t item, void* data)
{
  double axis[3];
  if (!fbnd || fbnd->count == 0 || !unit(axisIn, axis))
    return 1;
  if (item)
    for (int i = 0; i < fbnd->count; ++i)
      if (item(fbnd, fbnd->faces[i], data) != 0)
        return 1;
  for (int i = 0; i < fbnd->count; ++i)
    if (!runsAlong(fbnd->faces[i], axis))
      return 1;
  std::vector<Loop> loops = chainLoops(boundingEdges(fbnd), axis);
  // Unlike FBND_analyze_feature_faces, unusable loops are dropped instead of failing the call, as
  // long as two good ones remain. With heights 0, 8 and 20, the loops at 0 and 20 are used and the
  // middle one is ignored.
  loops.erase(std::remove_if(loops.begin(), loops.end(),
                             [](const Loop& l) { return !l.closed || !l.planar || l.crosses; }),
              loops.end());
  if (loops.size() < 2)
    return 1;
  const auto [low, high] = std::minmax_element(
      loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return a.height < b.height; });
  BND_s* upper = bndOfLoop(fbnd->pool, *high, axis, 0, 0);
  BND_s* lower = bndOfLoop(fbnd->pool, *low, axis, 0, 0);
  if (!upper || !lower)
    return 1;
  if (head && (head(fbnd, upper, data) != 0 || head(fbnd, lower, data) != 0))
    return 1;
  // Set last, so a failure on the way leaves an earlier pair in place. Both rims share the axis as
  // normal, which makes their heights comparable.
  fbnd->upper = upper;
  fbnd->lower = lower;
  return 0;
}

// ---- kept boundaries ----
namespace Vorn::CamHost
{
void RegisterBoundaryClasses()
{
  // Receives the address of the class id, while DefineBoundaryParameters passes the id by value
  // and so has to run afterwards.
  RegisterCamClass("CAM_boundary", &CAM_boundary::ThisClassId, 70, 0, {}, "PARAM",
                   &OM::CreateCallbackFor<CAM_boundary>, &OM::SizeCallbackFor<CAM_boundary>);
}

void DefineBoundaryParameters()
{
  const auto r = [](int index, const char* name, int type)
  {
    ParamDescriptor d;
    d.index = index;
    d.name  = name;
    d.type  = type;
    return d;
  };
  ParamDescriptor edges = r(kEdgesRow, "Item Edges", kParamTag);
  edges.kernelEntities  = true;
  PARAM_define_class_params(
      CAM_boundary::ThisClassId,
      {r(kPlaneRow, "Plane", kParamDoubleList), r(kTypeRow, "Boundary Type", kParamInteger),
       r(kFlagRow, "Boundary Flag", kParamInteger), r(kClosedRow, "Closed", kParamLogical),
       r(kKindsRow, "Item Kinds", kParamIntegerList),
       r(kGeometryRow, "Item Geometry", kParamDoubleList),
       r(kToolPosRow, "Item Tool Positions", kParamIntegerList),
       r(kMachineRow, "Item Machine Data", kParamDoubleList), edges});
  // This row sits on the operation and not on the boundary: an operation that inherits its
  // boundaries shares the parent's objects and needs a place for tool positions of its own.
  PARAM_define_class_params(
      OPR::ThisClassId,
      {r(kInheritedToolPosRow, "Inherited Boundary Tool Positions", kParamIntegerList)});
}
} // namespace Vorn::CamHost

namespace
{
// Flattens the items into parallel lists in chain order, where entry i of each list belongs to
// item i. In the geometry list item i starts at 11 * i, so item 2 begins at 22.
CAM_boundary* keep(const BND_s* bnd)
{
  auto* kept =
      dynamic_cast<CAM_boundary*>(PARAM_create(CAM_boundary::ThisClassId, UString("BOUNDARY")));
  const double plane[6] = {bnd->origin[0], bnd->origin[1], bnd->origin[2],
                           bnd->normal[0], bnd->normal[1], bnd->normal[2]};
  kept->set_double_vla(kPlaneRow, 6, plane);
  kept->set_int_value(kTypeRow, bnd->type);
  kept->set_int_value(kFlagRow, bnd->flag);
  kept->set_logical_value(kClosedRow, bnd->closed != 0);
  std::vector<int>    kinds, positions;
  std::vector<double> geometry, machine;
  std::vector<tag_t>  edges;
  for (const BND_item_s* item = bnd->first; item; item = item->next)
  {
    kinds.push_back(item->kind);
    positions.push_back(item->toolPosition);
    machine.push_back(item->machineData);
    edges.push_back(item->edge);
    for (const double* p : {item->start, item->end, item->center})
      geometry.insert(geometry.end(), p, p + 3);
    geometry.push_back(item->radius);
    geometry.push_back(item->sweep);
  }
  kept->set_int_vla(kKindsRow, kinds);
  kept->set_int_vla(kToolPosRow, positions);
  kept->set_double_vla(kGeometryRow, static_cast<int>(geometry.size()), geometry.data());
  kept->set_double_vla(kMachineRow, static_cast<int>(machine.size()), machine.data());
  kept->set_tag_vla(kEdgesRow, edges);
  return kept;
}

// Links the items directly instead of calling BND_add_item, so the kernel edges are not read again
// and the saved order and direction hold without a completing call. Three items need exactly 33
// geometry doubles, else the result is null; shorter position, machine or edge lists are filled up
// with zero or NULL_TAG.
BND_s* restore(const CAM_boundary* kept, CMEM_pool_s* pool)
{
  std::vector<double> plane, geometry, machine;
  kept->ask_double_vla(kPlaneRow, &plane);
  if (plane.size() != 6)
    return nullptr;
  BND_s* bnd = BND_create(pool, kept->ask_int_value(kFlagRow), plane.data(), plane.data() + 3);
  if (!bnd)
    return nullptr;
  bnd->type   = kept->ask_int_value(kTypeRow);
  bnd->closed = kept->ask_logical_value(kClosedRow) ? 1 : 0;
  std::vector<int>   kinds, positions;
  std::vector<tag_t> edges;
  kept->ask_int_vla(kKindsRow, &kinds);
  kept->ask_int_vla(kToolPosRow, &positions);
  kept->ask_double_vla(kGeometryRow, &geometry);
  kept->ask_double_vla(kMachineRow, &machine);
  kept->ask_tag_vla(kEdgesRow, &edges);
  if (geometry.size() != kinds.size() * kPerItem)
    return nullptr;
  for (std::size_t i = 0; i < kinds.size(); ++i)
  {
    BND_item_s*   item = make<BND_item_s>(pool);
    const double* g    = geometry.data() + i * kPerItem;
    item->kind         = kinds[i];
    copy3(item->start, g);
    copy3(item->end, g + 3);
    copy3(item->center, g + 6);
    item->radius       = g[9];
    item->sweep        = g[10];
    item->toolPosition = i < positions.size() ? positions[i] : 0;
    item->machineData  = i < machine.size() ? machine[i] : 0.0;
    item->edge         = i < edges.size() ? edges[i] : NULL_TAG;
    if (bnd->last)
      bnd->last->next = item;
    else
      bnd->first = item;
    bnd->last = item;
    ++bnd->count;
  }
  return bnd;
}

// An operation inherits geometry through its geometry view, so its parent is asked for in that
// view; other objects have a single parent.
const PARAM* boundaryParent(const PARAM* object)
{
  if (const auto* operation = dynamic_cast<const OPR*>(object))
    return operation->ask_view_parent(SETUP_geometry_view);
  return object->ask_parent();
}
} // namespace

// Replaces the boundaries saved on the object with those of the list. Other parameter types are
// refused. An object left with none will read its parent's boundaries again through
// NCGEOM_read_all_bnds_of_type.
int NCGEOM_write_bnd_list_of_type(PARAM* object, int type, const GM_list_s* list,
                                  GM_is_bnd_fn_t isBnd, GM_list_data_fn_t listData,
                                  GM_item_data_fn_t itemData)
{
  if (!object || !list || type != kParamPartBoundaries || object->ask_param_status(type) < 0)
    return 1;
  if (listData && listData(list, object) != 0)
    return 1;
  std::vector<tag_t> made;
  for (const GM_node_s* node = list->first; node; node = node->next)
  {
    // This filter keeps out FBND nodes, for which GM_add_fbnd_to_list sets no bnd. A list that may
    // hold them must come with a test such as GM_item_of_list_is_bnd, since the code below uses
    // node->bnd directly.
    if (isBnd && !isBnd(node))
      continue;
    if (itemData)
      for (const BND_item_s* item = node->bnd->first; item; item = item->next)
        if (itemData(item, object) != 0)
          return 1;
    made.push_back(keep(node->bnd)->Tag());
  }
  std::vector<tag_t> old;
  object->ask_tag_vla(type, &old);
  // The new objects are in place before the old ones are deleted, so the parameter does not point
  // at deleted objects. If setting it fails, the new ones are removed and the old remain.
  if (!object->set_tag_vla(type, made))
  {
    BND_delete_kept(made);
    return 1;
  }
  BND_delete_kept(old);
  return 0;
}

// Uses the nearest object on the way up that has boundaries of its own, and stops there without
// merging in those of higher parents. The return value counts the boundaries restored into the
// pool, whether or not a callback is given.
int NCGEOM_read_all_bnds_of_type(const PARAM* object, int type, CMEM_pool_s* pool,
                                 NCGEOM_bnd_cb_t callback, void* data)
{
  for (const PARAM* at = object; at; at = boundaryParent(at))
  {
    std::vector<tag_t> kept;
    if (at->ask_param_status(type) < 0 || !at->ask_tag_vla(type, &kept) || kept.empty())
      continue;
    int count = 0;
    for (const tag_t tag : kept)
      if (const auto* boundary = dynamic_cast<const CAM_boundary*>(OM_ask_object_of_tag(tag)))
        if (BND_s* bnd = restore(boundary, pool))
        {
          ++count;
          if (callback)
            callback(bnd, data);
        }
    return count;
  }
  return 0;
}

tag_t BND_keep(const BND_s* bnd)
{
  // Makes a new object on each call, even for the same boundary. The caller has to hold the tag
  // and remove the object with BND_delete_kept.
  return bnd ? keep(bnd)->Tag() : NULL_TAG;
}

BND_s* BND_restore(tag_t kept, CMEM_pool_s* pool)
{
  const auto* boundary = dynamic_cast<const CAM_boundary*>(OM_ask_object_of_tag(kept));
  return boundary && pool ? restore(boundary, pool) : nullptr;
}

void BND_delete_kept(const std::vector<tag_t>& kept)
{
  // Tags of objects of another class are skipped. Parameters that refer to the deleted objects are
  // not updated here, so change them first, as NCGEOM_write_bnd_list_of_type does.
  for (const tag_t tag : kept)
    if (auto* boundary = dynamic_cast<CAM_boundary*>(OM_ask_object_of_tag(tag)))
      OM_delete_object(boundary);
}

int OPR_CGAP_init_callback_data(OPR* operation, GM_list_s* list)
{
  return operation && list ? 0 : 1;
}

int OPR_CGAP_save_machine_data_if_inherit_bnds(OPR* operation, const GM_list_s* list)
{
  if (!operation || !list || !NCGEOM_is_inherited_geom_type(operation, kParamPartBoundaries))
    return 1;
  // Positions of all boundaries run on in one list without separators: boundaries of 4 and 1 items
  // give 5 values, the last belonging to the second. A reader must walk the same boundaries in the
  // same order to match them up.
  std::vector<int> positions;
  for (const GM_node_s* node = list->first; node; node = node->next)
    for (const BND_item_s* item = node->bnd ? node->bnd->first : nullptr; item; item = item->next)
      positions.push_back(item->toolPosition);
  return operation->set_int_vla(kInheritedToolPosRow, positions) ? 0 : 1;
}

std::vector<int> OPR_CGAP_ask_inherited_tool_positions(const OPR* operation)
{
  std::vector<int> out;
  if (operation)
    operation->ask_int_vla(kInheritedToolPosRow, &out);
  return out;
}

void GM_add_bnd_to_list_cb(BND_s* bnd, void* data)
{
  // Fits the callback of NCGEOM_read_all_bnds_of_type, with the target list passed as data. The
  // list should use the same pool as the read, or one that does not outlive it, because its nodes
  // point at the restored boundaries.
  GM_add_bnd_to_list(static_cast<GM_list_s*>(data), bnd);
}
