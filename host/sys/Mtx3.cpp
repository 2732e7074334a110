/*
 * Builds and tests 3x3 orientation matrices whose rows are axes. The init routines that can fail
 * work out unit axes in local arrays and write the matrix through setRows as the last step, so a
 * failure leaves it unchanged. Where two directions are given, orthonormalPair keeps the direction
 * of the first and corrects the second, and a cross product yields the third axis.
 */
#include "sys/Mtx3.h"

#include "sys/Tolerance.h"
#include "sys/Vec3.h"

#include <cmath>

namespace
{
double dot(const double a[3], const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross(const double a[3], const double b[3], double out[3])
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void setRows(const double x[3], const double y[3], const double z[3], double matrix[9])
{
  for (int i = 0; i < 3; ++i)
  {
    matrix[i]     = x[i];
    matrix[3 + i] = y[i];
    matrix[6 + i] = z[i];
  }
}

// first := a / |a|; second := (b minus its part along first) unitised. Fails when a or b is zero
// or the angle between them is within the angle tolerance of 0 or pi.
bool orthonormalPair(const double a[3], const double b[3], double first[3], double second[3])
{
  double ub[3];
  if (VEC3_unitize(a, EQ_ask_systol(), nullptr, first) != 0 ||
      VEC3_unitize(b, EQ_ask_systol(), nullptr, ub) != 0)
    return false;
  double c[3];
  // For unit vectors the length of the cross product is the sine of their angle, so one test
  // catches both 0 and pi.
  cross(first, ub, c);
  if (std::sqrt(dot(c, c)) <= std::sin(EQ_ask_angle_tolerance()))
    return false;
  // For a = (2,0,0) and b = (1,1,0), ub is (0.707,0.707,0), along is 0.707, rest is (0,0.707,0)
  // and second is (0,1,0). The length of rest is the sine tested above, so it needs no tolerance
  // of its own.
  const double along = dot(ub, first);
  double       rest[3];
  for (int i = 0; i < 3; ++i)
    rest[i] = ub[i] - along * first[i];
  return VEC3_unitize(rest, 0.0, nullptr, second) == 0;
}
} // namespace

int MTX3_init_z(const double z[3], double matrix[9])
{
  double uz[3], ux[3], uy[3];
  if (VEC3_unitize(z, EQ_ask_systol(), nullptr, uz) != 0)
    return MTX3_ERR_DEGENERATE;
  VEC3_ask_perpendicular(uz, ux);
  cross(uz, ux, uy);
  setRows(ux, uy, uz, matrix);
  return 0;
}

int MTX3_init_y_z(const double y[3], const double z[3], double matrix[9])
{
  double uz[3], uy[3], ux[3];
  // z goes first because its direction is the one kept.
  if (!orthonormalPair(z, y, uz, uy))
    return MTX3_ERR_DEGENERATE;
  cross(uy, uz, ux);
  setRows(ux, uy, uz, matrix);
  return 0;
}

int MTX3_init_x_y(const double x[3], const double y[3], double matrix[9])
{
  double ux[3], uy[3], uz[3];
  if (!orthonormalPair(x, y, ux, uy))
    return MTX3_ERR_DEGENERATE;
  cross(ux, uy, uz);
  setRows(ux, uy, uz, matrix);
  return 0;
}

void MTX3_init_x_y_z(const double x[3], const double y[3], const double z[3], double matrix[9])
{
  // setRows reads while it writes, so the inputs must not be rows of matrix in another order.
  setRows(x, y, z, matrix);
}

bool MTX3_is_ortho_normal(const double matrix[9])
{
  const double tol = EQ_ask_systol();
  for (int i = 0; i < 3; ++i)
  {
    const double* ri = matrix + 3 * i;
    if (!EQ_is_eq(std::sqrt(dot(ri, ri)), 1.0, tol))
      return false;
    for (int j = i + 1; j < 3; ++j)
      if (!EQ_is_zero(dot(ri, matrix + 3 * j), tol))
        return false;
  }
  return true;
}

bool MTX3_is_equal(const double a[9], const double b[9], double tolerance)
{
  for (int i = 0; i < 9; ++i)
    if (!EQ_is_eq(a[i], b[i], tolerance))
      return false;
  return true;
}
