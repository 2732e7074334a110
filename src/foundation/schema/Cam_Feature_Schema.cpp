// Schema "Vorn::Cam::Feature" (version 12): the attribute table of Feature and its registration.
// The last three rows are obsolete: no member; files written while they existed still load and
// the class's conversion reads and removes them.
#include "foundation/Cam_Feature.h"

namespace Vorn::Cam
{
namespace
{
// Describe receives this value as its last argument, next to the rows it belongs to. Describing
// the class without it would hand the host a description with no checksum of its own.
constexpr std::uint32_t kFeatureChecksum = 0x1E559D7C;
}

// The first call builds the registration and thereby registers the class with the host; later
// calls return the same object. Nothing is registered until somebody calls this function, and the
// language makes that first initialisation thread-safe.
const Schema::SchemaRegistration& RegisterFeatureSchema()
{
  using namespace OM;
  using F                                   = Feature;
  // The rows are not sorted by number, but the numbers 1001 to 1015 each occur exactly once,
  // obsolete rows included. A new row must not take 1001, 1002 or 1008 again, because older files
  // still carry those attributes; 1016 is the next number after the block. Rows with
  // kRefWordReference also name their target class, while tag, string and integer rows name none.
  // The display handle stands apart: it is flagged kAttTransient and numbered 0x80000000, outside
  // the block.
  static const AttributeDescription kRows[] = {
      Schema::Row<&F::m_featureSubType>(F::m_featureSubTypeAttId, "m_featureSubType", 1004,
                                        0x10000200, TypeWord(kTypeUString)),
      Schema::Row<&F::m_featureVolume>(F::m_featureVolumeAttId, "m_featureVolume", 1005, 0x40E24000,
                                       TypeWord(kTypeReference), kRefWordReference,
                                       "Vorn::FEATURE_RECORD"),
      Schema::Row<&F::m_roles>(F::m_rolesAttId, "m_roles", 1006, 0xA04000, TypeWord(kTypeLinkSet),
                               kRefWordReference, "Vorn::Cam::FeatureRole"),
      Schema::Row<&F::m_solidBodies>(F::m_solidBodiesAttId, "m_solidBodies", 1007, 0xC04200,
                                     TypeWord(kTypeReference, kDimensionVariable),
                                     kRefWordReference, "Vorn::Solid::Body"),
      Schema::Row<&F::m_subFeatures>(F::m_subFeaturesAttId, "m_subFeatures", 1009, 0x604200,
                                     TypeWord(kTypeReference, kDimensionVariable),
                                     kRefWordReference, "Vorn::Cam::Feature"),
      Schema::Row<&F::m_diagnostics>(F::m_diagnosticsAttId, "m_diagnostics", 1013, 0x200,
                                     TypeWord(kTypeInteger, kDimensionVariable)),
      Schema::Row<&F::m_prototypeFeature>(F::m_prototypeFeatureAttId, "m_prototypeFeature", 1014,
                                          0x604000, TypeWord(kTypeReference), kRefWordReference,
                                          "Vorn::Cam::Feature"),
      Schema::Row<&F::m_recognitionSettings>(F::m_recognitionSettingsAttId, "m_recognitionSettings",
                                             1015, 0x10000200, TypeWord(kTypeUString)),
      Schema::Row<&F::m_coordinateSystem>(F::m_coordinateSystemAttId, "m_coordinateSystem", 1003,
                                          0x1A04000, TypeWord(kTypeTag)),
      Schema::Row<&F::m_startUdes>(F::m_startUdesAttId, "m_startUdes", 1010, 0x1E04000,
                                   TypeWord(kTypeTag)),
      Schema::Row<&F::m_bottomUdes>(F::m_bottomUdesAttId, "m_bottomUdes", 1011, 0x1E04000,
                                    TypeWord(kTypeTag)),
      Schema::Row<&F::m_finishUdes>(F::m_finishUdesAttId, "m_finishUdes", 1012, 0x1E04000,
                                    TypeWord(kTypeTag)),
      Schema::Row<&F::m_vectorDisplayHandle>(F::m_vectorDisplayHandleAttId, "m_vectorDisplayHandle",
                                             0x80000000u, kAttTransient, TypeWord(kTypeInteger)),
      Schema::ObsoleteRow<F>(F::m_obsoletedAttributesAttId, "m_obsoletedAttributes", 1001,
                             0x5A0C200, TypeWord(kTypeReference, kDimensionVariable),
                             kRefWordReference, "Vorn::Cam::Attribute"),
      Schema::ObsoleteRow<F>(F::m_obsoletedLinksAttId, "m_obsoletedLinks", 1002, 0x4460C000,
                             TypeWord(kTypeLinkSet), kRefWordReference, "Vorn::OM::TaggedObject"),
      Schema::ObsoleteRow<F>(F::m_obsoletedFtrTypeAttId, "m_obsoletedFtrType", 1008, 0x14008200,
                             TypeWord(kTypeUString)),
  };
  // The parent is given by name, so the string must match the name under which GeometrySet
  // registers itself. The number 100 is also used by GeometryRule, SubFeature and InProcessFeature
  // in their own schemas, so it does not identify a class across schemas.
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::Feature", Feature::kSchemaVersion,
      {Schema::Describe<Feature>(100, 0x0, kRows, "Vorn::Cam::GeometrySet", kFeatureChecksum)});
  return registration;
}

} // namespace Vorn::Cam
