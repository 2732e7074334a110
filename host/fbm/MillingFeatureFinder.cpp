#include "fbm/MillingFeatureFinder.h"

#include "kernel/FaceGraph.h"
#include "kernel/vk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace Vorn::Mfg::Core
{
namespace
{
using Kernel::FaceGraph;
using Kernel::GraphFace;
using Kernel::GraphVector;
using Kernel::SurfaceKind;
using V = GraphVector;
using Kernel::cross;
using Kernel::dot;
using Kernel::minus;
using Kernel::scaled;

constexpr double kAngular = 1e-6; // cosine tolerance of square and parallel
constexpr double kLinear  = 1e-7; // metres: coplanar floors, equal radii
constexpr double kPi      = 3.14159265358979323846;

V neg(const V& a)
{
  return scaled(a, -1.0);
}
V unit(const V& a)
{
  return scaled(a, 1.0 / std::sqrt(dot(a, a)));
}

bool parallel(const V& a, const V& b)
{
  return std::fabs(std::fabs(dot(a, b)) - 1.0) < kAngular;
}
bool square(const V& a, const V& b)
{
  return std::fabs(dot(a, b)) < kAngular;
}

// Straight wall of a floor whose outward normal is d: a plane along d or a hollow cylinder about
// an axis along it.
bool straightWall(const GraphFace& f, const V& d)
{
  if (f.kind == SurfaceKind::plane)
    return square(f.direction, d);
  return f.kind == SurfaceKind::cylinder && f.hollow && parallel(f.direction, d);
}

// A wall a pocket, slot or step stands on its floor with: straight, or a plane leaning back from
// the floor as it rises (drafted, up to 15 degrees from the floor's normal).
bool floorWall(const GraphFace& f, const V& d)
{
  if (straightWall(f, d))
    return true;
  const double lean = f.kind == SurfaceKind::plane ? dot(f.direction, d) : -1.0;
  return lean > 0 && lean < 0.2588190451; // sin 15 degrees
}

bool joins(int convexity)
{
  return convexity == VK_convexity_concave || convexity == VK_convexity_smooth;
}

struct Candidate
{
  std::string      className;
  std::vector<int> floor, walls, island;
  std::vector<int> blends; // between the floor and the walls
  V                d{};
  double           floorRadius = 0.0;
  RoundReading     reading;
  std::size_t size() const { return floor.size() + walls.size() + island.size() + blends.size(); }
};

class Finder
{
public:
  Finder(const FaceGraph& g, const MillingFinderOptions& o) : m_g(g), m_opt(o)
  {
    for (tag_t t : o.taken)
      if (const int i = g.FaceIndex(t); i >= 0)
        m_taken.insert(i);
    // One number per surface, whether or not its faces meet: a wall cut in two by a slot across
    // it is still one wall. Planes by normal and offset, cylinders by axis and radius.
    std::map<std::array<long long, 8>, int>               ids;
    std::map<std::array<long long, 7>, double>            outer; // widest convex radius per axis
    std::vector<std::pair<std::array<long long, 7>, int>> lines;
    auto q = [](double v, double step) { return std::llround(v / step); };
    m_surface.resize(g.faces.size());
    for (std::size_t i = 0; i < g.faces.size(); ++i)
    {
      const GraphFace&         f = g.faces[i];
      std::array<long long, 8> key{};
      if (f.kind == SurfaceKind::plane)
        key = {0,
               q(f.direction[0], 1e-6),
               q(f.direction[1], 1e-6),
               q(f.direction[2], 1e-6),
               q(dot(f.location, f.direction), kLinear),
               0,
               0,
               0};
      else if (f.kind == SurfaceKind::cylinder)
      {
        V a = f.direction;
        if ((std::fabs(a[0]) > kAngular ? a[0] : std::fabs(a[1]) > kAngular ? a[1] : a[2]) < 0)
          a = neg(a);
        const V p = minus(f.location, scaled(a, dot(f.location, a)));
        key       = {1,
                     q(a[0], 1e-6),
                     q(a[1], 1e-6),
                     q(a[2], 1e-6),
                     q(p[0], kLinear),
                     q(p[1], kLinear),
                     q(p[2], kLinear),
                     q(f.radius, kLinear)};
      }
      else
        key = {2 + static_cast<long long>(f.kind), static_cast<long long>(i), 0, 0, 0, 0, 0, 0};
      m_surface[i] = ids.emplace(key, static_cast<int>(ids.size())).first->second;
      if (f.kind == SurfaceKind::cylinder)
      {
        std::array<long long, 7> line{};
        std::copy(key.begin(), key.begin() + 7, line.begin());
        lines.push_back({line, static_cast<int>(i)});
        if (!f.hollow)
        {
          double& widest = outer[line];
          widest         = std::max(widest, f.radius);
        }
      }
    }
    // The inside of a sheet's bend: a hollow cylinder about the axis of a wider convex one, the
    // sheet's outside of the bend.
    m_bend.assign(g.faces.size(), false);
    for (const auto& [line, i] : lines)
      if (const auto it = outer.find(line);
          g.faces[i].hollow && it != outer.end() && it->second > g.faces[i].radius + kLinear)
        m_bend[i] = true;
  }

  std::vector<MillingFeature> Run()
  {
    std::vector<Candidate> candidates;
    for (int i = 0; i < static_cast<int>(m_g.faces.size()); ++i)
      if (m_g.faces[i].kind == SurfaceKind::plane && !m_taken.count(i))
        if (Candidate c; read(i, c))
          candidates.push_back(std::move(c));
    joinCrossed(candidates);
    // One reading per face: the feature with more faces first, then the access from +Z, +Y, +X.
    auto access = [](const V& d) { return std::array<double, 3>{d[2], d[1], d[0]}; };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b)
                     {
                       if (a.size() != b.size())
                         return a.size() > b.size();
                       return access(a.d) > access(b.d);
                     });
    std::set<int>               used;
    std::set<std::vector<int>>  floors;
    std::vector<MillingFeature> out;
    std::set<tag_t>             allowed(m_opt.faces.begin(), m_opt.faces.end());
    // The feature's faces from their indices; false when one is not among the faces asked for.
    auto onFaces = [&](const std::vector<int>& faces, MillingFeature& feature)
    {
      for (int f : faces)
        feature.faces.push_back(m_g.faces[f].tag);
      return allowed.empty() || std::none_of(feature.faces.begin(), feature.faces.end(),
                                             [&](tag_t t) { return !allowed.count(t); });
    };
    for (const Candidate& c : candidates)
    {
      std::vector<int> all = c.floor;
      all.insert(all.end(), c.walls.begin(), c.walls.end());
      all.insert(all.end(), c.blends.begin(), c.blends.end());
      all.insert(all.end(), c.island.begin(), c.island.end());
      if (std::any_of(all.begin(), all.end(), [&](int f) { return used.count(f) > 0; }))
        continue;
      MillingFeature feature;
      if (!onFaces(all, feature))
        continue;
      used.insert(all.begin(), all.end());
      feature.readings.push_back(c.reading);
      out.push_back(std::move(feature));
    }
    // Walls through the part on the faces left, each feature read from either end: read finds one
    // from a face, readOther reads it again from the other end.
    auto throughPart = [&](auto read, auto readOther)
    {
      for (int i = 0; i < static_cast<int>(m_g.faces.size()); ++i)
        if (Candidate c; !used.count(i) && !m_taken.count(i) && read(i, c))
        {
          MillingFeature feature;
          if (!onFaces(c.walls, feature))
            continue;
          used.insert(c.walls.begin(), c.walls.end());
          feature.readings.push_back(c.reading);
          Candidate other = c;
          other.d         = neg(c.d);
          other.reading   = {};
          readOther(other, c.walls);
          feature.readings.push_back(other.reading);
          out.push_back(std::move(feature));
        }
    };
    // Slots through the part without a floor; the same slot read from the other face of the part.
    throughPart([&](int i, Candidate& c) { return readOpenSlot(i, used, c); },
                [&](Candidate& other, const std::vector<int>& walls)
                { measure(other, walls, 0.0); });
    // Passages: a closed outline of walls through the part, read from either end.
    throughPart([&](int i, Candidate& c) { return readPassage(i, used, c); },
                [&](Candidate& other, const std::vector<int>& walls) { classify({walls}, other); });
    return out;
  }

private:
  // Walls along a direction t joined round a closed outline by edges along t, every other edge
  // convex to a face of the part square to t, at both ends: a pocket through the part. `seed`
  // must be the lowest planar wall.
  bool readPassage(int seed, const std::set<int>& used, Candidate& c)
  {
    if (m_g.faces[seed].kind != SurfaceKind::plane)
      return false;
    auto along = [](const Kernel::GraphEdge& e, const V& t)
    { return e.curve == Kernel::CurveKind::line && parallel(e.normal, t); };
    V    t{};
    bool haveT = false;
    for (int e : m_g.faces[seed].edges)
      if (const Kernel::GraphEdge& edge = m_g.edges[e];
          joins(edge.convexity) && edge.curve == Kernel::CurveKind::line && edge.Other(seed) >= 0)
      {
        t     = unit(edge.normal);
        haveT = true;
        break;
      }
    if (!haveT || !square(m_g.faces[seed].direction, t))
      return false;
    std::vector<int> walls{seed};
    std::set<int>    in{seed};
    bool             front = false, back = false;
    for (std::size_t k = 0; k < walls.size(); ++k)
      for (int e : m_g.faces[walls[k]].edges)
      {
        const Kernel::GraphEdge& edge = m_g.edges[e];
        const int                o    = edge.Other(walls[k]);
        if (o < 0)
          return false;
        if (in.count(o))
          continue;
        const GraphFace& f = m_g.faces[o];
        if (along(edge, t) && straightWall(f, t))
        {
          if (used.count(o) || m_taken.count(o) || (o < seed && f.kind == SurfaceKind::plane))
            return false;
          in.insert(o);
          walls.push_back(o);
        }
        else if (edge.convexity == VK_convexity_convex && f.kind == SurfaceKind::plane &&
                 parallel(f.direction, t))
          (dot(f.direction, t) > 0 ? front : back) = true;
        else
          return false;
      }
    if (!front || !back || walls.size() < 2 || facesOutward(walls))
      return false;
    const double lead = std::fabs(t[2]) > kAngular   ? t[2]
                        : std::fabs(t[1]) > kAngular ? t[1]
                                                     : t[0];
    c.d               = lead < 0 ? neg(t) : t;
    c.walls           = walls;
    if (!classify({walls}, c))
      return false;
    return c.className == "POCKET_RECTANGULAR_STRAIGHT" ||
           c.className == "POCKET_GENERAL_STRAIGHT" || c.className == "SLOT_U_STRAIGHT";
  }

  // A feature crossing another cuts its floor or walls in two: two readings on one plane whose
  // walls lie on common surfaces, both meeting the crossing feature, are one feature.
  void joinCrossed(std::vector<Candidate>& cs)
  {
    std::map<int, std::vector<int>> holders; // face -> candidates holding it
    std::map<int, std::vector<int>> byFloor; // floor surface -> candidates
    for (int i = 0; i < static_cast<int>(cs.size()); ++i)
    {
      for (const auto* list : {&cs[i].floor, &cs[i].walls, &cs[i].blends, &cs[i].island})
        for (int f : *list)
          holders[f].push_back(i);
      byFloor[m_surface[cs[i].floor.front()]].push_back(i);
    }
    auto touched = [&](const Candidate& c, int self)
    {
      std::set<int> t;
      for (int f : c.floor)
        for (int o : neighbours(f))
          if (const auto it = holders.find(o); it != holders.end())
            for (int h : it->second)
              if (h != self)
                t.insert(h);
      return t;
    };
    auto wallSurfaces = [&](const Candidate& c)
    {
      std::set<int> s;
      for (int w : c.walls)
        s.insert(m_surface[w]);
      return s;
    };
    std::vector<bool> gone(cs.size(), false);
    for (auto& [surface, list] : byFloor)
      for (std::size_t a = 0; a < list.size(); ++a)
        for (std::size_t b = a + 1; b < list.size(); ++b)
        {
          Candidate &ca = cs[list[a]], &cb = cs[list[b]];
          if (gone[list[a]] || gone[list[b]] || dot(ca.d, cb.d) < 1 - kAngular)
            continue;
          const std::set<int> sa = wallSurfaces(ca), sb = wallSurfaces(cb);
          if (std::none_of(sa.begin(), sa.end(), [&](int w) { return sb.count(w) > 0; }))
            continue;
          std::set<int> ta = touched(ca, list[a]), tb = touched(cb, list[b]);
          ta.erase(list[b]);
          if (std::none_of(ta.begin(), ta.end(), [&](int t) { return tb.count(t) > 0; }))
            continue;
          std::vector<int> floor = ca.floor;
          floor.insert(floor.end(), cb.floor.begin(), cb.floor.end());
          std::sort(floor.begin(), floor.end());
          if (Candidate joined; readFloor(floor, ca.d, joined))
          {
            ca            = std::move(joined);
            gone[list[b]] = true;
            b             = a; // the joined reading may take in one more
          }
        }
    std::vector<Candidate> kept;
    for (std::size_t i = 0; i < cs.size(); ++i)
      if (!gone[i])
        kept.push_back(std::move(cs[i]));
    cs = std::move(kept);
  }

  std::vector<int> neighbours(int face) const
  {
    std::vector<int> n;
    for (int e : m_g.faces[face].edges)
      if (const int o = m_g.edges[e].Other(face); o >= 0 && o != face)
        n.push_back(o);
    return n;
  }

  // Planar walls joined by concave edges along one direction, every other edge convex, running
  // from one face of the part square to that direction to the opposite one, and opening onto one
  // plane: a gap through the part without a floor (a comb's slot). `seed` must be the lowest face.
  bool readOpenSlot(int seed, const std::set<int>& used, Candidate& c)
  {
    if (m_g.faces[seed].kind != SurfaceKind::plane)
      return false;
    V                t{};
    bool             haveT = false;
    std::vector<int> walls{seed};
    std::set<int>    in{seed};
    for (std::size_t k = 0; k < walls.size(); ++k)
      for (int e : m_g.faces[walls[k]].edges)
      {
        const Kernel::GraphEdge& edge = m_g.edges[e];
        if (edge.convexity != VK_convexity_concave)
          continue;
        const int o = edge.Other(walls[k]);
        if (o < 0 || edge.curve != Kernel::CurveKind::line ||
            m_g.faces[o].kind != SurfaceKind::plane || used.count(o) || m_taken.count(o))
          return false;
        if (!haveT)
        {
          t     = unit(edge.normal);
          haveT = true;
        }
        if (!parallel(edge.normal, t))
          return false;
        if (in.insert(o).second)
          walls.push_back(o);
      }
    if (!haveT || walls.size() < 2 || *std::min_element(walls.begin(), walls.end()) != seed)
      return false;
    // Every other edge convex: to the two faces of the part (normals along t) or to the mouth.
    bool          front = false, back = false;
    std::set<int> mouth;
    for (int w : walls)
    {
      if (!square(m_g.faces[w].direction, t))
        return false;
      for (int e : m_g.faces[w].edges)
      {
        const Kernel::GraphEdge& edge = m_g.edges[e];
        const int                o    = edge.Other(w);
        if (in.count(o))
          continue;
        if (o < 0 || edge.convexity != VK_convexity_convex)
          return false;
        const GraphFace& f = m_g.faces[o];
        if (f.kind == SurfaceKind::plane && parallel(f.direction, t))
          (dot(f.direction, t) > 0 ? front : back) = true;
        else if (f.kind == SurfaceKind::plane)
          mouth.insert(o);
        else
          return false;
      }
    }
    if (!front || !back || mouth.empty())
      return false;
    // A gap, not the inside corner of an angle: two walls closing in at an acute angle (a V), or
    // two opposite walls facing each other across the gap.
    const V& n0 = m_g.faces[walls[0]].direction;
    if (walls.size() == 2 && dot(n0, m_g.faces[walls[1]].direction) > -1e-3)
      return false;
    if (walls.size() > 2)
    {
      bool across = false;
      for (int a : walls)
        for (int b : walls)
          across = across || (dot(m_g.faces[a].direction, m_g.faces[b].direction) < -1 + kAngular &&
                              facing(a, b));
      if (!across)
        return false;
    }
    // Read from +Z, +Y, +X first.
    const double lead = std::fabs(t[2]) > kAngular   ? t[2]
                        : std::fabs(t[1]) > kAngular ? t[1]
                                                     : t[0];
    c.d               = lead < 0 ? neg(t) : t;
    c.walls           = walls;
    c.className       = "SLOT_OPEN_STRAIGHT";
    measure(c, walls, 0.0);
    return true;
  }

  // The floor at planar face `seed`, its walls and its class; false where it is none.
  bool read(int seed, Candidate& c)
  {
    const GraphFace& s = m_g.faces[seed];
    const V          d = s.direction;
    // The floor: the coplanar faces of the same side that meet the seed.
    std::vector<int> floor{seed};
    std::set<int>    inFloor{seed};
    for (std::size_t k = 0; k < floor.size(); ++k)
      for (int o : neighbours(floor[k]))
      {
        const GraphFace& f = m_g.faces[o];
        if (!inFloor.count(o) && !m_taken.count(o) && f.kind == SurfaceKind::plane &&
            dot(f.direction, d) > 1 - kAngular &&
            std::fabs(dot(minus(f.location, s.location), d)) < kLinear)
        {
          inFloor.insert(o);
          floor.push_back(o);
        }
      }
    // The lowest-numbered face of a floor reads it.
    if (*std::min_element(floor.begin(), floor.end()) != seed)
      return false;
    return readFloor(floor, d, c);
  }

  // The walls standing on a floor (faces of one plane, outward normal d) and its class.
  bool readFloor(const std::vector<int>& floor, const V& d, Candidate& c)
  {
    const std::set<int> inFloor(floor.begin(), floor.end());
    // Walls: square faces joined to the floor by a concave edge, then to each other.
    std::vector<int> walls;
    std::set<int>    inWalls;
    // One walk over each face's edges (a top face may have a thousand).
    bool             blocked = false;
    std::vector<int> blends;
    std::set<int>    inBlends;
    auto             consider = [&](int face, bool fromFloor)
    {
      for (int e : m_g.faces[face].edges)
      {
        const Kernel::GraphEdge& edge = m_g.edges[e];
        const int                o    = edge.Other(face);
        // A wall running on, concave or tangent, into a face that is none of the feature's (one
        // looking back at the floor, a wall round another axis): the floor is the side of some
        // other cavity, with no way in for a tool from its side.
        if (!fromFloor && o >= 0 && joins(edge.convexity) && !inFloor.count(o) &&
            !inBlends.count(o) && !m_taken.count(o) && !floorWall(m_g.faces[o], d))
          blocked = true;
        if (o < 0 || o == face || inWalls.count(o) || inFloor.count(o) || m_taken.count(o) ||
            !(fromFloor ? edge.convexity == VK_convexity_concave : joins(edge.convexity)) ||
            !floorWall(m_g.faces[o], d))
          continue;
        inWalls.insert(o);
        walls.push_back(o);
      }
    };
    for (int f : floor)
      consider(f, true);
    // Floor blends: hollow cylinders about an axis square to the normal, tangent to the floor, and
    // where a bull-nose cutter turned a rounded corner, hollow tori about an axis along it; the
    // walls rise from them as from the floor.
    double floorRadius = 0.0;
    for (int f : floor)
      for (int e : m_g.faces[f].edges)
      {
        const Kernel::GraphEdge& edge = m_g.edges[e];
        const int                o    = edge.Other(f);
        if (o < 0 || edge.convexity != VK_convexity_smooth || m_taken.count(o) || inBlends.count(o))
          continue;
        const GraphFace& b = m_g.faces[o];
        const bool       edgeBlend =
            b.kind == SurfaceKind::cylinder && b.hollow && square(b.direction, d);
        const bool cornerBlend =
            b.kind == SurfaceKind::torus && b.hollow && parallel(b.direction, d);
        if (!edgeBlend && !cornerBlend)
          continue;
        // A floor running on into a sheet's bend is one leg of a bent sheet, no pocket's floor.
        if (edgeBlend && m_bend[o])
          return false;
        const double r = cornerBlend ? b.semiAngle : b.radius; // a torus's minor radius
        floorRadius    = floorRadius > 0 ? std::min(floorRadius, r) : r;
        blends.push_back(o);
        inBlends.insert(o);
      }
    // A blend in pieces: the pieces of its surface that meet it.
    for (std::size_t k = 0; k < blends.size(); ++k)
      for (int o : neighbours(blends[k]))
        if (m_surface[o] == m_surface[blends[k]] && !m_taken.count(o) && inBlends.insert(o).second)
          blends.push_back(o);
    for (int b : blends)
      consider(b, false);
    for (std::size_t k = 0; k < walls.size(); ++k)
      consider(walls[k], false);
    // A slanted step: no straight or drafted wall, but one plane (in pieces or not) leaning back
    // further from the floor, joined to it by concave straight edges, the floor's only such
    // neighbour. Its outline is the one at the top of the wall.
    if (walls.empty() && blends.empty() && !blocked)
    {
      std::set<int> slanted;
      for (int f : floor)
        for (int e : m_g.faces[f].edges)
          if (const Kernel::GraphEdge& edge = m_g.edges[e];
              edge.convexity == VK_convexity_concave && edge.Other(f) >= 0)
          {
            const int        o    = edge.Other(f);
            const GraphFace& w    = m_g.faces[o];
            const double     lean = w.kind == SurfaceKind::plane ? dot(w.direction, d) : -1.0;
            if (edge.curve != Kernel::CurveKind::line || m_taken.count(o) || lean <= 0 ||
                lean > 0.97)
              return false;
            slanted.insert(o);
          }
      std::set<int> surfaces;
      for (int w : slanted)
        surfaces.insert(m_surface[w]);
      if (surfaces.size() == 1)
      {
        walls.assign(slanted.begin(), slanted.end());
        inWalls = slanted;
        // The wall's other pieces, where a file split it along its height.
        for (std::size_t k = 0; k < walls.size(); ++k)
          for (int o : neighbours(walls[k]))
            if (m_surface[o] == m_surface[walls[k]] && !m_taken.count(o) &&
                inWalls.insert(o).second)
              walls.push_back(o);
      }
    }
    if (walls.empty() || blocked)
      return false;

    // Rings and runs of walls, each wall joined to the next by a concave or smooth edge.
    std::vector<std::vector<int>> parts;
    std::set<int>                 seen;
    for (int w : walls)
    {
      if (seen.count(w))
        continue;
      std::vector<int> part{w};
      seen.insert(w);
      for (std::size_t k = 0; k < part.size(); ++k)
      {
        for (int o : neighbours(part[k]))
          if (inWalls.count(o) && seen.insert(o).second)
            part.push_back(o);
        for (int o : walls)
          if (m_surface[o] == m_surface[part[k]] && seen.insert(o).second)
            part.push_back(o);
      }
      parts.push_back(part);
    }
    std::vector<std::vector<int>> outer, islands;
    for (const auto& part : parts)
    {
      const bool ring = std::all_of(part.begin(), part.end(),
                                    [&](int w) { return wallNeighbours(w, inWalls).size() >= 2; });
      if (ring && facesOutward(part))
        islands.push_back(part);
      else
        outer.push_back(part);
    }
    if (outer.empty())
      return false;
    c.floor       = floor;
    c.d           = d;
    c.blends      = blends;
    c.floorRadius = floorRadius;
    for (const auto& part : outer)
      c.walls.insert(c.walls.end(), part.begin(), part.end());
    for (const auto& part : islands)
      c.island.insert(c.island.end(), part.begin(), part.end());
    return classify(outer, c);
  }

  // The surfaces of other walls that meet a wall's surface, by any edge: a pocket's outline turns
  // at concave and convex corners alike.
  std::set<int> wallNeighbours(int w, const std::set<int>& inWalls) const
  {
    std::set<int> n;
    const int     own = m_surface[w];
    for (int f : inWalls)
      if (m_surface[f] == own)
        for (int e : m_g.faces[f].edges)
        {
          const int o = m_g.edges[e].Other(f);
          if (o >= 0 && inWalls.count(o) && m_surface[o] != own)
            n.insert(m_surface[o]);
        }
    return n;
  }

  // A ring whose planar walls face away from its middle: the sides of an island.
  bool facesOutward(const std::vector<int>& ring) const
  {
    V   middle{};
    int n = 0;
    for (int w : ring)
      for (int e : m_g.faces[w].edges)
        for (const V& p : m_g.edges[e].points)
        {
          middle = {middle[0] + p[0], middle[1] + p[1], middle[2] + p[2]};
          ++n;
        }
    middle = scaled(middle, 1.0 / n);
    for (int w : ring)
      if (const GraphFace& f = m_g.faces[w]; f.kind == SurfaceKind::plane)
        return dot(minus(middle, f.location), f.direction) < 0;
    return !m_g.faces[ring.front()].hollow;
  }

  bool classify(const std::vector<std::vector<int>>& outer, Candidate& c)
  {
    // One entry per surface: a wall split in pieces counts once.
    std::vector<int>      planes, cylinders;
    std::set<int>         surfaces;
    std::map<int, double> sweep;
    for (int w : c.walls)
    {
      sweep[m_surface[w]] += m_g.faces[w].sweep;
      if (surfaces.insert(m_surface[w]).second)
        (m_g.faces[w].kind == SurfaceKind::plane ? planes : cylinders).push_back(w);
    }
    if (planes.empty())
      return false;
    const std::set<int> inWalls(c.walls.begin(), c.walls.end());
    const bool          closed = outer.size() == 1 &&
                        std::all_of(c.walls.begin(), c.walls.end(),
                                    [&](int w) { return wallNeighbours(w, inWalls).size() >= 2; });
    // Walls compared by their normals across the floor: a drafted wall leans, its outline not.
    auto normal = [&](int w)
    {
      const V n = m_g.faces[w].direction;
      return unit(minus(n, scaled(c.d, dot(n, c.d))));
    };
    auto opposite    = [&](int a, int b) { return dot(normal(a), normal(b)) < -1 + kAngular; };
    auto rightAngled = [&]()
    {
      for (std::size_t i = 0; i < planes.size(); ++i)
        for (std::size_t j = i + 1; j < planes.size(); ++j)
          if (!parallel(normal(planes[i]), normal(planes[j])) &&
              !square(normal(planes[i]), normal(planes[j])))
            return false;
      return true;
    };
    double radius = 0.0;
    bool   equal  = true;
    for (int w : cylinders)
    {
      if (radius > 0 && std::fabs(m_g.faces[w].radius - radius) > kLinear)
        equal = false;
      radius = radius > 0 ? std::min(radius, m_g.faces[w].radius) : m_g.faces[w].radius;
    }
    const bool quarters =
        equal &&
        std::all_of(cylinders.begin(), cylinders.end(),
                    [&](int w) { return std::fabs(sweep[m_surface[w]] - kPi / 2) < 1e-6; });
    const bool halves =
        equal && cylinders.size() == 2 &&
        std::all_of(cylinders.begin(), cylinders.end(),
                    [&](int w) { return std::fabs(sweep[m_surface[w]] - kPi) < 1e-6; });
    if (closed)
    {
      if (planes.size() == 2 && halves && opposite(planes[0], planes[1]))
        c.className = "SLOT_U_STRAIGHT";
      else if (planes.size() == 4 && rightAngled() && quarters)
        c.className = "POCKET_RECTANGULAR_STRAIGHT";
      else
        c.className = "POCKET_GENERAL_STRAIGHT";
    }
    else if (!quarters || (cylinders.size() > 0 && planes.size() < 2))
      return false;
    else if (outer.size() == 1 && planes.size() == 1)
      c.className = "SIDE_NOTCH_STRAIGHT";
    else if (outer.size() == 1 && planes.size() == 2 &&
             square(normal(planes[0]), normal(planes[1])))
      c.className = "CORNER_NOTCH_STRAIGHT";
    else if (outer.size() == 1 && planes.size() == 3 && rightAngled() && cylinders.size() <= 2 &&
             (opposite(planes[0], planes[1]) || opposite(planes[0], planes[2]) ||
              opposite(planes[1], planes[2])))
      c.className = "POCKET_RECTANGULAR_OPEN_STRAIGHT";
    else if (outer.size() == 2 && planes.size() == 2 && cylinders.empty() &&
             opposite(planes[0], planes[1]) && facing(planes[0], planes[1]))
      c.className = "SLOT_RECTANGULAR_STRAIGHT";
    else
      return false;
    measure(c, planes, radius);
    return true;
  }

  // Two opposite walls with the gap between them in front of both.
  bool facing(int a, int b) const
  {
    const GraphFace& fa = m_g.faces[a];
    const GraphFace& fb = m_g.faces[b];
    return dot(minus(fb.location, fa.location), fa.direction) > 0;
  }

  void measure(Candidate& c, const std::vector<int>& planes, double radius)
  {
    const double k = m_opt.kernelToPart;
    const V      z = neg(c.d);
    // X along the longest straight edge of a planar wall square to the floor's normal: the wall's
    // extent along its own horizontal, so a wall the Boolean left in pieces counts whole.
    V             x{};
    double        longest = -1.0;
    std::set<int> surfaces;
    for (int w : planes)
    {
      if (!surfaces.insert(m_surface[w]).second)
        continue;
      const V along = cross(m_g.faces[w].direction, c.d);
      if (dot(along, along) < kAngular)
        continue;
      const V h  = unit(along);
      double  lo = std::numeric_limits<double>::max(), hi = -lo;
      for (int f : c.walls)
        for (int e : m_surface[f] == m_surface[w] ? m_g.faces[f].edges : std::vector<int>{})
          for (const V& p : m_g.edges[e].points)
            lo = std::min(lo, dot(p, h)), hi = std::max(hi, dot(p, h));
      if (hi - lo > longest + kLinear)
      {
        longest = hi - lo;
        x       = h;
      }
    }
    if (longest < 0)
      x = unit(cross(m_g.faces[planes.front()].direction, z));
    // The sign: along the part's X, else its Y, else its Z.
    const double sx = std::fabs(x[0]) > kAngular ? x[0] : std::fabs(x[1]) > kAngular ? x[1] : x[2];
    if (sx < 0)
      x = neg(x);
    const V y = cross(z, x);

    double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double hi[2] = {-lo[0], -lo[1]};
    double top   = -std::numeric_limits<double>::max();
    auto   take  = [&](int face, bool wall)
    {
      for (int e : m_g.faces[face].edges)
        for (const V& p : m_g.edges[e].points)
        {
          const double u = dot(p, x), v = dot(p, y);
          lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
          lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
          if (wall)
            top = std::max(top, dot(p, c.d));
        }
    };
    for (int f : c.floor)
      take(f, false);
    for (int w : c.walls)
      take(w, true);
    double bottom = std::numeric_limits<double>::max();
    for (int w : c.walls)
      for (int e : m_g.faces[w].edges)
        for (const V& p : m_g.edges[e].points)
          bottom = std::min(bottom, dot(p, c.d));
    // Without a floor (a slot through the part) the walls' own extent is the depth.
    const double floorLevel =
        c.floor.empty() ? bottom : dot(m_g.faces[c.floor.front()].location, c.d);
    const double cu = (lo[0] + hi[0]) / 2, cv = (lo[1] + hi[1]) / 2;
    V            origin{};
    for (int i = 0; i < 3; ++i)
      origin[i] = (x[i] * cu + y[i] * cv + c.d[i] * top) * k;

    RoundReading& r           = c.reading;
    r.className               = c.className;
    r.frame.origin            = origin;
    r.frame.x                 = x;
    r.frame.y                 = y;
    r.frame.z                 = z;
    r.values["LENGTH"]        = (hi[0] - lo[0]) * k;
    r.values["WIDTH"]         = (hi[1] - lo[1]) * k;
    r.values["DEPTH"]         = (top - floorLevel) * k;
    r.values["CORNER_RADIUS"] = radius * k;
    r.values["FLOOR_RADIUS"]  = c.floorRadius * k;
    for (int f : c.floor)
      r.faces["FACES_FLOOR"].push_back(m_g.faces[f].tag);
    for (int w : c.walls)
      r.faces["FACES_WALL"].push_back(m_g.faces[w].tag);
    for (int b : c.blends)
      r.faces["FACES_WALL"].push_back(m_g.faces[b].tag);
    for (int w : c.island)
      r.faces["FACES_ISLAND"].push_back(m_g.faces[w].tag);
  }

  const FaceGraph&            m_g;
  const MillingFinderOptions& m_opt;
  std::set<int>               m_taken;
  std::vector<int>            m_surface; // per face
  std::vector<bool>           m_bend;    // per face: the inside of a sheet's bend
};
} // namespace

std::vector<MillingFeature> FindMillingFeatures(const Kernel::FaceGraph&    graph,
                                                const MillingFinderOptions& options)
{
  return Finder(graph, options).Run();
}
} // namespace Vorn::Mfg::Core
