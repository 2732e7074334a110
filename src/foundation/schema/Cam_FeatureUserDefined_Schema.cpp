// Schema "Vorn::Cam::FeatureUserDefined" (version 1): the abstract base of the recorded features.
#include "foundation/Cam_FeatureUserDefined.h"

namespace Vorn::Cam
{
const Schema::SchemaRegistration& RegisterFeatureUserDefinedSchema()
{
  static const Schema::SchemaRegistration registration(
      FeatureUserDefined::kSchemaName, FeatureUserDefined::kSchemaVersion,
      {Schema::Describe<FeatureUserDefined>(100, OM::kClassAbstract, Feature::kClassName)});
  return registration;
}

} // namespace Vorn::Cam
