// Schema "Vorn::NCFEAT": the attribute tables of the record family and its registration, by
// ascending class number. The
// stored form is binding: part files written with these class numbers, attribute numbers, types
// and names must load. Transient attribute numbers run over the whole schema in table order.
#include "ncfeat/schema/NCFEAT_Schema.h"

#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_advanced_hole.h"
#include "ncfeat/NCFEAT_arc.h"
#include "ncfeat/NCFEAT_arc_wedm.h"
#include "ncfeat/NCFEAT_attr.h"
#include "ncfeat/NCFEAT_double_attr.h"
#include "ncfeat/NCFEAT_edge.h"
#include "ncfeat/NCFEAT_face.h"
#include "ncfeat/NCFEAT_ferrowin.h"
#include "ncfeat/NCFEAT_ftr.h"
#include "ncfeat/NCFEAT_integer_attr.h"
#include "ncfeat/NCFEAT_logical_attr.h"
#include "ncfeat/NCFEAT_mapped.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/NCFEAT_overridden_attr.h"
#include "ncfeat/NCFEAT_point.h"
#include "ncfeat/NCFEAT_realized.h"
#include "ncfeat/NCFEAT_standard.h"
#include "ncfeat/NCFEAT_string_attr.h"
#include "ncfeat/NCFEAT_tagged.h"
#include "ncfeat/NCFEAT_user_defined.h"
#include "ncfeat/NCFINT_data.h"
#include "ncfeat/NCFMAP.h"
#include "ncfeat/NCFMAP_data.h"

#include <cstring>

