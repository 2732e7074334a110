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

  bool GetIsGeometryChanged() const { return m_geometryChanged; }
  void SetIsGeometryChanged(bool changed);
  bool GetTaggedByFile() const { return m_fileTagged; }
  void SetTaggedByFile(bool byFile);
  // The folder of the tagging data file; "" when none was set.
  std::string GetTaggingDataDir() const { return m_taggingDir; }
  void        SetTaggingDataDir(const char* folder);

protected:
  NCFEAT_tagged() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  std::string m_taggingDir;
  bool        m_fileTagged      = false;
  bool        m_geometryChanged = false;
};
} // namespace Vorn
