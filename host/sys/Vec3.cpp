/*
 * Vector arithmetic on bare double[3] arrays: normalising, building a perpendicular, comparing
 * directions, rotating and projecting onto a plane. The direction routines first pass their inputs
 * through VEC3_unitize with EQ_ask_systol as the shortest usable length, so that dot and cross
 * products of the results read directly as cosine and sine. A direction that is too short gets a
 * fixed fallback answer in place of a division by a tiny length. The routines keep no state
 * between calls.
 */
#include "sys/Vec3.h"

#include "sys/Tolerance.h"

#include <cmath>
#include <numbers>

namespace
{
double dot(const double a[3], const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The three products are finished before out is written, so out may be the same array as a or b.
void cross(const double a[3], const double b[3], double out[3])
{
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0]         = x;
  out[1]         = y;
  out[2]         = z;
}

double length(const double v[3])
{
  return std::sqrt(dot(v, v));
}
} // namespace

int VEC3_unitize(const double v[3], double tolerance, double* magnitude, double unit[3])
{
  const double len = length(v);
  if (magnitude)
    *magnitude = len;
  // The negated test also sends a NaN length into the zero-vector branch, which a plain len <=
  // tolerance would let through to the division.
  if (!(len > tolerance))
  {
    unit[0] = unit[1] = unit[2] = 0.0;
    return VEC3_ERR_ZERO_VECTOR;
  }
  for (int i = 0; i < 3; ++i)
    unit[i] = v[i] / len;
  return 0;
}

int VEC3_ask_perpendicular(const double v[3], double perpendicular[3])
{
  double unit[3];
  if (VEC3_unitize(v, EQ_ask_systol(), nullptr, unit) != 0)
  {
    perpendicular[0] = 1.0;
    perpendicular[1] = perpendicular[2] = 0.0;
    return VEC3_ERR_ZERO_VECTOR;
  }
  int axis = 0;
  for (int i = 1; i < 3; ++i)
    if (std::fabs(unit[i]) < std::fabs(unit[axis]))
      axis = i;
  double candidate[3] = {0.0, 0.0, 0.0};
  candidate[axis]     = 1.0;
  // Subtracting the part along unit leaves a vector at right angles to it. For v = (1, 2, 2), unit
  // is (1/3, 2/3, 2/3), axis is 0 and candidate becomes (8/9, -2/9, -2/9), whose dot product with
  // unit is 0.
  const double along  = unit[axis];
  for (int i = 0; i < 3; ++i)
    candidate[i] -= along * unit[i];
  // The chosen axis is at least 54.7 degrees off v, so the projection never degenerates.
  VEC3_unitize(candidate, 0.0, nullptr, perpendicular);
  return 0;
}

bool VEC3_is_parallel(const double a[3], const double b[3], double tolerance)
{
  double ua[3], ub[3], c[3];
  if (VEC3_unitize(a, EQ_ask_systol(), nullptr, ua) != 0 ||
      VEC3_unitize(b, EQ_ask_systol(), nullptr, ub) != 0)
    return false;
  cross(ua, ub, c);
  return length(c) <= tolerance;
}

bool VEC3_is_perpendicular(const double a[3], const double b[3], double tolerance)
{
  double ua[3], ub[3];
  if (VEC3_unitize(a, EQ_ask_systol(), nullptr, ua) != 0 ||
      VEC3_unitize(b, EQ_ask_systol(), nullptr, ub) != 0)
    return false;
  return std::fabs(dot(ua, ub)) <= tolerance;
}

double VEC3_angle_between(const double a[3], const double b[3], const double reference[3])
{
  double ua[3], ub[3], c[3];
  if (VEC3_unitize(a, EQ_ask_systol(), nullptr, ua) != 0 ||
      VEC3_unitize(b, EQ_ask_systol(), nullptr, ub) != 0)
    return 0.0;
  cross(ua, ub, c);
  // atan2 of |sin| and cos is accurate near 0 and pi, where acos of the dot product is not.
  const double angle = std::atan2(length(c), dot(ua, ub));
  // The atan2 above yields at most pi, so the side of reference picks the turn. With a = X and b =
  // Y, c is +Z and angle pi/2; a reference of -Z gives 3 pi/2.
  if (reference && dot(c, reference) < 0.0)
    return 2.0 * std::numbers::pi - angle;
  return angle;
}

void vec_rotate(const double v[3], const double axis[3], double angle, double result[3])
{
  double k[3];
  if (VEC3_unitize(axis, EQ_ask_systol(), nullptr, k) != 0)
  {
    for (int i = 0; i < 3; ++i)
      result[i] = v[i];
    return;
  }
  // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos).
  const double c = std::cos(angle), s = std::sin(angle);
  double       kxv[3];
  cross(k, v, kxv);
  const double kv = dot(k, v);
  double       out[3];
  for (int i = 0; i < 3; ++i)
    out[i] = v[i] * c + kxv[i] * s + k[i] * kv * (1.0 - c);
  for (int i = 0; i < 3; ++i)
    result[i] = out[i];
}

void h635(const double point[3], const double planePoint[3], const double normal[3],
          const double /*through*/[3], int* status, double foot[3])
{
  const double nn = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
  double       moved[3];
  for (int i = 0; i < 3; ++i)
    moved[i] = point[i];
  int result = 0;
  if (!(nn > 0.0) || std::sqrt(nn) <= EQ_ask_systol())
    result = VEC3_ERR_ZERO_VECTOR;
  else
  {
    double t = 0.0;
    for (int i = 0; i < 3; ++i)
      t += (point[i] - planePoint[i]) * normal[i];
    // Dividing by the squared length lets the normal have any usable length. For point (0, 0, 5),
    // the origin as planePoint and normal (0, 0, 2), t is 10 / 4 = 2.5 and the foot's z is 5 - 2.5
    // * 2 = 0.
    t /= nn;
    for (int i = 0; i < 3; ++i)
      moved[i] = point[i] - t * normal[i];
  }
  for (int i = 0; i < 3; ++i)
    foot[i] = moved[i];
  if (status)
    *status = result;
}
