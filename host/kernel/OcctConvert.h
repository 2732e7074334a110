#pragma once
// Conversions between the kernel's records and Open CASCADE's values (private to host/kernel).
// Axis records are checked here, before any modelling: a zero axis or a reference direction
// parallel to the axis is refused with QB_ERROR_bad_vector.

#include "kernel/Registry.h"

#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>

namespace Vorn::Kernel
{
inline gp_Pnt ToPnt(const QB_VECTOR_t& v)
{
  return gp_Pnt(v.coord[0], v.coord[1], v.coord[2]);
}
inline gp_Vec ToVec(const QB_VECTOR_t& v)
{
  return gp_Vec(v.coord[0], v.coord[1], v.coord[2]);
}
inline QB_VECTOR_t FromXYZ(const gp_XYZ& p)
{
  return QB_VECTOR_t{{p.X(), p.Y(), p.Z()}};
}
inline QB_VECTOR_t FromPnt(const gp_Pnt& p)
{
  return FromXYZ(p.XYZ());
}
inline QB_VECTOR_t FromDir(const gp_Dir& d)
{
  return FromXYZ(d.XYZ());
}

inline gp_Dir ToDir(const QB_VECTOR_t& v, const char* what = "direction")
{
  const gp_Vec vec = ToVec(v);
  if (!std::isfinite(vec.X()) || !std::isfinite(vec.Y()) || !std::isfinite(vec.Z()) ||
      vec.Magnitude() < 1e-12)
    Fail(QB_ERROR_bad_vector, std::string("zero or invalid ") + what);
  return gp_Dir(vec);
}

inline gp_Ax2 ToAx2(const QB_AXIS2_sf_t* basis)
{
  if (basis == nullptr)
    return gp_Ax2();
  const gp_Dir axis = ToDir(basis->axis, "axis");
  const gp_Dir ref  = ToDir(basis->ref_direction, "reference direction");
  if (axis.IsParallel(ref, 1e-9))
    Fail(QB_ERROR_bad_vector, "reference direction parallel to the axis");
  return gp_Ax2(ToPnt(basis->location), axis, ref);
}

inline QB_AXIS2_sf_t FromAx2(const gp_Ax2& ax)
{
  return QB_AXIS2_sf_t{FromPnt(ax.Location()), FromDir(ax.Direction()), FromDir(ax.XDirection())};
}

inline void RequirePositive(double value, const char* what)
{
  if (!(value > 0.0) || !std::isfinite(value))
    Fail(QB_ERROR_distance_le_0, std::string(what) + " must be above 0");
}
// Extreme point of several entities along three directions (see VK_ask_extreme_point); false when
// none has a boundary.
bool ExtremePoint(const std::vector<tag_t>& entities, const double directions[9], double point[3]);
} // namespace Vorn::Kernel
