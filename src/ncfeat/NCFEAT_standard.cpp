#include "ncfeat/NCFEAT_standard.h"

namespace Vorn
{
int NCFEAT_standard::ThisClassId = 0;
} // namespace Vorn
