// Schemas of the navigator framework, one per class and named after it (no legacy names): the
// attributes and group entries are transient; the filter and its criteria are stored sub-objects
// of their owner (version 1).
#include "feature_sets/schema/NavUtils_Schema.h"
#include "feature_sets/NavUtils_Attribute.h"
#include "feature_sets/NavUtils_Filter.h"
#include "feature_sets/NavUtils_GroupEntry.h"

namespace Vorn::NavUtils
{
using namespace OM;
namespace S = Cam::Schema;

namespace
{
// Both text masks combine the string and variable-storage flags; this one adds kAttTransient and
// serves the attribute classes, while kStoredText serves the filter and its string criterion.
constexpr std::uint32_t kTransientText = kAttUString | kAttVariableStorage | kAttTransient;
constexpr std::uint32_t kStoredText    = kAttUString | kAttVariableStorage;
} // namespace

// Builds the registration on the first call and returns the same object on later ones, because the
// row table and the registration are function-local statics. The other Register functions here
// work the same way, so calling them again builds nothing new.
const S::SchemaRegistration& RegisterAttributeSchema()
{
  using A                                   = Attribute;
  // Each row ties a member to its static AttributeId, schema name, number, flags and type word.
  // The numbers belong to the members, not to the row order: m_index has 0x80000000, m_name
  // 0x80000001, m_valueType 0x80000002, and the class itself takes the next, 0x80000003. Keep them
  // distinct within the class when adding a row.
  static const AttributeDescription kRows[] = {
      S::Row<&A::m_name>(A::m_nameAttId, "m_name", 0x80000001u, kTransientText,
                         TypeWord(kTypeUString)),
      S::Row<&A::m_index>(A::m_indexAttId, "m_index", 0x80000000u, kAttTransient,
                          TypeWord(kTypeInteger)),
      S::Row<&A::m_valueType>(A::m_valueTypeAttId, "m_valueType", 0x80000002u, kAttTransient,
                              TypeWord(kTypeInteger)),
  };
  static const S::SchemaRegistration registration(
      A::kClassName, 0,
      {S::Describe<A>(0x80000003u, kClassAbstract | kClassTransient, kRows,
                      TaggedObject::kClassName, 0)});
  return registration;
}

// Describes only m_value; name, index and value type come under the schema of Attribute, which is
// named below as the parent.
const S::SchemaRegistration& RegisterStringAttributeSchema()
{
  using A                                   = StringAttribute;
  static const AttributeDescription kRows[] = {
      S::Row<&A::m_value>(A::m_valueAttId, "m_value", 0x80000000u, kTransientText,
                          TypeWord(kTypeUString)),
  };
  static const S::SchemaRegistration registration(
      A::kClassName, 0,
      {S::Describe<A>(0x80000001u, kClassTransient, kRows, Attribute::kClassName, 0)});
  return registration;
}

const S::SchemaRegistration& RegisterGroupEntrySchema()
{
  using G                                   = GroupEntry;
  // The child entries are a variable-length list of references and the group attribute is a single
  // one. Both name TaggedObject as the target, so the schema does not say which concrete class is
  // referenced.
  static const AttributeDescription kRows[] = {
      S::Row<&G::m_childEntries>(G::m_childEntriesAttId, "m_childEntries", 0x80000000u, 0x604201,
                                 TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                                 TaggedObject::kClassName),
      S::Row<&G::m_groupAttribute>(G::m_groupAttributeAttId, "m_groupAttribute", 0x80000001u, 0x1,
                                   TypeWord(kTypeReference), kRefWordReference,
                                   TaggedObject::kClassName),
  };
  static const S::SchemaRegistration registration(
      G::kClassName, 0,
      {S::Describe<G>(0x80000002u, kClassTransient, kRows, TaggedObject::kClassName, 0)});
  return registration;
}

const S::SchemaRegistration& RegisterFilterSchema()
{
  using F                                   = Filter;
  // The stored classes use 1000 for the class and 1001 upwards for its members. The criteria list
  // names SubObject as its target, which is also the parent class of FilterCriterion.
  static const AttributeDescription kRows[] = {
      S::Row<&F::m_name>(F::m_nameAttId, "m_name", 1001, kStoredText, TypeWord(kTypeUString)),
      S::Row<&F::m_filterCriteria>(F::m_filterCriteriaAttId, "m_filterCriteria", 1002, 0x10200,
                                   TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                                   SubObject::kClassName),
  };
  static const S::SchemaRegistration registration(
      F::kClassName, 1,
      {S::Describe<F>(1000, kClassSubObject, kRows, SubObject::kClassName, 0x51505643u)});
  return registration;
}

// Abstract, so it only describes what criteria have in common; StringFilterCriterion names it as
// parent and adds its own text.
const S::SchemaRegistration& RegisterFilterCriterionSchema()
{
  using C                                   = FilterCriterion;
  static const AttributeDescription kRows[] = {
      S::Row<&C::m_index>(C::m_indexAttId, "m_index", 1001, 0x0, TypeWord(kTypeInteger)),
      S::Row<&C::m_valueType>(C::m_valueTypeAttId, "m_valueType", 1002, 0x0,
                              TypeWord(kTypeInteger)),
      S::Row<&C::m_relationalOperator>(C::m_relationalOperatorAttId, "m_relationalOperator", 1003,
                                       0x0, TypeWord(kTypeInteger)),
      S::Row<&C::m_criterionOperator>(C::m_criterionOperatorAttId, "m_criterionOperator", 1004, 0x0,
                                      TypeWord(kTypeInteger)),
  };
  static const S::SchemaRegistration registration(
      C::kClassName, 1,
      {S::Describe<C>(1000, kClassAbstract | kClassSubObject, kRows, SubObject::kClassName,
                      0x24B15A15u)});
  return registration;
}

const S::SchemaRegistration& RegisterStringFilterCriterionSchema()
{
  using C                                   = StringFilterCriterion;
  // 1001 appears again although FilterCriterion gives it to m_index: a number is distinct within
  // its own class, not along the inheritance chain.
  static const AttributeDescription kRows[] = {
      S::Row<&C::m_filterString>(C::m_filterStringAttId, "m_filterString", 1001, kStoredText,
                                 TypeWord(kTypeUString)),
  };
  static const S::SchemaRegistration registration(
      C::kClassName, 1,
      {S::Describe<C>(1000, kClassSubObject, kRows, FilterCriterion::kClassName, 0xEFA4CAC9u)});
  return registration;
}

// These definitions must stay above kRegistered. Dynamic initialisation within one source file
// runs in order of definition, so the ids are ready before the registration uses them.
int             Attribute::ThisClassId = 0;
OM::AttributeId Attribute::m_nameAttId, Attribute::m_indexAttId, Attribute::m_valueTypeAttId;
int             StringAttribute::ThisClassId = 0;
OM::AttributeId StringAttribute::m_valueAttId;
int             GroupEntry::ThisClassId = 0;
OM::AttributeId GroupEntry::m_childEntriesAttId, GroupEntry::m_groupAttributeAttId;
int             Filter::ThisClassId = 0;
OM::AttributeId Filter::m_nameAttId, Filter::m_filterCriteriaAttId;
int             FilterCriterion::ThisClassId = 0;
OM::AttributeId FilterCriterion::m_indexAttId, FilterCriterion::m_valueTypeAttId,
    FilterCriterion::m_relationalOperatorAttId, FilterCriterion::m_criterionOperatorAttId;
int             StringFilterCriterion::ThisClassId = 0;
OM::AttributeId StringFilterCriterion::m_filterStringAttId;

// Parents come before the classes that name them: Attribute before StringAttribute,
// FilterCriterion before StringFilterCriterion.
void RegisterNavigatorFrameworkSchemas()
{
  RegisterAttributeSchema();
  RegisterStringAttributeSchema();
  RegisterGroupEntrySchema();
  RegisterFilterSchema();
  RegisterFilterCriterionSchema();
  RegisterStringFilterCriterionSchema();
}

namespace
{
// The comma expression runs the registration during static initialisation and then yields true;
// the variable exists only for that effect, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = (RegisterNavigatorFrameworkSchemas(), true);
}
} // namespace Vorn::NavUtils
