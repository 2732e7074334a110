#include "fbm/RoundFeatureFinder.h"

#include "kernel/FaceGraph.h"
#include "kernel/vk.h"
#include "modl/SymbolicThread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>

namespace Vorn::Mfg::Core
{
namespace
{
using Kernel::CurveKind;
using Kernel::FaceGraph;
using Kernel::GraphFace;
using Kernel::GraphVector;
using Kernel::SurfaceKind;

constexpr double kPi       = 3.14159265358979323846;
constexpr double kDegrees  = 180.0 / kPi;
constexpr double kFullTurn = 2 * kPi * (1 - 1e-6);
constexpr double kLinear   = 1e-7; // metres: two axial places closer than this are one

struct V
{
  double x = 0, y = 0, z = 0;
  V() = default;
  V(double a, double b, double c) : x(a), y(b), z(c) {}
  explicit V(const GraphVector& g) : x(g[0]), y(g[1]), z(g[2]) {}
  V      operator+(const V& o) const { return {x + o.x, y + o.y, z + o.z}; }
  V      operator-(const V& o) const { return {x - o.x, y - o.y, z - o.z}; }
  V      operator*(double s) const { return {x * s, y * s, z * s}; }
  double dot(const V& o) const { return x * o.x + y * o.y + z * o.z; }
  V cross(const V& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double      norm() const { return std::sqrt(dot(*this)); }
  V           unit() const { return *this * (1.0 / norm()); }
  FrameVector array() const { return {x, y, z}; }
};

bool isRevolved(const GraphFace& f)
{
  return f.kind == SurfaceKind::cylinder || f.kind == SurfaceKind::cone ||
         f.kind == SurfaceKind::sphere || f.kind == SurfaceKind::torus;
}

// One piece of a round profile along the chain's axis (parameter t from the axis point).
struct Element
{
  enum Kind
  {
    cylinder,
    cone,
    plane
  } kind;
  std::vector<int> faces;
  double           lo = 0, hi = 0;      // axial extent (a plane: lo = hi)
  double           radius = 0;          // cylinder
  double           apex = 0, slope = 0; // cone: radius(t) = slope * (t - apex)
  bool             disc = false;        // plane without an inner circle
  double           Radius(double t) const { return kind == cone ? slope * (t - apex) : radius; }
  double           Middle() const { return 0.5 * (lo + hi); }
};

struct Axis
{
  V      o, d;
  double T(const V& p) const { return (p - o).dot(d); }
  V      At(double t) const { return o + d * t; }
};

// Where the axis meets the surface of a face near t (planes and cylinders), if it does.
std::optional<double> pierce(const Axis& axis, const GraphFace& f, double near)
{
  const V loc(f.location), dir(f.direction);
  if (f.kind == SurfaceKind::plane)
  {
    const double dn = axis.d.dot(dir);
    if (std::fabs(dn) < 1e-9)
      return std::nullopt;
    return (loc - axis.o).dot(dir) / dn;
  }
  if (f.kind == SurfaceKind::cylinder)
  {
    // |(o + d t - loc) x dir| = r
    const V      a = axis.d.cross(dir), b = (axis.o - loc).cross(dir);
    const double qa = a.dot(a), qb = 2 * a.dot(b), qc = b.dot(b) - f.radius * f.radius;
    const double disc = qb * qb - 4 * qa * qc;
    if (qa < 1e-18 || disc < 0)
      return std::nullopt;
    const double t1 = (-qb - std::sqrt(disc)) / (2 * qa), t2 = (-qb + std::sqrt(disc)) / (2 * qa);
    return std::fabs(t1 - near) < std::fabs(t2 - near) ? t1 : t2;
  }
  return std::nullopt;
}

std::string fmt(const char* pattern, int n)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, n);
  return buffer;
}

class Finder
{
public:
  Finder(const FaceGraph& graph, const RoundFinderOptions& options)
      : m_g(graph), m_opt(options), m_used(graph.faces.size(), false)
  {
    if (!options.faces.empty())
    {
      m_allowed.assign(graph.faces.size(), false);
      const std::set<tag_t> allowed(options.faces.begin(), options.faces.end());
      for (std::size_t i = 0; i < graph.faces.size(); ++i)
        m_allowed[i] = allowed.count(graph.faces[i].tag) > 0;
    }
  }

  std::vector<RoundFeature> Run()
  {
    m_groove.assign(m_g.faces.size(), false);
    m_joined.resize(m_g.groups.size());
    for (std::size_t c = 0; c < m_g.chains.size(); ++c)
      groovesOfChain(static_cast<int>(c));
    for (std::size_t c = 0; c < m_g.chains.size(); ++c)
      holesOfChain(static_cast<int>(c));
    holesOnAxes();
    for (std::size_t c = 0; c < m_g.chains.size(); ++c)
      bossesOfChain(static_cast<int>(c));
    return std::move(m_found);
  }

private:
  const FaceGraph&          m_g;
  const RoundFinderOptions& m_opt;
  std::vector<bool>         m_used;
  std::vector<bool>         m_allowed;
  std::vector<RoundFeature> m_found;
  std::vector<bool>         m_groove; // per face: a wall or floor of a ring groove
  // Per group: the groups of the wall a groove cuts across, on its other side.
  std::vector<std::vector<int>> m_joined;

  struct Candidate
  {
    std::vector<int>     faces;
    std::vector<Element> profile;
    bool                 openLow = false, openHigh = false;
    Axis                 axis;
    bool                 broken = false; // a wall broken by a keyway or a flat
  };
  std::vector<Candidate> m_candidates;

