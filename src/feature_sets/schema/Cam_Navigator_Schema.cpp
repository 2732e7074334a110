// Schemas of the feature-to-operation navigator and the multi-part instances, one per class and
// named after it (no legacy names). The entries and tag attributes are transient; the navigator's
// manager keeps the grouping and the filter (version 1); instances and their manager are stored
// (version 1).
#include "feature_sets/schema/Cam_Navigator_Schema.h"
#include "feature_sets/Cam_FeatureOperationManager.h"
#include "feature_sets/Cam_MPInstanceManager.h"
#include "feature_sets/Cam_NavigatorTagAttributes.h"
#include "feature_sets/NavUtils_Filter.h"
#include "feature_sets/NavUtils_GroupEntry.h"
#include "feature_sets/schema/NavUtils_Schema.h"

namespace Vorn::Cam
{
using namespace OM;
namespace S = Schema;

// Storage for the static ids the classes declare. Class ids start at 0, and the rows further down
// are each given the attribute id of their member.
int             InstanceTagAttribute::ThisClassId = 0;
OM::AttributeId InstanceTagAttribute::m_valueAttId;
int             McsTagAttribute::ThisClassId = 0;
OM::AttributeId McsTagAttribute::m_valueAttId;
int             ProgramTagAttribute::ThisClassId = 0;
OM::AttributeId ProgramTagAttribute::m_valueAttId;
int             FeatureOperationEntry::ThisClassId = 0;
OM::AttributeId FeatureOperationEntry::m_attributesAttId,
    FeatureOperationEntry::m_operationProtoAttId, FeatureOperationEntry::m_featureProtoAttId,
    FeatureOperationEntry::m_partOccurrenceAttId, FeatureOperationEntry::m_linkedOperationAttId,
    FeatureOperationEntry::m_linkedFeatureAttId, FeatureOperationEntry::m_displayOperationAttId,
    FeatureOperationEntry::m_filteredOutAttId, FeatureOperationEntry::m_linkedAttId;
int             FeatureOperationManager::ThisClassId = 0;
OM::AttributeId FeatureOperationManager::m_groupElementsAttId,
    FeatureOperationManager::m_filterAttId, FeatureOperationManager::m_entriesAttId,
    FeatureOperationManager::m_rootAttId, FeatureOperationManager::m_applyFilterAttId;
int             MPInstance::ThisClassId = 0;
OM::AttributeId MPInstance::m_partOccurrenceAttId;
int             MPInstanceManager::ThisClassId = 0;
OM::AttributeId MPInstanceManager::m_mpInstancesAttId;

namespace
{
constexpr const char*   kTaggedObject = "Vorn::OM::TaggedObject";
// Sets the upper sixteen bits on top of the reference type, in place of a TypeWord call; the
// entry's attributes, the manager's entries and the instance list share it.
constexpr std::uint32_t kRefArray     = 0xFFFF0000u | kTypeReference;

// Each class given as T gets its own pair of statics, so one body makes a separate registration
// per attribute class. The flags count on the first call for a class; a later call with other
// flags changes nothing.
template <class T> const S::SchemaRegistration& registerTagAttribute(std::uint32_t valueFlags)
{
  static const AttributeDescription kRows[] = {
      S::Row<&T::m_value>(T::m_valueAttId, "m_value", 0x80000000u, valueFlags, TypeWord(kTypeTag),
                          kRefWordReference),
  };
  static const S::SchemaRegistration registration(
      T::kClassName, 0,
      {S::Describe<T>(0x80000001u, kClassTransient, kRows, NavUtils::Attribute::kClassName, 0)});
  return registration;
}
} // namespace

const S::SchemaRegistration& RegisterNavigatorSchemas()
{
  // Has to come first: the tag attributes derive from the framework's Attribute, and the manager's
  // rows name its Filter and GroupEntry classes.
  NavUtils::RegisterNavigatorFrameworkSchemas();
  // The instance attribute's flags differ from the other two by 0x604000, the same bits that the
  // entry's prototype and part occurrence rows carry.
  registerTagAttribute<InstanceTagAttribute>(0x40604001u);
  registerTagAttribute<McsTagAttribute>(0x40000001u);
  registerTagAttribute<ProgramTagAttribute>(0x40000001u);

  using E                                        = FeatureOperationEntry;
  // The numbers do not follow the listing: m_filteredOut has 0x80000001 and m_linked 0x80000005,
  // though both stand last. Together the nine rows use 0x80000000 to 0x80000008 and the class
  // takes 0x80000009, so a further row can't simply take the number after the last one listed.
  static const AttributeDescription kEntryRows[] = {
      S::Row<&E::m_attributes>(E::m_attributesAttId, "m_attributes", 0x80000000u, 0xE04201u,
                               kRefArray, kRefWordReference, NavUtils::Attribute::kClassName),
      S::Row<&E::m_operationProto>(E::m_operationProtoAttId, "m_operationProto", 0x80000002u,
                                   0x40604001u, TypeWord(kTypeTag), kRefWordReference),
      S::Row<&E::m_featureProto>(E::m_featureProtoAttId, "m_featureProto", 0x80000003u, 0x40604001u,
                                 TypeWord(kTypeTag), kRefWordReference),
      S::Row<&E::m_partOccurrence>(E::m_partOccurrenceAttId, "m_partOccurrence", 0x80000004u,
                                   0x604001u, TypeWord(kTypeTag), kRefWordReference),
      S::Row<&E::m_linkedOperation>(E::m_linkedOperationAttId, "m_linkedOperation", 0x80000006u,
                                    0x604001u, TypeWord(kTypeTag), kRefWordReference),
      S::Row<&E::m_linkedFeature>(E::m_linkedFeatureAttId, "m_linkedFeature", 0x80000007u,
                                  0x604001u, TypeWord(kTypeTag), kRefWordReference),
      S::Row<&E::m_displayOperation>(E::m_displayOperationAttId, "m_displayOperation", 0x80000008u,
                                     0x1, TypeWord(kTypeTag), kRefWordReference),
      S::Row<&E::m_filteredOut>(E::m_filteredOutAttId, "m_filteredOut", 0x80000001u, 0x1,
                                TypeWord(kTypeLogical)),
      S::Row<&E::m_linked>(E::m_linkedAttId, "m_linked", 0x80000005u, 0x1, TypeWord(kTypeLogical)),
  };
  // Registered ahead of the manager, whose m_entries row names this class.
  static const S::SchemaRegistration entry(
      E::kClassName, 0,
      {S::Describe<E>(0x80000009u, kClassTransient, kEntryRows, kTaggedObject, 0)});

  using M                                          = FeatureOperationManager;
  // Two kinds of row meet here. The grouping columns and the filter are stored, as 1001 and 1002;
  // the entries, the root and the apply flag are numbered from 0x80000000 and live only in the
  // session, so the tree has to be built again from the kept grouping. The filter is held as an
  // owned sub-object, unlike the root.
  static const AttributeDescription kManagerRows[] = {
      S::Row<&M::m_groupElements>(M::m_groupElementsAttId, "m_groupElements", 1001, 0x200,
                                  TypeWord(kTypeInteger, kDimensionVariable)),
      S::Row<&M::m_filter>(M::m_filterAttId, "m_filter", 1002, kAttOwnedSubObject,
                           TypeWord(kTypeReference), kRefWordReference,
                           NavUtils::Filter::kClassName),
      S::Row<&M::m_entries>(M::m_entriesAttId, "m_entries", 0x80000000u, 0xE04201u, kRefArray,
                            kRefWordReference, FeatureOperationEntry::kClassName),
      S::Row<&M::m_root>(M::m_rootAttId, "m_root", 0x80000001u, 0x800001u, TypeWord(kTypeReference),
                         kRefWordReference, NavUtils::GroupEntry::kClassName),
      S::Row<&M::m_applyFilter>(M::m_applyFilterAttId, "m_applyFilter", 0x80000002u, 0x1,
                                TypeWord(kTypeLogical)),
  };
  // Version 1 where the entry has 0, since part of this class is stored with the part.
  static const S::SchemaRegistration manager(
      M::kClassName, 1, {S::Describe<M>(1000, 0x0, kManagerRows, kTaggedObject, 0x1DD9EA44u)});

  // The stored counterpart of the entry's row of the same name: number 1001 instead of 0x80000004,
  // and flags 0x604000 instead of 0x604001, without the lowest bit that the transient rows carry.
  static const AttributeDescription kInstanceRows[] = {
      S::Row<&MPInstance::m_partOccurrence>(MPInstance::m_partOccurrenceAttId, "m_partOccurrence",
                                            1001, 0x604000u, TypeWord(kTypeTag), kRefWordReference),
  };
  static const S::SchemaRegistration instance(
      MPInstance::kClassName, 1,
      {S::Describe<MPInstance>(1000, 0x0, kInstanceRows, kTaggedObject, 0x90E70B28u)});

  // Names MPInstance as the class of its elements, so the instance schema is registered just
  // before. Its flags, 0xE04200, are those of the entry's attribute array less the lowest bit.
  static const AttributeDescription kInstanceManagerRows[] = {
      S::Row<&MPInstanceManager::m_mpInstances>(MPInstanceManager::m_mpInstancesAttId,
                                                "m_mpInstances", 1001, 0xE04200u, kRefArray,
                                                kRefWordReference, MPInstance::kClassName),
  };
  static const S::SchemaRegistration instanceManager(
      MPInstanceManager::kClassName, 1,
      {S::Describe<MPInstanceManager>(1000, 0x0, kInstanceManagerRows, kTaggedObject,
                                      0xF2E8E915u)});
  // The caller gets the last registration only, but by this point all the others have been made
  // too.
  return instanceManager;
}

namespace
{
// Makes the call at load; a repeated call finds the statics built and registers nothing twice.
[[maybe_unused]] const S::SchemaRegistration& kRegistered = RegisterNavigatorSchemas();
}
} // namespace Vorn::Cam
