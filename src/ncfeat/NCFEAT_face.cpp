#include "ncfeat/NCFEAT_face.h"

namespace Vorn
{
int NCFEAT_face::ThisClassId = 0;
} // namespace Vorn
