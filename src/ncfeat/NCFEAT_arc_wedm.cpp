#include "ncfeat/NCFEAT_arc_wedm.h"

namespace Vorn
{
int NCFEAT_arc_wedm::ThisClassId = 0;
} // namespace Vorn