  // Every round wall of the component covers more than half a turn: a bore broken lengthwise by a
  // keyway, a flat or a slot's lobe, still a bore a tool follows round.
  bool coversMoreThanHalf(const std::vector<int>& comp) const
  {
    bool any = false;
    for (int f : comp)
    {
      const GraphFace& gf = m_g.faces[f];
      if (!isRevolved(gf))
        continue;
      if (gf.kind != SurfaceKind::cylinder)
        return false;
      if (sweepAt(comp, f) <= kPi + 1e-3)
        return false;
      // Broken across by another cut, its edges along the axis are sharp: a wall that runs on
      // smoothly into a plane is the round end of a pocket or slot.
      for (int ei : gf.edges)
        if (const Kernel::GraphEdge& e = m_g.edges[ei];
            e.curve == CurveKind::line && e.Other(f) >= 0 &&
            m_g.faces[e.Other(f)].group != gf.group && e.convexity != VK_convexity_convex)
          return false;
      any = true;
    }
    return any;
  }

  bool   free(int f) const { return !m_used[f] && (m_allowed.empty() || m_allowed[f]); }
  double len(double kernel) const { return kernel * m_opt.kernelToPart; }

  bool edgeTo(int f, int other, int convexity) const
  {
    for (int ei : m_g.faces[f].edges)
      if (m_g.edges[ei].Other(f) == other && m_g.edges[ei].convexity == convexity)
        return true;
    return false;
  }

  // Components of the chain's faces that pass the test, joined by edges between them.
  std::vector<std::vector<int>> components(const std::vector<int>& members) const
  {
    std::vector<std::vector<int>> result;
    std::set<int>                 left(members.begin(), members.end());
    while (!left.empty())
    {
      std::vector<int> comp{*left.begin()};
      left.erase(left.begin());
      for (std::size_t k = 0; k < comp.size(); ++k)
        for (int ei : m_g.faces[comp[k]].edges)
          if (const int o = m_g.edges[ei].Other(comp[k]); o >= 0 && left.erase(o) > 0)
            comp.push_back(o);
      result.push_back(std::move(comp));
    }
    return result;
  }

  // Every revolved face closes round, alone or with the faces of its surface in the component.
  bool closesRound(const std::vector<int>& comp) const
  {
    for (int f : comp)
      if (isRevolved(m_g.faces[f]) && sweepAt(comp, f) < kFullTurn)
        return false;
    return true;
  }

  // The turn a revolved face covers with the faces of its surface in the component beside it:
  // faces of one surface close round together only side by side, over one stretch of axis.
  double sweepAt(const std::vector<int>& comp, int f) const
  {
    const GraphFace& gf = m_g.faces[f];
    const Axis       own{V(gf.location), V(gf.direction)};
    auto             range = [&](const GraphFace& of)
    {
      const double base = own.T(V(of.location));
      const double sign = V(of.direction).dot(own.d) > 0 ? 1.0 : -1.0;
      const double a = base + sign * of.axialLow, b = base + sign * of.axialHigh;
      return std::make_pair(std::min(a, b), std::max(a, b));
    };
    const auto mine  = range(gf);
    double     sweep = 0;
    for (int o : m_g.groups[gf.group])
    {
      const auto theirs = range(m_g.faces[o]);
      if (std::find(comp.begin(), comp.end(), o) != comp.end() &&
          std::min(mine.second, theirs.second) - std::max(mine.first, theirs.first) > kLinear)
        sweep += m_g.faces[o].sweep;
    }
    return sweep;
  }

  // The profile of a component along the axis, sorted; nullopt for faces it cannot read.
  std::optional<std::vector<Element>> profile(const std::vector<int>& comp, const Axis& axis) const
  {
    std::vector<Element> elements;
    std::set<int>        groupsDone;
    for (int f : comp)
    {
      const GraphFace& gf = m_g.faces[f];
      if (!groupsDone.insert(gf.group).second)
        continue;
      Element e{};
      for (int o : m_g.groups[gf.group])
        if (std::find(comp.begin(), comp.end(), o) != comp.end())
          e.faces.push_back(o);
      const double sign = V(gf.direction).dot(axis.d) > 0 ? 1.0 : -1.0;
      const double base = axis.T(V(gf.location));
      e.lo              = std::numeric_limits<double>::infinity();
      e.hi              = -e.lo;
      for (int o : e.faces)
      {
        const GraphFace& of = m_g.faces[o];
        const double     a = base + sign * of.axialLow, b = base + sign * of.axialHigh;
        e.lo = std::min({e.lo, a, b});
        e.hi = std::max({e.hi, a, b});
      }
      switch (gf.kind)
      {
      case SurfaceKind::cylinder:
        e.kind   = Element::cylinder;
        e.radius = gf.radius;
        break;
      case SurfaceKind::cone:
        e.kind  = Element::cone;
        e.slope = sign * std::tan(gf.semiAngle);
        e.apex  = base - sign * gf.radius / std::tan(gf.semiAngle);
        break;
      case SurfaceKind::plane:
      {
        e.kind = Element::plane;
        e.lo = e.hi  = axis.T(V(gf.location));
        double inner = std::numeric_limits<double>::infinity();
        for (int o : e.faces)
          for (int ei : m_g.faces[o].edges)
            inner = std::min(inner, m_g.edges[ei].radius);
        e.disc = true;
        for (int o : e.faces)
          for (int ei : m_g.faces[o].edges)
            if (m_g.edges[ei].radius > inner + kLinear)
              e.disc = false;
        // A plane with circles of one radius only: a disc when nothing lies inside them.
        if (e.disc)
          for (int o : e.faces)
            for (int ei : m_g.faces[o].edges)
              if (const int n = m_g.edges[ei].Other(o);
                  n >= 0 && isRevolved(m_g.faces[n]) && m_g.faces[n].hollow &&
                  m_g.edges[ei].convexity == VK_convexity_convex)
                e.disc = false;
        break;
      }
      default:
        return std::nullopt;
      }
      elements.push_back(std::move(e));
    }
    std::sort(elements.begin(), elements.end(),
              [](const Element& a, const Element& b) { return a.Middle() < b.Middle(); });
    // A bore broken by a groove cut into it is one bore either side: its pieces of one radius
    // that follow each other along the axis are one step.
    std::vector<Element> merged;
    for (Element& e : elements)
      if (!merged.empty() && e.kind == Element::cylinder &&
          merged.back().kind == Element::cylinder &&
          std::fabs(merged.back().radius - e.radius) < kLinear)
      {
        merged.back().faces.insert(merged.back().faces.end(), e.faces.begin(), e.faces.end());
        merged.back().lo = std::min(merged.back().lo, e.lo);
        merged.back().hi = std::max(merged.back().hi, e.hi);
      }
      else
        merged.push_back(std::move(e));
    return merged;
  }

