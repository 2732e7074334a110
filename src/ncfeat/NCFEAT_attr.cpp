#include "ncfeat/NCFEAT_attr.h"

namespace Vorn
{
int NCFEAT_attr::ThisClassId = 0;
} // namespace Vorn
