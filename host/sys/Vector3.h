#pragma once
// Vorn::Math::Vector3: a direction or displacement of three doubles, in part units.
//
// A plain value type; it does not normalise itself. IsZero and Equals take the tolerance the
// caller compares with (usually EQ_ask_systol for "is there a direction at all" and the length or
// number tolerance for geometry), so no tolerance is hidden in here. Data() hands the three
// components to the host's VEC3_ and MTX3_ routines, which work on double[3].

#include <cmath>

namespace Vorn::Math
{
class Vector3
{
public:
  constexpr Vector3() = default;
  constexpr Vector3(double x, double y, double z) : m_c{x, y, z} {}
  explicit Vector3(const double xyz[3]) : m_c{xyz[0], xyz[1], xyz[2]} {}

  constexpr double X() const { return m_c[0]; }
  constexpr double Y() const { return m_c[1]; }
  constexpr double Z() const { return m_c[2]; }
  double&          operator[](int i) { return m_c[i]; }
  constexpr double operator[](int i) const { return m_c[i]; }
  const double*    Data() const { return m_c; }
  double*          Data() { return m_c; }

  double SquaredLength() const { return m_c[0] * m_c[0] + m_c[1] * m_c[1] + m_c[2] * m_c[2]; }
  double Length() const { return std::sqrt(SquaredLength()); }
  // True when the length is at most tolerance.
  bool IsZero(double tolerance) const { return Length() <= tolerance; }
  // True when the difference vector is at most tolerance long.
  bool Equals(const Vector3& other, double tolerance) const
  {
    return (*this - other).Length() <= tolerance;
  }

  Vector3& operator+=(const Vector3& o)
  {
    for (int i = 0; i < 3; ++i)
      m_c[i] += o.m_c[i];
    return *this;
  }
  Vector3& operator-=(const Vector3& o)
  {
    for (int i = 0; i < 3; ++i)
      m_c[i] -= o.m_c[i];
    return *this;
  }
  Vector3& operator*=(double s)
  {
    for (double& c : m_c)
      c *= s;
    return *this;
  }
  friend Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
  friend Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
  friend Vector3 operator*(Vector3 a, double s) { return a *= s; }
  friend Vector3 operator*(double s, Vector3 a) { return a *= s; }
  friend Vector3 operator/(Vector3 a, double s) { return a *= (1.0 / s); }
  friend Vector3 operator-(const Vector3& a) { return Vector3(-a.m_c[0], -a.m_c[1], -a.m_c[2]); }
  // Exact component equality; geometry compares with Equals and a tolerance.
  friend bool operator==(const Vector3& a, const Vector3& b)
  {
    return a.m_c[0] == b.m_c[0] && a.m_c[1] == b.m_c[1] && a.m_c[2] == b.m_c[2];
  }

private:
  double m_c[3]{0.0, 0.0, 0.0};
};

inline double Dot(const Vector3& a, const Vector3& b)
{
  return a.X() * b.X() + a.Y() * b.Y() + a.Z() * b.Z();
}

inline Vector3 Cross(const Vector3& a, const Vector3& b)
{
  return Vector3(a.Y() * b.Z() - a.Z() * b.Y(), a.Z() * b.X() - a.X() * b.Z(),
                 a.X() * b.Y() - a.Y() * b.X());
}
} // namespace Vorn::Math
