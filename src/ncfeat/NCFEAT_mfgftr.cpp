#include "ncfeat/NCFEAT_mfgftr.h"

namespace Vorn
{
int             NCFEAT_mfgftr::ThisClassId = 0;
OM::AttributeId NCFEAT_mfgftr::m_searchMethodAttId;

UString NCFEAT_mfgftr::GetSourceType() const
{
  return UString("Recognized");
}
} // namespace Vorn
