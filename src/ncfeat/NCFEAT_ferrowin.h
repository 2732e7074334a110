#pragma once
// Vorn::NCFEAT_ferrowin: a hole or thread read from another CAD product's part data.

#include "ncfeat/NCFEAT_mfgftr.h"

namespace Vorn
{
class NCFEAT_ferrowin : public Cam::Schema::Generated<NCFEAT_ferrowin, NCFEAT_mfgftr>
{
  MF_SCHEMA_CLASS(NCFEAT_ferrowin);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_ferrowin";
  static int                   ThisClassId;

  UString GetSourceType() const override;

protected:
  NCFEAT_ferrowin() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
