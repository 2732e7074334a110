#include "ncfeat/NCFEAT_arc.h"

namespace Vorn
{
int NCFEAT_arc::ThisClassId = 0;
} // namespace Vorn
