#pragma once
// CSYS_s: the host's coordinate-system record, an origin and an orientation matrix whose rows are
// the unit X, Y and Z axes (MTX3_), all in part units.
//
// A record set through CSYS_set_xy_directions is ortho-normal and right-handed (Z = X x Y). This
// is the frame arithmetic of the host's transforms: the persistent transform objects keep such a
// record and derive Z the same way, so a frame read back from a transform equals the one computed
// here. Records assembled by hand (MTX3_init_x_y_z) carry whatever rows they were given.

#include "sys/Point3.h"
#include "sys/Vector3.h"

struct CSYS_s
{
  Vorn::Math::Point3 origin;
  double             matrix[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
};

// Sets the orientation from an X and a Y direction that need be neither unit nor orthogonal: X
// keeps its direction, Y is turned in the plane of x and y until it is perpendicular to X, and
// Z = X x Y. Answers 0, or MTX3_ERR_DEGENERATE (a zero vector, or x and y parallel within
// EQ_ask_angle_tolerance) with the record unchanged. The origin is not touched.
int CSYS_set_xy_directions(CSYS_s& csys, const Vorn::Math::Vector3& x,
                           const Vorn::Math::Vector3& y);

inline Vorn::Math::Vector3 CSYS_ask_x_direction(const CSYS_s& csys)
{
  return Vorn::Math::Vector3(csys.matrix);
}
inline Vorn::Math::Vector3 CSYS_ask_y_direction(const CSYS_s& csys)
{
  return Vorn::Math::Vector3(csys.matrix + 3);
}
inline Vorn::Math::Vector3 CSYS_ask_z_direction(const CSYS_s& csys)
{
  return Vorn::Math::Vector3(csys.matrix + 6);
}
