#pragma once
// Vorn::NCFEAT_face: a tagged face.

#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
class NCFEAT_face : public Cam::Schema::Generated<NCFEAT_face, NCFEAT_tagged>
{
  MF_SCHEMA_CLASS(NCFEAT_face);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_face";
  static int                   ThisClassId;

protected:
  NCFEAT_face() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};
} // namespace Vorn
