#pragma once
// The CAM host's region search: the faces that a selection collector's edges enclose around a seed
// face, as region-based machining features and boundaries ask for them.
//
// CAMGM_GetFacesFromEdgeSelection (collector, seed, angle, interior, second, faces) answers the
// number of faces and hands out an array of them that the caller frees with SM_free; 0 and a null
// array when it finds none. The boundary is
// the collector's edge rules (ScCollector.h; rebuilt edges found again by their labels), the
// region grows breadth first from the seed without crossing it (kernel/RegionSearch.h):
// - angle (radians): above 0, the boundary also takes in the edges that continue a boundary edge
//   within the angle at a vertex, so one picked edge of a rounded rim gives the whole rim;
// - interior: cross the edges of the region's faces' hole loops, taking in what lies inside the
//   region's faces (holes in a floor); without it the region stops at them;
// - second: recorded only; the search has no second behaviour to switch.
// A seed that is no alive face of the edges' body gives no faces; a seed face that the modelling
// history built anew since the collector's last search (its tag gone or emptied) is the face that
// carries its label now. A negative or non-finite angle is refused: no faces, and the reason in
// the system log. Nothing raises.

#include "sys/Types.h"

namespace Vorn
{
class SC_collector;
}

int CAMGM_GetFacesFromEdgeSelection(Vorn::SC_collector* collector, tag_t seed, double angle,
                                    logical interior, logical second, tag_t** faces);

// The arguments and outcome of the last call, for tests and diagnostics.
struct CAMGM_region_search_call_t
{
  tag_t   collector = NULL_TAG;
  tag_t   seed      = NULL_TAG; // as given
  tag_t   searched  = NULL_TAG; // the seed searched from (NULL_TAG when refused)
  double  angle     = 0.0;
  logical interior  = false;
  logical second    = false;
  int     nFaces    = 0;
  int     code      = 0; // 0, or the kernel's code of the refusal
  int     calls     = 0; // calls so far in the session
};
const CAMGM_region_search_call_t& CAMGM_ask_last_region_search();
