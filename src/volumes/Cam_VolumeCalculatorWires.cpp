/*
 * Derives wires from wall faces and closes wires that have gaps. The first calculator cuts the
 * walls with discs at evenly spaced heights along the floor direction, ranks the sections, and
 * turns the best one into oriented wires moved back to the base height. Its discs and translations
 * must outlive that choice, because the section edges lie on the discs. The second walks a map
 * from wire to sense edge: wires without open ends pass through unchanged, while others are
 * rebuilt from boundaries whose gaps are closed in two passes.
 */
#include "volumes/Cam_VolumeCalculatorWires.h"

#include "cam/BoundaryExtender.h"
#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "part/Part.h"
#include "sys/Assert.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
double length(const Math::Vector3& v)
{
  return std::sqrt(Math::Dot(v, v));
}

// Rejects a vector too short to be normalised, which matters because sliceWalls divides by its
// length, and components of 1e19 or more. A NaN component fails as well, since comparisons with it
// are false.
bool usableDirection(const Math::Vector3& d)
{
  return length(d) > 1e-10 && std::fabs(d[0]) < 1e19 && std::fabs(d[1]) < 1e19 &&
         std::fabs(d[2]) < 1e19;
}

void check(bool condition, const char* text)
{
  if (!condition && System::Assert::IsChecking())
    System::Assert::Failed(__FILE__, __LINE__, text);
}

std::vector<tag_t> wireEdges(tag_t body)
{
  int        n     = 0;
  QB_EDGE_t* edges = nullptr;
  if (QB_BODY_ask_edges(body, &n, &edges) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return {};
  }
  // The edges are copied out because the kernel's array has to be freed. A failed query gives an
  // empty list, which makeSense treats as a wire that touches no wall.
  std::vector<tag_t> out(edges, edges + n);
  QB_MEMORY_free(edges);
  return out;
}

Math::Vector3 cross(const Math::Vector3& a, const Math::Vector3& b)
{
  return Math::Vector3(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]);
}
} // namespace

bool isClosedLoop(const std::vector<tag_t>& edges)
{
  if (edges.empty())
    return false;
  // A lone edge has no neighbour to meet, so its own type decides whether it is closed.
  if (edges.size() == 1)
  {
    int type = 0;
    if (QB_EDGE_ask_type(edges.front(), &type) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      return false;
    }
    return type != QB_EDGE_type_open;
  }
  // Counts how many edge ends meet at each vertex; in a closed set each vertex has exactly two.
  // Four edges of a square give four vertices with 2 each. Without one edge, two vertices drop to
  // 1 and the set is open, and a branch with 3 fails too. Several separate loops together also
  // pass.
  std::map<tag_t, int> meeting;
  for (const tag_t edge : edges)
  {
    QB_VERTEX_t vertices[2] = {NULL_TAG, NULL_TAG};
    if (QB_EDGE_ask_vertices(edge, vertices) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      return false;
    }
    // An edge without vertices cannot be chained to others, so a set of several edges that
    // contains one is not taken as a loop.
    if (vertices[0] == NULL_TAG || vertices[1] == NULL_TAG)
      return false;
    ++meeting[vertices[0]];
    ++meeting[vertices[1]];
  }
  return std::all_of(meeting.begin(), meeting.end(), [](const auto& m) { return m.second == 2; });
}

