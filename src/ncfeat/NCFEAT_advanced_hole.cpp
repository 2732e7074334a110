#include "ncfeat/NCFEAT_advanced_hole.h"

namespace Vorn
{
int             NCFEAT_advanced_hole::ThisClassId = 0;
OM::AttributeId NCFEAT_advanced_hole::m_instanceFeatureTagAttId;
} // namespace Vorn
