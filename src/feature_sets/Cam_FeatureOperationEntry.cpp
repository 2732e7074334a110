/*
 * Builds a navigator row from an operation, an optional feature and a part occurrence, and finds
 * the work part objects that correspond to them. InitCreate stores the references, works out the
 * counterparts and the link state, and then appends the columns as separate attribute objects,
 * which GetAttribute and GetDisplayName read later. The entry owns those columns and its display
 * operation, and takes them along when it is destroyed. Deletions elsewhere reach it through the
 * reference callback, which either removes the entry or clears its linked flag.
 */
#include "feature_sets/Cam_FeatureOperationEntry.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "feature_sets/Cam_NavigatorTagAttributes.h"
#include "feature_sets/NavUtils_Attribute.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Assembly.h"
#include "part/Occurrence.h"
#include "part/Part.h"

#include <array>

namespace Vorn::Cam
{
namespace
{
struct ColumnRow
{
  const char* name;
  int         index;
};
// ColumnName searches by the stored index, so the order of the rows is free. The array size
// follows kColumnCount: a column added to the enum alone would leave a row with a null name and
// index 0, and ColumnName would return "" for the new column.
constexpr std::array<ColumnRow, FeatureOperationEntry::kColumnCount> kColumns = {{
    {"Instance Name", FeatureOperationEntry::kInstanceColumn},
    {"MCS", FeatureOperationEntry::kMcsColumn},
    {"Feature Name", FeatureOperationEntry::kFeatureColumn},
    {"Operation Name", FeatureOperationEntry::kOperationColumn},
    {"Program", FeatureOperationEntry::kProgramColumn},
}};

constexpr const char* kDisplayOnly = "FORDISPLAYONLY";

template <class T> T* as(tag_t tag)
{
  return dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}

// A light-weight occurrence counts as such only while no real occurrence stands behind it; one
// that has a real occurrence can still be searched.
bool isLightWeight(tag_t occurrence)
{
  return OCC_is_lwo(occurrence) && OCC_ask_real_occurrence(occurrence) == NULL_TAG;
}

// The coordinate system of the operation in its component: the nearest orientation group above
// its geometry group, looking no higher than the geometry root or the "NONE" group.
tag_t coordinateSystemOf(const OPR* operation, tag_t partOccurrence)
{
  tag_t component = NULL_TAG;
  // The component part comes out of this call, and without it there is no setup to look in.
  if (!MultiplePartsUtils::ValidateAndLoadPartOcc(partOccurrence, false, &component))
    return NULL_TAG;
  const SETUP* setup = SETUP_ask_setup_in_part(component);
  if (!setup)
    return NULL_TAG;
  const NCGRP* geometryRoot = setup->ask_root(SETUP_geometry_view);
  for (const PARAM* group = operation->ask_nth_parent(2); group; group = group->ask_parent())
  {
    // This test comes before the stop test, so a geometry root that is itself an orientation group
    // is still returned.
    if (dynamic_cast<const NCGEOM_orient*>(group))
      return group->Tag();
    if (group == geometryRoot || group->GetName().str() == "NONE")
      break;
  }
  return NULL_TAG;
}

// The feature column of an operation without features: what its geometry is.
UString geometryDescription(const OPR* operation)
{
  // The boundary parameter is asked first and wins over the geometry parameter. find_parameter
  // yields the object that holds the parameter: the operation itself means local, anything else is
  // a group whose name is shown. An operation that inherits its boundary from a group named
  // "PART_BND" thus shows "PART_BND".
  if (const PARAM* boundary = operation->find_parameter(3003))
    return boundary == operation ? UString("Local Boundary") : boundary->GetName();
  const PARAM* geometry = operation->find_parameter(3000);
  if (!geometry)
    return UString("No Geometry");
  return geometry == operation ? UString("Local Geometry") : geometry->GetName();
}

UString featureName(tag_t feature)
{
  if (const auto* record = as<NCFEAT>(feature))
  {
    // The name is read into a buffer sized for any name the record can hold.
    std::string buffer(record->GetName().length() + 256, '\0');
    // Going through c_str drops the unused zeros at the end of the buffer. Without a user-defined
    // name, the record's own name is used.
    if (record->ask_user_defined_name(buffer.data(), buffer.size()))
      return UString(buffer.c_str());
    return record->GetName();
  }
  // Features that are not NCFEAT records are named through the general object name, and a tag
  // without an object gives an empty text.
  const OM::Object* object = TAG_ask_pointer_of_tag(feature);
  return object ? OM::UserObjectName::Get(object) : UString();
}
} // namespace

const char* FeatureOperationEntry::ColumnName(int column)
{
  for (const ColumnRow& row : kColumns)
    if (row.index == column)
      return row.name;
  return "";
}

// Goes from the component object to its occurrence under partOccurrence, then to the objects that
// refer to that occurrence, and returns the first of them that lies in the work part and is not a
// display-only operation.
tag_t FeatureOperationEntry::FindCounterpart(tag_t proto, tag_t partOccurrence, bool isFeature)
{
  const tag_t occurrence = OCC_ask_occ_of_proto_in_part_occ(proto, partOccurrence);
  // The search below asks for referrers of the real occurrence, so an occurrence without one is
  // given up here.
  if (occurrence == NULL_TAG || isLightWeight(occurrence))
    return NULL_TAG;
  const OM::Object* source = TAG_ask_pointer_of_tag(proto);
  if (!source)
    return NULL_TAG;
  // A feature is searched for as an NCFEAT whatever the class of its source, while an operation's
  // counterpart is searched for by the source's own class.
  const int                      classId   = isFeature ? NCFEAT::ThisClassId : source->ClassId();
  const std::vector<OM::Object*> referrers = OM_ask_referencing_top_objects(
      TAG_ask_pointer_of_tag(OCC_ask_real_occurrence(occurrence)), classId);
  const tag_t work = CONTEXT_ask_work_part();
  for (OM::Object* referrer : referrers)
  {
    // The same occurrence may be referred to from other parts, and those objects are not
    // counterparts for this work part.
    if (PART_ask_part_of_object(referrer->Tag()) != work)
      continue;
    if (const auto* operation = dynamic_cast<const OPR*>(referrer))
    {
      // Skips only this referrer; a later one may still be the counterpart.
      if (operation->GetName().str() == kDisplayOnly)
        continue;
    }
    return referrer->Tag();
  }
  return NULL_TAG;
}

void FeatureOperationEntry::InitCreate(OM::TaggedObject* owner, tag_t operation, tag_t feature,
                                       tag_t partOccurrence)
{
  init_object(owner ? owner->Tag() : NULL_TAG);
  OM::SetReferencedObject(this, m_operationProtoAttId, operation);
  if (feature != NULL_TAG)
    OM::SetReferencedObject(this, m_featureProtoAttId, feature);
  OM::SetReferencedObject(this, m_partOccurrenceAttId, partOccurrence);

  const tag_t linkedOperation = FindCounterpart(operation, partOccurrence, false);
  const tag_t linkedFeature =
      feature != NULL_TAG ? FindCounterpart(feature, partOccurrence, true) : NULL_TAG;
  // A row with a feature needs both counterparts. If the operation is found but the feature is
  // not, the entry is unlinked, yet the operation found is still stored below; a row without a
  // feature needs the operation alone.
  SetLinked(linkedOperation != NULL_TAG && (feature == NULL_TAG || linkedFeature != NULL_TAG));
  SetLinkedOperation(linkedOperation);
  SetLinkedFeature(linkedFeature);
  SetFilteredOut(false);

  const auto* opr = as<OPR>(operation);
  // Each attribute goes to the slot after the last one, so the order of the calls below sets the
  // stored order, which matches the column indexes 0 to 4.
  const auto  add = [this](OM::Object* attribute)
  {
    OM::PointerVla::SetTwoWayPointerValue(this, m_attributesAttId,
                                          static_cast<int>(m_attributes.size()), attribute);
  };
  add(InstanceTagAttributeFactory::Create(owner, kInstanceColumn, ColumnName(kInstanceColumn),
                                          partOccurrence));
  // A tag that does not lead to an OPR gives an empty coordinate system instead of ending the
  // creation, so the row still gets all its columns.
  add(McsTagAttributeFactory::Create(owner, kMcsColumn, ColumnName(kMcsColumn),
                                     opr ? coordinateSystemOf(opr, partOccurrence) : NULL_TAG));
  // The text is the feature's name if there is a feature, otherwise a description of the
  // operation's geometry, and empty when the operation cannot be resolved either.
  add(NavUtils::StringAttributeFactory::Create(owner, kFeatureColumn, ColumnName(kFeatureColumn),
                                               feature != NULL_TAG ? featureName(feature)
                                               : opr               ? geometryDescription(opr)
                                                                   : UString()));
  const OM::Object* source = TAG_ask_pointer_of_tag(operation);
  add(NavUtils::StringAttributeFactory::Create(
      owner, kOperationColumn, ColumnName(kOperationColumn),
      source ? OM::UserObjectName::Get(source) : UString()));
  // Parent 1 is the program group here, whereas coordinateSystemOf starts from parent 2, the
  // geometry group.
  const PARAM* program = opr ? opr->ask_nth_parent(1) : nullptr;
  add(ProgramTagAttributeFactory::Create(owner, kProgramColumn, ColumnName(kProgramColumn),
                                         program ? program->Tag() : NULL_TAG));
}

int FeatureOperationEntry::GetAttributeCount() const
{
  return static_cast<int>(m_attributes.size());
}

// Matches on the index each attribute reports, not on its place in the list, so stored tags that
// no longer resolve are passed over and an index such as -1 or 5 simply finds nothing.
NavUtils::IAttribute* FeatureOperationEntry::GetAttribute(int index)
{
  for (tag_t t : m_attributes)
    if (auto* attribute = dynamic_cast<NavUtils::IAttribute*>(TAG_ask_pointer_of_tag(t));
        attribute && attribute->GetIndex() == index)
      return attribute;
  return nullptr;
}

UString FeatureOperationEntry::GetDisplayName() const
{
  // The flag alone is not enough: if the linked operation no longer resolves to an object, the
  // column text is used.
  if (m_linked)
    if (const OM::Object* linked = TAG_ask_pointer_of_tag(m_linkedOperation))
      return OM::UserObjectName::Get(linked);
  // GetAttribute is not const, but it only searches, so casting the const away here changes
  // nothing in the entry.
  auto*                       self      = const_cast<FeatureOperationEntry*>(this);
  const NavUtils::IAttribute* operation = self->GetAttribute(kOperationColumn);
  return operation ? operation->GetStringValue() : UString();
}

void FeatureOperationEntry::SetFilteredOut(bool filteredOut)
{
  // The member is written only when the value differs, so setting the same state again does not
  // touch the object.
  if (m_filteredOut != filteredOut)
    Schema::SetMember(this, m_filteredOut, filteredOut);
}

void FeatureOperationEntry::SetLinkedOperation(tag_t operation)
{
  OM::SetReferencedObject(this, m_linkedOperationAttId, operation);
}

void FeatureOperationEntry::SetLinkedFeature(tag_t feature)
{
  OM::SetReferencedObject(this, m_linkedFeatureAttId, feature);
}

void FeatureOperationEntry::SetDisplayOperation(tag_t operation)
{
  OM::SetReferencedObject(this, m_displayOperationAttId, operation);
}

void FeatureOperationEntry::SetLinked(bool linked)
{
  if (m_linked != linked)
    Schema::SetMember(this, m_linked, linked);
}

void FeatureOperationEntry::implement_destroy()
{
  if (auto* display = dynamic_cast<CSO*>(TAG_ask_pointer_of_tag(m_displayOperation)))
  {
    // The reference is cleared before the operation is deleted, so the entry no longer points at
    // it while it goes.
    SetDisplayOperation(NULL_TAG);
    display->delete_object();
  }
  // The entry's columns are its own: they go with it.
  for (tag_t t : m_attributes)
    if (OM::Object* attribute = TAG_ask_pointer_of_tag(t))
      UPDATE_log_object_to_delete(attribute);
}

void FeatureOperationEntry::implement_on_reference_deleted(OM::MethodicObject*,
                                                           const OM::AttributeId&   attribute,
                                                           OM::MethodicObject*      deleted,
                                                           OM_deleted_ref_action_t* action)
{
  if (!action)
    return;
  // Only the instance column takes the entry with it, by asking for the referrer to be deleted;
  // the loss of another column leaves the action as it came in.
  if (attribute == m_attributesAttId && dynamic_cast<InstanceTagAttribute*>(deleted))
    *action = OM_deleted_ref_delete_referrer;
  else if (attribute == m_linkedOperationAttId || attribute == m_linkedFeatureAttId)
    SetLinked(false);
}

FeatureOperationEntry* FeatureOperationEntryFactory::Create(OM::TaggedObject* owner,
                                                            tag_t operation, tag_t feature,
                                                            tag_t partOccurrence)
{
  // The feature is not tested, because NULL_TAG is a valid value for it: the row then describes
  // the operation's geometry.
  if (operation == NULL_TAG || partOccurrence == NULL_TAG)
    return nullptr;
  auto* entry = Schema::NewObject<FeatureOperationEntry>();
  entry->InitCreate(owner, operation, feature, partOccurrence);
  return entry;
}
} // namespace Vorn::Cam
