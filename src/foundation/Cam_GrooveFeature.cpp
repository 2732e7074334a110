#include "foundation/Cam_GrooveFeature.h"

namespace Vorn::Cam
{
int GrooveFeature::ThisClassId = 0;

} // namespace Vorn::Cam
