#pragma once
// Rays against one body, at the cost of what they hit.
//
// Recognition casts a few rays from every feature it finds to tell which way a tool reaches it; on
// a plate of thousands of holes a ray that visits every face, and classifies its hit on the top
// face against every hole's loop there, makes recognition grow with the square of the holes. A
// ray target is made once per body shape: the faces' boxes in a box tree, so a ray visits only
// the faces whose boxes it crosses; and for a face with many inner loops (the top of a perforated
// plate) the loops' parameter-space boxes in a second tree, so a hit on that face is classified
// against its outer loop and only the inner loops whose boxes hold the hit.
//
// The answers are those of intersecting each face of the body in turn (the face's points in or on
// it, within the tolerance given at construction), in the order of the body's faces; the caller
// sorts them along the ray. Kernel units (metres). Only this folder sees the class: its
// implementation is Open CASCADE.

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <memory>
#include <vector>

namespace Vorn::Kernel
{
class RayTarget
{
public:
  struct Hit
  {
    double      distance; // along the ray, in kernel units
    gp_Pnt      point;
    TopoDS_Face face; // as it lies in the body
  };

  RayTarget(const TopoDS_Shape& body, double tolerance);
  ~RayTarget();
  RayTarget(const RayTarget&)            = delete;
  RayTarget& operator=(const RayTarget&) = delete;

  // Every point of the body's faces on the ray between the two distances, the faces in the
  // body's order, each face's points in the order its intersection gives them.
  std::vector<Hit> Cast(const gp_Lin& ray, double from, double to) const;

  const TopoDS_Shape& Shape() const { return m_shape; }

private:
  struct Face;
  TopoDS_Shape                       m_shape;
  double                             m_tolerance;
  std::vector<std::unique_ptr<Face>> m_faces;
  struct Tree;
  std::unique_ptr<Tree> m_tree;
};
} // namespace Vorn::Kernel
