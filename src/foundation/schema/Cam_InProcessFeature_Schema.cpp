// Schema "Vorn::Cam::InProcessFeature" (version 5): the in-process feature and its pocket class.
#include "foundation/Cam_InProcessFeature.h"

namespace Vorn::Cam
{
namespace
{
// Belongs to InProcessFeature only; the pocket class is described without a checksum.
constexpr std::uint32_t kInProcessFeatureChecksum = 0x5A1E0B35;
}

// One registration covers both classes, so the first call registers them together under one schema
// name and version.
const Schema::SchemaRegistration& RegisterInProcessFeatureSchema()
{
  using namespace OM;
  using F                                   = InProcessFeature;
  // The three status members are stored as integers, so renumbering their enumerators would change
  // the meaning of saved files.
  static const AttributeDescription kRows[] = {
      Schema::Row<&F::m_feature>(F::m_featureAttId, "m_feature", 101, 0x604000,
                                 TypeWord(kTypeReference), kRefWordReference, "Vorn::Cam::Feature"),
      Schema::Row<&F::m_context>(F::m_contextAttId, "m_context", 102, 0x604000,
                                 TypeWord(kTypeReference), kRefWordReference, "OPR"),
      Schema::Row<&F::m_geometryStatus>(F::m_geometryStatusAttId, "m_geometryStatus", 103, 0x0,
                                        TypeWord(kTypeInteger)),
      Schema::Row<&F::m_operationStatus>(F::m_operationStatusAttId, "m_operationStatus", 104, 0x0,
                                         TypeWord(kTypeInteger)),
      Schema::Row<&F::m_senseStatus>(F::m_senseStatusAttId, "m_senseStatus", 105, 0x0,
                                     TypeWord(kTypeInteger)),
  };
  // The pocket adds no rows and names InProcessFeature as its parent. Registration follows the
  // list order, so the parent must come first; on destruction the pocket then leaves the host
  // before it.
  static const Schema::SchemaRegistration registration(
      InProcessFeature::kSchemaName, InProcessFeature::kSchemaVersion,
      {Schema::Describe<InProcessFeature>(100, 0x0, kRows, Feature::kClassName,
                                          kInProcessFeatureChecksum),
       Schema::Describe<InProcessFeaturePocket>(200, 0x0, InProcessFeature::kClassName)});
  return registration;
}

} // namespace Vorn::Cam
