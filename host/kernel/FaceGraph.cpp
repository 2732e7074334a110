#include "kernel/FaceGraph.h"

#include "kernel/EdgeConvexity.h"
#include "kernel/Registry.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box2d.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax1.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace Vorn::Kernel
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// How far a free-form surface or curve may stray from the canonical one it is taken for, and how
// close two axes must be to count as one (metres, radians).
constexpr double kFitTolerance = 1e-5;
constexpr double kAxisDistance = 1e-5;
constexpr double kAxisAngle    = 1e-5;
constexpr int    kGrid         = 7; // samples per parameter direction of a free-form face
constexpr int    kCurveSamples = 16;

GraphVector toG(const gp_XYZ& v)
{
  return {v.X(), v.Y(), v.Z()};
}
gp_XYZ toX(const GraphVector& v)
{
  return gp_XYZ(v[0], v[1], v[2]);
}

// Eigen decomposition of a symmetric 3x3 matrix (Jacobi); eigenvalues ascending, vectors in rows.
void eigen(double a[3][3], double values[3], gp_XYZ vectors[3])
{
  double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int sweep = 0; sweep < 50; ++sweep)
  {
    const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
    if (off < 1e-300)
      break;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q)
      {
        if (std::fabs(a[p][q]) < 1e-300)
          continue;
        const double theta = 0.5 * (a[q][q] - a[p][p]) / a[p][q];
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 3; ++k)
        {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k)
        {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k)
        {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int i, int j) { return a[i][i] < a[j][j]; });
  for (int i = 0; i < 3; ++i)
  {
    values[i]  = a[order[i]][order[i]];
    vectors[i] = gp_XYZ(v[0][order[i]], v[1][order[i]], v[2][order[i]]);
  }
}

