#pragma once
// Vorn::NCFEAT_standard: a record of a modelling feature of the part's history.

#include "ncfeat/NCFEAT_ftr.h"

namespace Vorn
{
class NCFEAT_standard : public Cam::Schema::Generated<NCFEAT_standard, NCFEAT_ftr>
{
  MF_SCHEMA_CLASS(NCFEAT_standard);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_standard";
  static int                   ThisClassId;

  UString GetSourceType() const override;

protected:
  NCFEAT_standard() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
