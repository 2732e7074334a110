// Schema "Vorn::MFGFTR" (version 3, also known as "MFGFTR"): the manufacturing-feature records of
// the oldest part files, their items and the records of the other CAD product's parts.
#include "recognition/MFGFTR.h"

#include "cam/Cobj.h"

namespace Vorn
{
// Each stored field has one static attribute id here, which its row in RegisterMFGFTRSchema passes
// on, so a new field needs both an id and a row. MFGFTR_ferrowin has only a class id because it
// describes no fields of its own.
int             MFGFTR_item::ThisClassId = 0;
OM::AttributeId MFGFTR_item::base_attributesAttId, MFGFTR_item::attribute_typesAttId,
    MFGFTR_item::attribute_aliasesAttId, MFGFTR_item::attribute_valuesAttId,
    MFGFTR_item::face_tagAttId, MFGFTR_item::face_typeAttId;
int             MFGFTR::ThisClassId = 0;
OM::AttributeId MFGFTR::itemsAttId;
int             MFGFTR_ferrowin::ThisClassId = 0;

// The tables and the registration are function-local statics, built on the first call. Another
// static initialiser may therefore call this at any point of the load, and later calls return the
// same object.
const Cam::Schema::SchemaRegistration& RegisterMFGFTRSchema()
{
  using namespace OM;
  namespace S                                     = Cam::Schema;
  // Variable-length rows carry this flag together with kDimensionVariable in their type word. The
  // two scalar rows, face_tag and face_type, have neither.
  constexpr std::uint32_t kVla                    = kAttVariableStorage;
  using I                                         = MFGFTR_item;
  using R                                         = MFGFTR;
  static const AttributeDescription kRecordRows[] = {
      S::Row<&R::items>(R::itemsAttId, "items", 1001, kVla | kAttOwnedSubObject,
                        TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                        MFGFTR_item::kClassName),
  };
  // The table order is not the number order: face_tag is 2001 but stands fifth. Row numbers follow
  // their class number, 1001 under 1000 and 2001 to 2006 under 2000.
  static const AttributeDescription kItemRows[] = {
      S::Row<&I::base_attributes>(I::base_attributesAttId, "base_attributes", 2002, kVla,
                                  TypeWord(kTypeInteger, kDimensionVariable)),
      S::Row<&I::attribute_types>(I::attribute_typesAttId, "attribute_types", 2003, kVla,
                                  TypeWord(kTypeInteger, kDimensionVariable)),
      S::Row<&I::attribute_aliases>(I::attribute_aliasesAttId, "attribute_aliases", 2004, kVla,
                                    TypeWord(kTypeText, kDimensionVariable)),
      S::Row<&I::attribute_values>(
          I::attribute_valuesAttId, "attribute_values", 2005, kVla | kAttOwnedSubObject,
          TypeWord(kTypeReference, kDimensionVariable), kRefWordReference, COBJ_value::kClassName),
      S::Row<&I::face_tag>(I::face_tagAttId, "face_tag", 2001, 0, TypeWord(kTypeTag),
                           kRefWordReference),
      S::Row<&I::face_type>(I::face_typeAttId, "face_type", 2006, 0, TypeWord(kTypeInteger)),
  };
  // Works on its own copy of the description and returns it, so it can wrap a Describe call inside
  // the initialiser list below.
  const auto legacy = [](S::ClassDescription description, const char* name)
  {
    description.legacyName = name;
    return description;
  };
  static const S::SchemaRegistration registration(
      "Vorn::MFGFTR", 3, {"MFGFTR", "Vorn::MFGFTR"},
      {
          legacy(S::Describe<MFGFTR>(1000, 0, kRecordRows, CSO::kClassName, 0xc4dbf145u), "MFGFTR"),
          legacy(S::Describe<MFGFTR_item>(2000, kClassSubObject, kItemRows,
                                          OM::SubObject::kClassName, 0x6f9b36fbu),
                 "MFGFTR_item"),
          legacy(S::Describe<MFGFTR_ferrowin>(2500, 0, MFGFTR::kClassName, 0x02CC5D05u),
                 "MFGFTR_ferrowin"),
      });
  return registration;
}

namespace
{
// Initialising this reference runs the registration at load. Nothing reads it afterwards, hence
// the maybe_unused.
[[maybe_unused]] const Cam::Schema::SchemaRegistration& kRegistered = RegisterMFGFTRSchema();
}
} // namespace Vorn
