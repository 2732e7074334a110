#pragma once
// The bounding-box service and the work coordinate system's origin.
//
// Boxes are in part units (the work part's). A box is a corner and three lengths along the axes of
// an orientation, whose rows are the box's X, Y and Z directions; the box is the least one aligned
// with that orientation that encloses the entities (the absolute axes for the identity). The
// entities are kernel topology (bodies, faces, edges, vertices), and the box is taken in the
// absolute coordinates of the assembly. Coordinates convert from the assembly into the work part
// through the work part's occurrence (unchanged while the work part is the top of the assembly).
//
// Calls that answer int answer 0 for success and the kernel's error code otherwise; the kernel's
// last error is then pending, and nothing is made.

#include "sys/Types.h"

#include <vector>

int  BOUNDBOX_ask_bounding_box_aligned(const std::vector<tag_t>& entities,
                                       const double orientation[9], double corner[3],
                                       double lengths[3]);
void BOUNDBOX_convert_coords_from_assem_to_work(const double assembly[3], double work[3]);
// The corner as a point and the orientation's axes as directions.
void BOUNDBOX_convert_box_from_assem_to_work(const double corner[3], const double orientation[9],
                                             double workCorner[3], double workOrientation[9]);
// A solid block of the box, its corner and orientation in work coordinates, grown on each side by
// the offsets (low x, high x, low y, high y, low z, high z; negative values shrink it). The origin
// is the work coordinate system's, the frame the box was taken against; the corner already places
// the block. The block is a kernel body of no part.
int BOUNDBOX_create_boundary_ov_block(const double origin[3], const double corner[3],
                                      const double orientation[9], const double lengths[3],
                                      const double offsets[6], tag_t* block);

// The work coordinate system's origin in absolute coordinates (part units); (0, 0, 0) until it is
// moved. The setting lasts for the session.
void WCS_ask_origin(double origin[3]);
void WCS_set_origin(const double origin[3]);

// The work coordinate system's orientation, rows X, Y, Z (the identity until it is turned); the
// setting lasts for the session.
void WCS_ask_orientation(double matrix[9]);
void WCS_set_orientation(const double matrix[9]);

// Point contexts: 3 the absolute coordinates of the displayed assembly (the root part), 4 those of
// the work part. A point converts from 3 to 4 through the work part's occurrence (unchanged while
// the work part is the root); a context to itself is a copy. 0, or 1 with out untouched for any
// other pair.
int CONTEXT_adjust_point(int from, int to, const double in[3], double out[3]);
