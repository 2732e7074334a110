/*
 * Computes the orientation in a local matrix and copies it only on success, so a failure changes
 * nothing.
 */
#include "sys/Csys.h"

#include "sys/Mtx3.h"

int CSYS_set_xy_directions(CSYS_s& csys, const Vorn::Math::Vector3& x, const Vorn::Math::Vector3& y)
{
  double    matrix[9];
  const int error = MTX3_init_x_y(x.Data(), y.Data(), matrix);
  if (error != 0)
    return error;
  for (int i = 0; i < 9; ++i)
    csys.matrix[i] = matrix[i];
  return 0;
}
