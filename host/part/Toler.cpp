/*
 * Answers the work part's tolerances and length factor, chosen by its units on each call.
 */
#include "part/Toler.h"

#include "part/Part.h"

namespace
{
bool workPartInInches()
{
  const tag_t part = CONTEXT_ask_work_part();
  return part != NULL_TAG && PART_ask_units(part) == PART_inches;
}
} // namespace

double TOLER_ask_distance_tol()
{
  return workPartInInches() ? 0.0004 : 0.01;
}

double TOLER_ask_distance_tol_metres()
{
  // Inch parts give 0.0004 * 0.0254 = 1.016e-5, others 0.01 * 0.001 = 1e-5.
  return TOLER_ask_distance_tol() * vksfac();
}

double TOLER_ask_angular_tol()
{
  return 0.5;
}

double vksfac()
{
  return workPartInInches() ? 0.0254 : 0.001;
}