  // Whether the profile is closed at its low (atLow) or high end.
  static bool closedAt(const std::vector<Element>& p, bool atLow)
  {
    const Element& e = atLow ? p.front() : p.back();
    if (e.kind == Element::plane)
      return e.disc;
    if (e.kind == Element::cone)
    {
      const double t     = atLow ? e.lo : e.hi;
      const double other = atLow ? e.hi : e.lo;
      return std::fabs(e.Radius(t)) < 1e-3 * std::fabs(e.Radius(other));
    }
    return false;
  }

  // Axial place of the opening at one end of a profile: where the axis meets the face the hole
  // opens from (nearest such face), else the end of the profile.
  double openingAt(const std::vector<Element>& p, bool atLow, const Axis& axis) const
  {
    const Element& e    = atLow ? p.front() : p.back();
    const double   end  = atLow ? e.lo : e.hi;
    double         best = end, bestGap = std::numeric_limits<double>::infinity();
    std::set<int>  members;
    for (const Element& x : p)
      members.insert(x.faces.begin(), x.faces.end());
    for (int f : e.faces)
      for (int ei : m_g.faces[f].edges)
      {
        const int o = m_g.edges[ei].Other(f);
        if (o < 0 || members.count(o) > 0)
          continue;
        if (const auto t = pierce(axis, m_g.faces[o], end))
          if (std::fabs(*t - end) < bestGap)
          {
            bestGap = std::fabs(*t - end);
            best    = *t;
          }
      }
    return best;
  }

  RoundFrame frameAt(const Axis& axis, double t, const V& z) const
  {
    RoundFrame frame;
    frame.origin = (axis.At(t) * m_opt.kernelToPart).array();
    V x          = V(1, 0, 0) - z * z.x;
    if (x.norm() < 1e-6)
      x = V(0, 1, 0) - z * z.y;
    x       = x.unit();
    frame.x = x.array();
    frame.y = z.cross(x).array();
    frame.z = z.array();
    return frame;
  }

  // A reading of a hole profile from one end: the profile ordered from the opening, depths measured
  // from there. false when the profile does not read as a stack of round steps.
  bool readStack(std::vector<Element> p, bool fromLow, bool through, const Axis& axis,
                 RoundReading& r, int& steps, int& backSteps) const
  {
    const double top    = openingAt(p, fromLow, axis);
    const double bottom = through ? openingAt(p, !fromLow, axis) : 0.0;
    if (!fromLow)
      std::reverse(p.begin(), p.end());
    const double s     = fromLow ? 1.0 : -1.0; // depth = s * (t - top)
    auto         depth = [&](double t) { return s * (t - top); };
    auto         faces = [&](const Element& e)
    {
      std::vector<tag_t> tags;
      for (int f : e.faces)
        tags.push_back(m_g.faces[f].tag);
      return tags;
    };
    auto near = [&](const Element& e) { return std::min(depth(e.lo), depth(e.hi)); };
    auto far  = [&](const Element& e) { return std::max(depth(e.lo), depth(e.hi)); };
    auto cone = [&](const Element& e, const std::string& angle, const std::string& dep,
                    const std::string& role)
    {
      r.values[angle] = std::atan(std::fabs(e.slope)) * kDegrees;
      r.values[dep]   = len(far(e) - near(e));
      r.faces[role]   = faces(e);
    };
    std::size_t i = 0;
    steps = backSteps = 0;
    if (i < p.size() && p[i].kind == Element::cone)
      cone(p[i++], "ANGLE_TOP_CHAMFER", "DEPTH_TOP_CHAMFER", "FACES_TOP_CHAMFER");
    double lastDiameter = 0;
    while (i < p.size())
    {
      if (p[i].kind != Element::cylinder)
        return false;
      const Element& cyl = p[i++];
      const int      n   = ++steps;
      const double   d   = len(2 * cyl.radius);
      if (n > 1 && (d > lastDiameter + 1e-9 || backSteps > 0))
        ++backSteps;
      lastDiameter                         = d;
      r.values[fmt("DIAMETER_%d", n)]      = d;
      r.faces[fmt("FACES_CYLINDER_%d", n)] = faces(cyl);
      // Where this step's cylinder ends: the next element's start, or the far end.
      double cylEnd = far(cyl);
      if (i < p.size())
      {
        const Element& next = p[i];
        cylEnd              = next.kind == Element::plane ? depth(next.lo)
                              : next.kind == Element::cone ? depth(next.apex + (cyl.radius / next.slope))
                                                           : cylEnd;
      }
      else if (through)
        cylEnd = depth(bottom);
      r.values[fmt("DEPTH_%d", n)] = len(cylEnd);
      // What joins it to the next step, or ends the hole.
      std::vector<const Element*> between;
      while (i < p.size() && p[i].kind != Element::cylinder)
        between.push_back(&p[i++]);
      const bool last = i >= p.size();
      if (last)
      {
        if (through)
        {
          if (between.size() > 1 || (between.size() == 1 && between[0]->kind != Element::cone))
            return false;
          if (between.size() == 1)
            cone(*between[0], "ANGLE_BOTTOM_CHAMFER", "DEPTH_BOTTOM_CHAMFER",
                 "FACES_BOTTOM_CHAMFER");
          r.values["DEPTH"] = len(depth(bottom));
        }
        else
        {
          if (between.size() != 1)
            return false;
          const Element& end      = *between[0];
          r.faces["FACES_BOTTOM"] = faces(end);
          if (end.kind == Element::plane)
          {
            r.values[fmt("ANGLE_BOTTOM_%d", n)] = 90.0;
            r.values["DEPTH"]                   = len(depth(end.lo));
          }
          else
          {
            r.values[fmt("ANGLE_BOTTOM_%d", n)] = std::atan(std::fabs(end.slope)) * kDegrees;
            r.values["DEPTH"]                   = len(depth(end.apex));
          }
        }
        break;
      }
      // Shoulder to the next step: [bottom chamfer] shoulder [top chamfer of the next step].
      const Element* chamferBelow = nullptr;
      const Element* shoulder     = nullptr;
      const Element* chamferAbove = nullptr;
      if (between.size() == 1)
        shoulder = between[0];
      else if (between.size() == 2 && between[0]->kind == Element::cone &&
               between[1]->kind == Element::plane)
        chamferBelow = between[0], shoulder = between[1];
      else if (between.size() == 2 && between[0]->kind == Element::plane &&
               between[1]->kind == Element::cone)
        shoulder = between[0], chamferAbove = between[1];
      else if (between.size() == 3 && between[1]->kind == Element::plane)
        chamferBelow = between[0], shoulder = between[1], chamferAbove = between[2];
      else
        return false;
      if (chamferBelow != nullptr)
        cone(*chamferBelow, fmt("ANGLE_BOTTOM_CHAMFER_%d", n), fmt("DEPTH_BOTTOM_CHAMFER_%d", n),
             fmt("FACES_BOTTOM_CHAMFER_%d", n));
      r.faces[fmt("FACES_BOTTOM_%d", n)]  = faces(*shoulder);
      r.values[fmt("ANGLE_BOTTOM_%d", n)] = shoulder->kind == Element::plane
                                                ? 90.0
                                                : std::atan(std::fabs(shoulder->slope)) * kDegrees;
      if (chamferAbove != nullptr)
        cone(*chamferAbove, fmt("ANGLE_TOP_CHAMFER_%d", n + 1), fmt("DEPTH_TOP_CHAMFER_%d", n + 1),
             fmt("FACES_TOP_CHAMFER_%d", n + 1));
    }
    if (steps == 0)
      return false;
    r.frame = frameAt(axis, top, axis.d * s);
    return true;
  }

