// Schema "Vorn::MFM_CONFIG" (version 5; older files name it "MFM_CONFIG"): the feature manager's
// configuration of a setup with its filters, type settings, criteria and MCS filter. The flag words
// are those the part files were written with.
#include "feature_groups/MFM_config.h"

namespace Vorn
{
// These zeros are constant initialisers, so they are in place before any start-up code runs and
// cannot overwrite an id assigned during start-up. The registration function below does not
// mention the class ids; it works with the attribute ids only.
int             MFM_config::ThisClassId              = 0;
int             MFM_filter_setting::ThisClassId      = 0;
int             MFM_type_filter_setting::ThisClassId = 0;
int             MFM_filter_criterion::ThisClassId    = 0;
int             MFM_filter_mcs::ThisClassId          = 0;
// One attribute id per persistent member, each passed to the row of the same member in the tables
// below. A new member needs its id defined here as well as its row.
OM::AttributeId MFM_config::filter_settingsAttId, MFM_config::sorting_column_namesAttId,
    MFM_config::sorting_directionsAttId, MFM_config::filter_mcsAttId,
    MFM_config::filters_in_partAttId;
OM::AttributeId MFM_filter_setting::type_filter_settingsAttId, MFM_filter_setting::filter_nameAttId;
OM::AttributeId MFM_type_filter_setting::type_nameAttId,
    MFM_type_filter_setting::checked_statusAttId, MFM_type_filter_setting::filter_criteriaAttId;
OM::AttributeId MFM_filter_criterion::cri_nameAttId, MFM_filter_criterion::m_valueTypeAttId,
    MFM_filter_criterion::operation_typeAttId, MFM_filter_criterion::double_valueAttId,
    MFM_filter_criterion::int_valueAttId, MFM_filter_criterion::logical_valueAttId,
    MFM_filter_criterion::string_valueAttId, MFM_filter_criterion::criterion_strAttId,
    MFM_filter_criterion::tag_valueAttId, MFM_filter_criterion::ijkAttId;
OM::AttributeId MFM_filter_mcs::tool_axisAttId, MFM_filter_mcs::mcs_tagAttId;

// Builds one table per class and registers the five classes together as one schema. The tables and
// the registration are function-local statics, so the first call does the work and later calls
// change nothing. The classes form a chain: a config refers to filter settings, these to type
// settings, and these to criteria, while the MCS filter hangs directly on the config.
void RegisterFeatureManagerConfigSchema()
{
  using namespace OM;
  namespace S                                 = Cam::Schema;
  using C                                     = MFM_config;
  using F                                     = MFM_filter_setting;
  using T                                     = MFM_type_filter_setting;
  using R                                     = MFM_filter_criterion;
  using M                                     = MFM_filter_mcs;
  constexpr auto                    kVariable = kDimensionVariable;
  // Attribute numbers follow the number given to Describe: 1001 to 1005 under class 1000, 2001 and
  // 2002 under 2000, and so on. The member is a template argument, so the compiler notices when it
  // is renamed, but the quoted name is separate text. Column names and directions are two
  // variable-length arrays, and nothing in the table ties their lengths together.
  static const AttributeDescription kConfig[] = {
      S::Row<&C::filter_settings>(C::filter_settingsAttId, "filter_settings", 1001, 0x00800200,
                                  TypeWord(kTypeReference, kVariable), kRefWordReference,
                                  F::kClassName),
      S::Row<&C::sorting_column_names>(C::sorting_column_namesAttId, "sorting_column_names", 1002,
                                       0x00000200, TypeWord(kTypeText, kVariable)),
      S::Row<&C::sorting_directions>(C::sorting_directionsAttId, "sorting_directions", 1003,
                                     0x00000200, TypeWord(kTypeInteger, kVariable)),
      S::Row<&C::filter_mcs>(C::filter_mcsAttId, "filter_mcs", 1004, 0x00604000,
                             TypeWord(kTypeReference), kRefWordReference, M::kClassName),
      S::Row<&C::filters_in_part>(C::filters_in_partAttId, "filters_in_part", 1005, 0x00800200,
                                  TypeWord(kTypeReference, kVariable), kRefWordReference,
                                  F::kClassName),
  };
  // In these tables the bit 0x200 is set on the rows that hold text or have variable length, and
  // is absent from single numbers, logicals, single references and the fixed arrays of three.
  static const AttributeDescription kFilter[] = {
      S::Row<&F::type_filter_settings>(F::type_filter_settingsAttId, "type_filter_settings", 2001,
                                       0x00800200, TypeWord(kTypeReference, kVariable),
                                       kRefWordReference, T::kClassName),
      S::Row<&F::filter_name>(F::filter_nameAttId, "filter_name", 2002, 0x200, TypeWord(kTypeText)),
  };
  // The reference array filter_criteria carries 0x00604200, while the other reference arrays carry
  // 0x00800200. The difference belongs to the stored format, so the words must not be made
  // uniform.
  static const AttributeDescription kType[] = {
      S::Row<&T::type_name>(T::type_nameAttId, "type_name", 3001, 0x200, TypeWord(kTypeText)),
      S::Row<&T::checked_status>(T::checked_statusAttId, "checked_status", 3002, 0,
                                 TypeWord(kTypeLogical)),
      S::Row<&T::filter_criteria>(T::filter_criteriaAttId, "filter_criteria", 3003, 0x00604200,
                                  TypeWord(kTypeReference, kVariable), kRefWordReference,
                                  R::kClassName),
  };
  // A criterion has a separate attribute for each kind of value (double, integer, logical, text,
  // tag) beside the integer m_valueType, so a change of kind needs no change of layout. The ijk
  // row has a fixed length of three doubles.
  static const AttributeDescription kCriterion[] = {
      S::Row<&R::cri_name>(R::cri_nameAttId, "cri_name", 4001, 0x200, TypeWord(kTypeText)),
      S::Row<&R::m_valueType>(R::m_valueTypeAttId, "m_valueType", 4002, 0, TypeWord(kTypeInteger)),
      S::Row<&R::operation_type>(R::operation_typeAttId, "operation_type", 4003, 0,
                                 TypeWord(kTypeInteger)),
      S::Row<&R::double_value>(R::double_valueAttId, "double_value", 4004, 0,
                               TypeWord(kTypeDouble)),
      S::Row<&R::int_value>(R::int_valueAttId, "int_value", 4005, 0, TypeWord(kTypeInteger)),
      S::Row<&R::logical_value>(R::logical_valueAttId, "logical_value", 4006, 0,
                                TypeWord(kTypeLogical)),
      S::Row<&R::string_value>(R::string_valueAttId, "string_value", 4007, 0x200,
                               TypeWord(kTypeText)),
      S::Row<&R::criterion_str>(R::criterion_strAttId, "criterion_str", 4008, 0x200,
                                TypeWord(kTypeText)),
      S::Row<&R::tag_value>(R::tag_valueAttId, "tag_value", 4009, 0x40604000, TypeWord(kTypeTag),
                            kRefWordReference),
      S::Row<&R::ijk>(R::ijkAttId, "ijk", 4010, 0, TypeWord(kTypeDouble, 3)),
  };
  // The mcs_tag row is a tag with a reference word but no class name, unlike filter_mcs in the
  // config table, which names the class it refers to.
  static const AttributeDescription kMcs[] = {
      S::Row<&M::tool_axis>(M::tool_axisAttId, "tool_axis", 5001, 0, TypeWord(kTypeDouble, 3)),
      S::Row<&M::mcs_tag>(M::mcs_tagAttId, "mcs_tag", 5002, 0x00604000, TypeWord(kTypeTag),
                          kRefWordReference),
  };
  // Takes the description by value and hands it back with the older class name filled in, so that
  // each class can be completed inside the initialiser list below.
  const auto describe = [](S::ClassDescription description, const char* legacy)
  {
    description.legacyName = legacy;
    return description;
  };
  const char*                        base = TaggedObject::kClassName;
  // Each entry joins a class with its own table and number block, so a table passed with the wrong
  // type or number would describe another class's members. All five share the same base class
  // name.
  static const S::SchemaRegistration registration(
      "Vorn::MFM_CONFIG", 5, {"MFM_CONFIG", "Vorn::MFM_CONFIG"},
      {describe(S::Describe<C>(1000, 0x0, kConfig, base, 0xFB6A2D07u), "MFM_config"),
       describe(S::Describe<F>(2000, 0x0, kFilter, base, 0x34E8A934u), "MFM_filter_setting"),
       describe(S::Describe<T>(3000, 0x0, kType, base, 0x4BAEC208u), "MFM_type_filter_setting"),
       describe(S::Describe<R>(4000, 0x0, kCriterion, base, 0xDAB0310Au), "MFM_filter_criterion"),
       describe(S::Describe<M>(5000, 0x0, kMcs, base, 0xE6EE209Au), "MFM_filter_mcs")});
  (void)registration;
}
} // namespace Vorn
