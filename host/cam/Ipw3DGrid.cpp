/*
 * Answers whether an operation has a faceted in-process workpiece and hands out its model. The
 * question runs from the operation's type parameter to its blank, and from the blank to the kernel
 * body behind it. The facets made from that body are kept in one table keyed by operation tag,
 * shared by all callers under a lock.
 */
#include "cam/Ipw3DGrid.h"

#include "cam/Opr.h"
#include "kernel/Facet.h"
#include "kernel/vk.h"
#include "part/Occurrence.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
constexpr int    kIpwType        = 351;
constexpr int    kBlankGeometry  = 3001;
constexpr double kChordTolerance = 0.01; // part units

tag_t kernelBodyOf(tag_t solid)
{
  if (solid == NULL_TAG)
    return NULL_TAG;
  // The body is asked of the prototype, so an occurrence is first replaced by the solid it places.
  if (OCC_is_occurrence(solid))
    solid = OCC_ask_prototype_of_occ(solid);
  const tag_t body = ES_solid_ask_body(solid);
  return body == NULL_TAG ? NULL_TAG : ES_solid_ask_brevik_tag(body);
}
} // namespace

bool CAM_ask_3d_grid_ipw(const OPR* operation, tag_t* facet_model)
{
  if (facet_model)
    *facet_model = NULL_TAG;
  int type = 0;
  if (!operation || !facet_model || !operation->ask_int_value(kIpwType, &type) || type != 1)
    return false;
  std::vector<tag_t> blanks;
  if (!operation->ask_tag_vla(kBlankGeometry, &blanks) || blanks.size() != 1)
    return true;
  const tag_t body = kernelBodyOf(blanks.front());
  if (body == NULL_TAG)
    return true;
  // One model per operation and blank body; a new blank makes a new model.
  static std::mutex                               lock;
  static std::map<tag_t, std::pair<tag_t, tag_t>> models;
  std::lock_guard<std::mutex>                     guard(lock);
  auto                                            it = models.find(operation->Tag());
  // The tag is checked again because the kept model may have been deleted since; then new facets
  // are made.
  if (it != models.end() && it->second.first == body && FACET_is_faceted_body(it->second.second))
  {
    *facet_model = it->second.second;
    return true;
  }
  tag_t model = NULL_TAG;
  // A failed faceting is not kept, so the next question tries again.
  if (FACET_facet_solid_body(body, kChordTolerance, &model))
    models[operation->Tag()] = {body, model};
  *facet_model = model;
  return true;
}
