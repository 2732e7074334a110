#include "ncfeat/NCFEAT_mapped.h"

namespace Vorn
{
int             NCFEAT_mapped::ThisClassId = 0;
OM::AttributeId NCFEAT_mapped::m_sourceNameAttId;
OM::AttributeId NCFEAT_mapped::m_isThroughAttId;

UString NCFEAT_mapped::GetSourceType() const
{
  return m_sourceName;
}
} // namespace Vorn
