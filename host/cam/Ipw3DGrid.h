#pragma once
// The 3D-grid in-process workpiece of an operation: an operation whose in-process workpiece type
// (parameter 351) is 1 has one. Its facet model is the faceted body of the operation's one blank
// (blank geometry 3001), made on the first question and kept while the blank stays the same; the
// library reads the workpiece through its facets (kernel/Facet.h).

#include "sys/Types.h"

class OPR;

// False when the operation has no 3D-grid in-process workpiece. Otherwise true, with the facet
// model, or 0 when the workpiece has none (no blank, several, or one that cannot be faceted).
bool CAM_ask_3d_grid_ipw(const OPR* operation, tag_t* facet_model);
