#pragma once
// Vorn::NCFEAT_user_defined: a record of a user-defined feature group of the part's history.

#include "ncfeat/NCFEAT_ftr.h"

namespace Vorn
{
class NCFEAT_user_defined : public Cam::Schema::Generated<NCFEAT_user_defined, NCFEAT_ftr>
{
  MF_SCHEMA_CLASS(NCFEAT_user_defined);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_user_defined";
  static int                   ThisClassId;

  UString GetSourceType() const override;

protected:
  NCFEAT_user_defined() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
