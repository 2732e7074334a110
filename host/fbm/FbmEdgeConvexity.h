#pragma once
// The engine's convexity code of an edge, as feature rules and the calculators read it: how the
// two faces meet along the edge (the kernel's EdgeShape) folded into one number, odd for convex and
// even for concave:
//   1 / 2  sharp: the faces meet at an angle;
//   3 / 4  smooth: tangent faces bending away from (towards) the outside; tangent faces that do not
//          bend (a split surface) give 3;
//   5 / 6  mixed: the sense changes along the edge, the middle's is given;
//   7 / 8  knife: the faces fold back on each other;
//   0      the edge is not between two faces.
// A tag that is not an alive kernel edge raises QivException naming it.

#include "sys/Types.h"

namespace Vorn::Mfg::Core
{
int EdgeConvexity(tag_t edge);

inline bool IsConcaveEdgeConvexity(int code)
{
  return code > 0 && code % 2 == 0;
}
} // namespace Vorn::Mfg::Core
