#include "sys/Mach.h"

#include <cmath>

int MACH_classify_double(const double* value)
{
  if (!value || std::isnan(*value))
    return MACH_REAL_NAN;
  if (std::isinf(*value))
    return MACH_REAL_INFINITE;
  return MACH_REAL_NUMBER;
}
