/*
 * Keeps a group's feature list and the operations below it in agreement. Insertions and removals
 * go through the mutator of the set that parameter 7239 refers to, are then passed to the
 * unsuppressed feature operations, and end with an entry in the host's update list. Changes of
 * order rewrite the set alone; SynchronizeSequence is the separate step that carries the order
 * into the operations. Moving an operation strips its in-process features before the host places
 * it and chooses its feature role afterwards. Deletion takes the opposite direction to building:
 * features first, then operations, then the group itself.
 */
#include "feature_sets/Cam_FeatureGeometry.h"

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "engine/DBC.h"
#include "feature_sets/Cam_FeatureContainerUtils.h"
#include "feature_sets/Cam_GeometryDistribution.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "foundation/Cam_FeatureStandardFamily.h"
#include "foundation/Cam_FeatureUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "sys/Assert.h"
#include "sys/L10N.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

namespace Vorn::Cam
{
int FeatureGeometry::ThisClassId     = 0;
int CylindricalGeometry::ThisClassId = 0;

namespace
{
constexpr PARAM_gen_index_t kGenerateIndex = PARAM_gen_index_t(3);

IFeature* featureOf(OM::Object* object)
{
  return object ? Schema::GetInterface<IFeature>(object) : nullptr;
}

// Goes back to the base object because the machining interface is asked of the object, not of the
// IFeature pointer. Null passes through, so callers can chain this without testing first.
IMachiningFeature* machiningOf(IFeature* feature)
{
  return feature ? Schema::GetInterface<IMachiningFeature>(feature->GetBaseOMObject()) : nullptr;
}

// The dynamic cast gives null for an operation of another class, and callers use that to pass over
// members that take no features.
FeatureOperation* featureOperation(tag_t tag)
{
  return dynamic_cast<FeatureOperation*>(TAG_ask_pointer_of_tag(tag));
}

// The machining features the operation's in-process features stand for, in their order.
std::vector<tag_t> inProcessFeatureFeatures(const OPR* operation)
{
  std::vector<tag_t> features;
  for (OM::Object* object : operation->GetInProcessFeatures())
    if (const auto* inProcess = Schema::GetInterface<IInProcessFeature>(object))
      if (const IMachiningFeature* feature = inProcess->GetFeature())
        features.push_back(feature->GetBaseOMObject()->Tag());
  return features;
}
} // namespace

void* FeatureGeometry::GetInterfaceByName(const char* name)
{
  // A void pointer carries no type, so it must already be the address of the IAttributeSetMutator
  // part. The two casts select it by way of IFeatureSetMutator; returning plain this could give a
  // different address. A null name goes on to the generated lookup.
  if (name && std::string_view(name) == IAttributeSetMutator::kInterfaceName)
    return static_cast<IAttributeSetMutator*>(static_cast<IFeatureSetMutator*>(this));
  return Generated::GetInterfaceByName(name);
}

void* FeatureGeometry::GetInterfaceByTypeInfo(const std::type_info& type)
{
  if (type == typeid(IAttributeSetMutator))
    return static_cast<IAttributeSetMutator*>(static_cast<IFeatureSetMutator*>(this));
  return Generated::GetInterfaceByTypeInfo(type);
}

// ---- feature set ----

IFeatureSet* FeatureGeometry::GetFeatureSet() const
{
  tag_t set = NULL_TAG;
  // A missing parameter, an unreadable value and a null tag all mean that the group has no set.
  // Callers treat null as an ordinary state, not as an error.
  if (!HasIndex(kFeatureSetIndex) || !ask_eid_value(kFeatureSetIndex, &set) || set == NULL_TAG)
    return nullptr;
  return Schema::GetInterface<IFeatureSet>(TAG_ask_pointer_of_tag(set));
}

// Null tells InsertFeature that a list has yet to be made; the removing and reordering methods
// take it as nothing to work on.
IFeatureSetMutator* FeatureGeometry::setMutator() const
{
  const IFeatureSet* set = GetFeatureSet();
  return set ? Schema::GetInterface<IFeatureSetMutator>(
                   const_cast<OM::Object*>(set->GetBaseOMObject()))
             : nullptr;
}

bool FeatureGeometry::SetFeatureSet(IFeatureSet* set)
{
  OM::Object* object = set ? const_cast<OM::Object*>(set->GetBaseOMObject()) : nullptr;
  // Only a set that can also be changed is accepted, since later insertions and removals reach it
  // again through setMutator.
  if (!object || !Schema::GetInterface<IFeatureSetMutator>(object))
    return false;
  // Status 2: the group's feature set was switched off; a parameter never given a set is free.
  if (IsIndexSwitchedOff(kFeatureSetIndex) || object->Tag() == NULL_TAG)
    return false;
  return set_eid_value(kFeatureSetIndex, object->Tag());
}

void FeatureGeometry::GetFeatures(std::vector<IFeature*>& features) const
{
  if (const IFeatureSet* set = GetFeatureSet())
    features = set->GetFeatures();
}

void FeatureGeometry::GetFeatures(std::vector<tag_t>& features) const
{
  std::vector<IFeature*> list;
  GetFeatures(list);
  // Null entries are skipped, so the tags can be fewer than the set's entries and their positions
  // need not match. The IGeometry form keeps the positions instead.
  for (const IFeature* feature : list)
    if (feature)
      features.push_back(feature->GetTag());
}

void FeatureGeometry::GetFeatures(std::vector<IGeometry*>& features) const
{
  std::vector<IFeature*> list;
  GetFeatures(list);
  features.clear();
  for (IFeature* feature : list)
    features.push_back(feature ? Schema::GetInterface<IGeometry>(feature->GetBaseOMObject())
                               : nullptr);
}

// Makes the set on first use, puts the feature in it and then offers it to the operations. The
// classification parameter is queued for update on failure as well as on success.
bool FeatureGeometry::InsertFeature(IFeature* feature)
{
  IFeatureSetMutator* mutator = setMutator();
  if (!mutator)
  {
    mutator = StandardFeatureSetFactory::MakeFeatureList(this);
    DBC_REQUIRE(mutator != NULL);
    if (!mutator)
    {
      insert_to_update_list(kGenerateIndex, kClassificationIndex);
      return false;
    }
    auto* set = Schema::GetInterface<IFeatureSet>(mutator->GetBaseOMObject());
    // Parameter 7239 is queued only here, when the group starts to refer to a new list; later
    // insertions change the list's content but not the reference.
    if (SetFeatureSet(set))
      insert_to_update_list(kGenerateIndex, kFeatureSetIndex);
    else
    {
      // A list the group cannot keep would be lost after this insertion (and the next one would
      // make another): the feature is refused instead.
      OM_delete_object(mutator->GetBaseOMObject());
      insert_to_update_list(kGenerateIndex, kClassificationIndex);
      return false;
    }
  }
  if (!mutator->InsertFeature(feature))
  {
    // A feature the set refuses (of another part, or none) is no feature of the group, so it
    // does not reach the operations either; one already in the set still does.
    const std::vector<IFeature*> inSet =
        Schema::GetInterface<IFeatureSet>(mutator->GetBaseOMObject())->GetFeatures();
    if (std::find(inSet.begin(), inSet.end(), feature) == inSet.end())
    {
      insert_to_update_list(kGenerateIndex, kClassificationIndex);
      return false;
    }
  }
  // From here the feature is in the set. A false result means that an operation refused it, not
  // that the group did, and the set is not rolled back.
  const bool added = AddToOperations(feature);
  insert_to_update_list(kGenerateIndex, kClassificationIndex);
  return added;
}

bool FeatureGeometry::RemoveFeature(IFeature* feature)
{
  bool                removed = false;
  IFeatureSetMutator* mutator = setMutator();
  if (mutator)
  {
    mutator->RemoveFeature(feature);
    // The operations are asked to drop the feature whatever the set answered, and their answer
    // alone becomes the result. Without a set the operations are not touched and the result is
    // false.
    removed = RemoveFromOperations(feature);
  }
  insert_to_update_list(kGenerateIndex, kClassificationIndex);
  return mutator != nullptr && removed;
}

bool FeatureGeometry::AddToOperations(IFeature* feature)
{
  if (!feature)
    return false;
  std::vector<tag_t> operations;
  GetOperations(operations);
  bool all = true;
  for (tag_t tag : operations)
  {
    FeatureOperation* operation = featureOperation(tag);
    if (!operation)
      continue;
    // An operation with an empty role takes any feature; one with a role takes only features that
    // have it. Being passed over for the role does not count as a failure.
    const UString role = operation->AskFeatureRole();
    if (!role.empty() && feature->GetRole(role) == nullptr)
      continue;
    // The call stands before the && so that it runs even after an earlier refusal. With three
    // operations of which the second refuses, the third still gets the feature and the result is
    // false. With no operations the result is true.
    all = operation->AddFeature(feature->GetTag()) && all;
  }
  return all;
}

bool FeatureGeometry::RemoveFromOperations(IFeature* feature)
{
  if (!feature)
    return false;
  std::vector<tag_t> operations;
  GetOperations(operations);
  bool all = true;
  // No role is tested here, unlike in AddToOperations: each feature operation is asked to remove
  // the feature, and one that answers false makes the whole result false.
  for (tag_t tag : operations)
    if (FeatureOperation* operation = featureOperation(tag))
      all = operation->RemoveFeature(feature->GetTag()) && all;
  return all;
}

// ---- operations and tools ----

void FeatureGeometry::GetOperations(std::vector<tag_t>& operations) const
{
  for (const OPR* operation = ask_next_opr(nullptr); operation; operation = ask_next_opr(operation))
  {
    // Starts as true so that an operation whose parameter is missing or cannot be read is left
    // out, just like a suppressed one.
    bool suppressed = true;
    if (operation->HasIndex(kSuppressedIndex) &&
        operation->ask_logical_value(kSuppressedIndex, &suppressed) && !suppressed)
      operations.push_back(operation->Tag());
  }
}

void FeatureGeometry::GetTools(std::vector<tag_t>& tools) const
{
  std::vector<tag_t> operations;
  GetOperations(operations);
  // Tools are not made unique: two operations with the same cutter give its tag twice. Operations
  // without a cutter add nothing.
  for (tag_t tag : operations)
    if (const auto* operation = dynamic_cast<const OPR*>(TAG_ask_pointer_of_tag(tag)))
      if (const CUTTER* tool = operation->ask_cutter())
        tools.push_back(tool->Tag());
}

bool FeatureGeometry::GetAxisZ(Math::Vector3& axis) const
{
  std::vector<IFeature*> features;
  GetFeatures(features);
  // Only the first entry counts; if it is null or has no axis, later features are not tried.
  return !features.empty() && features.front() && features.front()->GetAxisZ(axis);
}

void FeatureGeometry::init_template_data(const PARAM* tmpl)
{
  NCGEOM_featr::init_template_data(tmpl);
  // The template's feature list is the template's: this group gets a list of its own with the
  // copies, never a share of that one.
  tag_t own = NULL_TAG, theirs = NULL_TAG;
  // Equal tags after the host's initialisation mean that this group refers to the template's own
  // list. The reference is cleared before CloneContainers runs, so the copies meet a group that no
  // longer points there.
  if (tmpl && ask_eid_value(kFeatureSetIndex, &own) && own != NULL_TAG &&
      tmpl->ask_eid_value(kFeatureSetIndex, &theirs) && own == theirs)
    set_tag_vla(kFeatureSetIndex, {});
  FeatureContainerUtils::CloneContainers(const_cast<PARAM*>(tmpl), this);
}

void FeatureGeometry::DistributeGeometry()
{
  GeometryDistributionManager* manager = GeometryDistributionManager::GetInstance();
  if (!manager)
    return;
  for (PARAM* member : ask_member_list())
    if (member && manager->CanHandle(member))
      manager->Distribute(this, member);
}

// ---- comparing and ordering ----

bool FeatureGeometry::CompareFeatures(const std::vector<IFeature*>& features, bool identical) const
{
  const IFeatureSet* set = GetFeatureSet();
  // A group without a set equals an empty list, so SetFeatures with an empty list finds nothing to
  // change there.
  if (!set)
    return features.empty();
  const std::vector<IFeature*> own = set->GetFeatures();
  if (own.size() != features.size())
    return false;
  // Comparison goes position by position: A, B against B, A differs in both modes.
  for (std::size_t i = 0; i < own.size(); ++i)
  {
    if (identical)
    {
      // In this mode two different objects can match. An entry without a machining feature on
      // either side makes the lists differ, even when both entries are the same object.
      IMachiningFeature *lhs = machiningOf(own[i]), *rhs = machiningOf(features[i]);
      DBC_REQUIRE(lhs != nullptr && rhs != nullptr);
      if (!lhs || !rhs || !FeatureUtils::IsSame(lhs, rhs))
        return false;
    }
    else if (own[i] != features[i])
      return false;
  }
  return true;
}

bool FeatureGeometry::AreIdenticalFeatures(const std::vector<IFeature*>& features) const
{
  return CompareFeatures(features, true);
}

bool FeatureGeometry::AreSameFeatures(const std::vector<IFeature*>& features) const
{
  return CompareFeatures(features, false);
}

// Empties the set from its end and fills it again in the given order. It works on the set's
// mutator directly, so operations are neither given nor relieved of features and no update is
// queued. Whether the list is a permutation is for the caller to check; true says only that a
// changeable set was there.
bool FeatureGeometry::ReorderFeatureSequence(const std::vector<IFeature*>& features)
{
  const IFeatureSet*  set     = GetFeatureSet();
  IFeatureSetMutator* mutator = setMutator();
  if (!set || !mutator)
    return false;
  // A copy of the list, so removing features from the set does not disturb the loop over it.
  const std::vector<IFeature*> own = set->GetFeatures();
  for (auto it = own.rbegin(); it != own.rend(); ++it)
    if (*it)
      mutator->RemoveFeature(*it);
  for (IFeature* feature : features)
    mutator->InsertFeature(feature);
  return true;
}

bool FeatureGeometry::SetFeatureSequence(const std::vector<IFeature*>& features)
{
  const IFeatureSet* set = GetFeatureSet();
  if (!set)
    return true;
  const std::vector<IFeature*> own = set->GetFeatures();
  if (own.size() != features.size())
    return false;
  // With equal counts, finding each own feature in the new list proves a permutation as long as
  // the set holds no feature twice. For A, B, C the list C, A, B passes, while A, B, B is refused
  // because C is missing.
  for (const IFeature* feature : own)
    if (std::find(features.begin(), features.end(), feature) == features.end())
      return false;
  return ReorderFeatureSequence(features);
}

bool FeatureGeometry::SetFeatures(const std::vector<IFeature*>& features)
{
  // Compares the objects themselves, so a list of different but identical features still replaces
  // the old one. Unlike SetFeatureSequence, features may be added or dropped here. Without a set a
  // non-empty list also gives false.
  if (AreSameFeatures(features))
    return false;
  return ReorderFeatureSequence(features);
}

bool FeatureGeometry::ReorderFeatures(bool option, bool keepFirst)
{
  std::vector<IFeature*> features, order;
  GetFeatures(features);
  if (!FeatureUtils::OptimizeSequence(features, option, keepFirst, order) || order.empty())
    return false;
  // The computed order passes the permutation test again, so a sequence that lost or gained a
  // feature cannot change the set.
  return SetFeatureSequence(order);
}

bool FeatureGeometry::SynchronizeSequence()
{
  std::vector<IFeature*> features;
  GetFeatures(features);
  if (features.size() < 2 || GetNumMembers() == 0)
    return false;
  bool result = false;
  for (PARAM* member : ask_member_list())
  {
    auto* operation = dynamic_cast<FeatureOperation*>(member);
    if (!operation)
      continue;
    const std::vector<OM::Object*>     inProcess = operation->GetInProcessFeatures();
    // Keyed by the feature's position in the group, so walking the map yields the new order
    // without a sort. If the group holds F0, F1, F2 and the operation has F2, F0, the keys are 2
    // and 0 and the order becomes F0, F2.
    std::map<std::size_t, OM::Object*> byPosition;
    for (OM::Object* object : inProcess)
    {
      const auto*        ipf = object ? Schema::GetInterface<IInProcessFeature>(object) : nullptr;
      IMachiningFeature* machined = ipf ? ipf->GetFeature() : nullptr;
      IFeature*          feature  = machined ? featureOf(machined->GetBaseOMObject()) : nullptr;
      if (!feature)
        continue;
      for (std::size_t j = 0; j < features.size(); ++j)
        if (features[j] && features[j]->IsEqual(feature))
        {
          byPosition[j] = object;
          break;
        }
    }
    // The sizes differ when an in-process feature matches no group feature or two share one
    // position. Such an operation keeps its order, because the new list would leave out some of
    // its in-process features.
    if (byPosition.size() != inProcess.size())
      continue;
    std::vector<OM::Object*> order;
    for (const auto& [position, object] : byPosition)
      order.push_back(object);
    result = operation->SetInProcessFeatureOrder(order);
  }
  return result;
}

// ---- membership ----

bool FeatureGeometry::CheckOperationPostionChanged(PARAM* first, PARAM* second) const
{
  auto* a = dynamic_cast<OPR*>(first);
  auto* b = dynamic_cast<OPR*>(second);
  // Where either one is not an operation, or the reference is null, the position counts as changed
  // and the host decides on the placement.
  if (!a || !b)
    return true;
  const int slot = a->ask_parent_index_of_view(SETUP_geometry_view);
  if (slot < 0 || a->ask_nth_parent(slot) != this)
    return true;
  // Unchanged means that b directly follows a in this group. With members A, B, C the pair A, B is
  // unchanged, while A, C is changed.
  return ask_next_object(NCGRP_member_operation, a) != b;
}

void FeatureGeometry::CleanupOperationInprocessFeatures(PARAM* member)
{
  auto* operation = dynamic_cast<FeatureOperation*>(member);
  if (!operation)
    return;
  // The tags are gathered into a list of their own first, so removing features from the operation
  // cannot upset the loop.
  for (tag_t feature : inProcessFeatureFeatures(operation))
    operation->RemoveFeature(feature);
}

// Gives a newly placed operation the first favourite role of the group's features, unless its role
// is fixed or it is no primary feature owner. AddToOperations later uses this role to decide which
// inserted features the operation gets.
void FeatureGeometry::InsertOperation(PARAM* member)
{
  auto* operation = dynamic_cast<OPR*>(member);
  if (!operation || !FeatureUtils::IsPrimaryFeatureOwner(operation))
    return;
  auto* featureOp = dynamic_cast<FeatureOperation*>(operation);
  if (!featureOp || featureOp->AskRoleIsFixed())
    return;
  std::vector<IFeature*> features;
  GetFeatures(features);
  const std::vector<UString> roles = FeatureUtils::GetFavoriteRoles(features);
  if (!roles.empty())
    featureOp->SetFeatureRole(roles.front());
}

bool FeatureGeometry::InsertObject(PARAM* reference, PARAM* object, bool after, UString* reason)
{
  // The check expects the earlier member first, so inserting before the reference swaps the two
  // arguments.
  const bool changed = after ? CheckOperationPostionChanged(reference, object)
                             : CheckOperationPostionChanged(object, reference);
  // Leaving here, before the cleanup, lets an operation that already stands in the right place
  // keep its in-process features.
  if (!changed)
    return false;
  if (dynamic_cast<OPR*>(object))
    CleanupOperationInprocessFeatures(object);
  const bool placed = after ? NCGEOM_featr::append(reference, object, reason)
                            : NCGEOM_featr::insert(reference, object, reason);
  // The role is chosen only once the host has accepted the placement.
  if (placed && dynamic_cast<OPR*>(object))
    InsertOperation(object);
  return placed;
}

bool FeatureGeometry::append(PARAM* after, PARAM* object, UString* reason)
{
  return InsertObject(after, object, true, reason);
}

bool FeatureGeometry::insert(PARAM* before, PARAM* object, UString* reason)
{
  return InsertObject(before, object, false, reason);
}

bool FeatureGeometry::remove_from_member_list(PARAM* object)
{
  if (dynamic_cast<OPR*>(object))
    CleanupOperationInprocessFeatures(object);
  return NCGEOM_featr::remove_from_member_list(object);
}

bool FeatureGeometry::cut(PARAM* member, PARAM* other)
{
  // Cutting invalidates the in-process features instead of removing them one by one as
  // remove_from_member_list does, and it does so for any operation, not just feature operations.
  if (auto* operation = dynamic_cast<OPR*>(member))
    OPR_InvalidateInprocessFeatures(operation);
  return NCGEOM_featr::cut(member, other);
}

void FeatureGeometry::delete_object()
{
  // Features go first because RemoveFeature needs both the set and the operations to be there
  // still. The list is a copy, as each pass shortens the set.
  std::vector<IFeature*> features;
  GetFeatures(features);
  for (IFeature* feature : features)
    if (feature)
      RemoveFeature(feature);
  // Tags are collected before anything is deleted, because the walk in GetOperations continues
  // from the previous operation. Suppressed operations are not in this list and are left to the
  // host's deletion.
  std::vector<tag_t> operations;
  GetOperations(operations);
  for (tag_t tag : operations)
    if (auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag)))
      operation->delete_object();
  NCGEOM_featr::delete_object();
}

