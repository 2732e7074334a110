#pragma once
// Vorn::NCFEAT_arc: a tagged arc.

#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
class NCFEAT_arc : public Cam::Schema::Generated<NCFEAT_arc, NCFEAT_tagged>
{
  MF_SCHEMA_CLASS(NCFEAT_arc);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_arc";
  static int                   ThisClassId;

protected:
  NCFEAT_arc() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
