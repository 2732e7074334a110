#include "ncfeat/NCFEAT_point.h"

namespace Vorn
{
int NCFEAT_point::ThisClassId = 0;
} // namespace Vorn