// The circle best through points in a plane square to axis (algebraic fit); false when too few.
bool fitCircle(const std::vector<gp_XYZ>& points, const gp_XYZ& axis, gp_XYZ& centre,
               double& radius)
{
  if (points.size() < 3)
    return false;
  gp_XYZ u       = std::fabs(axis.X()) < 0.9 ? gp_XYZ(1, 0, 0) : gp_XYZ(0, 1, 0);
  u              = (u - axis * u.Dot(axis)).Normalized();
  const gp_XYZ w = axis.Crossed(u);
  const gp_XYZ o = points.front();
  // x^2 + y^2 + D x + E y + F = 0 by least squares.
  double m[3][3] = {}, r[3] = {};
  for (const gp_XYZ& p : points)
  {
    const double x = (p - o).Dot(u), y = (p - o).Dot(w), z = -(x * x + y * y);
    const double row[3] = {x, y, 1.0};
    for (int i = 0; i < 3; ++i)
    {
      for (int j = 0; j < 3; ++j)
        m[i][j] += row[i] * row[j];
      r[i] += row[i] * z;
    }
  }
  // Cramer's rule.
  auto det = [](const double a[3][3])
  {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  if (std::fabs(d) < 1e-300)
    return false;
  double sol[3];
  for (int k = 0; k < 3; ++k)
  {
    double mk[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        mk[i][j] = j == k ? r[i] : m[i][j];
    sol[k] = det(mk) / d;
  }
  const double cx = -sol[0] / 2, cy = -sol[1] / 2;
  const double rr = cx * cx + cy * cy - sol[2];
  if (!(rr > 0))
    return false;
  radius = std::sqrt(rr);
  centre = o + u * cx + w * cy;
  return true;
}

struct Sample
{
  gp_XYZ point, normal;
};

// An edge of a face's loops as the walk over the body meets it, seams and degenerate edges too,
// with its curve in the face's parameters (null when it has none): each is read once per graph.
struct LoopEdge
{
  TopoDS_Edge edge;
  Handle(Geom2d_Curve) pcurve;
  double first = 0.0, last = 0.0;
  int    index = -1; // into FaceGraph::edges; -1 for a seam or degenerate edge
};

// Samples of a face: points of its surface over its parameter box that lie on the face, with the
// outward normals.
std::vector<Sample> sampleFace(const TopoDS_Face& face, const BRepAdaptor_Surface& surface)
{
  double u0, u1, v0, v1;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  std::vector<Sample> samples;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j)
    {
      // The box's own edges too: a cone's apex is only reached there.
      const double u = u0 + (u1 - u0) * i / (kGrid - 1);
      const double v = v0 + (v1 - v0) * j / (kGrid - 1);
      gp_Pnt       p;
      gp_Vec       du, dv;
      surface.D1(u, v, p, du, dv);
      gp_Vec n = du.Crossed(dv);
      if (n.Magnitude() < 1e-14 * (du.Magnitude() + dv.Magnitude() + 1.0))
      {
        samples.push_back({p.XYZ(), gp_XYZ(0, 0, 0)}); // a pole: a place, no normal
        continue;
      }
      n.Normalize();
      if (face.Orientation() == TopAbs_REVERSED)
        n.Reverse();
      samples.push_back({p.XYZ(), n.XYZ()});
    }
  return samples;
}

// Torus from a sampling grid (kGrid by kGrid, one parameter per index): along the tube's circles
// every step of the normal is the step of the point over the minor radius, so in one grid
// direction the ratio is the same everywhere; the points moved by it along their normals lie on
// the circle of the tube's centres, about the axis.
bool recogniseTorus(const std::vector<Sample>& grid, GraphFace& f)
{
  if (grid.size() != static_cast<std::size_t>(kGrid * kGrid))
    return false;
  auto at = [&](int i, int j) -> const Sample& { return grid[i * kGrid + j]; };
  for (int direction = 0; direction < 2; ++direction)
  {
    // The signed minor radius s, p = c + s n, from each step along the direction.
    std::vector<double> steps;
    for (int i = 0; i + (direction == 0 ? 1 : 0) < kGrid; ++i)
      for (int j = 0; j + (direction == 1 ? 1 : 0) < kGrid; ++j)
      {
        const Sample& a = at(i, j);
        const Sample& b = direction == 0 ? at(i + 1, j) : at(i, j + 1);
        if (a.normal.SquareModulus() < 0.5 || b.normal.SquareModulus() < 0.5)
          continue;
        const gp_XYZ dn = b.normal - a.normal, dp = b.point - a.point;
        if (dn.SquareModulus() < 1e-12)
          continue; // where the tube's normal lies along the axis, going round does not turn it //
                    // no turn along this direction: no torus's tube circle
        steps.push_back(dp.Dot(dn) / dn.SquareModulus());
      }
    if (steps.size() < 6)
      continue;
    const double s = steps.front();
    if (std::fabs(s) < kFitTolerance ||
        std::any_of(steps.begin(), steps.end(),
                    [&](double x) { return std::fabs(x - s) > kFitTolerance; }))
      continue;
    std::vector<gp_XYZ> centres;
    gp_XYZ              mean(0, 0, 0);
    for (const Sample& x : grid)
      if (x.normal.SquareModulus() > 0.5)
      {
        centres.push_back(x.point - x.normal * s);
        mean += centres.back();
      }
    mean /= static_cast<double>(centres.size());
    double cov[3][3] = {};
    for (const gp_XYZ& c : centres)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          cov[i][j] += (c - mean).Coord(i + 1) * (c - mean).Coord(j + 1);
    double values[3];
    gp_XYZ vectors[3];
    eigen(cov, values, vectors);
    const gp_XYZ axis = vectors[0].Normalized();
    gp_XYZ       centre;
    double       major = 0.0;
    if (!fitCircle(centres, axis, centre, major) || major < kFitTolerance)
      continue;
    bool ok = true;
    for (const gp_XYZ& c : centres)
    {
      const gp_XYZ d = c - centre;
      ok             = ok && std::fabs(d.Dot(axis)) < kFitTolerance &&
           std::fabs((d - axis * d.Dot(axis)).Modulus() - major) < kFitTolerance;
    }
    if (!ok)
      continue;
    f.kind      = SurfaceKind::torus;
    f.location  = toG(centre + axis * (mean - centre).Dot(axis));
    f.direction = toG(axis);
    f.radius    = major;
    f.semiAngle = std::fabs(s);
    f.freeForm  = true;
    return true;
  }
  return false;
}

// Canonical form of a free-form face: plane, cylinder, torus or cone, when every sample lies on
// one.
void recogniseFreeForm(const std::vector<Sample>& all, GraphFace& f)
{
  std::vector<Sample> s;
  for (const Sample& x : all)
    if (x.normal.SquareModulus() > 0.5)
      s.push_back(x);
  if (s.size() < 6)
    return;
  // Plane: one normal.
  gp_XYZ mean(0, 0, 0), meanN(0, 0, 0);
  for (const Sample& x : s)
  {
    mean += x.point;
    meanN += x.normal;
  }
  mean /= static_cast<double>(s.size());
  meanN /= static_cast<double>(s.size());
  bool planar = meanN.Modulus() > 0.5;
  if (planar)
  {
    const gp_XYZ n = meanN.Normalized();
    for (const Sample& x : s)
      planar = planar && x.normal.Crossed(n).Modulus() < kAxisAngle * 10 &&
               std::fabs((x.point - mean).Dot(n)) < kFitTolerance;
    if (planar)
    {
      f.kind      = SurfaceKind::plane;
      f.location  = toG(mean);
      f.direction = toG(n);
      f.freeForm  = true;
      return;
    }
  }
  // Cylinder: every normal square to the axis; the axis is the direction the normals do not span.
  double nn[3][3] = {};
  for (const Sample& x : s)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        nn[i][j] += x.normal.Coord(i + 1) * x.normal.Coord(j + 1);
  double values[3];
  gp_XYZ vectors[3];
  double copy[3][3];
  std::copy(&nn[0][0], &nn[0][0] + 9, &copy[0][0]);
  eigen(copy, values, vectors);
  {
    const gp_XYZ axis = vectors[0].Normalized();
    bool         ok   = true;
    for (const Sample& x : s)
      ok = ok && std::fabs(x.normal.Dot(axis)) < kAxisAngle * 10;
    std::vector<gp_XYZ> pts;
    for (const Sample& x : s)
      pts.push_back(x.point);
    gp_XYZ centre;
    double radius = 0;
    if (ok && fitCircle(pts, axis, centre, radius))
    {
      for (const Sample& x : s)
      {
        const gp_XYZ d = x.point - centre;
        ok = ok && std::fabs((d - axis * d.Dot(axis)).Modulus() - radius) < kFitTolerance;
      }
      if (ok)
      {
        const gp_XYZ d = s.front().point - centre;
        f.kind         = SurfaceKind::cylinder;
        f.location     = toG(centre + axis * (mean - centre).Dot(axis));
        f.direction    = toG(axis);
        f.radius       = radius;
        f.freeForm     = true;
        (void)d;
        return;
      }
    }
  }
  if (recogniseTorus(all, f))
    return;
  // Cone: the normals lie on a circle of the unit sphere (their plane's normal is the axis) and
  // every tangent plane passes through the apex.
  {
    double cov[3][3] = {};
    for (const Sample& x : s)
    {
      const gp_XYZ d = x.normal - meanN;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          cov[i][j] += d.Coord(i + 1) * d.Coord(j + 1);
    }
    eigen(cov, values, vectors);
    gp_XYZ       axis = vectors[0].Normalized();
    const double c    = meanN.Dot(axis);
    if (std::fabs(c) < 1e-6 || std::fabs(c) > 1 - 1e-6)
      return;
    // Apex: sum n n^T X = sum n (n . p).
    double rhs[3] = {};
    for (const Sample& x : s)
      for (int i = 0; i < 3; ++i)
        rhs[i] += x.normal.Coord(i + 1) * x.normal.Dot(x.point);
    const gp_Mat m(nn[0][0], nn[0][1], nn[0][2], nn[1][0], nn[1][1], nn[1][2], nn[2][0], nn[2][1],
                   nn[2][2]);
    if (std::fabs(m.Determinant()) < 1e-12)
      return;
    const gp_XYZ apex = m.Inverted() * gp_XYZ(rhs[0], rhs[1], rhs[2]);
    // Axis towards the wide end: the side of the samples.
    if ((mean - apex).Dot(axis) < 0)
      axis.Reverse();
    const double semi = std::asin(std::min(1.0, std::fabs(c)));
    for (const Sample& x : s)
    {
      const gp_XYZ d      = x.point - apex;
      const double along  = d.Dot(axis);
      const double across = (d - axis * along).Modulus();
      if (std::fabs(across - along * std::tan(semi)) * std::cos(semi) > kFitTolerance)
        return;
    }
    const double along = (mean - apex).Dot(axis);
    f.kind             = SurfaceKind::cone;
    f.location         = toG(apex + axis * along);
    f.direction        = toG(axis);
    f.radius           = along * std::tan(semi);
    f.semiAngle        = semi;
    f.freeForm         = true;
  }
}

void describeSurface(const TopoDS_Face& face, const BRepAdaptor_Surface& surface,
                     const std::vector<LoopEdge>& loop, GraphFace& f, std::vector<Sample>& samples)
{
  const bool reversed = face.Orientation() == TopAbs_REVERSED;
  switch (surface.GetType())
  {
  case GeomAbs_Plane:
  {
    const gp_Pln pln = surface.Plane();
    gp_Dir       n   = pln.Axis().Direction();
    if (!pln.Position().Direct())
      n.Reverse();
    if (reversed)
      n.Reverse();
    f.kind      = SurfaceKind::plane;
    f.location  = toG(pln.Location().XYZ());
    f.direction = toG(n.XYZ());
    return;
  }
  case GeomAbs_Cylinder:
  {
    const gp_Cylinder c = surface.Cylinder();
    f.kind              = SurfaceKind::cylinder;
    f.location          = toG(c.Location().XYZ());
    f.direction         = toG(c.Axis().Direction().XYZ());
    f.radius            = c.Radius();
    break;
  }
  case GeomAbs_Cone:
  {
    const gp_Cone c = surface.Cone();
    f.kind          = SurfaceKind::cone;
    gp_XYZ axis     = c.Axis().Direction().XYZ();
    double semi     = c.SemiAngle();
    if (semi < 0)
    {
      axis.Reverse();
      semi = -semi;
    }
    f.location  = toG(c.Location().XYZ());
    f.direction = toG(axis);
    f.radius    = c.RefRadius();
    f.semiAngle = semi;
    break;
  }
  case GeomAbs_Sphere:
    f.kind      = SurfaceKind::sphere;
    f.location  = toG(surface.Sphere().Location().XYZ());
    f.direction = toG(surface.Sphere().Position().Direction().XYZ());
    f.radius    = surface.Sphere().Radius();
    break;
  case GeomAbs_Torus:
    f.kind      = SurfaceKind::torus;
    f.location  = toG(surface.Torus().Location().XYZ());
    f.direction = toG(surface.Torus().Axis().Direction().XYZ());
    f.radius    = surface.Torus().MajorRadius();
    f.semiAngle = surface.Torus().MinorRadius();
    break;
  default:
    samples = sampleFace(face, surface);
    recogniseFreeForm(samples, f);
    if (f.kind == SurfaceKind::plane)
      return;
    break;
  }
  if (f.kind == SurfaceKind::other)
    return;
  // Which side the material lies on: a normal that points at the axis makes a hollow. On an
  // analytic cylinder or cone the side is the same everywhere, so one point of an edge tells (the
  // face's parameter box costs a walk over all its edges); on a sphere or torus, the middle of the
  // face.
  if (samples.empty())
  {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    bool   found = false;
    if (f.kind == SurfaceKind::cylinder || f.kind == SurfaceKind::cone)
      for (auto it = loop.begin(); it != loop.end() && !found; ++it)
      {
        if (BRep_Tool::Degenerated(it->edge) || it->pcurve.IsNull() || !std::isfinite(it->first) ||
            !std::isfinite(it->last))
          continue;
        const gp_Pnt2d uv = it->pcurve->Value(0.5 * (it->first + it->last));
        u0 = u1 = uv.X();
        v0 = v1 = uv.Y();
        found   = true;
      }
    if (!found)
      BRepTools::UVBounds(face, u0, u1, v0, v1);
    gp_Pnt p;
    gp_Vec du, dv;
    surface.D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, du, dv);
    gp_Vec n = du.Crossed(dv);
    if (n.Magnitude() > 1e-14)
      samples.push_back({p.XYZ(), (reversed ? n.Reversed() : n).Normalized().XYZ()});
  }
  const gp_XYZ loc = toX(f.location), axis = toX(f.direction);
  double       inward = 0.0;
  for (const Sample& x : samples)
  {
    const gp_XYZ d      = x.point - loc;
    const gp_XYZ radial = d - axis * d.Dot(axis);
    inward += x.normal.Dot(radial);
  }
  f.hollow = inward < 0;
}

