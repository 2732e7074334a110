#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
int             NCFEAT_tagged::ThisClassId = 0;
OM::AttributeId NCFEAT_tagged::m_taggingDirAttId;
OM::AttributeId NCFEAT_tagged::m_fileTaggedAttId;
OM::AttributeId NCFEAT_tagged::m_geometryChangedAttId;
} // namespace Vorn