namespace Vorn
{
namespace
{
// Older files stored each class under its name without the namespace.
Cam::Schema::ClassDescription withLegacyName(Cam::Schema::ClassDescription description)
{
  // Compares the first six characters: "Vorn::NCFEAT_arc" matches and gets the legacy name
  // "NCFEAT_arc", the tail of the same string. A name that lacks the prefix, or is shorter than
  // it, leaves the legacy name as it came.
  constexpr const char* kNamespace = "Vorn::";
  if (std::strncmp(description.name, kNamespace, std::strlen(kNamespace)) == 0)
    description.legacyName = description.name + std::strlen(kNamespace);
  return description;
}
} // namespace

// Builds an attribute table for each class that adds fields of its own, then hands the class
// descriptions with these tables to a single registration. A new stored field needs its member and
// AttId in the class and a row here, and a class without a table also needs one added to its
// Describe entry. The tables are function statics, so they outlive the call just as the
// registration does.
const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema()
{
  using namespace OM;
  namespace S = Cam::Schema;
  using Map   = NCFMAP;
  using Data  = NCFMAP_data;
  using Int   = NCFINT_data;
  using Over  = NCFEAT_overridden_attr;

  // A stored row's number is its class number plus a small index, here 4001 to 4003 for class
  // 4000. param is a single reference, while the other two carry kDimensionVariable and hold
  // arrays of references. Each reference row also names its target class.
  static const AttributeDescription kMapRows[] = {
      S::Row<&Map::param>(Map::paramAttId, "param", 4001, 0x404000, TypeWord(kTypeReference),
                          kRefWordReference, "Vorn::PARAM"),
      S::Row<&Map::map_data>(Map::map_dataAttId, "map_data", 4002, 0xE04200,
                             TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                             "Vorn::NCFMAP_data"),
      S::Row<&Map::int_data>(Map::int_dataAttId, "int_data", 4003, 0xC04200,
                             TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                             "Vorn::NCFINT_data"),
  };
  // These rows describe the objects that the map_data row above refers to by class name: an array
  // of tags with one integer beside it.
  static const AttributeDescription kDataRows[] = {
      S::Row<&Data::smart_tags>(Data::smart_tagsAttId, "smart_tags", 5001, 0xE04200,
                                TypeWord(kTypeTag, kDimensionVariable)),
      S::Row<&Data::index>(Data::indexAttId, "index", 5002, 0x0, TypeWord(kTypeInteger)),
  };
  static const AttributeDescription kIntRows[] = {
      S::Row<&Int::status>(Int::statusAttId, "status", 6001, 0x0, TypeWord(kTypeInteger)),
      S::Row<&Int::index1>(Int::index1AttId, "index1", 6002, 0x0, TypeWord(kTypeInteger)),
  };
  // The four typed attribute classes inherit these two rows and add only their attr_value.
  // display_name is transient, so its number comes from the range that starts at 0x80000000 and
  // not from the 6500s. A new transient row needs a number that no other row in the schema has;
  // the highest in use is 0x80000006.
  static const AttributeDescription kOverriddenRows[] = {
      S::Row<&Over::attr_name>(Over::attr_nameAttId, "attr_name", 6501, kAttVariableStorage,
                               TypeWord(kTypeText)),
      S::Row<&Over::display_name>(Over::display_nameAttId, "display_name", 0x80000004u,
                                  kAttTransient | kAttVariableStorage, TypeWord(kTypeText)),
  };
  // The four value tables share the attribute name attr_value but not the type, and each has its
  // own number and class: 6601 is an integer, 6701 a double, 6801 a text and 6901 a logical. A row
  // must name the member of its own class.
  static const AttributeDescription kIntegerRows[] = {
      S::Row<&NCFEAT_integer_attr::attr_value>(NCFEAT_integer_attr::attr_valueAttId, "attr_value",
                                               6601, 0x0, TypeWord(kTypeInteger)),
  };
  static const AttributeDescription kDoubleRows[] = {
      S::Row<&NCFEAT_double_attr::attr_value>(NCFEAT_double_attr::attr_valueAttId, "attr_value",
                                              6701, 0x0, TypeWord(kTypeDouble)),
  };
  // The text value passes kAttVariableStorage, as attr_name does, because its length is not fixed;
  // the integer, double and logical values pass 0x0.
  static const AttributeDescription kStringRows[] = {
      S::Row<&NCFEAT_string_attr::attr_value>(NCFEAT_string_attr::attr_valueAttId, "attr_value",
                                              6801, kAttVariableStorage, TypeWord(kTypeText)),
  };
  static const AttributeDescription kLogicalRows[] = {
      S::Row<&NCFEAT_logical_attr::attr_value>(NCFEAT_logical_attr::attr_valueAttId, "attr_value",
                                               6901, 0x0, TypeWord(kTypeLogical)),
  };

  using N                                         = NCFEAT;
  // feature_prev_status and m_eTempDisplayLabel pass the address of this zero to their rows. The
  // table below is static, so the zero must be static too, or the address would dangle after the
  // first call. The rows of that table are not sorted by number, and 1001 to 1013 are all taken,
  // so the next stored field gets 1014. Its last three rows are obsolete: they name no member but
  // keep 1004, 1005 and 1007 known for older files.
  static const int                  kZero         = 0;
  static const AttributeDescription kRecordRows[] = {
      S::Row<&N::m_depth>(N::m_depthAttId, "m_depth", 1010, 0x0, TypeWord(kTypeDouble)),
      S::Row<&N::feature_frec_tag>(N::feature_frec_tagAttId, "feature_frec_tag", 1002, 0x40604200,
                                   TypeWord(kTypeTag, kDimensionVariable)),
      S::Row<&N::maps>(N::mapsAttId, "maps", 1003, 0xC04200,
                       TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                       "Vorn::NCFMAP"),
      S::Row<&N::m_PMI>(N::m_PMIAttId, "m_PMI", 1008, 0x40604000, TypeWord(kTypeLinkSet),
                        kRefWordReference, "Vorn::SMRT_MODEL"),
      S::Row<&N::m_Threads>(N::m_ThreadsAttId, "m_Threads", 1009, 0x40604000,
                            TypeWord(kTypeLinkSet), kRefWordReference, "Vorn::FEATURE_RECORD"),
      S::Row<&N::m_UdaFeatures>(N::m_UdaFeaturesAttId, "m_UdaFeatures", 1011, 0x40604200,
                                TypeWord(kTypeTag, kDimensionVariable)),
      S::Row<&N::m_ipwFeatureObjects>(N::m_ipwFeatureObjectsAttId, "m_ipwFeatureObjects", 1012,
                                      0x804000, TypeWord(kTypeLinkSet), kRefWordReference,
                                      "Vorn::OM::TaggedObject"),
      S::Row<&N::m_machinedTooMuchBodies>(
          N::m_machinedTooMuchBodiesAttId, "m_machinedTooMuchBodies", 0x80000001u, 0xC04201,
          TypeWord(kTypeReference, kDimensionVariable), kRefWordReference, "Vorn::Solid::Body"),
      S::Row<&N::m_notYetMachinedBodies>(
          N::m_notYetMachinedBodiesAttId, "m_notYetMachinedBodies", 0x80000002u, 0xC04201,
          TypeWord(kTypeReference, kDimensionVariable), kRefWordReference, "Vorn::Solid::Body"),
      S::Row<&N::feature_body_tag>(N::feature_body_tagAttId, "feature_body_tag", 1001, 0x40404000,
                                   TypeWord(kTypeTag)),
      S::Row<&N::feature_status>(N::feature_statusAttId, "feature_status", 1006, 0x0,
                                 TypeWord(kTypeInteger)),
      S::Row<&N::feature_prev_status>(N::feature_prev_statusAttId, "feature_prev_status", 1013, 0x0,
                                      TypeWord(kTypeInteger), 0, nullptr, &kZero),
      S::Row<&N::m_parentPartComponent>(N::m_parentPartComponentAttId, "m_parentPartComponent",
                                        0x80000000u, 0x404001, TypeWord(kTypeTag)),
      S::Row<&N::m_eTempDisplayLabel>(N::m_eTempDisplayLabelAttId, "m_eTempDisplayLabel",
                                      0x80000003u, 0x1, TypeWord(kTypeInteger), 0, nullptr, &kZero),
      S::ObsoleteRow<N>(N::overridden_attrsAttId, "overridden_attrs", 1004, 0x460C200,
                        TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                        "Vorn::NCFEAT_overridden_attr"),
      S::ObsoleteRow<N>(N::user_defined_nameAttId, "user_defined_name", 1005, 0x4008200,
                        TypeWord(kTypeText)),
      S::ObsoleteRow<N>(N::m_featureTypeAttId, "m_featureType", 1007, 0x14008200,
                        TypeWord(kTypeUString)),
  };
  // The obsolete color row has no member behind it but still occupies 2001. Reusing that number
  // for a new field would clash with the integer that older files hold under it; the next free
  // number is 2003.
  static const AttributeDescription kFtrRows[] = {
      S::Row<&NCFEAT_ftr::defining_body_tag>(NCFEAT_ftr::defining_body_tagAttId,
                                             "defining_body_tag", 2002, 0x40404000,
                                             TypeWord(kTypeTag)),
      S::ObsoleteRow<NCFEAT_ftr>(NCFEAT_ftr::colorAttId, "color", 2001, 0x4008000,
                                 TypeWord(kTypeInteger)),
  };
  // The only row is an obsolete one, so no member of this class is mapped here. The table still
  // has to stay for files that carry number 3701.
  static const AttributeDescription kMfgRows[] = {
      S::ObsoleteRow<NCFEAT_mfgftr>(NCFEAT_mfgftr::m_searchMethodAttId, "m_searchMethod", 3701,
                                    0x8000, TypeWord(kTypeInteger)),
  };
  static const AttributeDescription kAdvancedHoleRows[] = {
      S::Row<&NCFEAT_advanced_hole::m_instanceFeatureTag>(
          NCFEAT_advanced_hole::m_instanceFeatureTagAttId, "m_instanceFeatureTag", 3801, 0x40604000,
          TypeWord(kTypeTag)),
  };
  // Only m_fileTagged, number 7101, is stored. The other two rows have transient numbers, so code
  // that uses them cannot expect a value from a loaded file. The point, arc, edge and face records
  // inherit all three.
  static const AttributeDescription kTaggedRows[] = {
      S::Row<&NCFEAT_tagged::m_taggingDir>(NCFEAT_tagged::m_taggingDirAttId, "m_taggingDir",
                                           0x80000005u, 0x201, TypeWord(kTypeText)),
      S::Row<&NCFEAT_tagged::m_fileTagged>(NCFEAT_tagged::m_fileTaggedAttId, "m_fileTagged", 7101,
                                           0x0, TypeWord(kTypeLogical)),
      S::Row<&NCFEAT_tagged::m_geometryChanged>(NCFEAT_tagged::m_geometryChangedAttId,
                                                "m_geometryChanged", 0x80000006u, 0x1,
                                                TypeWord(kTypeLogical)),
  };
  // NCFEAT_realized derives from NCFEAT directly, so of the tables in this schema it inherits the
  // record table alone.
  static const AttributeDescription kRealizedRows[] = {
      S::Row<&NCFEAT_realized::m_occTag>(NCFEAT_realized::m_occTagAttId, "m_occTag", 8001,
                                         0x2604000, TypeWord(kTypeTag)),
  };
  // m_sourceName has the type kTypeUString, while the attribute classes keep their texts as
  // kTypeText; the type is part of the stored form, so one cannot simply replace the other.
  // m_isThrough is obsolete and keeps 8102 occupied.
  static const AttributeDescription kMappedRows[] = {
      S::Row<&NCFEAT_mapped::m_sourceName>(NCFEAT_mapped::m_sourceNameAttId, "m_sourceName", 8101,
                                           0x10000200, TypeWord(kTypeUString)),
      S::ObsoleteRow<NCFEAT_mapped>(NCFEAT_mapped::m_isThroughAttId, "m_isThrough", 8102, 0x4008000,
                                    TypeWord(kTypeLogical)),
  };

  // Parent of the four classes below that are not records themselves: NCFMAP, NCFMAP_data,
  // NCFINT_data and the overridden attribute base.
  constexpr const char*              kTagged = TaggedObject::kClassName;
  // Parents are given by name, so an entry may stand before its parent: NCFEAT_point, 3300, names
  // NCFEAT_tagged, which follows at 7100. Inherited attributes are therefore found through the
  // parent names and not the numbers; NCFEAT_ferrowin, 7000, leads through NCFEAT_mfgftr and
  // NCFEAT_attr to NCFEAT. An entry with a row table also passes a closing number, which an entry
  // without a table omits.
  static const S::SchemaRegistration registration(
      "Vorn::NCFEAT", kNCFEATSchemaVersion, {"NCFEAT", "Vorn::NCFEAT"},
      {
          withLegacyName(S::Describe<NCFEAT>(1000, kClassAbstract, kRecordRows,
                                             "Vorn::Cam::FeatureUserDefined", 0x79682686)),
          withLegacyName(
              S::Describe<NCFEAT_ftr>(2000, kClassAbstract, kFtrRows, "Vorn::NCFEAT", 0xA28F46B9)),
          withLegacyName(S::Describe<NCFEAT_attr>(3000, kClassAbstract, "Vorn::NCFEAT")),
          withLegacyName(S::Describe<NCFEAT_standard>(3100, 0x0, "Vorn::NCFEAT_ftr")),
          withLegacyName(S::Describe<NCFEAT_user_defined>(3200, 0x0, "Vorn::NCFEAT_ftr")),
          withLegacyName(S::Describe<NCFEAT_point>(3300, 0x0, "Vorn::NCFEAT_tagged")),
          withLegacyName(S::Describe<NCFEAT_arc>(3400, 0x0, "Vorn::NCFEAT_tagged")),
          withLegacyName(S::Describe<NCFEAT_edge>(3500, 0x0, "Vorn::NCFEAT_tagged")),
          withLegacyName(S::Describe<NCFEAT_face>(3600, 0x0, "Vorn::NCFEAT_tagged")),
          withLegacyName(
              S::Describe<NCFEAT_mfgftr>(3700, 0x0, kMfgRows, "Vorn::NCFEAT_attr", 0x622BE9A4)),
          withLegacyName(S::Describe<NCFEAT_advanced_hole>(3800, 0x0, kAdvancedHoleRows,
                                                           "Vorn::NCFEAT_standard", 0x90E70B28)),
          withLegacyName(S::Describe<NCFMAP>(4000, 0x0, kMapRows, kTagged, 0x250A74F1)),
          withLegacyName(S::Describe<NCFMAP_data>(5000, 0x0, kDataRows, kTagged, 0xCB8F274E)),
          withLegacyName(S::Describe<NCFINT_data>(6000, 0x0, kIntRows, kTagged, 0x5FBA6F5E)),
          withLegacyName(
              S::Describe<Over>(6500, kClassAbstract, kOverriddenRows, kTagged, 0x1FCFDEC9)),
          withLegacyName(S::Describe<NCFEAT_integer_attr>(6600, 0x0, kIntegerRows, Over::kClassName,
                                                          0xD802AE01)),
          withLegacyName(S::Describe<NCFEAT_double_attr>(6700, 0x0, kDoubleRows, Over::kClassName,
                                                         0xCEB3AC8B)),
          withLegacyName(S::Describe<NCFEAT_string_attr>(6800, 0x0, kStringRows, Over::kClassName,
                                                         0x1FCFDEC9)),
          withLegacyName(S::Describe<NCFEAT_logical_attr>(6900, 0x0, kLogicalRows, Over::kClassName,
                                                          0x8843D650)),
          withLegacyName(S::Describe<NCFEAT_ferrowin>(7000, 0x0, "Vorn::NCFEAT_mfgftr")),
          withLegacyName(S::Describe<NCFEAT_tagged>(7100, kClassAbstract, kTaggedRows,
                                                    "Vorn::NCFEAT_attr", 0x8843D650)),
          withLegacyName(S::Describe<NCFEAT_arc_wedm>(7200, 0x0, "Vorn::NCFEAT_arc")),
          withLegacyName(
              S::Describe<NCFEAT_realized>(8000, 0x0, kRealizedRows, "Vorn::NCFEAT", 0x90E70B28)),
          withLegacyName(S::Describe<NCFEAT_mapped>(8100, 0x0, kMappedRows, "Vorn::NCFEAT_mfgftr",
                                                    0x1E0D3B44)),
      });
  // Later calls return the same object, since a static local is initialised once, even when two
  // threads arrive together.
  return registration;
}

} // namespace Vorn
