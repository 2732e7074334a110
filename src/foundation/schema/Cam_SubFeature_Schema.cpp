// Registration of the schema "Vorn::Cam::SubFeature" (version 1): no attributes of its own.
#include "foundation/Cam_SubFeature.h"

namespace Vorn::Cam
{
const Schema::SchemaRegistration& RegisterSubFeatureSchema()
{
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::SubFeature", 1, {Schema::Describe<SubFeature>(100, 0x0, "Vorn::Cam::Feature")});
  return registration;
}

} // namespace Vorn::Cam
