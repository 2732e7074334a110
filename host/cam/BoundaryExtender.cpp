/*
 * Turns wire bodies into boundaries, finds their loose ends, pairs these into gaps and bridges the
 * gaps that are short enough with straight lines. Boundaries are shared and changed in place:
 * finding open ends fills each boundary's list, finding gaps reads that list, and closing gaps
 * consumes it, so the steps must run in that order. Closing never touches the kernel; only
 * translating a boundary builds a new wire from its edges and bridges. Kernel failures are cleared
 * here and reported as false, an empty result or a skipped wire.
 */
#include "cam/BoundaryExtender.h"

#include "kernel/qb.h"
#include "part/Toler.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
std::vector<tag_t> bodyEdges(tag_t body)
{
  int        n     = 0;
  QB_EDGE_t* edges = nullptr;
  if (QB_BODY_ask_edges(body, &n, &edges) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return {};
  }
  // The tags are copied out before the kernel's array is released, so callers own nothing that
  // needs freeing.
  std::vector<tag_t> out(edges, edges + n);
  QB_MEMORY_free(edges);
  return out;
}

bool vertexPoint(tag_t vertex, double point[3])
{
  QB_POINT_t    p = NULL_TAG;
  QB_POINT_sf_t sf{};
  if (QB_VERTEX_ask_point(vertex, &p) != QB_ERROR_no_errors ||
      QB_POINT_ask(p, &sf) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  std::copy(sf.position.coord, sf.position.coord + 3, point);
  return true;
}

// The vertices where only one edge of the chain ends; false when an edge cannot be read.
bool openEndsOf(const std::vector<tag_t>& edges, std::vector<BoundaryEnd>& ends)
{
  // Counts how many edge ends meet at each vertex. Edges v1-v2 and v2-v3 give v1:1, v2:2, v3:1, so
  // v1 and v3 are open. The map is keyed by tag, so ends come out in tag order, not along the
  // chain.
  std::map<tag_t, int> uses;
  for (const tag_t edge : edges)
  {
    QB_VERTEX_t vertices[2] = {NULL_TAG, NULL_TAG};
    if (QB_EDGE_ask_vertices(edge, vertices) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      return false;
    }
    // Null vertices are not counted, so an edge without vertices adds no open end.
    for (const QB_VERTEX_t vertex : vertices)
      if (vertex != NULL_TAG)
        ++uses[vertex];
  }
  for (const auto& [vertex, count] : uses)
    if (count == 1)
    {
      BoundaryEnd end;
      end.vertex = vertex;
      if (!vertexPoint(vertex, end.point))
        return false;
      ends.push_back(end);
    }
  return true;
}

// The distance between two points across the direction, in part units.
double planarDistance(const double a[3], const double b[3], const Math::Vector3& direction)
{
  double       d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double n    = std::sqrt(Math::Dot(direction, direction));
  // Removes the part of the offset that runs along the direction, which need not be a unit vector.
  // With a = (0,0,0), b = (3,4,10) and direction (0,0,2), n is 2 and along is 10, leaving (3,4,0)
  // and a length of 5 before the unit conversion. A direction of almost zero length leaves the
  // full 3D distance.
  if (n > 1e-12)
  {
    const double along = (d[0] * direction[0] + d[1] * direction[1] + d[2] * direction[2]) / n;
    for (int i = 0; i < 3; ++i)
      d[i] -= along * direction[i] / n;
  }
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / vksfac();
}

bool sameEnd(const BoundaryEnd& a, const BoundaryEnd& b)
{
  return a.vertex == b.vertex;
}

bool isOpen(const BoundaryPtr& boundary, const BoundaryEnd& end)
{
  return std::any_of(boundary->openEnds.begin(), boundary->openEnds.end(),
                     [&](const BoundaryEnd& e) { return sameEnd(e, end); });
}

void closeEnd(const BoundaryPtr& boundary, const BoundaryEnd& end)
{
  auto& ends = boundary->openEnds;
  ends.erase(std::remove_if(ends.begin(), ends.end(),
                            [&](const BoundaryEnd& e) { return sameEnd(e, end); }),
             ends.end());
}
// The boundary that now holds what the boundary had (itself unless it was joined into another).
BoundaryPtr current(BoundaryPtr boundary)
{
  // Follows a series of joins: if C went into B and B later into A, C leads to A. An invalid
  // boundary with no living target is returned as it is; its open ends are empty, so closing skips
  // it.
  while (boundary && !boundary->valid)
  {
    BoundaryPtr into = boundary->joinedInto.lock();
    if (!into)
      break;
    boundary = into;
  }
  return boundary;
}
} // namespace

