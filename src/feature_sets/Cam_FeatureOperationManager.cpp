/*
 * Lists a component's operations and features as entries in a tree, then builds their linked
 * counterparts in the work part. Control runs in two phases. Filling goes from AddComponents
 * through the component's program tree to AddEntry, which stores, groups and filters a leaf.
 * Linking goes from CreateLinkedObjects to linkEntry, which finds or makes the parent groups
 * first, then the operation, then the realised feature. Both phases lean on the current setup and
 * the work part, and linking looks for an existing counterpart through copy contexts before it
 * makes a new one, so repeated linking reuses earlier results.
 */
#include "feature_sets/Cam_FeatureOperationManager.h"

#include "cam/CamNames.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "feature_sets/NavUtils_Filter.h"
#include "feature_sets/NavUtils_GroupEntry.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT_realized.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Assembly.h"
#include "part/CopyContext.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <algorithm>

namespace Vorn::Cam
{
namespace
{
// An operation with this name is passed over when linkEntry looks for a counterpart to reuse.
constexpr const char*   kDisplayOnly         = "FORDISPLAYONLY";
constexpr std::uint32_t kEntryChangedFlag    = 0x40000;
// Kinds number an operation's parent slots, and the group arrays below are indexed by them: 0
// method, 1 program, 2 geometry, 3 machine.
constexpr int           kKindCount           = 4;
constexpr int           kFeatureDataIndex    = 5200;
constexpr int           kTemplateTypeIndex   = 105;
constexpr int           kTemplateNameIndex   = 106;
constexpr int           kGeometryLinkedIndex = 120;

// Answers null when the object is of another class, so callers test the result instead of the tag.
template <class T> T* as(tag_t tag)
{
  return dynamic_cast<T*>(TAG_ask_pointer_of_tag(tag));
}

// The view in which an operation's parent slot (kind) lives.
SETUP_view_t viewOfKind(int kind)
{
  switch (kind)
  {
  case 0:
    return SETUP_method_view;
  case 1:
    return SETUP_program_view;
  case 2:
    return SETUP_geometry_view;
  default:
    return SETUP_machine_view;
  }
}

// The current setup's group that stands for "no group" in a view: the null program group in the
// program view; the other views have none, so their root takes its place.
NCGRP* noneGroupOfKind(int kind)
{
  // Without a current setup the answer is null, and callers must cope with a missing group.
  SETUP* setup = SETUP_ask_current_setup();
  if (!setup)
    return nullptr;
  return kind == 1 ? setup->ask_task_null() : setup->ask_root(viewOfKind(kind));
}

NCGRP* rootOfKind(int kind)
{
  SETUP* setup = SETUP_ask_current_setup();
  return setup ? setup->ask_root(viewOfKind(kind)) : nullptr;
}

bool isSkippedGroup(const PARAM* group)
{
  // Legacy feature geometry groups stand between groups of the component without a counterpart
  // of their own; no optimisation group class is registered yet.
  return FeatureGroupServices::IsLegacyGeometryGroup(group);
}

// Such an occurrence has no real occurrence behind it. As contextsOn searches from the real
// occurrence, the lookups below pass these over and the makers promote them first.
bool isLightWeight(tag_t occurrence)
{
  return OCC_is_lwo(occurrence) && OCC_ask_real_occurrence(occurrence) == NULL_TAG;
}

// The copy contexts that refer to an occurrence, in the order they were made.
std::vector<CopyContext*> contextsOn(tag_t occurrence)
{
  // One context can refer to the occurrence through several attributes, so duplicates are dropped.
  // The list is empty when there is no real occurrence.
  std::vector<CopyContext*> out;
  if (const OM::Object* real = TAG_ask_pointer_of_tag(OCC_ask_real_occurrence(occurrence)))
    for (const OM::Referrer& r : OM_ask_referencing_objects(real))
      if (auto* context = dynamic_cast<CopyContext*>(r.object))
        if (std::find(out.begin(), out.end(), context) == out.end())
          out.push_back(context);
  return out;
}

// The first object of the class that keeps the context.
PARAM* keeperOf(const CopyContext* context, int classId)
{
  // The attribute is checked too, because an object may refer to a context for some other reason
  // than holding it as its own copy context.
  for (const OM::Referrer& r : OM_ask_referencing_objects(context))
    if (auto* param = dynamic_cast<PARAM*>(r.object);
        param && param->IsKindOf(classId) && r.attribute == PARAM::m_copyContextAttId)
      return param;
  return nullptr;
}

// Values the source does not have are skipped, so the copy keeps whatever it already holds at
// those indices.
void copyStrings(const PARAM* source, PARAM* copy, std::initializer_list<int> indices)
{
  for (int index : indices)
  {
    UString value;
    if (source->ask_string_value(index, &value))
      copy->set_string_value(index, value);
  }
}

void copyDialogData(const PARAM* source, PARAM* copy)
{
  UString data;
  if (source->ask_dialog_custom_data(&data))
    copy->set_dialog_custom_data(data);
}

BetweenPartLinked* linkOn(tag_t occurrence)
{
  return BetweenPartLinkedFactory::Create(SETUP_ask_current_setup(), occurrence);
}

// The existing counterpart of a component group in the work part, or null.
NCGRP* existingLinkedGroup(PARAM* group, tag_t partOccurrence, bool occurrenceSpecific)
{
  // Works backwards from the component group: its occurrences, the copy contexts on them, and the
  // object that keeps such a context. With occurrenceSpecific the one occurrence under
  // partOccurrence is the sole candidate; otherwise a counterpart made through another occurrence
  // of the same component serves as well.
  std::vector<tag_t> occurrences;
  if (occurrenceSpecific)
    occurrences.push_back(OCC_ask_occ_of_proto_in_part_occ(group->Tag(), partOccurrence));
  else
    for (const OM::Referrer& r : OM_ask_referencing_objects(group))
      if (auto* occ = dynamic_cast<OCC_entity_occurrence*>(r.object);
          occ && r.attribute == OCC_entity_occurrence::m_prototypeAttId)
        occurrences.push_back(occ->Tag());
  const tag_t work = CONTEXT_ask_work_part();
  for (tag_t occurrence : occurrences)
  {
    if (occurrence == NULL_TAG || isLightWeight(occurrence))
      continue;
    const std::vector<CopyContext*> contexts = contextsOn(occurrence);
    if (contexts.empty())
      continue;
    // The first context alone is consulted here, whereas linkEntry tries each context of an
    // operation in turn.
    PARAM* keeper = keeperOf(contexts.front(), group->ClassId());
    auto*  found  = dynamic_cast<NCGRP*>(keeper);
    // A counterpart may live in some other part that also links this group; it must belong to the
    // work part to be reused.
    if (!found || PART_ask_part_of_object(found->Tag()) != work)
      continue;
    // A group found through another occurrence is pointed at the present one. If it was made for
    // occurrence A and is now reused for B, its link follows B from here on. The null group is
    // left as it is.
    if (!dynamic_cast<NCGRP_null*>(found))
      if (auto* link = dynamic_cast<BetweenPartLinked*>(found->GetCopyContext()))
        link->SetSourceOccurrence(
            OCC_promote_lwo(OCC_ask_occ_of_proto_in_part_occ(group->Tag(), partOccurrence)));
    return found;
  }
  return nullptr;
}
} // namespace

// Climbs from the group until it meets an ancestor that already has a place in the work part, then
// makes the missing groups downwards from there. With root > A > B > C and a counterpart for A
// alone, missing becomes {C, B}; B's copy goes under A's counterpart, C's copy under B's, and C's
// copy is returned.
NCGRP* FindOrCreateLinkedGroup(PARAM* group, tag_t partOccurrence, int kind,
                               bool occurrenceSpecific)
{
  std::vector<PARAM*> missing; // nearest first
  NCGRP*              above     = nullptr;
  tag_t               component = NULL_TAG;
  MultiplePartsUtils::ValidateAndLoadPartOcc(partOccurrence, false, &component);
  // May be null, in which case the root test below never succeeds and the climb ends at a "NONE"
  // group, an existing counterpart or the top.
  const SETUP* setup = SETUP_ask_setup_in_part(component);
  for (PARAM* current = group; current; current = current->ask_parent())
  {
    // The climb goes on past a skipped group, so the groups beneath it end up directly under the
    // next ancestor that is mirrored.
    if (isSkippedGroup(current))
      continue;
    // Tested before the search for a counterpart, so that the component's null group maps to the
    // current setup's own and is never copied.
    if (current->GetName().str() == "NONE")
    {
      above = noneGroupOfKind(kind);
      break;
    }
    if (NCGRP* found = existingLinkedGroup(current, partOccurrence, occurrenceSpecific))
    {
      above = found;
      break;
    }
    bool isRoot = false;
    // The group is compared with the root of each view, but the answer is the current setup's root
    // for the kind asked for.
    for (int view = 0; setup && view < SETUP_view_count; ++view)
      isRoot = isRoot || setup->ask_root(view) == current;
    if (isRoot)
    {
      above = rootOfKind(kind);
      break;
    }
    missing.push_back(current);
  }
  // The chain ran out without a match, so the copies go under the root. This can still be null
  // when there is no current setup.
  if (!above)
    above = rootOfKind(kind);
  // Walked in reverse because missing holds the nearest group first, and a copy needs its parent's
  // copy to exist before it can be inserted.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
  {
    PARAM*      source = *it;
    // Promoted before linking, since a copy linked to a light-weight occurrence would not be found
    // by existingLinkedGroup the next time.
    const tag_t occurrence =
        OCC_promote_lwo(OCC_ask_occ_of_proto_in_part_occ(source->Tag(), partOccurrence));
    char name[CAM_default_name_buffer];
    CAM_ask_default_name(source->ClassId(), source->GetName().utf8(), name);
    auto* copy = dynamic_cast<NCGRP*>(source->CreateDup(name, linkOn(occurrence)));
    // Copies made earlier in this loop are not taken back here; that is left to the undo mark set
    // in CreateLinkedObjectsForEntry.
    if (!copy)
      ERROR_RAISE(OM::kErrorUnknownClass, "%s cannot be linked", source->GetName().utf8());
    copyStrings(source, copy, {kTemplateTypeIndex, kTemplateNameIndex});
    copy->init_template_data(source);
    copyDialogData(source, copy);
    if (above)
      above->insert(nullptr, copy);
    above = copy;
  }
  return above;
}

// ---------------------------------------------------------------------------------------------

void FeatureOperationManager::InitCreate(OM::TaggedObject* owner)
{
  // Must come before GetRootObject, which makes the root under the owner given here.
  init_object(owner ? owner->Tag() : NULL_TAG);
  GetRootObject();
  SetApplyFilter(true);
}

void FeatureOperationManager::AddEntry(NavUtils::ILeafEntry* leaf)
{
  AddEntries({leaf});
}

void FeatureOperationManager::AddEntries(const std::vector<NavUtils::ILeafEntry*>& leaves)
{
  // The whole batch is stored before the first leaf is grouped. The index is the current size, so
  // each leaf is appended.
  for (NavUtils::ILeafEntry* leaf : leaves)
    if (leaf)
      OM::PointerVla::SetTwoWayPointerValue(
          this, m_entriesAttId, static_cast<int>(m_entries.size()), leaf->GetBaseOMObject());
  for (NavUtils::ILeafEntry* leaf : leaves)
  {
    if (!leaf)
      continue;
    // Grouping precedes filtering, so a leaf already has its place in the tree when the filter
    // looks at it.
    GroupEntry(leaf);
    if (m_applyFilter)
      FilterEntry(leaf);
  }
}

void FeatureOperationManager::RemoveAllEntries()
{
  // Loops over a copy of the list, because deletion may alter m_entries. The entries are only
  // logged here; the update below carries the deletions out.
  for (tag_t t : std::vector<tag_t>(m_entries))
    if (OM::Object* entry = TAG_ask_pointer_of_tag(t))
      UPDATE_log_object_to_delete(entry);
  UPDATE_do_update();
}

void FeatureOperationManager::GetAllEntries(std::vector<NavUtils::ILeafEntry*>& out)
{
  out.clear();
  // Tags that do not lead to a leaf are left out, so the result can be shorter than m_entries.
  for (tag_t t : m_entries)
    if (auto* leaf = dynamic_cast<NavUtils::ILeafEntry*>(TAG_ask_pointer_of_tag(t)))
      out.push_back(leaf);
}

NavUtils::IGroupEntry* FeatureOperationManager::CreateGroupEntry(NavUtils::IAttribute* attribute)
{
  // The new group belongs to the manager's owner, not to the manager itself, and is not yet placed
  // in the tree.
  return NavUtils::GroupEntryFactory::Create(as<OM::TaggedObject>(OM_ask_subobject_owner(this)),
                                             attribute);
}

// Makes the root on first use and returns the same one afterwards. The root is the group entry
// made with a null attribute.
NavUtils::IGroupEntry* FeatureOperationManager::GetRootObject()
{
  if (auto* root = as<NavUtils::GroupEntry>(m_root))
    return root;
  NavUtils::GroupEntry* root = NavUtils::GroupEntryFactory::Create(
      as<OM::TaggedObject>(OM_ask_subobject_owner(this)), nullptr);
  OM::SetReferencedObject(this, m_rootAttId, root);
  return root;
}

NavUtils::IFilter* FeatureOperationManager::GetFilter()
{
  return as<NavUtils::Filter>(m_filter);
}

void FeatureOperationManager::SetFilter(NavUtils::IFilter* filter)
{
  auto* own = filter ? dynamic_cast<NavUtils::Filter*>(filter->GetBaseOMObject()) : nullptr;
  // The equality test matters: setting the current filter again would otherwise make it its own
  // predecessor and delete it below. Null is ignored too, so this call cannot clear a filter.
  if (!own || own->Tag() == m_filter)
    return;
  NavUtils::Filter* before = as<NavUtils::Filter>(m_filter);
  // The new filter is taken over and referenced before the old one is deleted, so m_filter does
  // not name a deleted object at any point.
  own->init_object(Tag());
  OM::SetReferencedObject(this, m_filterAttId, own);
  if (before)
    OM_delete_object(before);
}

void FeatureOperationManager::GetGroupElements(std::vector<int>& out) const
{
  out = m_groupElements;
}

void FeatureOperationManager::SetGroupElements(const std::vector<int>& columns)
{
  Schema::SetMember(this, m_groupElements, columns);
}

// Affects leaves added from now on; those already in the tree are not filtered again here.
void FeatureOperationManager::SetApplyFilter(bool apply)
{
  if (m_applyFilter != apply)
    Schema::SetMember(this, m_applyFilter, apply);
}

void FeatureOperationManager::RemoveAllGroupingNodes()
{
  auto* root = as<NavUtils::GroupEntry>(m_root);
  if (!root || root->GetChildEntryCount() == 0)
    return;
  // Gathered before the root is emptied, as the groups cannot be reached through it afterwards.
  // Leaves directly under the root are detached without being deleted.
  std::vector<NavUtils::GroupEntry*> groups;
  for (int i = 0; i < root->GetChildEntryCount(); ++i)
    if (auto* group = dynamic_cast<NavUtils::GroupEntry*>(root->GetChildEntry(i)))
      groups.push_back(group);
  // The root lets go of its children first, so that deleting thousands of groups does not close
  // up its list once for each.
  root->RemoveAllChildEntries();
  for (NavUtils::GroupEntry* group : groups)
    UPDATE_log_object_to_delete(group);
  if (!groups.empty())
    UPDATE_do_update();
}

void FeatureOperationManager::AddComponents(const std::vector<tag_t>& partOccurrences)
{
  for (tag_t occurrence : partOccurrences)
    AddEntriesInOnePartOccurrence(occurrence);
}

// Walks the component's program view and makes one entry for each pair of operation and feature.
// An operation with three features gives three entries; one without features gives a single entry.
void FeatureOperationManager::AddEntriesInOnePartOccurrence(tag_t partOccurrence)
{
  // The entries belong to the current setup, while the operations come from the component's setup
  // fetched below.
  auto* owner     = SETUP_ask_current_setup();
  tag_t component = NULL_TAG;
  if (!MultiplePartsUtils::ValidateAndLoadPartOcc(partOccurrence, true, &component))
    return;
  if (PART_load_on_demand(component, 0) != 0)
    return;
  SETUP* setup = SETUP_ask_setup_in_part(component);
  if (!setup)
    return;

  std::vector<OPR*>   operations;
  std::vector<PARAM*> pending{setup->ask_root(SETUP_program_view)};
  // Depth first in member order: programs and the null program group are walked into.
  const auto walk = [&](auto&& self, PARAM* group) -> void
  {
    // The lambda receives itself as an argument because it cannot name itself while it is being
    // defined.
    if (!group)
      return;
    for (PARAM* member : group->ask_member_list())
    {
      if (auto* operation = dynamic_cast<OPR*>(member))
        operations.push_back(operation);
      else if (dynamic_cast<NCTASK*>(member) || dynamic_cast<NCGRP_null*>(member))
        self(self, member);
    }
  };
  walk(walk, setup->ask_root(SETUP_program_view));

  for (OPR* operation : operations)
  {
    // An operation without an occurrence under this part occurrence has nothing to link to, so it
    // is not listed.
    if (!operation->is_visible() ||
        OCC_ask_occ_of_proto_in_part_occ(operation->Tag(), partOccurrence) == NULL_TAG)
      continue;
    // Features are asked for when the operation has the feature data index or its geometry parent
    // (slot 2) is a legacy geometry group.
    std::vector<tag_t> features;
    if (operation->HasIndex(kFeatureDataIndex) ||
        FeatureGroupServices::IsLegacyGeometryGroup(operation->ask_nth_parent(2)))
      OPR_ask_list_of_features(operation, features);
    // The null tag keeps an operation without features in the list; linkEntry then leaves out the
    // feature step.
    if (features.empty())
      features.push_back(NULL_TAG);
    for (tag_t feature : features)
      if (FeatureOperationEntry* entry = FeatureOperationEntryFactory::Create(
              owner, operation->Tag(), feature, partOccurrence))
        AddEntry(entry);
  }
}

void FeatureOperationManager::collectLeaves(NavUtils::IEntry*                    entry,
                                            std::vector<FeatureOperationEntry*>& out)
{
  if (auto* group = dynamic_cast<NavUtils::IGroupEntry*>(entry))
  {
    for (int i = 0; i < group->GetChildEntryCount(); ++i)
      collectLeaves(group->GetChildEntry(i), out);
    return;
  }
  // Leaves of other classes are dropped, along with those already linked or hidden by the filter.
  if (auto* leaf = dynamic_cast<FeatureOperationEntry*>(entry);
      leaf && !leaf->IsLinked() && !leaf->IsFilteredOut())
    out.push_back(leaf);
}

void FeatureOperationManager::CreateLinkedObjects(NavUtils::IEntry* entry, NCGRP* programGroup,
                                                  NCGRP* machineGroup, NCGRP* geometryGroup,
                                                  NCGRP* methodGroup)
{
  if (!entry)
    return;
  // A leaf passed directly skips collectLeaves, so it is linked even when the filter hides it.
  if (auto* leaf = dynamic_cast<FeatureOperationEntry*>(entry))
  {
    CreateLinkedObjectsForEntry(leaf, programGroup, machineGroup, geometryGroup, methodGroup);
    return;
  }
  // The list is complete before linking starts, so changes made by linking cannot disturb the walk
  // through the tree.
  std::vector<FeatureOperationEntry*> leaves;
  collectLeaves(entry, leaves);
  // Each entry has its own undo mark. If the third of five fails, the first two stay linked and
  // the last two are not tried.
  for (FeatureOperationEntry* leaf : leaves)
    CreateLinkedObjectsForEntry(leaf, programGroup, machineGroup, geometryGroup, methodGroup);
}

void FeatureOperationManager::CreateLinkedObjectsForEntry(FeatureOperationEntry* entry,
                                                          NCGRP* programGroup, NCGRP* machineGroup,
                                                          NCGRP* geometryGroup, NCGRP* methodGroup)
{
  if (!entry || entry->IsLinked())
    return;
  // The flag is put back however the linking ends; a failure takes back everything this entry
  // made, so no entry is left half linked.
  const bool  needUpdate = PARAM_ask_need_update();
  UNDO_mark_t mark       = 0;
  const bool  marked     = UNDO_set_mark(UNDO_invisible, "link entry", &mark) == 0;
  // Parameter updates are held off while the copies are incomplete.
  PARAM_set_need_update(false);
  try
  {
    // The arguments arrive as program, machine, geometry, method and are put into slot order here.
    NCGRP* groups[kKindCount] = {methodGroup, programGroup, geometryGroup, machineGroup};
    linkEntry(entry, groups);
  }
  catch (...)
  {
    if (marked)
    {
      UNDO_undo_to_mark(mark);
      UNDO_delete_mark(mark);
    }
    PARAM_set_need_update(needUpdate);
    throw;
  }
  if (marked)
    UNDO_delete_mark(mark);
  PARAM_set_need_update(needUpdate);
  // Reached on success alone, after the update flag has its former value back.
  UPDATE_log_object_changed(entry, kEntryChangedFlag);
}

// Settles the four parent groups first, because a counterpart is recognised by them. Then the
// operation is found or copied, then the feature, and the entry is marked as linked at the end.
void FeatureOperationManager::linkEntry(FeatureOperationEntry* entry, NCGRP* const given[4])
{
  auto*       source         = as<OPR>(entry->GetOperationProto());
  const tag_t partOccurrence = entry->GetPartOccurrence();
  if (!source)
    return;
  // Kinds in the order the groups are asked for: program, machine, geometry (this occurrence's
  // own), method.
  NCGRP*    groups[kKindCount] = {given[0], given[1], given[2], given[3]};
  const int order[kKindCount]  = {1, 3, 2, 0};
  // Groups given by the caller are kept. A slot stays null when the source has no parent of that
  // kind. For geometry the counterpart must belong to this occurrence.
  for (int kind : order)
    if (!groups[kind])
      if (PARAM* parent = source->ask_nth_parent(kind))
        groups[kind] = FindOrCreateLinkedGroup(parent, partOccurrence, kind, kind == 2);

  const tag_t operationOcc = OCC_ask_occ_of_proto_in_part_occ(source->Tag(), partOccurrence);
  OPR*        linked       = nullptr;
  // An operation with features F1 and F2 has two entries. The first one linked makes the copy; the
  // second finds it here, provided the groups agree, and just adds its own feature.
  if (!isLightWeight(operationOcc))
    for (CopyContext* context : contextsOn(operationOcc))
    {
      auto* candidate = dynamic_cast<OPR*>(keeperOf(context, source->ClassId()));
      if (!candidate || candidate->GetName().str() == kDisplayOnly)
        continue;
      // The four parents must match, a null slot matching a missing parent. The same operation
      // linked under a different group therefore gets another copy.
      bool same = true;
      for (int kind = 0; kind < kKindCount; ++kind)
        same = same && candidate->ask_nth_parent(kind) == groups[kind];
      if (same)
      {
        linked = candidate;
        break;
      }
    }
  if (!linked)
  {
    const tag_t occurrence = OCC_promote_lwo(operationOcc);
    char        name[CAM_default_name_buffer];
    CAM_ask_default_name(OPR::ThisClassId, source->GetName().utf8(), name);
    linked = dynamic_cast<OPR*>(source->CreateDup(name, linkOn(occurrence)));
    if (!linked)
      ERROR_RAISE(OM::kErrorUnknownClass, "%s cannot be linked", source->GetName().utf8());
    // The copy's parameter object links to the source's, seen in this occurrence.
    const tag_t associatedOcc = OCC_promote_lwo(
        OCC_ask_occ_of_proto_in_part_occ(source->ask_associated_param()->Tag(), partOccurrence));
    // Skipped when the copy's parameter object already carries a link between parts.
    if (!dynamic_cast<BetweenPartLinked*>(linked->ask_associated_param()->GetCopyContext()))
      linked->ask_associated_param()->SetCopyContext(linkOn(associatedOcc));
    // Groups that are already parents of the copy are passed over, so the helper can run twice.
    // The second call restores any membership lost while the template and dialog data were copied,
    // and does nothing where the copy is still in place.
    const auto insertInto = [&]
    {
      for (NCGRP* group : groups)
        if (group && !(group == linked->ask_nth_parent(0) || group == linked->ask_nth_parent(1) ||
                       group == linked->ask_nth_parent(2) || group == linked->ask_nth_parent(3)))
          group->insert(nullptr, linked);
    };
    insertInto();
    copyStrings(source, linked, {kTemplateNameIndex, kTemplateTypeIndex});
    linked->init_template_data(source);
    linked->set_logical_value(kGeometryLinkedIndex, true);
    copyDialogData(source, linked);
    insertInto();
    linked->set_update_record(PARAM_gen_index_t(2));
  }
  entry->SetLinkedOperation(linked->Tag());

  if (entry->GetFeatureProto() != NULL_TAG)
  {
    const tag_t featureOcc =
        OCC_ask_occ_of_proto_in_part_occ(entry->GetFeatureProto(), partOccurrence);
    // A realised feature that already refers to this occurrence is reused, so two operations on
    // one feature share a record. The first one found is taken.
    tag_t realised = NULL_TAG;
    if (!isLightWeight(featureOcc))
      for (OM::Object* referrer : OM_ask_referencing_top_objects(
               TAG_ask_pointer_of_tag(OCC_ask_real_occurrence(featureOcc)),
               NCFEAT_realized::ThisClassId))
      {
        realised = referrer->Tag();
        break;
      }
    if (realised == NULL_TAG)
    {
      const tag_t      occurrence = OCC_promote_lwo(featureOcc);
      NCFEAT_realized* record = NCFEAT_realizedFactory::object(CONTEXT_ask_work_part(), occurrence);
      if (!record)
        ERROR_RAISE(OM::kErrorUnknownClass, "no realised feature for %s", source->GetName().utf8());
      FeatureUtils::SetDefaultFeatureName(Schema::GetInterface<IFeature>(record));
      realised = record->Tag();
    }
    entry->SetLinkedFeature(realised);
    // A feature operation takes the feature through its own method; other operations get it as a
    // machining feature.
    if (auto* featureOperation = dynamic_cast<FeatureOperation*>(linked))
      featureOperation->AddFeature(realised);
    else
      linked->AddMachiningFeature(realised);
  }
  // Set last, so an entry whose linking raised an error is not marked and can be tried again.
  entry->SetLinked(true);
}

FeatureOperationManager* FeatureOperationManagerFactory::Create(OM::TaggedObject* owner)
{
  // InitCreate must follow at once, since it gives the new object its owner and its root.
  auto* manager = Schema::NewObject<FeatureOperationManager>();
  manager->InitCreate(owner);
  return manager;
}
} // namespace Vorn::Cam
