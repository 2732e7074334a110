#pragma once
// VEC3_: the host's routines on 3D vectors held as double[3].
//
// Tolerances are always the caller's. Parallel and perpendicular tests compare the sine and the
// cosine of the angle between the two directions, so they do not depend on the vectors' lengths;
// a vector not longer than EQ_ask_systol has no direction and is neither parallel nor
// perpendicular to anything. Routines that can fail answer 0 or VEC3_ERR_ZERO_VECTOR.

inline constexpr int VEC3_ERR_ZERO_VECTOR = 710301;

// unit := v / |v| and *magnitude := |v| (magnitude may be null). When |v| <= tolerance, unit
// becomes (0, 0, 0), *magnitude the length, and the answer is VEC3_ERR_ZERO_VECTOR.
int VEC3_unitize(const double v[3], double tolerance, double* magnitude, double unit[3]);

// A unit vector perpendicular to v. It is the coordinate axis along which v has its smallest
// component (the first such axis on a tie) made perpendicular to v, so (0, 0, 1) gives (1, 0, 0)
// and Z, perpendicular, Z x perpendicular is the identity frame. A zero v gives (1, 0, 0) and
// VEC3_ERR_ZERO_VECTOR.
int VEC3_ask_perpendicular(const double v[3], double perpendicular[3]);

// |sin(angle(a, b))| <= tolerance: parallel or anti-parallel.
bool VEC3_is_parallel(const double a[3], const double b[3], double tolerance);
// |cos(angle(a, b))| <= tolerance.
bool VEC3_is_perpendicular(const double a[3], const double b[3], double tolerance);

// The angle in radians, in [0, 2 pi), that turns a into b counter-clockwise seen from the tip of
// reference (right-hand rule about reference). When reference is along a x b or zero the result
// is the plain angle in [0, pi]; when it points against a x b it is 2 pi minus that. A zero a or b
// gives 0.
double VEC3_angle_between(const double a[3], const double b[3], const double reference[3]);

// result := v rotated about axis by angle radians (right-hand rule). The axis need not be a unit
// vector; with a zero axis, result := v. result may be v itself.
void vec_rotate(const double v[3], const double axis[3], double angle, double result[3]);

// The foot of point on the plane through planePoint with normal (any length): foot := point moved
// along the normal onto the plane. through is a second point of the plane that callers pass for
// the plane's origin again; it is not needed for the foot. *status is 0, or VEC3_ERR_ZERO_VECTOR
// (foot := point) for a normal without direction.
void h635(const double point[3], const double planePoint[3], const double normal[3],
          const double through[3], int* status, double foot[3]);
