#include "ncfeat/NCFEAT_mfgftr.h"

namespace Vorn
{
int             NCFEAT_mfgftr::ThisClassId = 0;
OM::AttributeId NCFEAT_mfgftr::m_searchMethodAttId;
} // namespace Vorn
