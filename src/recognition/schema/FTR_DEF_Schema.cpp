// Schema "Vorn::FTR_DEF" (version 0, also known as "FTR_DEF"): the transient classes of a parsed
// feature-definition file. Nothing of them is stored in a part.
#include "recognition/FTR_DEF.h"
#include "recognition/FTR_DEF_atom.h"
#include "recognition/FTR_DEF_set.h"

namespace Vorn
{
// Describes the three classes to the schema system and answers the one registration. The
// registration is a function-local static, so it is built on the first call and every later call
// returns the same object, whichever code asks first.
const Cam::Schema::SchemaRegistration& RegisterFTR_DEFSchema()
{
  using namespace OM;
  namespace S                                   = Cam::Schema;
  // The flag sets build on each other: an owned array is a transient, variable-length attribute
  // whose elements are also sub-objects of the holder.
  constexpr std::uint32_t kTransientVla         = kAttTransient | kAttVariableStorage;
  constexpr std::uint32_t kOwnedArray           = kTransientVla | kAttOwnedSubObject;
  constexpr std::uint32_t kTransientClass       = kClassTransient;
  constexpr std::uint32_t kTransientSub         = kClassTransient | kClassSubObject;
  using A                                       = FTR_DEF_atom;
  using D                                       = FTR_DEF;
  using T                                       = FTR_DEF_set;
  // Each row ties a member to its attribute id, stored name, number, flags and type word. The
  // numbers differ across all three tables, and the tables are static so that they outlast this
  // call.
  static const AttributeDescription kAtomRows[] = {
      S::Row<&A::name>(A::nameAttId, "name", 0x80000001u, kAttTransient, TypeWord(kTypeText)),
      S::Row<&A::id_names>(A::id_namesAttId, "id_names", 0x80000002u, kTransientVla,
                           TypeWord(kTypeText, kDimensionVariable)),
      S::Row<&A::values>(A::valuesAttId, "values", 0x80000003u, kTransientVla,
                         TypeWord(kTypeText, kDimensionVariable)),
  };
  // The atoms row alone in this table carries the owned flag and names the class its references
  // point to; the other rows are plain texts.
  static const AttributeDescription kDefinitionRows[] = {
      S::Row<&D::feature_names>(D::feature_namesAttId, "feature_names", 0x80000011u, kTransientVla,
                                TypeWord(kTypeText, kDimensionVariable)),
      S::Row<&D::reg_exp>(D::reg_expAttId, "reg_exp", 0x80000012u, kAttTransient,
                          TypeWord(kTypeText)),
      S::Row<&D::token_exp>(D::token_expAttId, "token_exp", 0x80000013u, kAttTransient,
                            TypeWord(kTypeText)),
      S::Row<&D::atoms>(D::atomsAttId, "atoms", 0x80000014u, kOwnedArray,
                        TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                        FTR_DEF_atom::kClassName),
  };
  // A set owns its definitions as a definition owns its atoms. The interp row is a bare pointer
  // without the owned flag.
  static const AttributeDescription kSetRows[] = {
      S::Row<&T::definition_filename>(T::definition_filenameAttId, "definition_filename",
                                      0x80000021u, kAttTransient, TypeWord(kTypeText)),
      S::Row<&T::set_name>(T::set_nameAttId, "set_name", 0x80000022u, kAttTransient,
                           TypeWord(kTypeText)),
      S::Row<&T::features>(T::featuresAttId, "features", 0x80000023u, kOwnedArray,
                           TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                           FTR_DEF::kClassName),
      S::Row<&T::interp>(T::interpAttId, "interp", 0x80000024u, kAttTransient,
                         TypeWord(kTypePointer)),
  };
  // Takes the description by value and hands it back with the older name filled in, so it can wrap
  // each Describe call inside the initialiser list below.
  const auto legacy = [](S::ClassDescription description, const char* name)
  {
    description.legacyName = name;
    return description;
  };
  // Atoms and definitions are registered as sub-objects, while the set is a tagged object in its
  // own right. Each class comes after the one its references name: atom, definition, set.
  static const S::SchemaRegistration registration(
      "Vorn::FTR_DEF", 0, {"FTR_DEF", "Vorn::FTR_DEF"},
      {
          legacy(S::Describe<FTR_DEF_atom>(0x8000000bu, kTransientSub, kAtomRows,
                                           OM::SubObject::kClassName, kEmptyLayoutChecksum),
                 "FTR_DEF_atom"),
          legacy(S::Describe<FTR_DEF>(0x8000000cu, kTransientSub, kDefinitionRows,
                                      OM::SubObject::kClassName, kEmptyLayoutChecksum),
                 "FTR_DEF"),
          legacy(S::Describe<FTR_DEF_set>(0x8000000du, kTransientClass, kSetRows,
                                          OM::TaggedObject::kClassName, kEmptyLayoutChecksum),
                 "FTR_DEF_set"),
      });
  return registration;
}

namespace
{
// Initialising this reference runs the registration when the library is loaded, with no explicit
// call needed. Nothing reads the reference, hence maybe_unused.
[[maybe_unused]] const Cam::Schema::SchemaRegistration& kRegistered = RegisterFTR_DEFSchema();
}
} // namespace Vorn