// ---- display and suppression ----

int FeatureGeometry::display(int mode)
{
  tag_t set = NULL_TAG;
  // A group without a set goes straight to the host's display. If a set is referenced but its
  // features cannot be shown, the method ends with 0 and the host's display is not run.
  if (HasIndex(kFeatureSetIndex) && ask_eid_value(kFeatureSetIndex, &set) && set != NULL_TAG &&
      !FeatureContainerUtils::DisplayFeatures(GetFeatureSet(), mode))
    return 0;
  return NCGEOM_featr::display(mode);
}

int FeatureGeometry::has_suppressed_geom() const
{
  const IFeatureSet* set = GetFeatureSet();
  // One suppressed feature is enough; otherwise the host's own answer for the group holds.
  if (set && FeatureContainerUtils::CountSuppressedFeatures(set) >= 1)
    return 1;
  return NCGEOM_featr::has_suppressed_geom();
}

void FeatureGeometry::remove_suppressed_geom()
{
  NCGEOM_featr::remove_suppressed_geom();
  if (IFeatureSetMutator* mutator = setMutator())
    FeatureContainerUtils::EraseSuppressedFeatures(mutator);
}

const char* FeatureGeometry::ask_user_class_name() const
{
  // Translated once per process.
  static const char* const kName =
      System::L10N::Localize("Cam_FeatureGeometry", "HoleBossGeometry", "Hole Boss Geometry",
                             "class name of hole and boss groups", nullptr);
  return kName;
}

