#pragma once
// Registration of the NC feature record schemas: "Vorn::NCFEAT" (version 21; older files:
// "NCFEAT") and "Vorn::NCFEAT_LIST" (version 1; older files: "NCFEAT_LIST"). Every class also
// answers to its unqualified name, under which older files stored it. Done at load; tests may call
// them again (the registration is made once).

#include "foundation/schema/Schema.h"

namespace Vorn
{
inline constexpr int kNCFEATSchemaVersion      = 21;
inline constexpr int kNCFEAT_LISTSchemaVersion = 1;

const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
const Cam::Schema::SchemaRegistration& RegisterNCFEAT_LISTSchema();
} // namespace Vorn
