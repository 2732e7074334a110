/*
 * Tells how two faces meet along an edge by comparing their outward normals there: the sign of (n1
 * x n2) . tangent separates convex from concave. The tangent follows the first face's loop, so
 * each edge must carry the orientation its own face gives it. The convexity code is taken at the
 * middle of the edge alone, while the shape classification also samples near both ends and, where
 * the faces are tangent, measures how they bend. One parameter serves the 3D curve and both
 * pcurves, so these must run in step.
 */
#include "kernel/EdgeConvexity.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Curve2d.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

#include <algorithm>

namespace Vorn::Kernel
{
namespace
{
// The edge as it runs in the face's loop (with the face's orientation of it), null when absent.
TopoDS_Edge inFace(const TopoDS_Edge& edge, const TopoDS_Face& face)
{
  // IsSame ignores orientation, so the match comes back as the explorer composed it with the
  // face's own orientation, which the tangent's direction relies on.
  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next())
    if (it.Current().IsSame(edge))
      return TopoDS::Edge(it.Current());
  return {};
}

// The normal is du x dv at the pcurve's point for t, turned round for a reversed face. It fails
// where the derivatives vanish or are parallel, as at a cone's apex, since no direction can be
// normalized there.
bool outwardNormal(const TopoDS_Face& face, const TopoDS_Edge& edge, double t, gp_Vec& normal)
{
  BRepAdaptor_Curve2d pcurve(edge, face);
  const gp_Pnt2d      uv = pcurve.Value(t);
  BRepAdaptor_Surface surface(face, false);
  gp_Pnt              p;
  gp_Vec              du, dv;
  surface.D1(uv.X(), uv.Y(), p, du, dv);
  normal = du.Crossed(dv);
  if (normal.Magnitude() < 1e-14)
    return false;
  normal.Normalize();
  if (face.Orientation() == TopAbs_REVERSED)
    normal.Reverse();
  return true;
}

// What one face does a small step into it from the edge point p: its surface point there, measured
// along the outward normal n. The face lies to the left of the edge as its loop runs (seen from
// outside), so the step goes along n x tangent.
bool bendAway(const TopoDS_Face& face, const gp_Pnt& p, const gp_Vec& n, const gp_Vec& tangent,
              double step, double& height)
{
  gp_Vec inward = n.Crossed(tangent);
  if (inward.Magnitude() < 1e-14)
    return false;
  inward.Normalize();
  // The projection goes to the whole underlying surface, so the face's boundaries do not limit it.
  // A positive height means the face rises above its tangent plane, a negative one that it falls
  // away.
  GeomAPI_ProjectPointOnSurf projection(p.Translated(step * inward), BRep_Tool::Surface(face));
  if (!projection.IsDone() || projection.NbPoints() == 0)
    return false;
  height = gp_Vec(p, projection.NearestPoint()).Dot(n);
  return true;
}

struct Sample
{
  EdgeShape::Kind kind   = EdgeShape::kUnknown;
  bool            convex = false;
};

// Judges one point, at the given fraction of the first edge's parameter range. The sample stays
// unknown if the tangent vanishes or either normal cannot be had.
Sample sampleAt(const TopoDS_Edge& inFirst, const TopoDS_Face& first, const TopoDS_Edge& inSecond,
                const TopoDS_Face& second, double fraction)
{
  BRepAdaptor_Curve c(inFirst);
  const double      t = c.FirstParameter() + fraction * (c.LastParameter() - c.FirstParameter());
  gp_Pnt            p;
  gp_Vec            tangent;
  c.D1(t, p, tangent);
  if (tangent.Magnitude() < 1e-14)
    return {};
  tangent.Normalize();
  if (inFirst.Orientation() == TopAbs_REVERSED)
    tangent.Reverse();
  gp_Vec n1, n2;
  if (!outwardNormal(first, inFirst, t, n1) || !outwardNormal(second, inSecond, t, n2))
    return {};
  // Both normals have unit length, so the magnitude is the sine of the angle between them. On a
  // box, top normal (0,0,1), front normal (0,-1,0) and top loop tangent (1,0,0) give the cross
  // product (1,0,0) and a dot product of 1: convex.
  const gp_Vec cross = n1.Crossed(n2);
  if (cross.Magnitude() >= kSmoothAngle)
    return {EdgeShape::kSharp, cross.Dot(tangent) > 0.0};
  // A small sine also fits normals that point opposite ways; the dot product tells a knife edge
  // from tangent faces.
  if (n1.Dot(n2) < 0.0)
    return {EdgeShape::kKnife, false};
  // Tangent faces: the second face runs the edge the other way in its loop. The step is a small
  // share of the edge's length so that it stays on both faces; faces that do not bend count convex.
  const double step = std::max(1e-9, 1e-3 * GCPnts_AbscissaPoint::Length(c));
  double       h1 = 0.0, h2 = 0.0;
  if (!bendAway(first, p, n1, tangent, step, h1) || !bendAway(second, p, n1, -tangent, step, h2))
    return {EdgeShape::kSmooth, true};
  // With an edge of length 10 the step is 0.01; a plane running into a convex cylinder of radius 5
  // gives about 0 - 0.00001, below the limit of 1e-9, so convex. The same cylinder curving upwards
  // gives +0.00001: concave.
  const double bend = h1 + h2;
  return {EdgeShape::kSmooth, bend <= 1e-7 * step};
}
} // namespace

