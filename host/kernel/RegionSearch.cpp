/*
 * Floods outward over a body's faces from a seed until a set of edges stops it, and answers edge
 * tangents, on which the growth of that set relies. The bounding set is finished first: edges of
 * the seed's body are kept and, with an angle above 0, extended from joint to joint. A queue of
 * faces then runs against the fixed set. Topology comes from the shared registry, and both entry
 * points run under Guard, so a thrown failure comes back as a code.
 */
#include "kernel/RegionSearch.h"

#include "kernel/Registry.h"
#include "kernel/qb.h"
#include "kernel/vk.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

using namespace Vorn::Kernel;

namespace
{
Registry& reg()
{
  return Registry::Get();
}

// The edges of the face's hole loops (their lists deleted again).
std::set<tag_t> holeLoopEdges(tag_t face)
{
  std::set<tag_t> edges;
  tag_t           loops = QB_ENTITY_null;
  if (QE_crlist(QB_CLASS_list, &loops) != 0)
    return edges;
  if (VK_face_ask_hole_loops(face, loops) == 0)
  {
    int nLoops = 0;
    QE_lenlst(loops, &nLoops);
    for (int i = 0; i < nLoops; ++i)
    {
      tag_t loop = QB_ENTITY_null;
      int   n    = 0;
      // A loop that cannot be read is passed over and bars nothing; the other loops still count.
      if (QE_gtinli(loops, i, &loop) != 0 || QE_lenlst(loop, &n) != 0)
        continue;
      for (int j = 0; j < n; ++j)
      {
        tag_t edge = QB_ENTITY_null;
        if (QE_gtinli(loop, j, &edge) == 0)
          edges.insert(edge);
      }
    }
  }
  QE_delent(loops);
  return edges;
}

std::vector<tag_t> verticesOf(tag_t edge)
{
  QB_VERTEX_t        ends[2] = {QB_ENTITY_null, QB_ENTITY_null};
  std::vector<tag_t> vertices;
  if (QB_EDGE_ask_vertices(edge, ends) != 0)
    return vertices;
  for (QB_VERTEX_t v : ends)
    if (v != QB_ENTITY_null)
      vertices.push_back(v);
  return vertices;
}

// The edges the kernel shows at the vertex, other than the edge itself.
std::vector<tag_t> edgesAt(tag_t body, tag_t vertex, tag_t except)
{
  std::vector<tag_t> result;
  for (tag_t face : reg().Topology(body).FacesAround(vertex))
  {
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(face, edges);
    for (tag_t edge : edges)
    {
      // Neighbouring faces around the vertex share the edges that run into it, so the search in
      // result keeps such an edge from being listed once per face.
      if (edge == except || std::find(result.begin(), result.end(), edge) != result.end())
        continue;
      for (tag_t v : verticesOf(edge))
        if (v == vertex)
          result.push_back(edge);
    }
  }
  return result;
}

// Both vectors must be of unit length. The clamp matters for a perfectly smooth joint: rounding
// can make the dot product 1.0000000000000002, whose arc cosine is NaN, and NaN <= angle would
// refuse the edge.
double angleBetween(const double a[3], const double b[3])
{
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::acos(std::clamp(dot, -1.0, 1.0));
}

// Adds to the boundary the edges that continue it within the angle at its vertices.
void growAlongTangents(tag_t body, std::set<tag_t>& boundary, double angle)
{
  // An edge is queued once, on joining the boundary, so the walk ends. The angle is tested joint
  // by joint and not summed, so a chain may turn right round.
  std::deque<tag_t> pending(boundary.begin(), boundary.end());
  while (!pending.empty())
  {
    const tag_t edge = pending.front();
    pending.pop_front();
    for (tag_t vertex : verticesOf(edge))
    {
      double along[3];
      if (VK_edge_ask_tangent_at_vertex(edge, vertex, along) != 0)
        continue;
      // The direction in which a smooth continuation leaves the vertex.
      const double onward[3] = {-along[0], -along[1], -along[2]};
      for (tag_t other : edgesAt(body, vertex, edge))
      {
        if (boundary.count(other) != 0 || VK_edge_ask_body_sm(other) != body)
          continue;
        // With an angle of 0.7, an edge arriving along +X has onward (1, 0, 0): an edge leaving
        // along (0.8, 0.6, 0) turns by 0.64 and joins, one along (0.6, 0.8, 0) turns by 0.93 and
        // does not.
        double next[3];
        if (VK_edge_ask_tangent_at_vertex(other, vertex, next) == 0 &&
            angleBetween(onward, next) <= angle)
        {
          boundary.insert(other);
          pending.push_back(other);
        }
      }
    }
  }
}
} // namespace

