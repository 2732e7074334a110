#pragma once
// The host's fixed comparison tolerances, and the comparisons made with them.
//
// The values are written down here and nowhere else. They do not depend on the part's units: a
// caller that needs a tolerance in another unit scales the value itself.
//
//   system tolerance   EQ_ask_systol                     1e-10  "is there a value at all":
//                                                               zero vectors, unit length,
//                                                               orthogonality of a frame
//   length tolerance   EQ_ask_length_tolerance           1e-6   positions and lengths
//   squared length     EQ_ask_length_squared_tolerance   1e-12  areas and squared distances
//   number tolerance   EQ_ask_number_tolerance           1e-6   dimensionless values: unit-vector
//                                                               components, ratios, parameters
//   angle tolerance    EQ_ask_angle_tolerance            1e-6   radians
//
// EQ_MAX_DBL (1e19) is the host's "no value yet" magnitude: searches for a minimum start at
// +EQ_MAX_DBL and a value at or above it counts as not finite.
//
// Comparisons are absolute: a equals b when |a - b| <= tolerance, so a value exactly one
// tolerance away still counts as equal. The strict orders are the complements: EQ_is_gt(a, b, t)
// holds only when a exceeds b by more than t.

#include <cmath>

inline constexpr double EQ_MAX_DBL            = 1e19;
inline constexpr double EQ_TOL_SYSTEM         = 1e-10;
inline constexpr double EQ_TOL_LENGTH         = 1e-6;
inline constexpr double EQ_TOL_LENGTH_SQUARED = EQ_TOL_LENGTH * EQ_TOL_LENGTH;
inline constexpr double EQ_TOL_NUMBER         = 1e-6;
inline constexpr double EQ_TOL_ANGLE          = 1e-6;

inline constexpr double EQ_ask_systol()
{
  return EQ_TOL_SYSTEM;
}
inline constexpr double EQ_ask_length_tolerance()
{
  return EQ_TOL_LENGTH;
}
inline constexpr double EQ_ask_length_squared_tolerance()
{
  return EQ_TOL_LENGTH_SQUARED;
}
inline constexpr double EQ_ask_number_tolerance()
{
  return EQ_TOL_NUMBER;
}
inline constexpr double EQ_ask_angle_tolerance()
{
  return EQ_TOL_ANGLE;
}

inline bool EQ_is_eq(double a, double b, double tolerance)
{
  return std::fabs(a - b) <= tolerance;
}
inline bool EQ_is_ne(double a, double b, double tolerance)
{
  return std::fabs(a - b) > tolerance;
}
inline bool EQ_is_zero(double a, double tolerance)
{
  return std::fabs(a) <= tolerance;
}
inline bool EQ_is_gt(double a, double b, double tolerance)
{
  return a - b > tolerance;
}
inline bool EQ_is_ge(double a, double b, double tolerance)
{
  return a - b >= -tolerance;
}
inline bool EQ_is_lt(double a, double b, double tolerance)
{
  return b - a > tolerance;
}
inline bool EQ_is_le(double a, double b, double tolerance)
{
  return b - a >= -tolerance;
}