  // The order of readings: one a tool can make first, then the larger access from +Z, +Y, +X.
  static bool better(const RoundReading& a, int backA, const RoundReading& b, int backB)
  {
    if ((backA == 0) != (backB == 0))
      return backA == 0;
    for (int k : {2, 1, 0})
    {
      const double da = -a.frame.z[k], db = -b.frame.z[k];
      if (std::fabs(da - db) > 1e-9)
        return da > db;
    }
    return false;
  }

  void record(RoundFeature feature, const std::vector<int>& faceIndices)
  {
    // A symbolic thread on one of its walls makes the feature the threaded kind of its class.
    bool threaded = false;
    for (const auto& [role, tags] : feature.readings.front().faces)
      if (role.rfind("FACES_CYLINDER", 0) == 0)
        for (tag_t t : tags)
          threaded = threaded || THD_ask_thread_data_for_face(t) != NULL_TAG;
    if (threaded)
      for (RoundReading& r : feature.readings)
        r.className += "_THREAD";
    for (int f : faceIndices)
      m_used[f] = true;
    m_found.push_back(std::move(feature));
  }

  // Ring grooves cut into a bore or round a turned boss or hub: floor faces (a cylinder, with
  // rounded corners to its walls or a full round of one torus) and the annular walls square to the
  // axis, joined by concave or smooth circles and bounded on both sides by convex circles to the
  // wall the groove is cut in, coaxial and of one radius on both sides. A groove is a radial
  // groove: its profile spun about its axis, frame Z along the axis read from +Z, +Y, +X first
  // (origin on the axis at the wall met first), its wall's and floor's diameters, its width along
  // the axis, its depth across it and the floor's corner radius.
  void groovesOfChain(int c)
  {
    const Kernel::FaceChain& chain = m_g.chains[c];
    const Axis               axis{V(chain.location), V(chain.direction).unit()};
    auto                     inChain = [&](int f) { return m_g.faces[f].chain == c; };
    for (int seed : chain.faces)
    {
      const GraphFace& sf = m_g.faces[seed];
      if (!free(seed) || m_groove[seed] ||
          (sf.kind != SurfaceKind::cylinder && sf.kind != SurfaceKind::torus))
        continue;
      // The groove's faces: what the seed reaches through concave or smooth circles in the chain.
      std::vector<int> in{seed};
      std::set<int>    inSet{seed};
      bool             bad = false;
      for (std::size_t k = 0; k < in.size() && !bad; ++k)
        for (int ei : m_g.faces[in[k]].edges)
        {
          const Kernel::GraphEdge& e = m_g.edges[ei];
          const int                o = e.Other(in[k]);
          if (o < 0 || inSet.count(o) || e.convexity == VK_convexity_convex)
            continue;
          const GraphFace& of = m_g.faces[o];
          // Pieces of one surface (a file's split) may meet along any curve.
          const bool piece = of.group == m_g.faces[in[k]].group;
          if ((e.curve != CurveKind::circle && !piece) || !inChain(o) || !free(o) ||
              (of.kind != SurfaceKind::plane && of.kind != SurfaceKind::cylinder &&
               of.kind != SurfaceKind::torus))
          {
            bad = true;
            break;
          }
          inSet.insert(o);
          in.push_back(o);
        }
      // Read once, from its lowest round face.
      if (bad || !closesRound(in) ||
          std::any_of(in.begin(), in.end(),
                      [&](int f) { return f < seed && m_g.faces[f].kind != SurfaceKind::plane; }))
        continue;
      // Its sides: convex circles to cylinders of the chain, one radius, two axial places.
      std::vector<int>    sideFaces;
      std::vector<double> places;
      for (int f : in)
        for (int ei : m_g.faces[f].edges)
        {
          const Kernel::GraphEdge& e = m_g.edges[ei];
          const int                o = e.Other(f);
          if (o < 0 || inSet.count(o))
            continue;
          if (e.convexity != VK_convexity_convex || e.curve != CurveKind::circle || !inChain(o) ||
              m_g.faces[o].kind != SurfaceKind::cylinder)
            bad = true;
          else
          {
            sideFaces.push_back(o);
            places.push_back(axis.T(V(e.centre)));
          }
        }
      if (bad || sideFaces.empty())
        continue;
      const GraphFace& side      = m_g.faces[sideFaces.front()];
      const double     radius    = side.radius;
      const auto [lowIt, highIt] = std::minmax_element(places.begin(), places.end());
      const double  low = *lowIt, high = *highIt;
      std::set<int> sideGroups;
      for (int o : sideFaces)
      {
        sideGroups.insert(m_g.faces[o].group);
        bad = bad || m_g.faces[o].hollow != side.hollow ||
              std::fabs(m_g.faces[o].radius - radius) > kLinear;
      }
      for (double t : places)
        bad = bad || (std::fabs(t - low) > kLinear && std::fabs(t - high) > kLinear);
      if (bad || high - low < kLinear || sideGroups.size() != 2)
        continue;
      // Floor: the faces' radius furthest from the wall (inward round a hub, outward in a bore);
      // walls: the planes. Every face lies between the sides.
      const bool       hub   = !side.hollow;
      double           floor = radius, corner = 0.0;
      std::vector<int> walls, floors;
      for (int f : in)
      {
        const GraphFace& gf   = m_g.faces[f];
        const double     base = axis.T(V(gf.location));
        double           r    = radius;
        if (gf.kind == SurfaceKind::plane)
        {
          walls.push_back(f);
          const double t = axis.T(V(gf.location));
          bad            = bad || t < low - kLinear || t > high + kLinear;
          continue;
        }
        if (gf.kind == SurfaceKind::cylinder)
          r = gf.radius;
        else
        {
          r      = hub ? gf.radius - gf.semiAngle : gf.radius + gf.semiAngle;
          corner = corner > 0 ? std::min(corner, gf.semiAngle) : gf.semiAngle;
        }
        const double sign = V(gf.direction).dot(axis.d) > 0 ? 1.0 : -1.0;
        const double a = base + sign * gf.axialLow, b = base + sign * gf.axialHigh;
        bad   = bad || std::min(a, b) < low - kLinear || std::max(a, b) > high + kLinear;
        floor = hub ? std::min(floor, r) : std::max(floor, r);
        floors.push_back(f);
      }
      if (bad || floors.empty() || (hub ? floor > radius - kLinear : floor < radius + kLinear))
        continue;
      const double lead = std::fabs(axis.d.z) > 1e-6   ? axis.d.z
                          : std::fabs(axis.d.y) > 1e-6 ? axis.d.y
                                                       : axis.d.x;
      const V      z    = axis.d * (lead > 0 ? -1.0 : 1.0);
      RoundReading r;
      r.className                = "ZQGROOVERADIAL";
      r.frame                    = frameAt(axis, lead > 0 ? high : low, z);
      r.values["DIAMETER"]       = len(2 * radius);
      r.values["FLOOR_DIAMETER"] = len(2 * floor);
      r.values["WIDTH"]          = len(high - low);
      r.values["DEPTH"]          = len(std::fabs(radius - floor));
      r.values["FLOOR_RADIUS"]   = len(corner);
      auto byPlace               = [&](std::vector<int>& list)
      {
        std::sort(list.begin(), list.end(),
                  [&](int a, int b)
                  {
                    return z.dot(V(m_g.faces[a].location)) < z.dot(V(m_g.faces[b].location)) ||
                           (z.dot(V(m_g.faces[a].location)) == z.dot(V(m_g.faces[b].location)) &&
                            a < b);
                  });
      };
      byPlace(walls);
      RoundFeature feature;
      feature.kind = RoundKind::groove;
      for (int f : walls)
        r.faces["FACES_WALL"].push_back(m_g.faces[f].tag);
      for (int f : floors)
        r.faces["FACES_FLOOR"].push_back(m_g.faces[f].tag);
      for (const char* role : {"FACES_WALL", "FACES_FLOOR"})
        for (tag_t t : r.faces[role])
          feature.faces.push_back(t);
      feature.readings.push_back(std::move(r));
      for (int f : in)
        m_groove[f] = true;
      const int ga = *sideGroups.begin(), gb = *sideGroups.rbegin();
      m_joined[ga].push_back(gb);
      m_joined[gb].push_back(ga);
      record(std::move(feature), in);
    }
  }

