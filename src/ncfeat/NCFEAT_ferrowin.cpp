#include "ncfeat/NCFEAT_ferrowin.h"

namespace Vorn
{
int NCFEAT_ferrowin::ThisClassId = 0;
} // namespace Vorn
