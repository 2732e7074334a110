#pragma once
// Vorn::Math::Point3: a position of three doubles, in part units.
//
// Points and vectors are kept apart on purpose: the difference of two points is a Vector3 and a
// point moves by a vector, so a transform can treat the two differently (a point takes the
// translation, a direction does not).

#include "sys/Vector3.h"

namespace Vorn::Math
{
class Point3
{
public:
  constexpr Point3() = default;
  constexpr Point3(double x, double y, double z) : m_c{x, y, z} {}
  explicit Point3(const double xyz[3]) : m_c{xyz[0], xyz[1], xyz[2]} {}

  constexpr double X() const { return m_c[0]; }
  constexpr double Y() const { return m_c[1]; }
  constexpr double Z() const { return m_c[2]; }
  double&          operator[](int i) { return m_c[i]; }
  constexpr double operator[](int i) const { return m_c[i]; }
  const double*    Data() const { return m_c; }
  double*          Data() { return m_c; }

  double Distance(const Point3& other) const { return (*this - other).Length(); }
  bool Equals(const Point3& other, double tolerance) const { return Distance(other) <= tolerance; }

  Point3& operator+=(const Vector3& v)
  {
    for (int i = 0; i < 3; ++i)
      m_c[i] += v[i];
    return *this;
  }
  Point3& operator-=(const Vector3& v)
  {
    for (int i = 0; i < 3; ++i)
      m_c[i] -= v[i];
    return *this;
  }
  friend Point3  operator+(Point3 p, const Vector3& v) { return p += v; }
  friend Point3  operator-(Point3 p, const Vector3& v) { return p -= v; }
  friend Vector3 operator-(const Point3& a, const Point3& b)
  {
    return Vector3(a.m_c[0] - b.m_c[0], a.m_c[1] - b.m_c[1], a.m_c[2] - b.m_c[2]);
  }
  friend bool operator==(const Point3& a, const Point3& b)
  {
    return a.m_c[0] == b.m_c[0] && a.m_c[1] == b.m_c[1] && a.m_c[2] == b.m_c[2];
  }

private:
  double m_c[3]{0.0, 0.0, 0.0};
};
} // namespace Vorn::Math
