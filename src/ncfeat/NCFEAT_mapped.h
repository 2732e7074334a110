#pragma once
// Vorn::NCFEAT_mapped: a feature mapped from another source, named by m_sourceName.

#include "ncfeat/NCFEAT_mfgftr.h"

namespace Vorn
{
class NCFEAT_mapped : public Cam::Schema::Generated<NCFEAT_mapped, NCFEAT_mfgftr>
{
  MF_SCHEMA_CLASS(NCFEAT_mapped);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_mapped";
  static int                   ThisClassId;
  static OM::AttributeId       m_sourceNameAttId, m_isThroughAttId;

  UString GetSourceType() const override;

protected:
  NCFEAT_mapped() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  UString m_sourceName;
};
} // namespace Vorn
