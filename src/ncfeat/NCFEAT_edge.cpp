#include "ncfeat/NCFEAT_edge.h"

namespace Vorn
{
int NCFEAT_edge::ThisClassId = 0;
} // namespace Vorn
