// Walls of a floor face: the side faces of the cavity standing on it, found across concave edges.

#include "cam/Camgeom.h"
#include "kernel/vk.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
bool normalOf(tag_t face, double n[3])
{
  return VK_get_planar_face_normal(face, n) == 1;
}
} // namespace

bool CAMGEOM_compute_walls(const CAMGEOM_item_s* floor, const RING_header_s* bodies,
                           double /*distanceTolerance*/, double              angleTolerance,
                           std::vector<tag_t>& walls)
{
  walls.clear();
  if (floor == nullptr || bodies == nullptr)
    return false;
  double up[3];
  if (VK_face_ask_type(floor->entity) != 4001 || !normalOf(floor->entity, up))
    return true;
  const std::vector<tag_t> listed = CAMGEOM_ask_list_entities(bodies);
  const tag_t              body   = VK_face_ask_body_sm(floor->entity);
  if (std::find(listed.begin(), listed.end(), body) == listed.end())
    return true;
  auto parallel = [&](tag_t face)
  {
    double n[3];
    if (VK_face_ask_type(face) != 4001 || !normalOf(face, n))
      return false;
    return std::fabs(std::fabs(n[0] * up[0] + n[1] * up[1] + n[2] * up[2]) - 1.0) <=
           std::max(angleTolerance, 1e-12);
  };
  std::set<tag_t>    found;
  std::vector<tag_t> todo{floor->entity};
  for (std::size_t k = 0; k < todo.size(); ++k)
  {
    std::vector<tag_t> edges;
    VK_face_ask_edges_sm(todo[k], edges);
    for (const tag_t edge : edges)
    {
      // From the floor only up a concave edge; between walls also across a smooth one (a wall the
      // modeller left in pieces, a blend round a corner).
      const int convexity = vkcnvx(edge);
      if (convexity != VK_convexity_concave && (k == 0 || convexity != VK_convexity_smooth))
        continue;
      std::vector<tag_t> faces;
      VK_edge_ask_faces_sm(edge, faces);
      for (const tag_t f : faces)
        if (f != todo[k] && f != floor->entity && !parallel(f) && found.insert(f).second)
          todo.push_back(f);
    }
  }
  std::vector<tag_t> all;
  VK_body_ask_faces_sm(body, all);
  for (const tag_t f : all)
    if (found.count(f))
      walls.push_back(f);
  return true;
}
