// Schema "Vorn::NCFEAT": the attribute tables of the record family and its registration. The
// stored form is binding: part files written with these class numbers, attribute numbers, types
// and names must load. Transient attribute numbers run over the whole schema in table order.
#include "ncfeat/schema/NCFEAT_Schema.h"

#include "ncfeat/NCFEAT_double_attr.h"
#include "ncfeat/NCFEAT_integer_attr.h"
#include "ncfeat/NCFEAT_logical_attr.h"
#include "ncfeat/NCFEAT_overridden_attr.h"
#include "ncfeat/NCFEAT_string_attr.h"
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
  constexpr const char* kNamespace = "Vorn::";
  if (std::strncmp(description.name, kNamespace, std::strlen(kNamespace)) == 0)
    description.legacyName = description.name + std::strlen(kNamespace);
  return description;
}
} // namespace

const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema()
{
  using namespace OM;
  namespace S = Cam::Schema;
  using Map   = NCFMAP;
  using Data  = NCFMAP_data;
  using Int   = NCFINT_data;
  using Over  = NCFEAT_overridden_attr;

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
  static const AttributeDescription kDataRows[] = {
      S::Row<&Data::smart_tags>(Data::smart_tagsAttId, "smart_tags", 5001, 0xE04200,
                                TypeWord(kTypeTag, kDimensionVariable)),
      S::Row<&Data::index>(Data::indexAttId, "index", 5002, 0x0, TypeWord(kTypeInteger)),
  };
  static const AttributeDescription kIntRows[] = {
      S::Row<&Int::status>(Int::statusAttId, "status", 6001, 0x0, TypeWord(kTypeInteger)),
      S::Row<&Int::index1>(Int::index1AttId, "index1", 6002, 0x0, TypeWord(kTypeInteger)),
  };
  static const AttributeDescription kOverriddenRows[] = {
      S::Row<&Over::attr_name>(Over::attr_nameAttId, "attr_name", 6501, kAttVariableStorage,
                               TypeWord(kTypeText)),
      S::Row<&Over::display_name>(Over::display_nameAttId, "display_name", 0x80000004u,
                                  kAttTransient | kAttVariableStorage, TypeWord(kTypeText)),
  };
  static const AttributeDescription kIntegerRows[] = {
      S::Row<&NCFEAT_integer_attr::attr_value>(NCFEAT_integer_attr::attr_valueAttId, "attr_value",
                                               6601, 0x0, TypeWord(kTypeInteger)),
  };
  static const AttributeDescription kDoubleRows[] = {
      S::Row<&NCFEAT_double_attr::attr_value>(NCFEAT_double_attr::attr_valueAttId, "attr_value",
                                              6701, 0x0, TypeWord(kTypeDouble)),
  };
  static const AttributeDescription kStringRows[] = {
      S::Row<&NCFEAT_string_attr::attr_value>(NCFEAT_string_attr::attr_valueAttId, "attr_value",
                                              6801, kAttVariableStorage, TypeWord(kTypeText)),
  };
  static const AttributeDescription kLogicalRows[] = {
      S::Row<&NCFEAT_logical_attr::attr_value>(NCFEAT_logical_attr::attr_valueAttId, "attr_value",
                                               6901, 0x0, TypeWord(kTypeLogical)),
  };

  constexpr const char*              kTagged = TaggedObject::kClassName;
  static const S::SchemaRegistration registration(
      "Vorn::NCFEAT", kNCFEATSchemaVersion, {"NCFEAT", "Vorn::NCFEAT"},
      {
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
      });
  return registration;
}

namespace
{
[[maybe_unused]] const Cam::Schema::SchemaRegistration& kRegistered = RegisterNCFEATSchema();
}
} // namespace Vorn