// Angle about an axis of the points (2 pi less the largest gap between neighbours).
double sweepOf(std::vector<double> angles)
{
  if (angles.size() < 2)
    return 0.0;
  std::sort(angles.begin(), angles.end());
  double gap = angles.front() + 2 * kPi - angles.back();
  for (std::size_t i = 1; i < angles.size(); ++i)
    gap = std::max(gap, angles[i] - angles[i - 1]);
  return 2 * kPi - gap;
}

void describeCurve(const BRepAdaptor_Curve& c, GraphEdge& e)
{
  const double t0 = c.FirstParameter(), t1 = c.LastParameter();
  e.points = {toG(c.Value(t0).XYZ()), toG(c.Value(0.5 * (t0 + t1)).XYZ()), toG(c.Value(t1).XYZ())};
  switch (c.GetType())
  {
  case GeomAbs_Line:
    e.curve  = CurveKind::line;
    e.centre = toG(c.Line().Location().XYZ());
    e.normal = toG(c.Line().Direction().XYZ());
    return;
  case GeomAbs_Circle:
    e.curve  = CurveKind::circle;
    e.centre = toG(c.Circle().Location().XYZ());
    e.normal = toG(c.Circle().Axis().Direction().XYZ());
    e.radius = c.Circle().Radius();
    return;
  default:
    break;
  }
  std::vector<gp_XYZ> pts;
  for (int i = 0; i <= kCurveSamples; ++i)
    pts.push_back(c.Value(t0 + (t1 - t0) * i / kCurveSamples).XYZ());
  // Line: every point on the chord.
  const gp_XYZ chord = pts.back() - pts.front();
  if (chord.Modulus() > kFitTolerance)
  {
    const gp_XYZ d    = chord.Normalized();
    bool         line = true;
    for (const gp_XYZ& p : pts)
      line = line && (p - pts.front()).Crossed(d).Modulus() < kFitTolerance;
    if (line)
    {
      e.curve  = CurveKind::line;
      e.centre = toG(pts.front());
      e.normal = toG(d);
      return;
    }
  }
  // Circle: the points span a plane and lie round a centre in it.
  gp_XYZ mean(0, 0, 0);
  for (const gp_XYZ& p : pts)
    mean += p;
  mean /= static_cast<double>(pts.size());
  double cov[3][3] = {};
  for (const gp_XYZ& p : pts)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        cov[i][j] += (p - mean).Coord(i + 1) * (p - mean).Coord(j + 1);
  double values[3];
  gp_XYZ vectors[3];
  eigen(cov, values, vectors);
  const gp_XYZ n = vectors[0].Normalized();
  gp_XYZ       centre;
  double       radius = 0;
  if (!fitCircle(pts, n, centre, radius))
    return;
  for (const gp_XYZ& p : pts)
    if (std::fabs((p - centre).Dot(n)) > kFitTolerance ||
        std::fabs((p - centre).Modulus() - radius) > kFitTolerance)
      return;
  e.curve  = CurveKind::circle;
  e.centre = toG(centre);
  e.normal = toG(n);
  e.radius = radius;
}

