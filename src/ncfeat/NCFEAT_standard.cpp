#include "ncfeat/NCFEAT_standard.h"

namespace Vorn
{
int NCFEAT_standard::ThisClassId = 0;

UString NCFEAT_standard::GetSourceType() const
{
  return UString("CAD");
}
} // namespace Vorn
