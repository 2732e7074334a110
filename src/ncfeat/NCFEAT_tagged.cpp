#include "ncfeat/NCFEAT_tagged.h"

#include "om/ObjectStore.h"

namespace Vorn
{
int             NCFEAT_tagged::ThisClassId = 0;
OM::AttributeId NCFEAT_tagged::m_taggingDirAttId;
OM::AttributeId NCFEAT_tagged::m_fileTaggedAttId;
OM::AttributeId NCFEAT_tagged::m_geometryChangedAttId;

void NCFEAT_tagged::SetIsGeometryChanged(bool changed)
{
  Cam::Schema::SetMember(this, m_geometryChanged, changed);
}

void NCFEAT_tagged::SetTaggedByFile(bool byFile)
{
  Cam::Schema::SetMember(this, m_fileTagged, byFile);
}

void NCFEAT_tagged::SetTaggingDataDir(const char* folder)
{
  OM_set_string(this, m_taggingDirAttId, folder ? folder : "");
}
} // namespace Vorn