bool isRevolved(const GraphFace& f)
{
  return f.kind == SurfaceKind::cylinder || f.kind == SurfaceKind::cone ||
         f.kind == SurfaceKind::sphere || f.kind == SurfaceKind::torus;
}

bool sameAxis(const GraphVector& p1, const GraphVector& d1, const GraphVector& p2,
              const GraphVector& d2)
{
  const gp_XYZ a = toX(d1), b = toX(d2);
  if (a.Crossed(b).Modulus() > kAxisAngle)
    return false;
  const gp_XYZ d = toX(p2) - toX(p1);
  return (d - a * d.Dot(a)).Modulus() < kAxisDistance;
}

bool sameSurface(const GraphFace& a, const GraphFace& b)
{
  if (a.kind != b.kind || a.kind == SurfaceKind::other)
    return false;
  if (a.kind == SurfaceKind::plane)
  {
    const gp_XYZ na = toX(a.direction), nb = toX(b.direction);
    return na.Dot(nb) > 1 - kAxisAngle &&
           std::fabs((toX(b.location) - toX(a.location)).Dot(na)) < kAxisDistance;
  }
  if (!sameAxis(a.location, a.direction, b.location, b.direction) || a.hollow != b.hollow)
    return false;
  if (a.kind == SurfaceKind::cone)
  {
    // Same apex and angle.
    auto apex = [](const GraphFace& f)
    { return toX(f.location) - toX(f.direction) * (f.radius / std::tan(f.semiAngle)); };
    return toX(a.direction).Dot(toX(b.direction)) > 0 &&
           std::fabs(a.semiAngle - b.semiAngle) < kAxisAngle &&
           (apex(a) - apex(b)).Modulus() < kAxisDistance;
  }
  return std::fabs(a.radius - b.radius) < kAxisDistance &&
         std::fabs(a.semiAngle - b.semiAngle) < kAxisDistance;
}

