#pragma once
// Vorn::NCFEAT_mfgftr: a feature that the knowledge engine recognised.

#include "ncfeat/NCFEAT_attr.h"

namespace Vorn
{
class NCFEAT_mfgftr : public Cam::Schema::Generated<NCFEAT_mfgftr, NCFEAT_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_mfgftr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_mfgftr";
  static int                   ThisClassId;
  static OM::AttributeId       m_searchMethodAttId;

  UString GetSourceType() const override;

protected:
  NCFEAT_mfgftr() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
