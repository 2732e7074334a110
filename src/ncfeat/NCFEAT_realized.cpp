#include "ncfeat/NCFEAT_realized.h"

namespace Vorn
{
int             NCFEAT_realized::ThisClassId = 0;
OM::AttributeId NCFEAT_realized::m_occTagAttId;
} // namespace Vorn
