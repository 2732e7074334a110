// Schema "Vorn::Cam::FeatureStandard" (version 10): the abstract base of the standard features.
// Its one row is obsolete: files of version 8 and older kept the coordinate system there.
#include "foundation/Cam_FeatureStandard.h"

namespace Vorn::Cam
{
const Schema::SchemaRegistration& RegisterFeatureStandardSchema()
{
  using namespace OM;
  static const AttributeDescription kRows[] = {
      Schema::ObsoleteRow<FeatureStandard>(FeatureStandard::m_oldCoordinateSystemAttId,
                                           "m_oldCoordinateSystem", 501, 0x1A04000,
                                           TypeWord(kTypeTag)),
  };
  static const Schema::SchemaRegistration registration(
      FeatureStandard::kSchemaName, FeatureStandard::kSchemaVersion,
      {Schema::Describe<FeatureStandard>(500, OM::kClassAbstract, kRows,
                                         InProcessFeature::kClassName, 0xF402C4A7)});
  return registration;
}

} // namespace Vorn::Cam
