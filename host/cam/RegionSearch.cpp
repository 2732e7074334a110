/*
 * Finds the faces around a seed by taking boundary edges and a live seed from the collector,
 * running the kernel search and copying its result into an array for the caller. Each call
 * overwrites one static record of its arguments and outcome, which CAMGM_ask_last_region_search
 * hands out by reference, so older values must be copied to be kept.
 */
#include "cam/RegionSearch.h"

#include "cam/ScCollector.h"
#include "kernel/RegionSearch.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <vector>

namespace
{
CAMGM_region_search_call_t& lastCall()
{
  static CAMGM_region_search_call_t call;
  return call;
}
} // namespace

const CAMGM_region_search_call_t& CAMGM_ask_last_region_search()
{
  return lastCall();
}

int CAMGM_GetFacesFromEdgeSelection(Vorn::SC_collector* collector, tag_t seed, double angle,
                                    logical interior, logical second, tag_t** faces)
{
  if (faces)
    *faces = nullptr;
  CAMGM_region_search_call_t& call  = lastCall();
  // The count is carried across the wipe, while stale results cannot survive an early return.
  const int                   calls = call.calls + 1;
  call                              = CAMGM_region_search_call_t{};
  call.calls                        = calls;
  call.collector                    = collector ? collector->Tag() : NULL_TAG;
  call.seed                         = seed;
  call.angle                        = angle;
  call.interior                     = interior;
  call.second                       = second;
  if (!collector || !faces)
    return 0;

  const std::vector<tag_t> boundary = collector->AskBoundaryEdges();
  const tag_t              from     = collector->AskRegionSeed(seed);
  if (VK_face_ask_body_sm(from) == NULL_TAG)
    return 0;
  // Compares the first boundary edge's body with the seed's; an empty boundary skips the test.
  if (!boundary.empty() && VK_edge_ask_body_sm(boundary.front()) != VK_face_ask_body_sm(from))
    return 0;

  VK_region_options_t options;
  options.tangentAngle  = angle;
  options.interiorEdges = interior != 0;
  std::vector<tag_t> region;
  call.code = VK_region_ask_faces(from, boundary, options, region);
  if (call.code != 0)
  {
    QB_ERROR_sf_t error{};
    QB_ERROR_ask_last(&error);
    ERROR_lprintf("Region search refused (kernel error %d): %s\n", call.code, error.message);
    return 0;
  }
  call.searched = from;
  // Remembered only once the kernel accepted the seed, even if the region is empty.
  collector->RememberRegionSeed(from);
  call.nFaces = static_cast<int>(region.size());
  if (region.empty())
    return 0;
  *faces = static_cast<tag_t*>(SM_alloc_persistent(region.size() * sizeof(tag_t)));
  for (std::size_t i = 0; i < region.size(); ++i)
    (*faces)[i] = region[i];
  return call.nFaces;
}