void FeatureGeometry::InitCreate(tag_t owner, int geometryType)
{
  NCGEOM_featr::init_object(owner, geometryType);
}

// ---- CylindricalGeometry ----

void CylindricalGeometry::ask_help_context(char* buffer, int size) const
{
  if (!buffer || size <= 0)
    return;
  // The text is cut to fit and always terminated: a size of 8 gives UiCAM_C. The guard above keeps
  // a negative size from turning into a huge unsigned one.
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", "UiCAM_Cylindrical_Geometry");
}

void CylindricalGeometry::dump() const
{
  FeatureGeometry::dump();
  if (const IFeatureSet* set = GetFeatureSet())
    FeatureContainerUtils::DumpFeatureSet(set);
}

CylindricalGeometry* CylindricalGeometry::create_dup(const char* name) const
{
  CylindricalGeometry* copy = CylindricalGeometryFactory::Create(NULL_TAG);
  if (name)
    copy->SetName(UString(name));
  return copy;
}

bool CylindricalGeometry::can_accept_object(const PARAM* object, char* reason) const
{
  // Cleared first, so a refusal without a text leaves an empty string. The buffer must hold
  // NCGRP_reason_length characters, the limit used for the text below.
  if (reason)
    reason[0] = '\0';
  if (!object)
    return false;
  const auto* operation = dynamic_cast<const OPR*>(object);
  // Tested before the kind of operation, so a geometry link refuses a feature operation too.
  if (operation && operation->IsGeomLinked())
    return false;
  if (dynamic_cast<const FeatureOperation*>(object) &&
      !dynamic_cast<const RadialGrooveMilling*>(object))
  {
    tag_t set = NULL_TAG;
    // A missing, unreadable or null set parameter all count as having no feature geometry, and the
    // operation is accepted. Radial groove milling does not reach this test; it is judged by the
    // class check at the end.
    if (!object->HasIndex(kFeatureSetIndex) || !object->ask_eid_value(kFeatureSetIndex, &set) ||
        set == NULL_TAG)
      return true;
    if (reason)
      std::snprintf(reason, NCGRP_reason_length, "%s",
                    "Operation already has feature geometry defined.");
    return false;
  }
  return object->IsOfClass(MMCOP::ThisClassId);
}

CylindricalGeometry* CylindricalGeometryFactory::Create(tag_t owner)
{
  auto* group = Schema::NewObject<CylindricalGeometry>();
  // The constructor takes no arguments, so owner and geometry type are supplied in this second
  // step, before the group is handed out.
  group->InitCreate(owner, FeatureGeometry::kGeometryTypeCylindrical);
  return group;
}
} // namespace Vorn::Cam
