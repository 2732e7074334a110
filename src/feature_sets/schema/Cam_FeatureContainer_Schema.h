#pragma once
// Schema "Vorn::Cam::FeatureContainer" (version 2): the feature container and the feature list.
#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
inline constexpr int kFeatureContainerSchemaVersion = 2;
// Registers the schema (once) and serves FeatureListFactory::Create; also run at load.
const Schema::SchemaRegistration& RegisterFeatureContainerSchema();
} // namespace Vorn::Cam
