#pragma once
// The convexity of an edge between its two faces (private to host/kernel: it speaks Open CASCADE).
//
// One code answers both vkcnvx and the face graph of a body, so a feature and the query of a single
// edge never disagree. The edge is judged at the middle of its curve: the faces' outward normals
// there, crossed in the order of the first face, against the edge's direction in that face's loop.
// Normals closer than kSmoothAngle (radians) make the edge smooth (tangent faces, split surfaces).

#include "kernel/vk.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <Geom2d_Curve.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

namespace Vorn::Kernel
{
inline constexpr double kSmoothAngle = 1e-7;

// VK_convexity_convex, _concave or _smooth; VK_convexity_unknown when the edge has no curve or is
// not in both faces.
int EdgeConvexity(const TopoDS_Edge& edge, const TopoDS_Face& first, const TopoDS_Face& second);
// The same for an edge given as it runs in each face's loop (a walk over a face's loop finds it so,
// with no search).
int EdgeConvexity(const TopoDS_Edge& inFirst, const TopoDS_Face& first, const TopoDS_Edge& inSecond,
                  const TopoDS_Face& second);

// One side of an edge as a walk over a whole body already holds it: the edge as it runs in the
// face's loop, the face with its surface, and the edge's curve in the face's parameters (null when
// it has none). Pointers are borrowed for the call.
struct EdgeInFace
{
  TopoDS_Edge                edge;
  const TopoDS_Face*         face    = nullptr;
  const BRepAdaptor_Surface* surface = nullptr; // without restriction to the face
  Handle(Geom2d_Curve) pcurve;
};
// The same answer from those, with the edge's curve made once by the caller: a body's walk then
// reads each curve and surface once instead of once per edge and side.
int EdgeConvexity(const BRepAdaptor_Curve& curve, const EdgeInFace& first,
                  const EdgeInFace& second);

// How the two faces meet along the whole edge, judged near both ends and at the middle. Sharp: at
// an angle. Smooth: tangent, convex when both faces bend away from the outside (a rounded outer
// corner), concave when they bend towards it (a fillet inside a pocket); tangent faces that do not
// bend (a split plane) count as convex. Mixed: the sense is not the same along the edge, the
// middle's is given. Knife: the faces fold back on each other (opposed normals).
struct EdgeShape
{
  enum Kind
  {
    kUnknown = 0, // not between two faces, or no curve
    kSharp,
    kSmooth,
    kMixed,
    kKnife
  };
  Kind kind   = kUnknown;
  bool convex = false;
};
EdgeShape ClassifyEdgeShape(const TopoDS_Edge& edge, const TopoDS_Face& first,
                            const TopoDS_Face& second);
} // namespace Vorn::Kernel
