#pragma once
// The faces of a region of a solid that a closed selection of edges encloses: the kernel half of
// the CAM host's region search (cam/RegionSearch.h).
//
// The region is grown breadth first from a seed face: a face of the region passes the region on to
// the faces on the other side of each of its edges, unless the edge belongs to the boundary, or the
// edge lies in one of the face's hole loops and interior edges are not to be crossed. Every face is
// listed once, in the order the growth reaches it, the seed first.
//
// With a tangent angle above 0 the boundary first grows along the edges that continue a boundary
// edge smoothly: an edge that meets a boundary edge at a vertex with its tangent within the angle
// of the boundary edge's continuation becomes a boundary edge too, and so on, so one picked edge of
// a rounded rim stands for the whole rim. Edges meet only at the vertices the kernel shows (a
// closed edge has one).
//
// Lengths do not enter; the angle is in radians. Answers 0 or the kernel's QB_ERROR code with the
// last error set (a seed that is no alive face, an angle that is negative or not finite); faces is
// only appended to on success. Boundary edges of another body than the seed's, or no longer alive,
// bound nothing.

#include "sys/Types.h"

#include <vector>

struct VK_region_options_t
{
  double tangentAngle  = 0.0;   // radians; 0 takes the boundary as given
  bool   interiorEdges = false; // cross the edges of the faces' hole loops
};

int VK_region_ask_faces(tag_t seed, const std::vector<tag_t>& boundary,
                        const VK_region_options_t& options, std::vector<tag_t>& faces);

// The unit tangent of the edge at one of its vertices, pointing away from the vertex into the
// edge. 0 or the kernel's code (an edge that does not end at the vertex: QB_ERROR_bad_argument).
int VK_edge_ask_tangent_at_vertex(tag_t edge, tag_t vertex, double tangent[3]);
