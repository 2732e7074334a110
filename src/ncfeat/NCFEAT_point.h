#pragma once
// Vorn::NCFEAT_point: a tagged point.

#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
class NCFEAT_point : public Cam::Schema::Generated<NCFEAT_point, NCFEAT_tagged>
{
  MF_SCHEMA_CLASS(NCFEAT_point);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_point";
  static int                   ThisClassId;

protected:
  NCFEAT_point() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
