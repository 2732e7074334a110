#pragma once
// The host's facet library: a faceted body is a closed triangulation of a solid, made once from a
// kernel body and asked for the crossings of rays with its facets. Facets are plane triangles in
// part units, numbered from 0, each with the plane equation of its outward normal.
//
// The ray queries take a point and a unit direction (part units) and the facet flag, which this
// library passes over. FACET_intersect_with_ray answers every crossing of the line through the
// point, behind it (negative distance) as well as ahead, in increasing distance, one entry per
// facet met: a crossing through an edge or corner of the triangulation is met by each facet there.
// A closed body thus always gives entries and exits in turn. FACET_first_intersect_with_ray
// answers the nearest crossing at or ahead of the point. Its three arrays are the caller's, freed
// with SM_free. A spatial index over the facets keeps a ray's cost to the facets near it.

#include "sys/Types.h"

#include <cstddef>

// A new faceted body of the kernel solid body; false (and 0) for anything else or when the body
// cannot be triangulated. The tolerance bounds the chord deviation (part units).
bool FACET_facet_solid_body(tag_t body, double tolerance, tag_t* faceted_body);
// The number of facets; 0 for a tag that is no faceted body.
int  FACET_ask_n_facets(tag_t faceted_body);
bool FACET_is_faceted_body(tag_t faceted_body);
void FACET_delete_faceted_body(tag_t faceted_body);

bool FACET_first_intersect_with_ray(tag_t faceted_body, const double point[3],
                                    const double direction[3], bool flag, int* facet,
                                    double intersection[3], double* distance);
int  FACET_intersect_with_ray(tag_t faceted_body, const double point[3], const double direction[3],
                              bool flag, int** facets, double** intersections, double** distances);
// The facet's unit outward normal n and constant d of its plane n . x + d = 0; false for a facet
// that does not exist.
bool FACET_ask_facet_plane_eqn(tag_t faceted_body, int facet, double normal[3], double* constant);
