#pragma once
// The face graph of a solid body: what feature recognition reads of a body, made in one pass over
// its faces and edges and kept until the body changes.
//
// Faces carry their surface in canonical form: planes, cylinders, cones and tori are recognised
// also when the file gives them as free-form (B-spline, Bezier, swept) surfaces, and edges likewise
// as lines and circles. Edges are the body's visible ones (seams and degenerate edges are not
// listed) with their convexity (kernel/EdgeConvexity.h). Faces of one surface that meet along an
// edge (a cylinder split in two halves) form one group. Revolved faces about one axis that meet,
// directly or across a plane square to the axis bounded by circles about it (a counterbore floor),
// form a chain; the faces around a chain that are not in it are its ends.
//
// Lengths are in kernel units (metres), angles in radians, directions unit vectors.

#include "sys/Types.h"

#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Vorn::Kernel
{
using GraphVector = std::array<double, 3>;

// The few vector operations the readers of a face graph share.
inline double dot(const GraphVector& a, const GraphVector& b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline GraphVector cross(const GraphVector& a, const GraphVector& b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline GraphVector minus(const GraphVector& a, const GraphVector& b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline GraphVector scaled(const GraphVector& a, double s)
{
  return {a[0] * s, a[1] * s, a[2] * s};
}
inline double norm(const GraphVector& a)
{
  return std::sqrt(dot(a, a));
}

enum class SurfaceKind
{
  plane,
  cylinder,
  cone,
  sphere,
  torus,
  other
};

enum class CurveKind
{
  line,
  circle,
  other
};

struct GraphFace
{
  tag_t       tag      = NULL_TAG;
  SurfaceKind kind     = SurfaceKind::other;
  bool        freeForm = false; // the surface was given free-form and recognised here
  // Plane: a point of it and its outward normal. Cylinder, cone, sphere, torus: a point on the axis
  // and the axis (a cone's towards its wide end).
  GraphVector location{};
  GraphVector direction{};
  double      radius    = 0.0; // cone: at location; torus: major
  double      semiAngle = 0.0; // cone; torus: minor radius
  // Revolved faces: the material lies outside the surface (the wall of a hole, not of a boss).
  bool hollow = false;
  // Revolved faces: the angle the face spans about its axis (2 pi when it closes round) and its
  // extent along the axis, measured from location.
  double           sweep     = 0.0;
  double           axialLow  = 0.0;
  double           axialHigh = 0.0;
  int              group     = -1; // index into FaceGraph::groups
  int              chain     = -1; // index into FaceGraph::chains, -1 outside any
  std::vector<int> edges;          // indices into FaceGraph::edges
};

struct GraphEdge
{
  tag_t                      tag = NULL_TAG;
  std::array<int, 2>         faces{-1, -1}; // indices into FaceGraph::faces; -1 for a free side
  int                        convexity = 0; // VK_convexity_...
  CurveKind                  curve     = CurveKind::other;
  GraphVector                centre{}; // circle: centre; line: a point
  GraphVector                normal{}; // circle: the normal of its plane; line: its direction
  double                     radius = 0.0;
  std::array<GraphVector, 3> points{}; // start, middle and end of the edge

  int Other(int face) const { return faces[0] == face ? faces[1] : faces[0]; }
};

struct FaceChain
{
  GraphVector      location{}; // a point of the common axis
  GraphVector      direction{};
  std::vector<int> faces; // revolved faces and the square planes between them
  std::vector<int> ends;  // faces next to the chain and not in it
};

struct FaceGraph
{
  tag_t                         body = NULL_TAG;
  std::vector<GraphFace>        faces;
  std::vector<GraphEdge>        edges;
  std::vector<std::vector<int>> groups;
  std::vector<FaceChain>        chains;

  // Index of a face of the body, -1 for any other tag.
  int FaceIndex(tag_t face) const;
  // Face tags to their indices, made with the graph (a graph made by hand may leave it empty).
  std::unordered_map<tag_t, int> faceIndex;
};

// The graph of an alive solid body, made on first need and kept until the body's topology or
// geometry changes. Answers 0, or a QB_ERROR code with the kernel's last error set (a dead tag, a
// tag that is no body, a body that is not a solid).
int AskFaceGraph(tag_t body, std::shared_ptr<const FaceGraph>& graph);
// Forgets the kept graphs of every body.
void ClearFaceGraphs();
// The same, made afresh and not kept (for measuring the making).
int MakeFaceGraph(tag_t body, std::shared_ptr<const FaceGraph>& graph);
} // namespace Vorn::Kernel
