#include "ncfeat/NCFEAT_realized.h"

#include "om/ObjectStore.h"

namespace Vorn
{
int             NCFEAT_realized::ThisClassId = 0;
OM::AttributeId NCFEAT_realized::m_occTagAttId;

void NCFEAT_realized::SetOccTag(tag_t occurrence)
{
  OM::SetReferencedObject(this, m_occTagAttId, occurrence);
}

UString NCFEAT_realized::GetSourceType() const
{
  // A realised feature reports where its prototype came from.
  const auto* prototype = dynamic_cast<const NCFEAT*>(GetPrototypeFeature());
  return prototype != nullptr ? prototype->GetSourceType() : UString();
}
} // namespace Vorn
