#include "ncfeat/NCFEAT_ferrowin.h"

namespace Vorn
{
int NCFEAT_ferrowin::ThisClassId = 0;

UString NCFEAT_ferrowin::GetSourceType() const
{
  return UString("Ferrowin");
}
} // namespace Vorn
