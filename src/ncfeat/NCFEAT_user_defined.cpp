#include "ncfeat/NCFEAT_user_defined.h"

namespace Vorn
{
int NCFEAT_user_defined::ThisClassId = 0;

UString NCFEAT_user_defined::GetSourceType() const
{
  return UString("UDF");
}
} // namespace Vorn