  void holesOfChain(int c)
  {
    const Kernel::FaceChain& chain = m_g.chains[c];
    const Axis               axis{V(chain.location), V(chain.direction).unit()};
    // The hollow faces, and the square planes that meet one of them in a concave edge.
    std::vector<int> hollow;
    for (int f : chain.faces)
      if (free(f) && isRevolved(m_g.faces[f]) && m_g.faces[f].hollow)
        hollow.push_back(f);
    std::vector<int> members = hollow;
    for (int f : chain.faces)
      if (free(f) && m_g.faces[f].kind == SurfaceKind::plane)
        for (int h : hollow)
          if (edgeTo(f, h, VK_convexity_concave))
          {
            members.push_back(f);
            break;
          }
    // A groove cut into the bore joins the bore's pieces on either side: one hole across it.
    std::vector<int> joined = members;
    for (int f : chain.faces)
      if (m_groove[f])
        joined.push_back(f);
    for (std::vector<int>& comp : components(joined))
    {
      comp.erase(std::remove_if(comp.begin(), comp.end(), [&](int f) { return m_groove[f]; }),
                 comp.end());
      if (comp.empty())
        continue;
      const bool broken = !closesRound(comp);
      if (broken && !coversMoreThanHalf(comp))
        continue;
      auto p = profile(comp, axis);
      if (!p || p->empty())
        continue;
      const bool openLow = !closedAt(*p, true), openHigh = !closedAt(*p, false);
      if (!openLow && !openHigh)
        continue;
      m_candidates.push_back({std::move(comp), std::move(*p), openLow, openHigh, axis, broken});
    }
  }

