/*
 * Finds the foot of a perpendicular by scaling the line's direction with a ratio of dot products.
 */
#include "recognition/mfgftr_project.h"

double* MFGFTR__project_point_on_line(double result[3], const double linePoint[3],
                                      const double lineDirection[3], const double point[3])
{
  // Copied before the first write, so a result that shares an input's array cannot spoil the sums.
  const double a[3] = {linePoint[0], linePoint[1], linePoint[2]};
  const double d[3] = {lineDirection[0], lineDirection[1], lineDirection[2]};
  const double p[3] = {point[0], point[1], point[2]};

  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // From origin along (2,0,0), point (3,4,0) gives dd 4, t 1.5 and foot (3,0,0).
  double       t  = 0.0;
  if (dd != 0.0)
    t = ((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1] + (p[2] - a[2]) * d[2]) / dd;

  result[0] = a[0] + t * d[0];
  result[1] = a[1] + t * d[1];
  result[2] = a[2] + t * d[2];
  return result;
}
