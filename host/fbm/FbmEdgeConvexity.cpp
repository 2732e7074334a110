/*
 * Asks the kernel how an edge's faces meet and folds the answer into one code.
 */
#include "fbm/FbmEdgeConvexity.h"

#include "fbm/QivException.h"
#include "kernel/qb.h"
#include "kernel/vk.h"

#include <string>

namespace Vorn::Mfg::Core
{
int EdgeConvexity(tag_t edge)
{
  int  kind   = 0;
  bool convex = false;
  if (VK_edge_ask_shape(edge, &kind, &convex) != 0)
  {
    QB_ERROR_clear_last();
    throw QivException("edge convexity: " + std::to_string(edge) + " is not an edge of a body");
  }
  // Kind 2 gives 3 when convex and 4 when concave; kind 0 stays 0.
  return kind == 0 ? 0 : 2 * kind - (convex ? 1 : 0);
}
} // namespace Vorn::Mfg::Core
