#include "kernel/EdgeConvexity.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Curve2d.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

namespace Vorn::Kernel
{
namespace
{
// The edge as it runs in the face's loop (with the face's orientation of it), null when absent.
TopoDS_Edge inFace(const TopoDS_Edge& edge, const TopoDS_Face& face)
{
  for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next())
    if (it.Current().IsSame(edge))
      return TopoDS::Edge(it.Current());
  return {};
}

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
} // namespace Vorn::Kernel
