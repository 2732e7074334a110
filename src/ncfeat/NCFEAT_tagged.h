#pragma once
// Vorn::NCFEAT_tagged: abstract base of the records that a user or a tagging file put on a face,
// edge, arc or point.

#include "ncfeat/NCFEAT_attr.h"

#include <string>

namespace Vorn
{
class NCFEAT_tagged : public Cam::Schema::Generated<NCFEAT_tagged, NCFEAT_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_tagged);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_tagged";
  static int                   ThisClassId;
  static OM::AttributeId       m_taggingDirAttId, m_fileTaggedAttId, m_geometryChangedAttId;

protected:
  NCFEAT_tagged() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  std::string m_taggingDir;
  bool        m_fileTagged      = false;
  bool        m_geometryChanged = false;
};
} // namespace Vorn