int VK_edge_ask_tangent_at_vertex(tag_t edge, tag_t vertex, double tangent[3])
{
  return Guard("VK_edge_ask_tangent_at_vertex",
               [&]
               {
                 CheckOut(tangent);
                 const Entity&       e     = reg().Require(edge, QB_CLASS_edge);
                 const Entity&       v     = reg().Require(vertex, QB_CLASS_vertex);
                 const TopoDS_Edge   shape = TopoDS::Edge(e.shape);
                 const TopoDS_Vertex at    = TopoDS::Vertex(v.shape);
                 TopoDS_Vertex       first, last;
                 TopExp::Vertices(shape, first, last);
                 // IsSame ignores orientation. On a closed edge both flags hold, and the start is
                 // the end that is used.
                 const bool atStart = !first.IsNull() && first.IsSame(at);
                 const bool atEnd   = !last.IsNull() && last.IsSame(at);
                 if (!atStart && !atEnd)
                   Fail(QB_ERROR_bad_argument, "the edge does not end at the vertex", vertex);
                 // In the curve's own parameter direction, whatever the edge's orientation: away
                 // from the vertex is forward from the start and backward from the end.
                 BRepAdaptor_Curve curve(shape);
                 const double      t = atStart ? curve.FirstParameter() : curve.LastParameter();
                 gp_Pnt            p;
                 gp_Vec            d;
                 curve.D1(t, p, d);
                 // A vanishing derivative gives no direction and could not be normalised.
                 if (d.Magnitude() < 1e-12)
                   Fail(QB_ERROR_modelling_failed, "the edge has no tangent at the vertex", edge);
                 // A line from (0, 0, 0) to (2, 0, 0) gives (1, 0, 0) at its start and (-1, 0, 0)
                 // at its end.
                 if (!atStart)
                   d.Reverse();
                 d.Normalize();
                 tangent[0] = d.X();
                 tangent[1] = d.Y();
                 tangent[2] = d.Z();
               });
}

int VK_region_ask_faces(tag_t seed, const std::vector<tag_t>& boundary,
                        const VK_region_options_t& options, std::vector<tag_t>& faces)
{
  // Gathered apart from the caller's list, so a failure halfway through the flood leaves that list
  // as it was.
  std::vector<tag_t> region;
  const int          code =
      Guard("VK_region_ask_faces",
            [&]
            {
              reg().Require(seed, QB_CLASS_face);
              // NaN would pass the comparison with 0 alone, hence the test for a finite value.
              if (!std::isfinite(options.tangentAngle) || options.tangentAngle < 0.0)
                Fail(QB_ERROR_bad_angle, "the tangent angle must be a finite angle of 0 or more");
              const tag_t     body = VK_face_ask_body_sm(seed);
              std::set<tag_t> bounds;
              for (tag_t edge : boundary)
                if (VK_edge_ask_body_sm(edge) == body)
                  bounds.insert(edge);
              if (options.tangentAngle > 0.0)
                growAlongTangents(body, bounds, options.tangentAngle);

              // A face enters seen when it is queued, not when it is taken, so one reachable over
              // several edges is queued once. On a plain box seeded at its top, an empty boundary
              // gives all six faces, and the four top edges as boundary give the top alone.
              std::set<tag_t>   seen{seed};
              std::deque<tag_t> pending{seed};
              while (!pending.empty())
              {
                const tag_t face = pending.front();
                pending.pop_front();
                region.push_back(face);
                // Hole loops bar the way only out of the face they belong to. The same edge can
                // still be crossed from its other side, unless it lies in a hole loop of that face
                // too.
                const std::set<tag_t> holes =
                    options.interiorEdges ? std::set<tag_t>{} : holeLoopEdges(face);
                std::vector<tag_t> edges;
                VK_face_ask_edges_sm(face, edges);
                for (tag_t edge : edges)
                {
                  if (bounds.count(edge) != 0 || holes.count(edge) != 0)
                    continue;
                  std::vector<tag_t> across;
                  VK_edge_ask_faces_sm(edge, across);
                  for (tag_t next : across)
                    if (seen.insert(next).second)
                      pending.push_back(next);
                }
              }
            });
  if (code == QB_ERROR_no_errors)
    faces.insert(faces.end(), region.begin(), region.end());
  return code;
}