BoundaryList BoundaryFactory::MakeBoundaries(const std::map<int, int>& wires,
                                             const Math::Vector3&      direction, bool /*reverse*/)
{
  BoundaryList out;
  for (const auto& [wire, sense] : wires)
  {
    int type = 0;
    if (QB_BODY_ask_type(static_cast<tag_t>(wire), &type) != QB_ERROR_no_errors ||
        type != QB_BODY_type_wire)
    {
      QB_ERROR_clear_last();
      continue;
    }
    auto boundary       = std::make_shared<Boundary>();
    boundary->edges     = bodyEdges(static_cast<tag_t>(wire));
    boundary->direction = direction;
    boundary->senseEdge = static_cast<tag_t>(sense);
    // A wire whose edges could not be read still takes a place in the result, but as an invalid
    // boundary that the later steps pass over.
    boundary->valid     = !boundary->edges.empty();
    out.push_back(boundary);
  }
  return out;
}

bool BoundaryFactory::TranslateBoundary(const BoundaryPtr& boundary, int action, tag_t& wire)
{
  wire = NULL_TAG;
  if (action != 1 || !boundary || !boundary->valid || boundary->edges.empty())
    return false;
  std::vector<QB_CURVE_t>    curves;
  std::vector<QB_INTERVAL_t> bounds;
  for (const tag_t edge : boundary->edges)
  {
    QB_CURVE_t    curve = NULL_TAG;
    QB_INTERVAL_t interval{};
    if (QB_EDGE_ask_geometry(edge, &curve, &interval) != QB_ERROR_no_errors || curve == NULL_TAG)
    {
      QB_ERROR_clear_last();
      return false;
    }
    curves.push_back(curve);
    bounds.push_back(interval);
  }
  for (const auto& [a, b] : boundary->bridges)
  {
    // Unlike the gap size, this length is the full 3D distance in kernel units, because the line
    // must really reach both vertices. From (0,0,0) to (3,4,0) the axis is (0.6,0.8,0) and the
    // interval 0 to 5.
    const double d[3] = {b.point[0] - a.point[0], b.point[1] - a.point[1], b.point[2] - a.point[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Coinciding ends need no line, and skipping them avoids dividing by zero below.
    if (length <= 0.0)
      continue;
    QB_LINE_sf_t line{};
    line.basis_set.location = QB_VECTOR_t{{a.point[0], a.point[1], a.point[2]}};
    line.basis_set.axis     = QB_VECTOR_t{{d[0] / length, d[1] / length, d[2] / length}};
    QB_CURVE_t curve        = NULL_TAG;
    if (QB_LINE_create(&line, &curve) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      return false;
    }
    curves.push_back(curve);
    bounds.push_back(QB_INTERVAL_t{{0.0, length}});
  }
  double precision = 1e-8;
  QB_SESSION_ask_precision(&precision);
  // The joining tolerance is never finer than 1e-5, even when the session precision is.
  if (QB_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), bounds.data(),
                                std::max(precision, 1e-5), &wire) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    wire = NULL_TAG;
    return false;
  }
  return true;
}

bool BoundaryExtender::FindOpenEnds(const BoundaryList&       boundaries,
                                    std::vector<BoundaryEnd>& ends) const
{
  bool read = true;
  for (const BoundaryPtr& boundary : boundaries)
  {
    if (!boundary->valid)
      continue;
    // Starts afresh on each call and looks at edges only, so calling this after gaps were closed
    // would list bridged ends as open again.
    boundary->openEnds.clear();
    if (!openEndsOf(boundary->edges, boundary->openEnds))
      read = false;
    ends.insert(ends.end(), boundary->openEnds.begin(), boundary->openEnds.end());
  }
  return read;
}