double getTotalEdgeLength(const std::vector<tag_t>& edges)
{
  double total = 0.0;
  for (const tag_t edge : edges)
  {
    QB_CURVE_t    curve = NULL_TAG;
    QB_INTERVAL_t interval{};
    double        piece = 0.0;
    if (QB_EDGE_ask_geometry(edge, &curve, &interval) != QB_ERROR_no_errors || curve == NULL_TAG ||
        QB_CURVE_find_length(curve, interval, &piece) != QB_ERROR_no_errors)
    {
      // An edge that cannot be measured adds nothing. A section where this happens to all edges
      // totals 0 and is never chosen by selectSection.
      QB_ERROR_clear_last();
      continue;
    }
    total += piece;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------

bool VolumeCalculatorWiresFromWalls::CheckInput()
{
  return !m_vecWalls.empty() && usableDirection(m_floorDirection);
}

std::vector<int> VolumeCalculatorWiresFromWalls::doCreateFeatureBodies()
{
  // Cleared before the early return, so that a run without walls does not leave the wires of an
  // earlier run behind.
  m_wireSenseEdges.clear();
  check(!m_vecWalls.empty(), "!m_vecWalls.empty()");
  if (m_vecWalls.empty())
    return {};
  Math::Point3 vertex(0.0, 0.0, 0.0), high, low;
  getFaceVertexPoint(m_vecWalls.front(), vertex);
  double range[2] = {0.0, 0.0};
  getFacesExtent(m_vecWalls, vertex, m_floorDirection, range, high, low);
  // The loop below runs to m_levels inclusive, so both ends of the range are cut. A range from 0
  // to 12 with 4 levels gives a step of 3 and five cuts, at 0, 3, 6, 9 and 12.
  const double step = std::fabs(range[1] - range[0]) / m_levels;

  std::map<tag_t, std::vector<tag_t>> closed, throughAll, other;
  std::map<tag_t, tag_t>              translations;
  std::vector<tag_t>                  sheets, transforms;
  for (int i = 0; i <= m_levels; ++i)
  {
    Cut cut;
    sliceWalls(low, i * step, cut);
    // Sheet and translation are noted whatever the cut returned, so that those of a cut that ended
    // early are deleted with the rest.
    if (cut.sheet != NULL_TAG)
      sheets.push_back(cut.sheet);
    if (cut.translation != NULL_TAG)
      transforms.push_back(cut.translation);
    // Sections are sorted into three ranks: closed loops, then sections with as many edges as
    // there are walls, then the remainder. A closed section is ranked first even if its edge count
    // also equals the number of walls.
    if (isClosedLoop(cut.edges))
      closed[cut.sheet] = cut.edges;
    else if (cut.edges.size() == m_vecWalls.size())
      throughAll[cut.sheet] = cut.edges;
    else if (cut.sheet != NULL_TAG)
      other[cut.sheet] = cut.edges;
    translations[cut.sheet] = cut.translation;
  }
  // A lower rank is looked at only when the higher ones give no wires, so length counts only
  // within a rank: a closed loop of length 40 wins over an open section of length 90.
  std::map<int, int> wires = selectSection(closed, translations);
  if (wires.empty())
    wires = selectSection(throughAll, translations);
  if (wires.empty())
    wires = selectSection(other, translations);
  // This has to wait until the wires are made: the chosen edges belong to these sheets, and
  // makeWires still applies the chosen translation.
  QBPlus::DeleteBrevikEntityList(sheets);
  QBPlus::DeleteBrevikEntityList(transforms);

  std::vector<int> out;
  for (const auto& [wire, sense] : wires)
    out.push_back(wire);
  m_wireSenseEdges = wires;
  return out;
}

// The walls cut by a disc across the floor direction at the height above the base: the section
// edges are imprinted on the disc by sheet copies of the walls, which are deleted again. A kernel
// call that fails ends the cut with the edges gathered so far; the run
// is not rolled back here, so nothing made before stays behind as a dangling tag.
bool VolumeCalculatorWiresFromWalls::sliceWalls(const Math::Point3& base, double height, Cut& cut)
{
  if (m_vecWalls.empty())
    return false;
  QB_BODY_t body = NULL_TAG;
  QB_BOX_t  box{};
  if (QB_FACE_ask_body(m_vecWalls.front(), &body) != QB_ERROR_no_errors ||
      QB_TOPOL_find_box(body, &box) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return false;
  }
  // The sum of the box's three side lengths is at least its diagonal, so a disc centred anywhere
  // in the box reaches across all of it. A box of 3 x 4 x 12 gives a radius of 19 against a
  // diagonal of 13.
  const double radius = std::fabs(box.coord[3] - box.coord[0]) +
                        std::fabs(box.coord[4] - box.coord[1]) +
                        std::fabs(box.coord[5] - box.coord[2]);
  // Brought to unit length so that height is a true distance along the direction, whatever length
  // the given vector has.
  const double        size = length(m_floorDirection);
  const Math::Vector3 d    = m_floorDirection * (1.0 / size);
  QB_AXIS2_sf_t       basis{};
  basis.location =
      QB_VECTOR_t{{base[0] + height * d[0], base[1] + height * d[1], base[2] + height * d[2]}};
  basis.axis = QB_VECTOR_t{{d[0], d[1], d[2]}};
  // The disc's reference direction must be perpendicular to its axis. Where a component of d is
  // practically zero, that coordinate axis will do: d = (0,0,1) takes (1,0,0). Otherwise d is
  // turned a quarter in the XY plane: (2,1,2)/3 gives (-1,2,0)/sqrt(5), whose dot product with d
  // is 0.
  if (std::fabs(d[0]) <= 1e-10)
    basis.ref_direction = QB_VECTOR_t{{1.0, 0.0, 0.0}};
  else if (std::fabs(d[1]) <= 1e-10)
    basis.ref_direction = QB_VECTOR_t{{0.0, 1.0, 0.0}};
  else if (std::fabs(d[2]) <= 1e-10)
    basis.ref_direction = QB_VECTOR_t{{0.0, 0.0, 1.0}};
  else
  {
    const double n      = std::hypot(d[0], d[1]);
    basis.ref_direction = QB_VECTOR_t{{-d[1] / n, d[0] / n, 0.0}};
  }
  if (QB_BODY_create_sheet_circle(radius, &basis, &cut.sheet) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    cut.sheet = NULL_TAG;
    return false;
  }
  showBodyInDebugger("slicing sheet", cut.sheet);
  // The translation leads from the cut back to the base: a cut at height 6 is moved by -6 times d.
  // A cut at the base itself needs none, and makeWires leaves its wires where they are.
  if (std::fabs(height) > 1e-10)
  {
    const QB_VECTOR_t back{{-height * d[0], -height * d[1], -height * d[2]}};
    if (QB_TRANSF_create_translation(&back, &cut.translation) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      cut.translation = NULL_TAG;
    }
  }
  QB_FACE_make_sheet_bodies_o_t options;
  int                           n     = 0;
  QB_BODY_t*                    walls = nullptr;
  QB_TRACK_r_t                  tracking{};
  if (QB_FACE_make_sheet_bodies(static_cast<int>(m_vecWalls.size()), m_vecWalls.data(), &options,
                                &n, &walls, &tracking) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return true;
  }
  QB_TOPOL_track_r_f(&tracking);
  const std::vector<tag_t> wallSheets(walls, walls + n);
  QB_MEMORY_free(walls);
  showBodiesInDebugger(wallSheets, "walls");
  for (const tag_t sheet : wallSheets)
  {
    QB_BODY_imprint_o_t imprint;
    QB_imprint_r_t      result{};
    if (QB_BODY_imprint_body(cut.sheet, sheet, &imprint, &result) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    // The disc is the target of the imprint, so these edges lie on it and outlast the wall sheets
    // deleted below. They are copied before the result that lists them is freed.
    cut.edges.insert(cut.edges.end(), result.target_edges,
                     result.target_edges + result.n_target_edges);
    QB_imprint_r_f(&result);
  }
  std::vector<tag_t> done = wallSheets;
  QBPlus::DeleteBrevikEntityList(done);
  return true;
}

std::map<int, int>
VolumeCalculatorWiresFromWalls::selectSection(const std::map<tag_t, std::vector<tag_t>>& sections,
                                              const std::map<tag_t, tag_t>& translations)
{
  double best  = 0.0;
  auto   found = sections.end();
  for (auto it = sections.begin(); it != sections.end(); ++it)
  {
    const double total = getTotalEdgeLength(it->second);
    // The strict comparison skips sections of length 0 and keeps the first one found on a tie.
    if (total > best)
    {
      best  = total;
      found = it;
    }
  }
  if (found == sections.end())
    return {};
  const auto translation = translations.find(found->first);
  return makeWires(found->second,
                   translation != translations.end() ? translation->second : NULL_TAG);
}

std::map<int, int> VolumeCalculatorWiresFromWalls::makeWires(const std::vector<tag_t>& edges,
                                                             tag_t                     translation)
{
  std::map<int, int> out;
  for (const tag_t wire : createWireBodies(edges))
  {
    tag_t      sense = NULL_TAG;
    // The sense must be found before the wire is moved: makeSense looks for walls that touch the
    // wire, and they do so only at the height of the cut. A wire without a sense edge is still
    // answered, with NULL_TAG as its sense.
    const bool made  = makeSense(wire, sense);
    check(made, "bMakeSense");
    out[static_cast<int>(wire)] = static_cast<int>(sense);
    if (translation != NULL_TAG)
      transformBody(wire, translation);
  }
  return out;
}

// Runs the wire so that, looking along the floor direction, the wall it touches has its material
// on the same side: the edge touching a wall is turned when the wall's outward normal points
// against tangent x direction, and the others follow it.
bool VolumeCalculatorWiresFromWalls::makeSense(tag_t wire, tag_t& senseEdge) const
{
  senseEdge = NULL_TAG;
  if (m_vecWalls.empty())
    return false;
  for (const tag_t edge : wireEdges(wire))
    for (const tag_t wall : m_vecWalls)
    {
      QB_TOPOL_range_array_o_t options;
      QB_TOPOL_range_r_t       range{};
      const QB_TOPOL_t         a = edge, b = wall;
      if (QB_TOPOL_range_array(1, &a, 1, &b, &options, &range) != QB_ERROR_no_errors)
      {
        QB_ERROR_clear_last();
        continue;
      }
      // Only a wall that the edge really touches can tell which side the material is on. The first
      // such pair decides for the whole wire, and the search ends there.
      if (range.result != QB_range_found || range.distance > 1e-10)
        continue;
      QB_SURF_t     surf      = NULL_TAG;
      logical       faceSense = true, edgeSense = true, surfSense = true;
      QB_CURVE_t    curve = NULL_TAG;
      QB_VECTOR_t   normal{}, point[1]{}, tangent{};
      QB_INTERVAL_t at{};
      if (QB_FACE_ask_oriented_surf(wall, &surf, &faceSense) != QB_ERROR_no_errors ||
          QE_outsur(surf, &range.point_b, &normal, &surfSense) != QB_ERROR_no_errors ||
          QB_EDGE_ask_oriented_curve(edge, &curve, &edgeSense) != QB_ERROR_no_errors ||
          QB_CURVE_find_vector_interval(curve, &range.point_a, &range.point_a, &at) !=
              QB_ERROR_no_errors ||
          QB_CURVE_eval_with_tangent(curve, at.value[0], 0, point, &tangent) != QB_ERROR_no_errors)
      {
        QB_ERROR_clear_last();
        return false;
      }
      // The surface normal and the curve tangent are turned where face or edge runs against its
      // geometry, so that the test below compares the directions of the face and the edge
      // themselves.
      Math::Vector3 n(normal.coord[0], normal.coord[1], normal.coord[2]);
      if (!faceSense)
        n = n * -1.0;
      Math::Vector3 t(tangent.coord[0], tangent.coord[1], tangent.coord[2]);
      if (!edgeSense)
        t = t * -1.0;
      // With the floor direction (0,0,-1) and the tangent (1,0,0), t x d is (0,1,0). A wall normal
      // of (0,1,0) gives 1 and the edge stays; (0,-1,0) gives -1 and the edge is reversed.
      if (Math::Dot(n, cross(t, m_floorDirection)) < 0.0 &&
          QB_EDGE_reverse_2(edge) != QB_ERROR_no_errors)
      {
        QB_ERROR_clear_last();
        return false;
      }
      // Reversing touches one edge only, so its orientation is then passed on to the rest of the
      // wire.
      if (QB_EDGE_propagate_orientation(edge) != QB_ERROR_no_errors)
      {
        QB_ERROR_clear_last();
        return false;
      }
      senseEdge = edge;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------------------------

bool VolumeCalculatorClosedWireFromWires::CheckInput()
{
  return !m_mapWires.empty() && usableDirection(m_floorDirection);
}

std::vector<int> VolumeCalculatorClosedWireFromWires::doCreateFeatureBodies()
{
  check(!m_mapWires.empty(), "!m_mapWires.empty()");
  if (m_mapWires.empty())
    return {};
  BoundaryList boundaries = BoundaryFactory::MakeBoundaries(m_mapWires, m_floorDirection, false);
  BoundaryExtender         extender;
  std::vector<BoundaryEnd> ends;
  std::vector<int>         out;
  // Only a search that succeeds and finds no open end lets the given wires through as they are. A
  // search that fails goes on to the gap closing, where new wires are made.
  if (extender.FindOpenEnds(boundaries, ends) && ends.empty())
  {
    for (const auto& [wire, sense] : m_mapWires)
      out.push_back(wire);
    return out;
  }
  QB_BOX_t all{};
  // The first box replaces the zeros that all starts with; otherwise the origin would be drawn in.
  // Boxes from 5 to 8 and from 6 to 12 give 5 to 12, not 0 to 12.
  bool     first = true;
  for (const auto& [wire, sense] : m_mapWires)
  {
    QB_BOX_t box{};
    if (QB_TOPOL_find_box(static_cast<tag_t>(wire), &box) != QB_ERROR_no_errors)
    {
      QB_ERROR_clear_last();
      continue;
    }
    for (int i = 0; i < 3; ++i)
    {
      all.coord[i]     = first ? box.coord[i] : std::min(all.coord[i], box.coord[i]);
      all.coord[i + 3] = first ? box.coord[i + 3] : std::max(all.coord[i + 3], box.coord[i + 3]);
    }
    first = false;
  }
  // Both factors stay 1.0 when there is no work part to ask.
  double kernelToPart = 1.0, partToKernel = 1.0;
  if (const tag_t part = Part::Context::GetCoreWorkPartTag(); part != NULL_TAG)
    PART_ask_ov_scale_factors(part, &kernelToPart, &partToKernel);
  extender.SetMaximumExtension((std::fabs(all.coord[3] - all.coord[0]) +
                                std::fabs(all.coord[4] - all.coord[1]) +
                                std::fabs(all.coord[5] - all.coord[2])) *
                               1000.0 * kernelToPart);
  // The first pass closes only the gaps that pass QualifyGaps. The second searches the boundaries
  // that are still valid again, because closing may have changed their ends, and takes the gaps in
  // the order of SortByGapSize. Within a pass, FindGaps and CloseGaps get the same number.
  BoundaryGapList gaps, rejected, accepted;
  extender.FindGaps(boundaries, 0, gaps);
  extender.QualifyGaps({}, gaps, rejected, accepted);
  extender.CloseGaps(0, accepted);
  const BoundaryList first1 = BoundaryExtendUtils::FilterValidBoundaries(boundaries);
  BoundaryGapList    joins;
  extender.FindGaps(first1, 4, joins);
  std::sort(joins.begin(), joins.end(), BoundaryExtendUtils::SortByGapSize);
  extender.CloseGaps(4, joins);
  // Filtered once more, since the second pass may leave boundaries that are no longer valid. One
  // that cannot be translated into a wire is left out of the answer.
  for (const BoundaryPtr& boundary : BoundaryExtendUtils::FilterValidBoundaries(first1))
  {
    tag_t wire = NULL_TAG;
    if (BoundaryFactory::TranslateBoundary(boundary, 1, wire))
      out.push_back(static_cast<int>(wire));
  }
  return out;
}
} // namespace Vorn::Cam
