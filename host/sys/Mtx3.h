#pragma once
// MTX3_: the host's 3x3 orientation matrices, held as double[9] in row order.
//
// The rows of an orientation matrix are the frame's X, Y and Z axes in the frame's parent
// coordinates (row 0 is X). The init routines build right-handed ortho-normal matrices and answer
// 0, or MTX3_ERR_DEGENERATE with the matrix left untouched when the input gives no frame.

inline constexpr int MTX3_ERR_DEGENERATE = 710311;

// Z := z / |z|, X := VEC3_ask_perpendicular(Z), Y := Z x X. Fails for |z| <= EQ_ask_systol.
int MTX3_init_z(const double z[3], double matrix[9]);

// Z := z / |z|; Y := the part of y perpendicular to Z, unitised; X := Y x Z. Fails when either
// vector is zero or the two are parallel within EQ_ask_angle_tolerance.
int MTX3_init_y_z(const double y[3], const double z[3], double matrix[9]);

// The frame that a transform derives from its X and Y directions: X := x / |x|; Y := the part
// of y perpendicular to X, unitised (Gram-Schmidt, so X keeps its direction exactly and Y stays in
// the plane of x and y on the side of y); Z := X x Y. Fails when either vector is zero or the two
// are parallel within EQ_ask_angle_tolerance.
int MTX3_init_x_y(const double x[3], const double y[3], double matrix[9]);

// Rows := x, y, z as given; nothing is unitised or checked.
void MTX3_init_x_y_z(const double x[3], const double y[3], const double z[3], double matrix[9]);

// Rows of unit length and pairwise orthogonal, each within EQ_ask_systol. Handedness is not
// tested.
bool MTX3_is_ortho_normal(const double matrix[9]);

// Every entry of a within tolerance of the same entry of b.
bool MTX3_is_equal(const double a[9], const double b[9], double tolerance);
