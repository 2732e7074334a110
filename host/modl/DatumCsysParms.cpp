/*
 * Turns nine stored numbers, an origin and two directions, into a right-handed frame of unit axes.
 * The x direction is kept and y gives way to it. The class registers itself during static
 * initialisation.
 */
#include "modl/DatumCsysParms.h"

#include "modl/ToolBodies.h"
#include "om/ClassRegistrant.h"

int DATUM_CSYS_parms::ThisClassId = 0;

namespace
{
[[maybe_unused]] const bool kRegistered =
    (Vorn::Modl::RegisterParmsClass(DATUM_CSYS_parms::kClassName, FEATURE_PARMS::kClassName,
                                    &DATUM_CSYS_parms::ThisClassId, 70, false,
                                    &Vorn::OM::CreateCallbackFor<DATUM_CSYS_parms>,
                                    &Vorn::OM::SizeCallbackFor<DATUM_CSYS_parms>),
     true);
}

const char* DATUM_CSYS_parms::ParameterName(int index) const
{
  static const char* const kNames[] = {"ORIGIN_X", "ORIGIN_Y", "ORIGIN_Z", "X_DIR_X", "X_DIR_Y",
                                       "X_DIR_Z",  "Y_DIR_X",  "Y_DIR_Y",  "Y_DIR_Z"};
  return index >= 0 && index < kCount ? kNames[index] : "";
}

void DATUM_CSYS_parms::AskFrame(double origin[3], double x[3], double y[3], double z[3]) const
{
  for (int i = 0; i < 3; ++i)
  {
    // The components of each triple must have consecutive indices, in x, y, z order.
    origin[i] = Value(kOriginX + i);
    x[i]      = Value(kXDirX + i);
    y[i]      = Value(kYDirX + i);
  }
  Vorn::Modl::Normalise(x);
  // Keep the frame right-handed and orthogonal: y is made perpendicular to x.
  const double along = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
  // With X (2,0,0) and Y (1,1,0), x is already (1,0,0), along is 1, and y becomes (0,1,0). The
  // subtraction relies on x having unit length.
  for (int i = 0; i < 3; ++i)
    y[i] -= along * x[i];
  Vorn::Modl::Normalise(y);
  z[0] = x[1] * y[2] - x[2] * y[1];
  z[1] = x[2] * y[0] - x[0] * y[2];
  z[2] = x[0] * y[1] - x[1] * y[0];
}
