#pragma once
// Registers the navigator's and the multi-part instances' schemas, the framework's first (done at
// load; tests may call it again).
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
const Schema::SchemaRegistration& RegisterNavigatorSchemas();
} // namespace Vorn::Cam
