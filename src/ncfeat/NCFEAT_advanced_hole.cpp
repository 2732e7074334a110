#include "ncfeat/NCFEAT_advanced_hole.h"

#include "om/ObjectStore.h"

namespace Vorn
{
int             NCFEAT_advanced_hole::ThisClassId = 0;
OM::AttributeId NCFEAT_advanced_hole::m_instanceFeatureTagAttId;

void NCFEAT_advanced_hole::SetInstanceFrec(tag_t record)
{
  OM::SetReferencedObject(this, m_instanceFeatureTagAttId, record);
}
} // namespace Vorn
