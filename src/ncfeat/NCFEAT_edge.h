#pragma once
// Vorn::NCFEAT_edge: a tagged edge.

#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
class NCFEAT_edge : public Cam::Schema::Generated<NCFEAT_edge, NCFEAT_tagged>
{
  MF_SCHEMA_CLASS(NCFEAT_edge);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_edge";
  static int                   ThisClassId;

protected:
  NCFEAT_edge() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
