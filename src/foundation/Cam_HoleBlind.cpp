/*
 * Gives a blind hole's tip depth from its "BottomChamferDepth" attribute.
 */
#include "foundation/Cam_HoleBlind.h"

namespace Vorn::Cam
{
int HoleBlind::ThisClassId = 0;

IAttribute* HoleBlind::GetBottomTipDepth() const
{
  return GetAttributeByName("BottomChamferDepth");
}

} // namespace Vorn::Cam