  // The hollows found, by common axis: bores of one diameter across cavities make one interrupted
  // hole, every other hollow is a hole of its own.
  void holesOnAxes()
  {
    std::vector<bool> grouped(m_candidates.size(), false);
    for (std::size_t g = 0; g < m_candidates.size(); ++g)
    {
      if (grouped[g])
        continue;
      const Axis             axis = m_candidates[g].axis;
      std::vector<Candidate> candidates;
      for (std::size_t k = g; k < m_candidates.size(); ++k)
      {
        const Axis& other = m_candidates[k].axis;
        const V     off   = other.o - axis.o;
        if (grouped[k] || axis.d.cross(other.d).norm() > 1e-5 ||
            (off - axis.d * off.dot(axis.d)).norm() > 1e-5)
          continue;
        grouped[k]  = true;
        Candidate c = m_candidates[k];
        if (k != g)
        {
          auto p = profile(c.faces, axis);
          if (!p)
            continue;
          c.profile  = std::move(*p);
          c.openLow  = !closedAt(c.profile, true);
          c.openHigh = !closedAt(c.profile, false);
          c.axis     = axis;
        }
        candidates.push_back(std::move(c));
      }
      // Bores across a cavity are read from the opening towards the bottom: where one is closed
      // at the low end of the axis (a blind hole drilled the other way), the axis is turned over.
      Axis along = axis;
      if (std::any_of(candidates.begin(), candidates.end(),
                      [](const Candidate& c) { return !c.openLow; }) &&
          std::none_of(candidates.begin(), candidates.end(),
                       [](const Candidate& c) { return !c.openHigh; }))
      {
        along = Axis{axis.o, axis.d * -1.0};
        std::vector<Candidate> turned;
        for (const Candidate& c : candidates)
          if (auto p = profile(c.faces, along); p && !p->empty())
          {
            const bool low = !closedAt(*p, true), high = !closedAt(*p, false);
            turned.push_back({c.faces, std::move(*p), low, high, along, c.broken});
          }
        if (turned.size() == candidates.size())
          candidates = std::move(turned);
        else
          along = axis;
      }
      holesOnAxis(candidates, along);
    }
  }

