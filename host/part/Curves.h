#pragma once
// Wireframe points and curves of a part: points (entity type 2), circular arcs (5) and ellipses
// (6), in part units, each with the orientation of its plane.
//
// The orientation is a matrix of nine doubles, rows X, Y, Z: the plane's two axes and its normal;
// it maps absolute coordinates into the curve's own (own = matrix . absolute). An arc keeps its
// centre in its own coordinates, as older parts store it; an ellipse keeps it absolute.
// ES_ask_centre_of_arc answers what the entity keeps, so a caller maps an arc's centre back
// through h110 (the matrix that maps own coordinates to absolute) and h100.
//
// Bad input raises (kErrorNotFinite, kErrorDegenerateFrame for a matrix that is not orthonormal,
// kErrorBadScale for a radius not above zero, kErrorNotACurve for a tag of no such entity) and
// makes nothing.

#include "sys/Point3.h"
#include "sys/Types.h"

inline constexpr int ES_point_type   = 2;
inline constexpr int ES_arc_type     = 5;
inline constexpr int ES_ellipse_type = 6;

// A point of the part of owner (the work part for NULL_TAG).
tag_t              PT_create(tag_t owner, const Vorn::Math::Point3& position);
Vorn::Math::Point3 PT_ask_position(tag_t point);
// An arc of radius round the absolute centre, from start to end (radians about the normal).
tag_t ARC_create(tag_t owner, const double matrix[9], const Vorn::Math::Point3& centre,
                 double radius, double start, double end);
// An ellipse with its major axis along the matrix's X.
tag_t ELLIPSE_create(tag_t owner, const double matrix[9], const Vorn::Math::Point3& centre,
                     double major, double minor);

// The entity type of an entity of a part; 0 for a tag that names no object (a kernel body, face
// or edge answers 70 once it has its object, kernel/SolidEntity.h).
int ES_ask_entity_type(tag_t entity);
// The centre an arc (in its own coordinates) or an ellipse (absolute) keeps. 0, or
// kErrorNotACurve with centre untouched.
int ES_ask_centre_of_arc(tag_t curve, double centre[3]);
// The orientation of an arc or ellipse. 0, or kErrorNotACurve with matrix untouched.
int ES_ask_matrix_values_of_entity(tag_t curve, double matrix[9]);
// derived := the matrix that takes own coordinates back to absolute (the transpose of an
// orientation). derived may be matrix itself.
void h110(const double matrix[9], double derived[9]);
// out := matrix . v; out may be v.
void h100(const double v[3], const double matrix[9], double out[3]);