// Whether a plane is bounded only by circles about one axis (then that axis is the first circle's).
bool circlesAboutOneAxis(const FaceGraph& g, const GraphFace& plane)
{
  if (plane.kind != SurfaceKind::plane || plane.edges.empty())
    return false;
  const GraphEdge& first = g.edges[plane.edges.front()];
  for (int ei : plane.edges)
  {
    const GraphEdge& e = g.edges[ei];
    if (e.curve != CurveKind::circle || !sameAxis(first.centre, first.normal, e.centre, e.normal))
      return false;
  }
  return true;
}

// A plane square to the axis of a revolved face, bounded only by circles about that axis.
bool squarePlaneAbout(const FaceGraph& g, const GraphFace& plane, bool circles,
                      const GraphFace& revolved)
{
  if (!circles)
    return false;
  const GraphEdge& first = g.edges[plane.edges.front()];
  return toX(plane.direction).Crossed(toX(revolved.direction)).Modulus() <= kAxisAngle &&
         sameAxis(revolved.location, revolved.direction, first.centre, first.normal);
}

struct UnionFind
{
  std::vector<int> parent;
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int Find(int i)
  {
    while (parent[i] != i)
      i = parent[i] = parent[parent[i]];
    return i;
  }
  void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

// The box of a face's parameters, as BRepTools::UVBounds gives it, without bounding each straight
// edge's curve: the faces of holes and blends are bounded by lines in their parameters (circles
// about the axis, lines along it), whose ends are their box.
void parameterBox(const TopoDS_Face& face, const std::vector<LoopEdge>& loop, double& u0,
                  double& u1, double& v0, double& v1)
{
  Bnd_Box2d box;
  for (const LoopEdge& l : loop)
  {
    if (l.pcurve.IsNull())
      continue;
    Handle(Geom2d_Curve) basis = l.pcurve;
    while (basis->IsKind(STANDARD_TYPE(Geom2d_TrimmedCurve)))
      basis = Handle(Geom2d_TrimmedCurve)::DownCast(basis)->BasisCurve();
    if (basis->IsKind(STANDARD_TYPE(Geom2d_Line)) && std::isfinite(l.first) &&
        std::isfinite(l.last))
    {
      box.Add(l.pcurve->Value(l.first));
      box.Add(l.pcurve->Value(l.last));
    }
    else
      BRepTools::AddUVBounds(face, l.edge, box);
  }
  if (box.IsVoid())
  {
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    return;
  }
  box.Get(u0, v0, u1, v1);
}

std::shared_ptr<FaceGraph> build(tag_t body, const Entity& entity, const BodyTopology& topology)
{
  Registry&  reg   = Registry::Get();
  auto       graph = std::make_shared<FaceGraph>();
  FaceGraph& g     = *graph;
  g.body           = body;
  (void)entity;
  const std::size_t                nf        = topology.faces.size();
  std::unordered_map<tag_t, int>&  faceIndex = g.faceIndex;
  std::vector<std::vector<Sample>> samples(nf);
  std::vector<std::vector<double>> angles(nf);
  // Each face, its surface and its loops are read once here and shared by every step below.
  std::vector<TopoDS_Face>           shapes(nf);
  std::vector<BRepAdaptor_Surface>   surfaces;
  std::vector<std::vector<LoopEdge>> loops(nf);
  surfaces.reserve(nf);
  g.faces.resize(nf);
  g.edges.resize(topology.edges.size());
  // The faces along each visible edge in the order of the body's faces (as the topology lists
  // them), and where the edge runs in each one's loop; a face meets an edge once however often
  // its loops pass it.
  struct Side
  {
    int face = -1, loop = -1;
  };
  std::vector<std::array<Side, 2>> sides(topology.edges.size());
  std::vector<int>                 faceCount(topology.edges.size(), 0);
  std::vector<bool>                seamed(nf, false);
  for (std::size_t i = 0; i < nf; ++i)
  {
    GraphFace& f = g.faces[i];
    f.tag        = topology.faces[i];
    faceIndex.emplace(f.tag, static_cast<int>(i));
    shapes[i] = TopoDS::Face(reg.Require(f.tag).shape);
    surfaces.emplace_back(shapes[i], false);
    for (TopExp_Explorer it(shapes[i], TopAbs_EDGE); it.More(); it.Next())
    {
      LoopEdge l;
      l.edge   = TopoDS::Edge(it.Current());
      l.pcurve = BRep_Tool::CurveOnSurface(l.edge, shapes[i], l.first, l.last);
      if (const tag_t* t = topology.index.Seek(l.edge))
        l.index = topology.PositionOf(*t);
      loops[i].push_back(l);
    }
    describeSurface(shapes[i], surfaces[i], loops[i], f, samples[i]);
    f.axialLow   = std::numeric_limits<double>::infinity();
    f.axialHigh  = -std::numeric_limits<double>::infinity();
    const int fi = static_cast<int>(i);
    for (std::size_t k = 0; k < loops[i].size(); ++k)
    {
      const LoopEdge& l = loops[i][k];
      // A free-form face with a seam closes round its surface (an analytic one tells by its
      // parameter range); the seam is no edge of the graph.
      const bool seam = f.freeForm && BRep_Tool::IsClosed(l.edge, shapes[i]);
      seamed[i]       = seamed[i] || seam;
      if (l.index < 0)
        continue;
      auto& around = sides[l.index];
      int   slot   = -1;
      if (faceCount[l.index] > 0 && around[0].face == fi)
        slot = 0;
      else if (faceCount[l.index] > 1 && around[1].face == fi)
        slot = 1;
      else
      {
        slot = faceCount[l.index]++;
        if (slot < 2)
          around[slot].face = fi;
      }
      if (slot < 2 && !seam && around[slot].loop < 0)
        around[slot].loop = static_cast<int>(k);
    }
  }
  // Extent and sweep of a revolved face from points on it.
  auto addPoint = [&](int fi, const gp_XYZ& p)
  {
    GraphFace& f = g.faces[fi];
    if (!isRevolved(f))
      return;
    const gp_XYZ axis = toX(f.direction), d = p - toX(f.location);
    const double along = d.Dot(axis);
    f.axialLow         = std::min(f.axialLow, along);
    f.axialHigh        = std::max(f.axialHigh, along);
    if (f.freeForm)
    {
      gp_XYZ u       = std::fabs(axis.X()) < 0.9 ? gp_XYZ(1, 0, 0) : gp_XYZ(0, 1, 0);
      u              = (u - axis * u.Dot(axis)).Normalized();
      const gp_XYZ w = axis.Crossed(u), radial = d - axis * along;
      if (radial.Modulus() > 1e-12)
        angles[fi].push_back(std::atan2(radial.Dot(w), radial.Dot(u)) + kPi);
    }
  };
  for (std::size_t i = 0; i < topology.edges.size(); ++i)
  {
    GraphEdge& e                 = g.edges[i];
    e.tag                        = topology.edges[i];
    const TopoDS_Edge       edge = TopoDS::Edge(reg.Require(e.tag).shape);
    const BRepAdaptor_Curve c(edge);
    describeCurve(c, e);
    const auto& around = sides[i];
    for (std::size_t k = 0; k < 2 && around[k].face >= 0; ++k)
    {
      const int fi = around[k].face;
      e.faces[k]   = fi;
      g.faces[fi].edges.push_back(static_cast<int>(i));
      for (const GraphVector& p : e.points)
        addPoint(fi, toX(p));
      if (g.faces[fi].freeForm && e.curve != CurveKind::line)
        for (int s = 1; s < kCurveSamples; s += 2)
          addPoint(fi, c.Value(c.FirstParameter() +
                               (c.LastParameter() - c.FirstParameter()) * s / kCurveSamples)
                           .XYZ());
    }
    if (faceCount[i] == 2)
    {
      auto side = [&](const Side& s)
      {
        EdgeInFace in;
        in.face    = &shapes[s.face];
        in.surface = &surfaces[s.face];
        if (s.loop >= 0)
        {
          in.edge   = loops[s.face][s.loop].edge;
          in.pcurve = loops[s.face][s.loop].pcurve;
        }
        return in;
      };
      e.convexity = EdgeConvexity(c, side(around[0]), side(around[1]));
    }
  }
  for (std::size_t i = 0; i < g.faces.size(); ++i)
  {
    GraphFace& f = g.faces[i];
    if (!isRevolved(f))
    {
      f.axialLow = f.axialHigh = 0.0;
      continue;
    }
    for (const Sample& s : samples[i])
      addPoint(static_cast<int>(i), s.point);
    if (f.freeForm)
      f.sweep = seamed[i] ? 2 * kPi : sweepOf(angles[i]);
    else
    {
      double u0, u1, v0, v1;
      parameterBox(shapes[i], loops[i], u0, u1, v0, v1);
      f.sweep = std::min(2 * kPi, u1 - u0);
      // Along the axis the second parameter runs straight (a cone's along its generator), so the
      // extent is exact also where no edge marks it (the tip of a cone).
      const BRepAdaptor_Surface& surface = surfaces[i];
      double                     scale   = 0.0;
      if (surface.GetType() == GeomAbs_Cylinder)
        scale = 1.0;
      else if (surface.GetType() == GeomAbs_Cone)
        scale = std::fabs(std::cos(surface.Cone().SemiAngle())) *
                (surface.Cone().SemiAngle() < 0 ? -1.0 : 1.0);
      if (scale != 0.0)
      {
        f.axialLow  = std::min(v0 * scale, v1 * scale);
        f.axialHigh = std::max(v0 * scale, v1 * scale);
      }
    }
    if (!std::isfinite(f.axialLow))
      f.axialLow = f.axialHigh = 0.0;
  }
  // Groups: faces of one surface that meet along an edge.
  UnionFind groups(g.faces.size());
  for (const GraphEdge& e : g.edges)
    if (e.faces[1] >= 0 && sameSurface(g.faces[e.faces[0]], g.faces[e.faces[1]]))
      groups.Join(e.faces[0], e.faces[1]);
  std::map<int, int> groupOf;
  for (std::size_t i = 0; i < g.faces.size(); ++i)
  {
    const auto [it, added] = groupOf.emplace(groups.Find(static_cast<int>(i)), g.groups.size());
    if (added)
      g.groups.emplace_back();
    g.faces[i].group = it->second;
    g.groups[it->second].push_back(static_cast<int>(i));
  }
  // Chains: revolved faces about one axis that meet, directly or across a square plane.
  UnionFind         chains(g.faces.size());
  std::vector<bool> inChain(g.faces.size(), false);
  std::vector<bool> circles(g.faces.size(), false);
  for (std::size_t i = 0; i < g.faces.size(); ++i)
    circles[i] = circlesAboutOneAxis(g, g.faces[i]);
  for (const GraphEdge& e : g.edges)
  {
    if (e.faces[1] < 0)
      continue;
    const GraphFace& a    = g.faces[e.faces[0]];
    const GraphFace& b    = g.faces[e.faces[1]];
    bool             join = false;
    if (isRevolved(a) && isRevolved(b))
      join = sameAxis(a.location, a.direction, b.location, b.direction);
    else if (isRevolved(a))
      join = squarePlaneAbout(g, b, circles[e.faces[1]], a);
    else if (isRevolved(b))
      join = squarePlaneAbout(g, a, circles[e.faces[0]], b);
    if (join)
    {
      chains.Join(e.faces[0], e.faces[1]);
      inChain[e.faces[0]] = inChain[e.faces[1]] = true;
    }
  }
  for (std::size_t i = 0; i < g.faces.size(); ++i)
    if (isRevolved(g.faces[i]))
      inChain[i] = true;
  std::map<int, int> chainOf;
  for (std::size_t i = 0; i < g.faces.size(); ++i)
  {
    if (!inChain[i])
      continue;
    const auto [it, added] = chainOf.emplace(chains.Find(static_cast<int>(i)), g.chains.size());
    if (added)
      g.chains.emplace_back();
    g.faces[i].chain = it->second;
    g.chains[it->second].faces.push_back(static_cast<int>(i));
  }
  for (FaceChain& c : g.chains)
  {
    for (int fi : c.faces)
      if (isRevolved(g.faces[fi]))
      {
        c.location  = g.faces[fi].location;
        c.direction = g.faces[fi].direction;
        break;
      }
    for (int fi : c.faces)
      for (int ei : g.faces[fi].edges)
      {
        const int other = g.edges[ei].Other(fi);
        if (other >= 0 && g.faces[other].chain != g.faces[fi].chain &&
            std::find(c.ends.begin(), c.ends.end(), other) == c.ends.end())
          c.ends.push_back(other);
      }
  }
  return graph;
}

struct CacheEntry
{
  std::weak_ptr<const BodyTopology> topology;
  TopoDS_Shape                      shape;
  std::shared_ptr<const FaceGraph>  graph;
};
std::unordered_map<tag_t, CacheEntry>& cache()
{
  static std::unordered_map<tag_t, CacheEntry> entries;
  return entries;
}
} // namespace

