#include "fbm/HoleSegmentFinder.h"

#include "kernel/FaceGraph.h"
#include "kernel/vk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace Vorn::Mfg::Core
{
namespace
{
using Kernel::cross;
using Kernel::dot;
using Kernel::FaceGraph;
using Kernel::GraphFace;
using Kernel::GraphVector;
using Kernel::minus;
using Kernel::norm;
using Kernel::scaled;
using Kernel::SurfaceKind;

constexpr double      kPi        = 3.14159265358979323846;
constexpr double      kDegrees   = 180.0 / kPi;
constexpr double      kLinear    = 1e-7; // metres
constexpr double      kAngular   = 1e-6;
constexpr std::size_t kMostFaces = 12;

// Distance of a point from the axis through o along unit d.
double offAxis(const GraphVector& p, const GraphVector& o, const GraphVector& d)
{
  const GraphVector v = minus(p, o);
  return norm(minus(v, scaled(d, dot(v, d))));
}

// The frame of a reading at axial place t, z along the drill's travel (x as the hole finder
// chooses it: the world x made square to z, or the world y when z runs along x).
RoundFrame frameAt(const GraphVector& o, const GraphVector& d, double t, double sign, double scale)
{
  const GraphVector z = scaled(d, sign);
  GraphVector       x = minus(GraphVector{1, 0, 0}, scaled(z, z[0]));
  if (norm(x) < 1e-6)
    x = minus(GraphVector{0, 1, 0}, scaled(z, z[1]));
  x = scaled(x, 1.0 / norm(x));
  RoundFrame        frame;
  const GraphVector origin =
      scaled(GraphVector{o[0] + d[0] * t, o[1] + d[1] * t, o[2] + d[2] * t}, scale);
  frame.origin        = {origin[0], origin[1], origin[2]};
  frame.x             = {x[0], x[1], x[2]};
  const GraphVector y = cross(z, x);
  frame.y             = {y[0], y[1], y[2]};
  frame.z             = {z[0], z[1], z[2]};
  return frame;
}
} // namespace

std::vector<RoundFeature> FindHoleSegmentVolumes(const FaceGraph&          graph,
                                                 const RoundFinderOptions& options)
{
  std::vector<RoundFeature> none;
  // A drill's volume has a handful of faces (a wall perhaps in halves, a point, flat ends): a
  // part's body is turned away before anything is measured.
  if (graph.faces.size() < 2 || graph.faces.size() > kMostFaces)
    return none;
  // Every edge bounds the solid from outside (or joins the halves of one surface).
  for (const auto& edge : graph.edges)
    if (edge.convexity != VK_convexity_convex && edge.convexity != VK_convexity_smooth)
      return none;
  if (!options.faces.empty())
  {
    const std::set<tag_t> allowed(options.faces.begin(), options.faces.end());
    for (const GraphFace& f : graph.faces)
      if (allowed.count(f.tag) == 0)
        return none;
  }

  const GraphFace* axisFace = nullptr;
  for (const GraphFace& f : graph.faces)
    if (f.kind == SurfaceKind::cylinder)
    {
      axisFace = &f;
      break;
    }
  if (axisFace == nullptr)
    return none;
  const GraphVector o = axisFace->location, d = axisFace->direction;
  const double      radius = axisFace->radius;

  double cylLow = std::numeric_limits<double>::infinity(), cylHigh = -cylLow;
  double sweep  = 0.0;
  int    planes = 0;
  struct Point
  {
    bool   found = false;
    double angle = 0.0; // full angle, degrees
    double far   = 0.0; // axial place of its narrow end
  } point;
  double coneLow = std::numeric_limits<double>::infinity(), coneHigh = -coneLow;
  for (const GraphFace& f : graph.faces)
  {
    if (f.kind == SurfaceKind::plane)
    {
      if (std::fabs(std::fabs(dot(f.direction, d)) - 1.0) > kAngular)
        return none;
      ++planes;
      continue;
    }
    if (f.kind != SurfaceKind::cylinder && f.kind != SurfaceKind::cone)
      return none;
    const double along = dot(f.direction, d);
    if (f.hollow || std::fabs(std::fabs(along) - 1.0) > kAngular ||
        offAxis(f.location, o, d) > kLinear)
      return none;
    const double t0 = dot(minus(f.location, o), d), s = along > 0 ? 1.0 : -1.0;
    const double a = t0 + s * f.axialLow, b = t0 + s * f.axialHigh;
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (f.kind == SurfaceKind::cylinder)
    {
      if (std::fabs(f.radius - radius) > kLinear)
        return none;
      cylLow  = std::min(cylLow, lo);
      cylHigh = std::max(cylHigh, hi);
      sweep += f.sweep;
    }
    else
    {
      // One point, its narrow end away from the cylinder.
      if (point.found)
        return none;
      point.found = true;
      point.angle = 2.0 * f.semiAngle * kDegrees;
      point.far   = s > 0 ? lo : hi; // the cone widens along its direction
      coneLow     = lo;
      coneHigh    = hi;
    }
  }
  if (sweep < 2 * kPi * (1 - 1e-6) || cylHigh - cylLow <= kLinear)
    return none;
  // The point sits on one end of the cylinder; a flat end closes each end it leaves open.
  bool pointAtHigh = false;
  if (point.found)
  {
    if (std::fabs(coneLow - cylHigh) <= kLinear && point.far > cylHigh)
      pointAtHigh = true;
    else if (!(std::fabs(coneHigh - cylLow) <= kLinear && point.far < cylLow))
      return none;
  }
  const double scale = options.kernelToPart;
  RoundFeature feature;
  for (const GraphFace& f : graph.faces)
    feature.faces.push_back(f.tag);
  for (const bool fromLow : {true, false})
  {
    // A pointed segment reads from its flat end only.
    if (point.found && fromLow != pointAtHigh)
      continue;
    RoundReading r;
    r.className            = "ZQHOLE-SEGMENT";
    r.frame                = frameAt(o, d, fromLow ? cylLow : cylHigh, fromLow ? 1.0 : -1.0, scale);
    r.values["DIAMETER"]   = 2 * radius * scale;
    r.values["Diameter_1"] = 2 * radius * scale;
    r.values["DEPTH"]      = (cylHigh - cylLow) * scale;
    r.values["TIP_ANGLE"]  = point.found ? point.angle : 180.0;
    feature.readings.push_back(std::move(r));
  }
  if (planes < (point.found ? 1 : 2))
    return none;
  return {feature};
}
} // namespace Vorn::Mfg::Core
