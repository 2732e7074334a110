#pragma once
// Vorn::NCFEAT_attr: abstract base of the records that carry their own attributes (tagged and
// recognised features).

#include "ncfeat/NCFEAT.h"

namespace Vorn
{
class NCFEAT_attr : public Cam::Schema::Generated<NCFEAT_attr, NCFEAT>
{
  MF_SCHEMA_CLASS(NCFEAT_attr);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_attr";
  static int                   ThisClassId;

  UString GetSourceType() const override;

protected:
  NCFEAT_attr() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
