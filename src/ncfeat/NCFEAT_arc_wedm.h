#pragma once
// Vorn::NCFEAT_arc_wedm: a tagged arc for wire EDM.

#include "ncfeat/NCFEAT_arc.h"

namespace Vorn
{
class NCFEAT_arc_wedm : public Cam::Schema::Generated<NCFEAT_arc_wedm, NCFEAT_arc>
{
  MF_SCHEMA_CLASS(NCFEAT_arc_wedm);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_arc_wedm";
  static int                   ThisClassId;

  UString GetSourceType() const override;

protected:
  NCFEAT_arc_wedm() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