bool BoundaryExtender::FindGaps(const BoundaryList& boundaries, int type,
                                BoundaryGapList& gaps) const
{
  if (type != 0 && type != 4)
    return false;
  for (std::size_t i = 0; i < boundaries.size(); ++i)
  {
    const BoundaryPtr& a = boundaries[i];
    if (!a->valid)
      continue;
    if (type == 0)
    {
      // Only a boundary with exactly two open ends has a gap of its own; closed or branching ones
      // give none.
      if (a->openEnds.size() == 2)
        gaps.push_back({a, a, a->openEnds[0], a->openEnds[1],
                        planarDistance(a->openEnds[0].point, a->openEnds[1].point, a->direction)});
      continue;
    }
    for (std::size_t j = i + 1; j < boundaries.size(); ++j)
    {
      const BoundaryPtr& b = boundaries[j];
      if (!b->valid)
        continue;
      // Pairs every end of one with every end of the other, so two open chains give four
      // candidates. Starting j after i keeps each pair of boundaries from appearing twice.
      for (std::size_t m = 0; m < a->openEnds.size(); ++m)
        for (std::size_t n = 0; n < b->openEnds.size(); ++n)
          gaps.push_back(
              {a, b, a->openEnds[m], b->openEnds[n],
               planarDistance(a->openEnds[m].point, b->openEnds[n].point, a->direction)});
    }
  }
  return true;
}

void BoundaryExtender::QualifyGaps(const BoundaryGapList& taken, const BoundaryGapList& gaps,
                                   BoundaryGapList& rejected, BoundaryGapList& accepted) const
{
  for (const BoundaryGap& gap : gaps)
  {
    // A match needs both ends in the same order; a gap listed with its ends swapped counts as a
    // different one.
    const bool listed = std::any_of(taken.begin(), taken.end(),
                                    [&](const BoundaryGap& t) {
                                      return sameEnd(t.firstEnd, gap.firstEnd) &&
                                             sameEnd(t.secondEnd, gap.secondEnd);
                                    });
    if (listed)
      continue;
    (gap.size <= m_maximum ? accepted : rejected).push_back(gap);
  }
}

void BoundaryExtender::CloseGaps(int type, const BoundaryGapList& gaps) const
{
  // Order matters: the first gap to use an end closes it, and later gaps on that end are skipped.
  // Sorting by size beforehand lets the shortest bridges win.
  for (const BoundaryGap& gap : gaps)
  {
    if (gap.size > m_maximum || !gap.first || !gap.second)
      continue;
    const BoundaryEnd& a    = gap.firstEnd;
    const BoundaryEnd& b    = gap.secondEnd;
    // Earlier passes of this loop may have joined the gap's boundaries into others, so the present
    // holders are looked up first.
    const BoundaryPtr  from = current(gap.first);
    const BoundaryPtr  to   = current(gap.second);
    // For type 4 both ends may by now belong to one boundary; the bridge then closes that chain on
    // itself and no join follows.
    if ((type == 0 && from != to) || !isOpen(from, a) || !isOpen(to, b))
      continue;
    closeEnd(from, a);
    closeEnd(to, b);
    from->bridges.push_back({a, b});
    if (from != to)
    {
      // The first boundary takes over everything, including the ends still open, so later gaps
      // naming the second one can still be closed through it.
      from->edges.insert(from->edges.end(), to->edges.begin(), to->edges.end());
      from->bridges.insert(from->bridges.end(), to->bridges.begin(), to->bridges.end());
      from->openEnds.insert(from->openEnds.end(), to->openEnds.begin(), to->openEnds.end());
      to->edges.clear();
      to->bridges.clear();
      to->openEnds.clear();
      to->valid      = false;
      to->joinedInto = from;
    }
  }
}

BoundaryList BoundaryExtendUtils::FilterValidBoundaries(const BoundaryList& boundaries)
{
  BoundaryList out;
  for (const BoundaryPtr& boundary : boundaries)
    if (boundary && boundary->valid && !boundary->edges.empty())
      out.push_back(boundary);
  return out;
}

bool BoundaryExtendUtils::SortByGapSize(const BoundaryGap& a, const BoundaryGap& b)
{
  // Strictly less, as std::sort requires; equal sizes must not compare as ordered.
  return a.size < b.size;
}
} // namespace Vorn::Cam
