#include "ncfeat/NCFEAT_attr.h"

namespace Vorn
{
int NCFEAT_attr::ThisClassId = 0;

UString NCFEAT_attr::GetSourceType() const
{
  return UString("Tagged");
}
} // namespace Vorn
