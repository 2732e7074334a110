#include "ncfeat/NCFEAT_user_defined.h"

namespace Vorn
{
int NCFEAT_user_defined::ThisClassId = 0;
} // namespace Vorn