int EdgeConvexity(const TopoDS_Edge& edge, const TopoDS_Face& first, const TopoDS_Face& second)
{
  return EdgeConvexity(inFace(edge, first), first, inFace(edge, second), second);
}

int EdgeConvexity(const TopoDS_Edge& inFirst, const TopoDS_Face& first, const TopoDS_Edge& inSecond,
                  const TopoDS_Face& second)
{
  if (inFirst.IsNull() || inSecond.IsNull() || BRep_Tool::Degenerated(inFirst))
    return VK_convexity_unknown;
  double first3d = 0.0, last3d = 0.0;
  if (BRep_Tool::Curve(inFirst, first3d, last3d).IsNull())
    return VK_convexity_unknown;
  BRepAdaptor_Curve c(inFirst);
  const double      t = 0.5 * (c.FirstParameter() + c.LastParameter());
  gp_Pnt            p;
  gp_Vec            tangent;
  c.D1(t, p, tangent);
  // The tangent is not normalized, as only the sign of its dot product is used.
  if (inFirst.Orientation() == TopAbs_REVERSED)
    tangent.Reverse();
  gp_Vec n1, n2;
  if (!outwardNormal(first, inFirst, t, n1) || !outwardNormal(second, inSecond, t, n2))
    return VK_convexity_unknown;
  const gp_Vec cross = n1.Crossed(n2);
  if (cross.Magnitude() < kSmoothAngle && n1.Dot(n2) > 0.0)
    return VK_convexity_smooth;
  return cross.Dot(tangent) > 0 ? VK_convexity_convex : VK_convexity_concave;
}

// Gives the same midpoint answer from adaptors the caller already holds. The curve must be that of
// the first edge, and each side's surface and face must be set, because only edges and pcurves are
// tested for null.
int EdgeConvexity(const BRepAdaptor_Curve& c, const EdgeInFace& first, const EdgeInFace& second)
{
  if (first.edge.IsNull() || second.edge.IsNull() || first.pcurve.IsNull() ||
      second.pcurve.IsNull() || BRep_Tool::Degenerated(first.edge))
    return VK_convexity_unknown;
  double first3d = 0.0, last3d = 0.0;
  if (BRep_Tool::Curve(first.edge, first3d, last3d).IsNull())
    return VK_convexity_unknown;
  const double t = 0.5 * (c.FirstParameter() + c.LastParameter());
  gp_Pnt       p;
  gp_Vec       tangent;
  c.D1(t, p, tangent);
  if (first.edge.Orientation() == TopAbs_REVERSED)
    tangent.Reverse();
  auto normalOf = [t](const EdgeInFace& side, gp_Vec& normal)
  {
    const gp_Pnt2d uv = side.pcurve->Value(t);
    gp_Pnt         at;
    gp_Vec         du, dv;
    side.surface->D1(uv.X(), uv.Y(), at, du, dv);
    normal = du.Crossed(dv);
    if (normal.Magnitude() < 1e-14)
      return false;
    normal.Normalize();
    if (side.face->Orientation() == TopAbs_REVERSED)
      normal.Reverse();
    return true;
  };
  gp_Vec n1, n2;
  if (!normalOf(first, n1) || !normalOf(second, n2))
    return VK_convexity_unknown;
  const gp_Vec cross = n1.Crossed(n2);
  if (cross.Magnitude() < kSmoothAngle && n1.Dot(n2) > 0.0)
    return VK_convexity_smooth;
  return cross.Dot(tangent) > 0 ? VK_convexity_convex : VK_convexity_concave;
}

EdgeShape ClassifyEdgeShape(const TopoDS_Edge& edge, const TopoDS_Face& first,
                            const TopoDS_Face& second)
{
  const TopoDS_Edge inFirst  = inFace(edge, first);
  const TopoDS_Edge inSecond = inFace(edge, second);
  double            a = 0.0, b = 0.0;
  if (inFirst.IsNull() || inSecond.IsNull() || BRep_Tool::Degenerated(inFirst) ||
      BRep_Tool::Curve(inFirst, a, b).IsNull())
    return {};
  const Sample middle = sampleAt(inFirst, first, inSecond, second, 0.5);
  if (middle.kind == EdgeShape::kUnknown)
    return {};
  EdgeShape shape{middle.kind, middle.convex};
  // The ends can only turn the kind to mixed; the convex flag stays the middle's. An end that is
  // unknown or a knife has no say, and a sharp end beside a smooth middle changes nothing while
  // both agree on convexity.
  for (const double fraction : {0.1, 0.9})
  {
    const Sample end = sampleAt(inFirst, first, inSecond, second, fraction);
    if (end.kind != EdgeShape::kUnknown && end.kind != EdgeShape::kKnife &&
        middle.kind != EdgeShape::kKnife && end.convex != middle.convex)
      shape.kind = EdgeShape::kMixed;
  }
  return shape;
}
} // namespace Vorn::Kernel
