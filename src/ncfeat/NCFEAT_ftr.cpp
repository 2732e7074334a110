#include "ncfeat/NCFEAT_ftr.h"

#include "om/ObjectStore.h"

namespace Vorn
{
int             NCFEAT_ftr::ThisClassId = 0;
OM::AttributeId NCFEAT_ftr::defining_body_tagAttId;
OM::AttributeId NCFEAT_ftr::colorAttId;

void NCFEAT_ftr::SetDefiningBody(tag_t body)
{
  OM::SetReferencedObject(this, defining_body_tagAttId, body);
}
} // namespace Vorn
