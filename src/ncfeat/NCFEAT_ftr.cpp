#include "ncfeat/NCFEAT_ftr.h"

namespace Vorn
{
int             NCFEAT_ftr::ThisClassId = 0;
OM::AttributeId NCFEAT_ftr::defining_body_tagAttId;
OM::AttributeId NCFEAT_ftr::colorAttId;
} // namespace Vorn