int FaceGraph::FaceIndex(tag_t face) const
{
  if (!faceIndex.empty())
  {
    const auto it = faceIndex.find(face);
    return it == faceIndex.end() ? -1 : it->second;
  }
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i].tag == face)
      return static_cast<int>(i);
  return -1;
}

int MakeFaceGraph(tag_t body, std::shared_ptr<const FaceGraph>& graph)
{
  return Guard("MakeFaceGraph",
               [&]
               {
                 const Entity& entity = Registry::Get().Require(body, QB_CLASS_body);
                 int           type   = 0;
                 if (QB_BODY_ask_type(body, &type) != 0 || type != QB_BODY_type_solid)
                   Fail(QB_ERROR_wrong_class, "the body is not a solid", body);
                 graph = build(body, entity, Registry::Get().Topology(body));
               });
}

void ClearFaceGraphs()
{
  cache().clear();
}

int AskFaceGraph(tag_t body, std::shared_ptr<const FaceGraph>& graph)
{
  return Guard("AskFaceGraph",
               [&]
               {
                 const Entity& entity  = Registry::Get().Require(body, QB_CLASS_body);
                 auto&         entries = cache();
                 // Drop the graphs of bodies that are gone or changed.
                 for (auto it = entries.begin(); it != entries.end();)
                   it = it->second.topology.expired() ? entries.erase(it) : std::next(it);
                 const auto it = entries.find(body);
                 if (it != entries.end() && it->second.topology.lock() == entity.topology &&
                     it->second.shape.IsEqual(entity.shape))
                 {
                   graph = it->second.graph;
                   return;
                 }
                 // A kept graph is of a body that was a solid and has not changed since.
                 int type = 0;
                 if (QB_BODY_ask_type(body, &type) != 0 || type != QB_BODY_type_solid)
                   Fail(QB_ERROR_wrong_class, "the body is not a solid", body);
                 const BodyTopology& topology = Registry::Get().Topology(body);
                 graph                        = build(body, entity, topology);
                 entries[body]                = CacheEntry{entity.topology, entity.shape, graph};
               });
}
} // namespace Vorn::Kernel
