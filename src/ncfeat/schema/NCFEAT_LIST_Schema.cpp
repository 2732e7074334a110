// Schema "Vorn::NCFEAT_LIST" (version 1): the feature list's one attribute and its registration.
#include "ncfeat/NCFEAT_LIST.h"
#include "ncfeat/schema/NCFEAT_Schema.h"

namespace Vorn
{
const Cam::Schema::SchemaRegistration& RegisterNCFEAT_LISTSchema()
{
  using namespace OM;
  namespace S                               = Cam::Schema;
  // The table is static because the registration made from it outlives this call. 1001 is the
  // number under which files store the tag array, so it must not change.
  static const AttributeDescription kRows[] = {
      S::Row<&NCFEAT_LIST::feature_list>(NCFEAT_LIST::feature_listAttId, "feature_list", 1001,
                                         0x40604200, TypeWord(kTypeTag, kDimensionVariable)),
  };
  S::ClassDescription description =
      S::Describe<NCFEAT_LIST>(1000, 0x0, kRows, CSO::kClassName, 0x63DECA55);
  description.legacyName = "NCFEAT_LIST";
  // Made on the first call only; a later call fills a fresh description but returns this same
  // object.
  static const S::SchemaRegistration registration("Vorn::NCFEAT_LIST", kNCFEAT_LISTSchemaVersion,
                                                  {"NCFEAT_LIST", "Vorn::NCFEAT_LIST"},
                                                  {description});
  return registration;
}

} // namespace Vorn
