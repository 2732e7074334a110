#include "ncfeat/NCFEAT_arc_wedm.h"

namespace Vorn
{
int NCFEAT_arc_wedm::ThisClassId = 0;

UString NCFEAT_arc_wedm::GetSourceType() const
{
  return UString("QJ/VTL");
}
} // namespace Vorn