  void holesOnAxis(std::vector<Candidate>& candidates, const Axis& axis)
  {
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b)
              { return a.profile.front().lo < b.profile.front().lo; });
    // Bores of one diameter on one axis, each a single cylinder, across cavities: one interrupted
    // hole.
    std::vector<bool> taken(candidates.size(), false);
    // A broken bore of one diameter, through or ending in a flat bottom or a drill point: the
    // interrupted hole; a broken wall of any other profile is no hole.
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
      const Candidate& k = candidates[i];
      if (!k.broken)
        continue;
      taken[i] = true;
      const bool plain =
          k.profile.front().kind == Element::cylinder &&
          (k.profile.size() == 1 ? k.openLow && k.openHigh
                                 : k.profile.size() == 2 && k.openLow && !k.openHigh);
      if (plain)
        interrupted(candidates, {i}, axis);
    }
    for (std::size_t i = 0; i + 1 < candidates.size(); ++i)
    {
      if (taken[i])
        continue;
      auto single = [&](const Candidate& k)
      { return k.profile.size() == 1 && k.profile[0].kind == Element::cylinder; };
      if (!single(candidates[i]) || !candidates[i].openHigh)
        continue;
      std::vector<std::size_t> run{i};
      for (std::size_t j = i + 1; j < candidates.size(); ++j)
      {
        const Candidate& k = candidates[j];
        if (taken[j] || !k.openLow ||
            std::fabs(k.profile.front().Radius(k.profile.front().lo) -
                      candidates[i].profile[0].radius) > kLinear)
          break;
        const bool tipEnd =
            !k.openHigh && k.profile.size() == 2 && k.profile[0].kind == Element::cylinder;
        if (!single(k) && !tipEnd)
          break;
        run.push_back(j);
        if (!k.openHigh || !single(k))
          break;
      }
      if (run.size() < 2)
        continue;
      interrupted(candidates, run, axis);
      for (std::size_t k : run)
        taken[k] = true;
      i = run.back();
    }
    for (std::size_t i = 0; i < candidates.size(); ++i)
      if (!taken[i])
        hole(candidates[i].faces, candidates[i].profile, candidates[i].openLow,
             candidates[i].openHigh, axis);
  }

  template <typename C>
  void interrupted(const std::vector<C>& cands, const std::vector<std::size_t>& run,
                   const Axis& axis)
  {
    std::vector<Element> all;
    std::vector<int>     faceIndices;
    for (std::size_t k : run)
    {
      all.insert(all.end(), cands[k].profile.begin(), cands[k].profile.end());
      faceIndices.insert(faceIndices.end(), cands[k].faces.begin(), cands[k].faces.end());
    }
    const bool   through = cands[run.front()].openLow && cands[run.back()].openHigh;
    RoundFeature feature;
    feature.kind = RoundKind::interruptedHole;
    for (bool fromLow : {true, false})
    {
      if (!fromLow && !through)
        break;
      const bool lowOpen = cands[run.front()].openLow;
      const bool open    = fromLow ? lowOpen : true;
      if (!open)
        continue;
      std::vector<Element> p = all;
      if (!fromLow)
        std::reverse(p.begin(), p.end());
      const double top = openingAt(all, fromLow, axis);
      const double s   = fromLow ? 1.0 : -1.0;
      RoundReading r;
      r.className           = "HOLE_ROUND_INTERRUPTED_STRAIGHT";
      r.frame               = frameAt(axis, top, axis.d * s);
      r.values["DIAMETER"]  = len(2 * p.front().radius);
      double end            = through ? openingAt(all, !fromLow, axis) : 0.0;
      r.values["TIP_ANGLE"] = 180.0;
      if (!through)
      {
        const Element& tip = p.back();
        end                = tip.kind == Element::cone ? tip.apex : tip.lo;
        if (tip.kind == Element::cone)
          r.values["TIP_ANGLE"] = 2 * std::atan(std::fabs(tip.slope)) * kDegrees;
      }
      r.values["DEPTH"] = len(s * (end - top));
      int bore          = 0;
      for (const Element& e : p)
        if (e.kind == Element::cylinder)
        {
          auto& role = r.faces[fmt("FACES_CYLINDER_%d", ++bore)];
          for (int f : e.faces)
            role.push_back(m_g.faces[f].tag);
        }
      feature.readings.push_back(std::move(r));
    }
    if (feature.readings.size() == 2 && better(feature.readings[1], 0, feature.readings[0], 0))
      std::swap(feature.readings[0], feature.readings[1]);
    if (feature.readings.empty())
      return;
    feature.faces = orderedFaces(all, feature.readings[0].frame, axis);
    record(std::move(feature), faceIndices);
  }

  std::vector<tag_t> orderedFaces(std::vector<Element> p, const RoundFrame& frame,
                                  const Axis& axis) const
  {
    if (V(frame.z[0], frame.z[1], frame.z[2]).dot(axis.d) < 0)
      std::reverse(p.begin(), p.end());
    std::vector<tag_t> tags;
    for (const Element& e : p)
      for (int f : e.faces)
        tags.push_back(m_g.faces[f].tag);
    return tags;
  }

  // A through hole counterbored or spot faced from both ends narrows from each opening to one
  // bore: one stepped hole from each opening, each with its own counterbore, meeting in the bore.
  // The hole read first (the access from +Z, +Y, +X) holds the bore among its faces; the other
  // names it as its last step. false where the profile does not narrow so from both ends.
  bool counterboredFromBothEnds(const std::vector<Element>& p, const Axis& axis)
  {
    std::vector<std::size_t> bores;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (p[i].kind == Element::cylinder)
        bores.push_back(i);
    if (bores.size() < 3)
      return false;
    std::size_t narrowest = 0;
    for (std::size_t k = 1; k < bores.size(); ++k)
      if (p[bores[k]].radius < p[bores[narrowest]].radius)
        narrowest = k;
    if (narrowest == 0 || narrowest + 1 == bores.size())
      return false;
    for (std::size_t k = 1; k < bores.size(); ++k)
    {
      const double step = p[bores[k]].radius - p[bores[k - 1]].radius;
      if (k <= narrowest ? step > -kLinear : step < kLinear)
        return false;
    }
    const std::size_t    bore     = bores[narrowest];
    std::vector<Element> sides[2] = {{p.begin(), p.begin() + bore + 1},
                                     {p.begin() + bore, p.end()}};
    RoundReading         reads[2];
    for (int k = 0; k < 2; ++k)
    {
      int steps = 0, back = 0;
      if (!readStack(sides[k], k == 0, true, axis, reads[k], steps, back) || back > 0 || steps > 6)
        return false;
      reads[k].className = fmt("STEP%dHOLE", steps);
    }
    const int first = better(reads[1], 0, reads[0], 0) ? 1 : 0;
    for (int k : {first, 1 - first})
    {
      std::vector<Element> own = sides[k];
      if (k != first) // the shared bore is the first hole's
        own.erase(k == 0 ? own.end() - 1 : own.begin());
      std::vector<int> indices;
      for (const Element& e : own)
        indices.insert(indices.end(), e.faces.begin(), e.faces.end());
      RoundFeature feature;
      feature.kind  = RoundKind::throughHole;
      feature.faces = orderedFaces(own, reads[k].frame, axis);
      feature.readings.push_back(std::move(reads[k]));
      record(std::move(feature), indices);
    }
    return true;
  }

  void hole(const std::vector<int>& faceIndices, const std::vector<Element>& p, bool openLow,
            bool openHigh, const Axis& axis)
  {
    const bool through = openLow && openHigh;
    if (through && counterboredFromBothEnds(p, axis))
      return;
    RoundFeature feature;
    struct Read
    {
      RoundReading r;
      int          steps, back;
    };
    std::vector<Read> reads;
    for (bool fromLow : {true, false})
    {
      if ((fromLow && !openLow) || (!fromLow && !openHigh))
        continue;
      Read rd{};
      if (readStack(p, fromLow, through, axis, rd.r, rd.steps, rd.back))
        reads.push_back(std::move(rd));
    }
    if (reads.empty())
      return;
    std::sort(reads.begin(), reads.end(),
              [](const Read& a, const Read& b) { return better(a.r, a.back, b.r, b.back); });
    for (Read& rd : reads)
    {
      RoundReading& r = rd.r;
      if (through)
      {
        // Read from an opening, a stepped hole only narrows: a wider step beyond a narrower one
        // is no step of this reading.
        if (rd.steps > 6 || rd.back > 0)
          continue;
        feature.kind = RoundKind::throughHole;
        r.className  = fmt("STEP%dHOLE", rd.steps);
        continue;
      }
      if (rd.back > 0 || rd.steps > 6)
        continue;
      const bool plain = rd.steps == 1 && r.values.count("ANGLE_TOP_CHAMFER") == 0;
      if (plain)
      {
        // One bore: its depth to the tip's start and its tip.
        const double diameter = r.values["DIAMETER_1"];
        const double depth    = r.values["DEPTH_1"];
        const double angle    = r.values["ANGLE_BOTTOM_1"];
        RoundReading b;
        b.frame  = r.frame;
        b.values = {{"DIAMETER", diameter},
                    {"DEPTH", depth},
                    {"TIP_ANGLE", angle >= 90.0 - 1e-9 ? 180.0 : 2 * angle}};
        b.faces  = {{"FACES_CYLINDER_1", r.faces["FACES_CYLINDER_1"]}};
        const bool pocket =
            m_opt.lengthToDiameterRatio > 0 && depth < m_opt.lengthToDiameterRatio * diameter;
        feature.kind = pocket ? RoundKind::roundPocket : RoundKind::blindHole;
        b.className  = pocket ? "POCKET_ROUND_STRAIGHT" : "HOLE_ROUND_STRAIGHT";
        // A pocket's floor, a hole's drill point; a hole's flat end is only among its faces.
        if (pocket)
        {
          b.faces["FACES_BOTTOM_1"] = r.faces["FACES_BOTTOM"];
          b.values["FLOOR_RADIUS"]  = 0.0;
        }
        else if (angle < 90.0 - 1e-9)
          b.faces["FACES_CONE_1"] = r.faces["FACES_BOTTOM"];
        r = std::move(b);
      }
      else
      {
        feature.kind = RoundKind::blindStack;
        r.className  = fmt("STEP%dPOCKET", rd.steps);
      }
    }
    for (Read& rd : reads)
      if (!rd.r.className.empty())
        feature.readings.push_back(std::move(rd.r));
    if (feature.readings.empty())
      return;
    feature.faces = orderedFaces(p, feature.readings[0].frame, axis);
    record(std::move(feature), faceIndices);
  }

  void bossesOfChain(int c)
  {
    const Kernel::FaceChain& chain = m_g.chains[c];
    const Axis               axis{V(chain.location), V(chain.direction).unit()};
    for (int f : chain.faces)
    {
      const GraphFace& wall = m_g.faces[f];
      if (!free(f) || wall.kind != SurfaceKind::cylinder || wall.hollow)
        continue;
      // The wall's pieces, also those a groove cut across it leaves on its other side.
      std::vector<int> walls, groups{wall.group};
      double           sweep = 0;
      for (std::size_t k = 0; k < groups.size(); ++k)
        for (int g : m_joined[groups[k]])
          if (std::find(groups.begin(), groups.end(), g) == groups.end())
            groups.push_back(g);
      for (int g : groups)
        for (int o : m_g.groups[g])
          if (free(o))
          {
            walls.push_back(o);
            if (g == wall.group)
              sweep += m_g.faces[o].sweep;
          }
      if (sweep < kFullTurn || *std::min_element(walls.begin(), walls.end()) != f)
        continue;
      // The flat top (convex, square, in the chain), straight on the wall or across a chamfer, and
      // the foot: concave edges to faces outside.
      int              top = -1, chamfer = -1;
      std::vector<int> tops; // the top's pieces, where a file split it
      bool             foot = false, other = false;
      double           footT = 0;
      // One more piece of the top: coplanar with the first.
      auto onTop = [&](int t)
      {
        if (top < 0)
          top = t;
        else if (top >= 0 && t != top &&
                 (V(m_g.faces[t].direction).dot(V(m_g.faces[top].direction)) < 1 - 1e-9 ||
                  std::fabs((V(m_g.faces[t].location) - V(m_g.faces[top].location))
                                .dot(V(m_g.faces[top].direction))) > kLinear))
          top = -2;
        if (std::find(tops.begin(), tops.end(), t) == tops.end())
          tops.push_back(t);
      };
      auto flatTop = [&](int face, const Kernel::GraphEdge& e)
      {
        // A plane square to the axis; a piece of a split top need not be bounded by circles.
        return m_g.faces[face].kind == SurfaceKind::plane &&
               std::fabs(std::fabs(V(m_g.faces[face].direction).dot(axis.d)) - 1) < 1e-9 &&
               e.convexity == VK_convexity_convex && free(face);
      };
      for (int w : walls)
        for (int ei : m_g.faces[w].edges)
        {
          const auto& e = m_g.edges[ei];
          const int   o = e.Other(w);
          if (o < 0 || o == chamfer || m_groove[o] ||
              std::find(walls.begin(), walls.end(), o) != walls.end())
            continue;
          if (m_g.faces[o].kind == SurfaceKind::cone && m_g.faces[o].chain == c && free(o) &&
              !m_g.faces[o].hollow && e.convexity == VK_convexity_convex && chamfer < 0)
          {
            chamfer = o;
            for (int ci : m_g.faces[o].edges)
              if (const int t = m_g.edges[ci].Other(o);
                  t >= 0 && t != w && flatTop(t, m_g.edges[ci]))
                onTop(t);
            if (top < 0)
              other = true;
          }
          else if (flatTop(o, e))
            onTop(o);
          else if (e.convexity == VK_convexity_concave && e.curve == CurveKind::circle)
          {
            foot  = true;
            footT = axis.T(V(e.centre));
          }
          else
            other = true;
        }
      if (top < 0 || !foot || other)
        continue;
      const double topT   = axis.T(V(m_g.faces[top].location));
      const V      z      = axis.d * (footT > topT ? 1.0 : -1.0);
      const double height = len(std::fabs(footT - topT));
      RoundReading r;
      r.className          = "BOSS_ROUND_STRAIGHT";
      r.frame              = frameAt(axis, topT, z);
      r.values["DIAMETER"] = len(2 * wall.radius);
      r.values["HEIGHT"]   = height;
      RoundFeature feature;
      feature.kind = RoundKind::boss;
      for (int t : tops)
      {
        feature.faces.push_back(m_g.faces[t].tag);
        r.faces["FACES_TOP_1"].push_back(m_g.faces[t].tag);
      }
      if (chamfer >= 0)
        feature.faces.push_back(m_g.faces[chamfer].tag);
      for (int w : walls)
      {
        feature.faces.push_back(m_g.faces[w].tag);
        r.faces["FACES_CYLINDER_1"].push_back(m_g.faces[w].tag);
      }
      feature.readings.push_back(std::move(r));
      std::vector<int> used = walls;
      used.insert(used.end(), tops.begin(), tops.end());
      if (chamfer >= 0)
        used.push_back(chamfer);
      record(std::move(feature), used);
    }
  }
};
} // namespace

std::vector<RoundFeature> FindRoundFeatures(const Kernel::FaceGraph&  graph,
                                            const RoundFinderOptions& options)
{
  return Finder(graph, options).Run();
}
} // namespace Vorn::Mfg::Core
