// The feature groups and operations of a solution: for every operation set one feature group per
// feature holding the set's operations, made from their CAM templates and named; equal
// single-feature sets merged into the first one's group; the groups classified, their features
// ordered and their geometry distributed; operations that machine none of their features dropped
// and the rest put in the order of their set.
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_DirectionFilter.h"
#include "process/Cam_FeatureGroupClasses.h"
#include "process/Cam_FeatureGroupServices.h"
#include "process/Cam_FeatureProcessMediator.h"

#include "cam/CamNames.h"
#include "cam/CamSession.h"
#include "cam/LatheWedmClasses.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmRecObjectExchanger.h"
#include "fbm/QivFbm.h"
#include "feature_sets/Cam_FeatureBoundaryUtils.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureGroupClassify.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "part/FeatureRole.h"
#include "foundation/Cam_McsDirection.h"
#include "foundation/schema/Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/Memory.h"
#include "sys/StatusArea.h"
#include "sys/Text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace Vorn::Cam
{
namespace
{
constexpr int kErrorProcessGeneration = 3935010;
constexpr int kFeature                = 2;
constexpr int kOperation              = 4;
constexpr int kGeometry               = 10;
constexpr int kWireEdmOperationType   = 700;
constexpr int kTurningOperationType   = 5;
// An operation whose tool direction lies further than this from the tool axis cannot be reached.
constexpr double kAxisMatch = 0.0001;

constexpr const char* kContext = "Manufacturing: Create Feature Process -> Rule Based";

std::string nameOf(const OM::Object* object)
{
  const auto* entity = dynamic_cast<const RM_entity*>(object);
  return entity ? entity->GetUserObjectName().str() : std::string();
}

IFeature* featureOf(tag_t tag)
{
  OM::Object* object = TAG_ask_pointer_of_tag(tag);
  return object ? Schema::GetInterface<IFeature>(object) : nullptr;
}

// Class id 0 stands for a class that is not registered, so it matches nothing. Without that test
// the question would go to IsSubClass with an id that names no class.
bool isA(const OM::Object* object, int classId)
{
  return object && classId != 0 && OM::IsSubClass(object->ClassId(), classId);
}

const char* optimizeSequenceText()
{
  // The text is localized once, on the first call, and kept for the life of the process. That also
  // keeps the returned pointer valid after the function ends.
  static const std::string text = System::L10N::Localize(
      kContext, "CAMFeatureProcessOptimizeSequenceMsg",
      "\tOptimizing the feature sequence for feature group %s\n", nullptr, nullptr);
  return text.c_str();
}

const char* deleteOperationText()
{
  static const std::string text = System::L10N::Localize(
      kContext, "DeleteOperationsWithoutInProcessFeaturesWarning",
      "Operation %s removed, since none of the features has the defined Machining Area", nullptr,
      nullptr);
  return text.c_str();
}

// Suspends the host's parameter updates for a scope, restoring the state it found.
class SuspendedParamUpdate
{
public:
  // The member is initialized before the body runs, so it holds the state found and not the false
  // set here. Nested scopes therefore restore correctly, as each puts back what it saw.
  SuspendedParamUpdate() : m_previous(PARAM_ask_need_update()) { PARAM_set_need_update(false); }
  ~SuspendedParamUpdate() { PARAM_set_need_update(m_previous); }
  SuspendedParamUpdate(const SuspendedParamUpdate&)            = delete;
  SuspendedParamUpdate& operator=(const SuspendedParamUpdate&) = delete;

private:
  bool m_previous;
};

// The usage context and the custom dialog part of one CreateProcesses call.
class ProcessCreationSession
{
public:
  // The constructor sets the context before it gives the start notice, and the destructor mirrors
  // this by stopping before it resets the context. Being a scope object, it also cleans up when
  // CreateProcesses leaves with an exception.
  ProcessCreationSession()
  {
    CAM_usage_set_context("Context", "Automatic");
    CAM_usage_notify_start();
    m_loadedDialogPart = CAM_load_custom_dialog_part();
  }
  ~ProcessCreationSession()
  {
    CAM_usage_notify_stop();
    CAM_usage_set_context("Context", "");
    // The dialog part is unloaded only if this session loaded it.
    if (m_loadedDialogPart)
      CAM_unload_custom_dialog_part();
  }
  ProcessCreationSession(const ProcessCreationSession&)            = delete;
  ProcessCreationSession& operator=(const ProcessCreationSession&) = delete;

private:
  bool m_loadedDialogPart = false;
};

// Releases the host's update lock for a scope when it was set, and sets it again after.
class UnlockedUpdate
{
public:
  UnlockedUpdate() : m_locked(UPDATE_ask_lock_state())
  {
    if (m_locked)
    {
      // After the lock is released a hidden update runs at once, so changes held back so far are
      // applied before the code in the scope works on the objects.
      UPDATE_set_lock_state(false);
      UPDATE_do_update_hidden();
    }
  }
  ~UnlockedUpdate()
  {
    if (m_locked)
      UPDATE_set_lock_state(true);
  }
  UnlockedUpdate(const UnlockedUpdate&)            = delete;
  UnlockedUpdate& operator=(const UnlockedUpdate&) = delete;

private:
  bool m_locked;
};

// Logs the object for deletion and does not destroy it on the spot. Code that may still meet such
// an object checks UPDATE_is_object_logged_to_delete, as ReorderSetOperations does.
void deleteObject(OM::Object* object)
{
  if (object)
    UPDATE_log_object_to_delete(object);
}
} // namespace

// ---- the solution's operation sets ---------------------------------------------------------

FeatureProcessGeneration::IdList FeatureProcessGeneration::GetOperationSets() const
{
  IdList sets;
  for (const auto& entry : m_solutionOperations)
    sets.push_back(entry.first);
  return sets;
}

// Appends to the list without clearing it, and the result tells whether the list now holds
// anything. Pass an empty list if the result is to speak for this set alone; GetSetFeatures works
// the same way.
bool FeatureProcessGeneration::GetSetOperations(const std::string& set, IdList& operations) const
{
  const auto found = m_solutionOperations.find(set);
  if (found != m_solutionOperations.end())
    operations.insert(operations.end(), found->second.begin(), found->second.end());
  return !operations.empty();
}

bool FeatureProcessGeneration::GetSetFeatures(const std::string& set, IdList& features) const
{
  const auto found = m_solutionFeatures.find(set);
  if (found != m_solutionFeatures.end())
    features.insert(features.end(), found->second.begin(), found->second.end());
  return !features.empty();
}

// Searches the features of all sets and appends each set that lists the feature. Unlike the two
// getters above, the result covers just this search and not what the list held before.
bool FeatureProcessGeneration::GetSetsOfFeature(const std::string& feature, IdList& sets) const
{
  bool found = false;
  for (const auto& [set, features] : m_solutionFeatures)
    if (std::find(features.begin(), features.end(), feature) != features.end())
    {
      sets.push_back(set);
      found = true;
    }
  return found;
}

// Searches m_mapFeaturesToTag by value, so the cost grows with the number of features. A tag that
// InsertFeatures did not accept asserts and yields an empty id.
std::string FeatureProcessGeneration::GetFeatureId(tag_t feature) const
{
  for (const auto& [id, tag] : m_mapFeaturesToTag)
    if (tag == feature)
      return id;
  ERROR_ASSERT_MSG(false, "Cannot find a feature id for feature tag");
  return std::string();
}

// ---- CreateProcesses -----------------------------------------------------------------------

bool FeatureProcessGeneration::CreateProcesses(std::vector<tag_t>& output)
{
  // A solution without operation sets is a success with nothing added to output.
  const IdList sets = GetOperationSets();
  if (sets.empty())
    return true;
  ProcessCreationSession  session;
  // Names of sets whose feature has moved into the group of an earlier set. The outer loop skips
  // them so that they get no group of their own, and the inner loop does not merge them twice.
  std::vector<std::string> merged;
  const auto isMerged = [&](const std::string& set)
  { return std::find(merged.begin(), merged.end(), set) != merged.end(); };

  try
  {
    for (std::size_t k = 0; k < sets.size(); ++k)
    {
      const std::string& set = sets[k];
      if (isMerged(set))
        continue;
      IdList features;
      std::vector<FeatureGeometry*> groups;
      // Shared by the calls for all features of this set. CreateProcess appends to it, and the
      // merge code below uses it to strike the created operations from the merged sets.
      IdList                        createdIds;
      if (GetSetFeatures(set, features))
      {
        FeatureGeometry* last = nullptr;
        for (const std::string& feature : features)
        {
          last = CreateProcess(feature, set, createdIds);
          if (last)
          {
            m_createdFeatureGroups[feature] = last->Tag();
            groups.push_back(last);
          }
          monitor(1, "CreateProcess");
        }
        SetFeatureGroupName(set, last);

        // Merging is tried only for a set with one feature whose group was really made, and only
        // when equal features are to be verified.
        if (features.size() == 1 && m_verifyEqualFeatures && last)
        {
          std::optional<DirectionFilter> filter;
          // With tool axis type 0 or 1 there is a single direction, so operations from other
          // directions are left out of the comparison. For the other types useFilter is null and
          // the sets are compared whole. The optional must outlive the loop because useFilter
          // points into it.
          if (m_toolAxisType < 2)
            filter.emplace(m_processGeneration,
                           Math::Vector3(m_toolAxis[0], m_toolAxis[1], m_toolAxis[2]));
          const DirectionFilter* useFilter = filter ? &*filter : nullptr;
          const auto             own       = m_acceptedFeatures.find(features.front());
          for (std::size_t k2 = k + 1; k2 < sets.size(); ++k2)
          {
            const std::string& other = sets[k2];
            if (isMerged(other) ||
                !m_processGeneration.CompareOperationSets(set, other, useFilter))
              continue;
            IdList otherFeatures;
            // Only another single-feature set can be merged, because its one feature is what moves
            // into this group.
            if (!GetSetFeatures(other, otherFeatures) || otherFeatures.size() != 1)
              continue;
            const auto theirs = m_acceptedFeatures.find(otherFeatures.front());
            if (own == m_acceptedFeatures.end() || theirs == m_acceptedFeatures.end())
              continue;
            IFeature* mine      = featureOf(own->second);
            IFeature* candidate = featureOf(theirs->second);
            if (!mine || !candidate)
              continue;
            // When the group holds members that are not tied to features, the candidate must sit
            // at the same place within 1e-6. A feature at (0, 0, 5) is thus not merged with one at
            // (0, 0, 0), while without such members the position does not matter.
            if (HasPlainMembers(last))
            {
              Math::Point3 a, b;
              if (!mine->GetPosition(a) || !candidate->GetPosition(b) ||
                  (Math::Vector3(a.X() - b.X(), a.Y() - b.Y(), a.Z() - b.Z())).Length() > 1e-6)
                continue;
            }
            if (!CanMergeIntoFeatureGroup(last, other, candidate) ||
                !CanAddStartHoleFeature(last, candidate))
              continue;

            m_equalFeatures[own->second].push_back(theirs->second);
            IFeatureSetMutator* mutator = last;
            mutator->InsertFeature(candidate);
            TransferMergedFeatureGeometry(last, candidate, set, other, useFilter);
            merged.push_back(other);
            // The merged set gets no operations of its own, so the operations created for this
            // group are struck from its list of unallocated ones.
            for (const std::string& id : createdIds)
              RemoveUnallocatedOperation(other, id, otherFeatures.front());
            // Features already held as equal to the merged one move along with it. If A takes B
            // and B had C and D, A ends with B, C and D, and B's entry is gone.
            const auto equal = m_equalFeatures.find(theirs->second);
            if (equal != m_equalFeatures.end())
            {
              // The list must be copied first: erasing the entry destroys it, and writing to
              // m_equalFeatures in the loop may change the map again.
              const std::vector<tag_t> moved = equal->second;
              m_equalFeatures.erase(equal);
              for (const tag_t tag : moved)
              {
                m_equalFeatures[own->second].push_back(tag);
                if (IFeature* feature = featureOf(tag))
                  mutator->InsertFeature(feature);
                IdList        listing;
                const std::string id = GetFeatureId(tag);
                // A moved feature is expected to be in exactly one set, since only the first one
                // found is cleared of the created operations.
                GetSetsOfFeature(id, listing);
                ERROR_ASSERT_MSG(listing.size() == 1, "strIndexFeatureOperationSetId.size() == 1");
                if (!listing.empty())
                  for (const std::string& operation : createdIds)
                    RemoveUnallocatedOperation(listing.front(), operation, id);
              }
            }
          }
        }
        if (features.size() > 1)
          LogLine(1, "%s",
                  nat110("Machining knowledge generates an operation set with multiple output "
                         "features"));

        if (!groups.empty())
        {
          // Classification and ordering are finished for all groups of the set before geometry is
          // distributed for the first of them.
          for (FeatureGeometry* group : groups)
          {
            ClassifyFeatureGroup(group, nullptr, false);
            LogLine(0, optimizeSequenceText(), nameOf(group).c_str());
            group->ReorderFeatures(true, false);
            group->SynchronizeSequence();
          }
          // Holds the update lock open for the rest of this block, that is for the distribution,
          // the cut levels and the units. The lock comes back when the block ends, also on an
          // exception.
          UnlockedUpdate unlocked;
          for (FeatureGeometry* group : groups)
          {
            DistributeFeatureGeometry(group);
            LogLine(0, nat110("\nDistributing feature geometry for feature group %s :\n"),
                    nameOf(group).c_str());
            group->DistributeGeometry();
            output.push_back(group->Tag());
            std::vector<tag_t> operations;
            group->GetOperations(operations);
            for (const tag_t tag : operations)
            {
              const auto created = m_createdOperations.find(tag);
              auto*      operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag));
              // A group may contain operations that this run did not create, for instance from its
              // template. They have no rule engine id, so their cut levels are left alone.
              if (created == m_createdOperations.end() || !operation)
                continue;
              SetCutLevels(operation, created->second);
              monitor(2, " processClv ");
            }
          }
          // The map also holds the operations of sets handled earlier, so their units are set
          // again for each later set with groups. SetParamUnits must therefore bear being repeated
          // on the same operation.
          for (const auto& [tag, id] : m_createdOperations)
            if (auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag)))
              SetParamUnits(kOperation, operation, id);
        }
      }
      // Deletion comes first because it also takes the operations out of m_createdOperations, so
      // the reordering walks only those that stay.
      DeleteOperationsWithoutInProcessFeatures(set);
      ReorderSetOperations(set);
    }
  }
  catch (Error::Exception& error)
  {
    // Adds this place to the error and passes the same exception on; what was created before it is
    // not rolled back here.
    error.Stamp(__FILE__, __LINE__);
    throw;
  }
  return true;
}

// Picks the features to classify by in this order: the one given, the group's representative
// features if asked for, or else the features of the group. CreateProcesses uses the last form.
void FeatureProcessGeneration::ClassifyFeatureGroup(FeatureGeometry* group, IFeature* feature,
                                                    bool representatives)
{
  if (!group)
    return;
  std::vector<IFeature*> features;
  if (feature)
    features.push_back(feature);
  else if (representatives)
  {
    std::vector<tag_t> tags;
    FeatureGroupServices::AskRepFeatures(group, tags);
    for (const tag_t tag : tags)
      if (IFeature* one = featureOf(tag))
        features.push_back(one);
  }
  else
    group->GetFeatures(features);
  // The classification registry takes the feature process group by its opaque type.
  FeatureGroupClassify::ClassifyByEqualNames(reinterpret_cast<FeatureProcessGeometry*>(group),
                                             features);
}

// Decides whether a feature from another set may join the group. Turning members rule it out;
// without a milling boundary member it is allowed; with one, the feature must lie on the planes of
// the operations in the set being merged.
bool FeatureProcessGeneration::CanMergeIntoFeatureGroup(FeatureGeometry* group,
                                                        const std::string& set, IFeature* feature)
{
  IFeatureProcessMediator* mediator = FeatureProcessMediatorFactory::GetMediator();
  if (!group)
    return false;
  if (mediator && mediator->HasTurningMember(group))
    return false;
  // Looks for turning in the members themselves, so a group is also refused for them when there is
  // no mediator to ask.
  for (const PARAM* member : group->ask_member_list())
    if (isA(member, LMCOP::ThisClassId) ||
        (isA(member, OPR::ThisClassId) &&
         OPR_ask_type(static_cast<const OPR*>(member)) == kTurningOperationType))
      return false;
  if (!mediator || !mediator->HasMillingBoundaryMember(group))
    return true;
  std::vector<double> planes;
  IdList              operations;
  GetSetOperations(set, operations);
  for (const std::string& operation : operations)
  {
    std::string object, second;
    // Collects the floor of each operation's first geometry parent, but only where the rules mark
    // "Floor" with the role "Plane". Operations without such a parent or floor add nothing.
    if (!m_processGeneration.GetFirstReference(operation.c_str(), "GeometryParent", object,
                                               second))
      continue;
    std::string role;
    double      floor = 0.0;
    if (m_processGeneration.GetParameterAttribute(kGeometry, object.c_str(), "Floor", "Role",
                                                  role) &&
        role == "Plane" &&
        m_processGeneration.GetDoubleParameter(kGeometry, object.c_str(), "Floor", floor))
      planes.push_back(floor);
  }
  // When no operation gives a plane, a single plane at 0.0 is tested, so the boundary check still
  // takes place.
  if (planes.empty())
    planes.push_back(0.0);
  return FeatureBoundaryUtils::IsFeatureOnOperationPlanes(group, planes, feature);
}

// Restricts only groups that contain a wire EDM operation: there the new feature must share the
// start hole position of the features already in the group. Without a mediator that cannot be
// checked and the answer is no.
bool FeatureProcessGeneration::CanAddStartHoleFeature(FeatureGeometry* group, IFeature* feature)
{
  if (!group)
    return false;
  std::vector<tag_t> operations;
  group->GetOperations(operations);
  const bool wire = std::any_of(operations.begin(), operations.end(),
                                [](tag_t tag)
                                {
                                  const auto* op = dynamic_cast<const OPR*>(
                                      TAG_ask_pointer_of_tag(tag));
                                  return op && OPR_ask_type(op) == kWireEdmOperationType;
                                });
  if (!wire)
    return true;
  IFeatureProcessMediator* mediator = FeatureProcessMediatorFactory::GetMediator();
  std::vector<IFeature*>   features;
  group->GetFeatures(features);
  return mediator && mediator->HaveSameStartHolePosition(feature, features);
}

void FeatureProcessGeneration::TransferMergedFeatureGeometry(FeatureGeometry*       group,
                                                             IFeature*              merged,
                                                             const std::string&     createdSet,
                                                             const std::string&     mergingSet,
                                                             const DirectionFilter* filter)
{
  if (!group || !merged)
    return;
  ProcessGeneration::StringList created, merging;
  // The lists are matched by position, so operation i of the created set corresponds to operation
  // i of the merging set. This relies on CompareOperationSets having found the sets equal under
  // the same filter.
  m_processGeneration.GetOperationSetOperations(createdSet, created);
  m_processGeneration.GetOperationSetOperations(mergingSet, merging);
  // Both lists must go through the same filter to stay aligned. With created C1, C2 and merging
  // M1, M2, where the filter drops C1 and M1, C2 moves to index 0 and is still paired with M2.
  if (filter)
    for (auto* list : {&created, &merging})
      list->erase(std::remove_if(list->begin(), list->end(),
                                 [filter](const std::string& op) { return (*filter)(op.c_str()); }),
                  list->end());
  ERROR_ASSERT_MSG(created.size() == merging.size(),
                   "vecCreatedOperationSet.size() == vecMergingOperationSet.size()");
  // Each of the merged feature's own in-process features takes the description the rule engine
  // computed for its operation in the merged set: the operation carries it, as it does for the
  // group's first feature, so the merged hole is through or blind as its own rule says.
  std::vector<IInProcessFeature*> inProcess;
  if (const auto* machined = Schema::GetInterface<IMachiningFeature>(merged->GetBaseOMObject()))
    machined->GetInProcessFeatures(inProcess);
  for (IInProcessFeature* one : inProcess)
  {
    auto* asFeature = dynamic_cast<IFeature*>(one);
    auto* operation = one ? dynamic_cast<OPR*>(one->GetOperation()) : nullptr;
    // Locked in-process features keep what they have, and those without an operation cannot be
    // matched to a rule engine id.
    if (!asFeature || !operation || asFeature->IsLocked())
      continue;
    const auto record = m_createdOperations.find(operation->Tag());
    if (record == m_createdOperations.end())
      continue;
    // The operation's tag leads to its id in the created set, and the place of that id gives the
    // counterpart in the merging set.
    const auto at = std::find(created.begin(), created.end(), record->second);
    if (at == created.end())
      continue;
    const std::size_t index = static_cast<std::size_t>(at - created.begin());
    // The bound check covers lists of unequal length, where an index from one may lie past the end
    // of the other.
    if (index < merging.size() && !merging[index].empty())
      SetGeometryFeature(operation, operation, merging[index], merged);
  }
}

bool FeatureProcessGeneration::IsFeatureBasedObject(const PARAM* object) const
{
  return isA(object, CylindricalGeometry::ThisClassId) ||
         isA(object, FeatureOperation::ThisClassId);
}

// Tells whether the group holds a member that does not follow the feature it machines, in which
// case CreateProcesses demands equal positions before merging.
bool FeatureProcessGeneration::HasPlainMembers(FeatureGeometry* group) const
{
  if (!group)
    return false;
  for (const PARAM* member : group->ask_member_list())
  {
    if (!member)
      continue;
    // With tool axis type 29, feature based members are passed over. With other types they go
    // through the two tests below like the rest.
    if (m_toolAxisType == 29 && IsFeatureBasedObject(member))
      continue;
    if (dynamic_cast<const NCGRP*>(member))
      return true;
    if (isA(member, OPR::ThisClassId) && !isA(member, HMOP::ThisClassId) &&
        !isA(member, PMOP_fb::ThisClassId))
      return true;
  }
  return false;
}

// Names the group after the FEATURE_GROUP_NAME parameter of the set's first operation. A null
// group, an empty set or a missing name leaves the present name, so callers may pass a null group.
void FeatureProcessGeneration::SetFeatureGroupName(const std::string& set, FeatureGeometry* group)
{
  IdList operations;
  if (!group || !GetSetOperations(set, operations))
    return;
  std::string name;
  if (!m_processGeneration.GetStringParameter(kOperation, operations.front().c_str(),
                                              "FEATURE_GROUP_NAME", name) ||
      name.empty())
    return;
  char buffer[CAM_default_name_buffer] = {};
  // The rule's text is only the basis: the host forms the final name from it for the class of the
  // feature groups.
  CAM_ask_default_name(FeatureGroupClasses::FbmGeomClassId(), name.c_str(), buffer);
  group->SetUserObjectName(UString(buffer));
}

void FeatureProcessGeneration::DeleteOperationsWithoutInProcessFeatures(const std::string& set)
{
  ProcessGeneration::StringList ids;
  m_processGeneration.GetOperationSetOperations(set, ids);
  std::vector<tag_t> deleted;
  for (const std::string& id : ids)
    for (const auto& [tag, created] : m_createdOperations)
    {
      if (created != id)
        continue;
      auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag));
      // Only an operation that names a machining area and has no in-process feature is removed.
      // One with an empty machining area is kept even without in-process features.
      if (!operation || operation->ask_machining_area().empty() ||
          !operation->GetInProcessFeatures().empty())
        continue;
      // The name is read before the object is logged for deletion, since the message below needs
      // it.
      const std::string name = nameOf(operation);
      deleteObject(operation);
      deleted.push_back(tag);
      LogLine(0, deleteOperationText(), name.c_str());
    }
  // The map entries go in a second step because erasing one inside the loop above would invalidate
  // the iterator that loop stands on.
  for (const tag_t tag : deleted)
    m_createdOperations.erase(tag);
}

// Puts the operations of a set in the set's order within their program groups by moving each to
// the end in turn. If the group reads X, B, A and the set is A, B, moving A leaves X, B, A and
// moving B then gives X, A, B.
void FeatureProcessGeneration::ReorderSetOperations(const std::string& set)
{
  ProcessGeneration::StringList ids;
  m_processGeneration.GetOperationSetOperations(set, ids);
  for (const std::string& id : ids)
    for (const auto& [tag, created] : m_createdOperations)
    {
      if (created != id)
        continue;
      auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag));
      if (!operation || UPDATE_is_object_logged_to_delete(operation))
        continue;
      // Placing it at the end of its program group again lines the group up with the set.
      if (auto* program = dynamic_cast<NCGRP*>(operation->ask_view_parent(SETUP_program_view)))
        program->insert(nullptr, operation);
    }
}

// ---- CreateProcess -------------------------------------------------------------------------

std::string FeatureProcessGeneration::OperationName(const std::string& operation)
{
  std::string name;
  if (!m_processGeneration.GetStringParameter(kOperation, operation.c_str(), "name", name) ||
      name.empty())
    name = operation;
  return MakeValidName(name);
}

// Makes the feature group for one feature of a set and the set's operations in it. Null means
// there is no group for the caller to go on with: the feature is not accepted, the set is empty,
// the template's exit added members, or no operation could be created. Ids of operations that were
// made and parented are appended to createdIds.
FeatureGeometry* FeatureProcessGeneration::CreateProcess(const std::string& feature,
                                                         const std::string& set,
                                                         IdList&            createdIds)
{
  const auto accepted = m_acceptedFeatures.find(feature);
  if (accepted == m_acceptedFeatures.end())
  {
    FeatureProcessDebug::Print(&m_debug, 5,
                               "Machining knowledge generates a set for an unknown feature %s",
                               feature.c_str());
    return nullptr;
  }
  // The feature is held in a member while this call runs. The Clear object below resets it and the
  // current group on each way out, including the early returns and exceptions.
  m_pOngoingFeature = accepted->second ? featureOf(accepted->second) : nullptr;
  m_geometryFeatureFrames.clear();
  FeatureGeometry* result = nullptr;
  struct Clear
  {
    FeatureProcessGeneration* self;
    ~Clear()
    {
      self->m_pOngoingFeature     = nullptr;
      self->m_currentFeatureGroup = nullptr;
    }
  } clear{this};

  IdList operations;
  if (!GetSetOperations(set, operations))
    return nullptr;
  // The list of created ids is shared by all features of the set: this feature's group keeps
  // only what this call adds to it.
  const std::size_t createdBefore = createdIds.size();
  FeatureProcessDebug::Print(&m_debug, 4, "Create process for %s", feature.c_str());
  monitor(2, "recGetOperationSetOperations");
  FeatureGeometry* group = CreateFeatureGroup({accepted->second});
  // A missing group is an error that ends the run through an exception, unlike the conditions
  // around it, which return null.
  if (!group)
    ERROR_RAISE(kErrorProcessGeneration, "Create feature group");
  monitor(2, "CreateFeatureGroup");
  // If the exit changed the number of members, the group is taken as already filled. It stays as
  // it is, and because null is returned the caller neither classifies it nor adds it to output.
  if (!PostCreateFeatureGroup(group))
  {
    LogLine(2, nat110("Feature template postCreate defines operations (%s)"), feature.c_str());
    monitor(2, "PostCreateFeatureGroup");
    return nullptr;
  }
  monitor(2, "PostCreateFeatureGroup");

  FbmEngine*                         engine    = m_processGeneration.GetFbmEngine();
  std::unique_ptr<FbmRecObjectExchanger> installed;
  // An exchanger is installed only when the engine has none. One that is already there is used as
  // it is and stays in place afterwards.
  if (engine && !engine->getRecObjectExchanger())
  {
    installed = std::make_unique<FbmRecObjectExchanger>(engine, m_processGeneration.GetRuleEngine());
    engine->setRecObjectExchanger(installed.get());
  }

  for (const std::string& id : operations)
  {
    std::string templateSet, templateName;
    bool        allocated = false;
    // An operation without both a template set and a template name cannot be created and is
    // skipped without a message.
    if (!m_processGeneration.GetOperationInfo(id.c_str(), templateSet, templateName, allocated) ||
        templateSet.empty() || templateName.empty())
      continue;
    const std::string name = OperationName(id);
    if (HasCuttingTool(id) && IsFilteredOnAccessibility(id))
    {
      FeatureProcessDebug::Print(&m_debug, 4, "Filtered operation %s of type %s.%s", name.c_str(),
                                 templateSet.c_str(), templateName.c_str());
      continue;
    }
    FeatureProcessDebug::Print(&m_debug, 4, "Create operation %s.%s for %s", templateSet.c_str(),
                               templateName.c_str(), feature.c_str());
    // Drops the part up to and including the first dot, since templates are looked up by their
    // bare name. "hole.DRILLING" becomes "DRILLING", and a name without a dot is unchanged.
    if (const auto dot = templateName.find('.'); dot != std::string::npos)
      templateName = templateName.substr(dot + 1);
    const PARAM* operationTemplate = nullptr;
    auto*        operation         = dynamic_cast<OPR*>(CreateObjectFromTemplate(
        OPR::ThisClassId, templateSet, templateName, name, &operationTemplate));
    monitor(2, "CreateObjectFromTemplate");
    if (operation)
    {
      Math::Vector3 own, its;
      // Notes whether the operation machines from another direction than the feature's own. There
      // is no entry when either direction cannot be read, so a missing entry does not mean that
      // they agree.
      if (m_processGeneration.GetOrientationD(kFeature, feature.c_str(), own) &&
          m_processGeneration.GetOrientationD(kOperation, id.c_str(), its))
        m_orientationDiffers[operation->Tag()] = (own - its).Length() > kAxisMatch;
      // The machining area the template brought along must be read before SetListParameters, which
      // may change it.
      const UString before = operation->ask_machining_area();
      ERROR_ASSERT_MSG(m_pOngoingFeature != nullptr, "m_pOngoingFeature != NULL");
      bool roleMatch = false;
      if (m_pOngoingFeature)
      {
        ProcessGeneration::ParameterMap parameters;
        m_processGeneration.ListParameters(kFeature, feature.c_str(), parameters);
        std::vector<FeatureRole*> roles;
        m_pOngoingFeature->GetRoles(roles);
        for (const FeatureRole* role : roles)
          if (role && parameters.count(role->GetName().str()))
            roleMatch = true;
      }
      std::vector<UString> collected;
      SetListParameters(kOperation, operation, id, collected);
      if (roleMatch && !before.empty() && collected.empty())
        collected.push_back(before);

      m_currentFeatureGroup = group;
      // If the first attempt fails, the operation is taken out of its present geometry group and
      // the parents are set once more. The right side of the || runs only after a failure, so a
      // successful first attempt is not repeated.
      const bool parented   = SetOperationParents(operation, id, group, name) ||
                            [&]
      {
        if (auto* geometry = dynamic_cast<NCGRP*>(operation->ask_view_parent(SETUP_geometry_view)))
          geometry->remove_from_member_list(operation);
        return SetOperationParents(operation, id, group, name);
      }();
      monitor(2, "SetOperationParents");
      const UString after = operation->ask_machining_area();
      // Setting the parents can change the machining area. When there was exactly one candidate,
      // it is put back if the area now differs; with several candidates or an empty area the
      // result is left alone.
      if (collected.size() == 1 && !after.empty() && after != collected.front())
        operation->set_machining_area(collected.front());
      PostCreateOperation(operation, operationTemplate);
      monitor(2, "PostCreateOperation");

      // The rule values are written only to an operation that found its parents. It then enters
      // m_createdOperations, through which the later steps find it by tag, and createdIds, which
      // decides whether the group is kept.
      if (parented)
      {
        if (HasCuttingTool(id))
        {
          SetOperationToolQuery(operation, id);
          monitor(2, "SetOperationToolQuery");
        }
        SetParamParameters(kOperation, operation, id);
        monitor(2, " SetParamParameters ");
        SetStepOvers(operation, id);
        SetKnowledgeAttributes(operation, operationTemplate, id);
        monitor(2, " processDQ ");
        m_createdOperations[operation->Tag()] = id;
        createdIds.push_back(id);
      }
      else
      {
        // An operation that no group takes is half made: it goes again, rather than staying
        // behind without tool query, values or record.
        deleteObject(operation);
        // Cleared so that the export below does not run on an operation that is due for deletion.
        operation = nullptr;
      }
    }
    if (operation && engine && engine->getRecObjectExchanger())
      ExportOperationAddOns(operation, id, 16);
  }

  // Takes the tail of the shared list. If an earlier feature of the set left 3 ids and this call
  // added 2, ownIds holds the entries at index 3 and 4.
  const IdList ownIds(createdIds.begin() + static_cast<std::ptrdiff_t>(createdBefore),
                      createdIds.end());
  // A group without operations is of no use, so it is deleted and the update run at once. The null
  // result keeps it out of the caller's list of groups.
  if (ownIds.empty())
  {
    deleteObject(group);
    UPDATE_do_update_hidden();
    group = nullptr;
  }
  else
  {
    FeatureGroupServices::SetKnowledgeLibrary(group, m_groupKnowledgeLibrary);
    GeneratedObjectRegister::ObjectRecord record;
    GeneratedObjectRegister::FillObjectRecord(record, GeneratedObjectRegister::kFeatureGroup,
                                              nameOf(group).c_str(), group->ask_parent(),
                                              nullptr, nullptr);
    m_groupReport.RegisterObject(group, record);
    const std::string parent = nameOf(m_featureGroupParent);
    ShowStatus(nat110("Creating feature group %s using parent %s"), nameOf(group).c_str(),
               parent.c_str());
    LogLine(0, ("\t" + std::string(nat110("Creating feature group %s using parent %s"))).c_str(),
            nameOf(group).c_str(), parent.c_str());
    std::vector<IFeature*> features;
    group->GetFeatures(features);
    // The group may hold more features than the one asked for, as equal features were inserted
    // with it. Each created operation is struck from the unallocated ones for each of them.
    for (const std::string& id : ownIds)
      for (IFeature* one : features)
        if (one)
          RemoveUnallocatedOperation(set, id, one->GetFeatureName().str());
    result = group;
  }
  // The exchanger made here is freed when this method returns, so the engine has to drop its
  // pointer first.
  if (installed)
    engine->setRecObjectExchanger(nullptr);
  return result;
}

// Makes an empty or template based group named after the type of the first feature, files it, lets
// the knowledge environment adopt it and then inserts the features. Null comes back only when no
// group could be made.
FeatureGeometry* FeatureProcessGeneration::CreateFeatureGroup(const std::vector<tag_t>& features)
{
  IFeature* first = features.empty() ? nullptr : featureOf(features.front());
  std::string type = first ? first->GetType().str() : std::string();
  // Caps the type at 400 bytes before it is used for the default name and as the feature name of
  // the group.
  if (type.size() > 400)
    type.resize(400);
  char name[CAM_default_name_buffer] = {};
  CAM_ask_default_name(FeatureGroupClasses::FbmGeomClassId(), type.c_str(), name);
  FeatureGeometry* group = m_templateGroup
                               ? FeatureGroupServices::DuplicateGroup(m_templateGroup, name)
                               : NewFeatureGroup(name);
  // A template that cannot be copied is no failure: a plain new group takes its place. It is still
  // offered for adoption with the template below.
  if (!group && m_templateGroup)
    group = NewFeatureGroup(name);
  if (!group)
    return nullptr;
  PARAM* parent = m_processFeatureGroup ? m_processFeatureGroup->ask_parent() : nullptr;
  // The new group goes beside the process feature group, under the same parent. The parent is
  // entered in the report only if the group accepted it.
  if (parent && FeatureGroupServices::SetGeometryParent(group, parent))
  {
    GeneratedObjectRegister::ObjectRecord record;
    GeneratedObjectRegister::FillObjectRecord(record, GeneratedObjectRegister::kGeometryParent,
                                              nameOf(parent).c_str(), nullptr, nullptr, nullptr);
    m_groupReport.RegisterObject(parent, record);
  }
  const std::vector<PARAM*> members = group->ask_member_list();
  if (!members.empty())
  {
    LogLine(2, "%s", nat110("Feature template contains default operations"));
    std::string names;
    for (const PARAM* member : members)
      if (const std::string one = nameOf(member); !one.empty())
        names += one + ",";
    FeatureProcessDebug::Print(&m_debug, 4, "Used feature template %s copies %d default operations (%s)",
                               name, static_cast<int>(members.size()), names.c_str());
  }
  if (m_templateGroup)
    FeatureGroupServices::AdoptWithTemplate(group, m_templateGroup);
  else
    FeatureGroupServices::AdoptWithoutTemplate(group);
  FeatureGroupServices::SetKnowledgeLibrary(group, m_groupKnowledgeLibrary);
  FeatureGroupServices::SetFeatureName(group, UString(type));
  InsertFeaturesIntoGroup(group, features);
  return group;
}

// Inserts the given features together with those recorded as equal to them. Where the solution
// treats an equal feature differently, it is split off here and the stored list is reduced to
// those that really joined.
void FeatureProcessGeneration::InsertFeaturesIntoGroup(FeatureGeometry*          group,
                                                       const std::vector<tag_t>& features)
{
  if (!group)
    return;
  IFeatureSetMutator* mutator = group;
  for (const tag_t tag : features)
  {
    if (IFeature* feature = featureOf(tag))
      mutator->InsertFeature(feature);
    const auto equal = m_equalFeatures.find(tag);
    if (equal == m_equalFeatures.end())
      continue;
    const std::string id = GetFeatureId(tag);
    IdList            ownSets;
    // Stays false when verification is off or the feature is in no set; the equal features are
    // then inserted without comparing. When it is true, ownSets has at least one entry, which the
    // front() below depends on.
    const bool        listed = m_verifyEqualFeatures && GetSetsOfFeature(id, ownSets);
    std::optional<DirectionFilter> filter;
    if (m_toolAxisType < 2)
      filter.emplace(m_processGeneration,
                     Math::Vector3(m_toolAxis[0], m_toolAxis[1], m_toolAxis[2]));
    std::vector<tag_t> kept;
    for (const tag_t other : equal->second)
    {
      if (listed)
      {
        const std::string otherId = GetFeatureId(other);
        IdList            otherSets;
        // A feature found in no set cannot be compared and stays with the group. For equal
        // features B and C where only C's set differs, B is kept and C is entered in
        // m_acceptedFeatures, without which CreateProcess would refuse C as unknown.
        if (GetSetsOfFeature(otherId, otherSets) &&
            !m_processGeneration.CompareOperationSets(ownSets.front(), otherSets.front(),
                                                      filter ? &*filter : nullptr))
        {
          // Split off: it gets a process of its own.
          m_acceptedFeatures[otherId] = other;
          continue;
        }
      }
      kept.push_back(other);
      if (IFeature* feature = featureOf(other))
        mutator->InsertFeature(feature);
    }
    equal->second = kept;
  }
}

// Runs the template's exit and reports whether the number of members stayed the same. False means
// the exit added operations or otherwise changed the count, and CreateProcess then adds none from
// the rules.
bool FeatureProcessGeneration::PostCreateFeatureGroup(FeatureGeometry* group)
{
  if (!group)
    return false;
  // Parameter updates stay off while the exit runs and return to their former state on leaving.
  SuspendedParamUpdate suspended;
  const std::size_t    before = group->ask_member_list().size();
  FeatureGroupServices::UserExitPostCreate(group);
  return group->ask_member_list().size() == before;
}

bool FeatureProcessGeneration::PostCreateOperation(OPR* operation, const PARAM* operationTemplate)
{
  if (!operation || !operationTemplate)
    return false;
  SuspendedParamUpdate suspended;
  operation->init_template_data(operationTemplate);
  return true;
}

// Accepts a template set by its set name or by its type. If no known type has the given set name,
// the text itself is used as the type; if several have it, the last one found counts.
const PARAM* FeatureProcessGeneration::FindTemplate(int classId, const std::string& templateSet,
                                                    const std::string& templateName) const
{
  CAM_session* session = CAM_session_ask_current();
  CAM_options* options = session ? session->AskOptions() : nullptr;
  if (!options)
    return nullptr;
  // The rule engine names a template set by its name ("hole_making_metric/1") or by its type.
  UString type(templateSet);
  for (const UString& candidate : options->AskTemplateTypes(classId))
    if (options->AskTemplateSetName(candidate).str() == templateSet)
      type = candidate;
  return options->FindTemplate(type, UString(templateName), classId);
}

// Copies a template into a new object under a name the host accepts. The template found is handed
// out through templateOut even when it is null, so the caller's pointer is set on each path.
PARAM* FeatureProcessGeneration::CreateObjectFromTemplate(int classId, const std::string& templateSet,
                                                          const std::string& templateName,
                                                          const std::string& objectName,
                                                          const PARAM**      templateOut)
{
  FeatureProcessDebug::Print(&m_debug, 4, "Create object %s from %s : %s", objectName.c_str(),
                             templateSet.c_str(), templateName.c_str());
  const PARAM* tmpl = FindTemplate(classId, templateSet, templateName);
  if (templateOut)
    *templateOut = tmpl;
  if (!tmpl)
  {
    LogLine(1, nat110("Create object type %s from %s failed"), templateName.c_str(),
            templateSet.c_str());
    return nullptr;
  }
  char name[CAM_name_max_bytes] = {};
  // The wanted name is used as it stands only if it is valid, free and short enough; the byte
  // limit of one less than the buffer leaves room for the terminator.
  if (CAM_name_validate(classId, objectName.c_str(), 1) == CAM_name_ok &&
      !CAM_name_exists(objectName.c_str()) &&
      !STR_exceeds_limits(objectName.c_str(), CAM_name_max_bytes - 1, CAM_name_max_chars))
    std::snprintf(name, sizeof name, "%s", objectName.c_str());
  else
  {
    // A name the host refuses, one in use, or one too long gets the host's default name of
    // the class, formed from it while it fits.
    const bool fits =
        !STR_exceeds_limits(objectName.c_str(), CAM_default_name_buffer - 16, CAM_name_max_chars - 8);
    char buffer[CAM_default_name_buffer] = {};
    CAM_ask_default_name(classId, fits ? objectName.c_str() : "", buffer);
    std::snprintf(name, sizeof name, "%s", buffer);
  }
  PARAM* object = tmpl->create_dup(name);
  if (!object)
    return nullptr;
  // Members marked to propagate with the template lose that mark while the new object is
  // initialized and get it back afterwards. The list remembers which ones had it, so the template
  // ends up as it was.
  std::vector<PARAM*> flagged;
  for (PARAM* member : tmpl->ask_member_list())
    if (member && member->propagate_with_template())
      flagged.push_back(member);
  for (PARAM* member : flagged)
    member->set_propagate_with_template(false);
  object->init_from_template(templateSet.c_str(), templateName.c_str(), tmpl);
  for (PARAM* member : flagged)
    member->set_propagate_with_template(true);
  // A new operation is filed where the host files new operations: the unused items of the
  // program view and the roots of the method and geometry views.
  if (auto* operation = dynamic_cast<OPR*>(object))
    if (SETUP* setup = SETUP_ask_current_setup())
      setup->AddOperation(operation, setup->ask_task_null(), nullptr, nullptr, nullptr);
  return object;
}

// Replaces the characters outside letters, digits and "-", ".", "_", "~" by an underscore, so
// "DRILL 5/8" becomes "DRILL_5_8".
std::string FeatureProcessGeneration::MakeValidName(const std::string& name)
{
  UString     temporary = TemporaryNameUString(name.c_str());
  std::string text      = temporary.str();
  for (char& c : text)
    if (!TEXT_isalnum(c) && c != '-' && c != '.' && c != '_' && c != '~')
      c = '_';
  char*       converted = TemporaryNameString(UString(text));
  // The text is copied into result before the host's buffer is released; if the conversion gives
  // nothing, the cleaned text is used.
  std::string result    = converted ? converted : text;
  SM_free(converted);
  return result;
}

// True when the operation has a tool and that tool is not the wire, either by its own id or by its
// class. If the class cannot be read the tool counts as a cutting tool.
bool FeatureProcessGeneration::HasCuttingTool(const std::string& operation)
{
  // A wire-EDM operation's wire is no cutting tool of the library: it is not mounted, gets no
  // tool query and is not filtered on the tool axis.
  constexpr const char* kWire = "tool.WEDM_WIRE";
  std::string           tool, toolClass;
  if (!m_processGeneration.GetOperationTool(operation.c_str(), tool) || tool.empty() ||
      tool == kWire)
    return false;
  return !m_processGeneration.GetOperationToolClass(operation.c_str(), toolClass) ||
         toolClass != kWire;
}

// True means the operation cannot be reached with the held tool axis and is left out. Whenever the
// directions needed for the test are missing the answer is false, so an operation is dropped only
// on a positive finding.
bool FeatureProcessGeneration::IsFilteredOnAccessibility(const std::string& operation)
{
  Math::Vector3 orientation;
  if (m_toolAxisType < 2)
  {
    if (!m_processGeneration.GetOrientationD(kOperation, operation.c_str(), orientation))
    {
      FeatureProcessDebug::Print(&m_debug, 5, "Operation %s without orientation definition",
                                 operation.c_str());
      return false;
    }
    const Math::Vector3 axis(m_toolAxis[0], m_toolAxis[1], m_toolAxis[2]);
    // The test is on the difference of the vectors, so sense matters: (0, 0, -1) against an axis
    // of (0, 0, 1) has length 2 and is filtered out.
    if ((orientation - axis).Length() <= kAxisMatch)
      return false;
  }
  else if (m_toolAxisType == 29)
  {
    // With type 29 the coordinate system above the process feature group decides which directions
    // are allowed, not a single axis. Without a mediator, a group or such an ancestor nothing is
    // filtered.
    IFeatureProcessMediator* mediator = FeatureProcessMediatorFactory::GetMediator();
    const PARAM*             mcs =
        mediator && m_processFeatureGroup
                        ? mediator->FindAncestorOfClass(m_processFeatureGroup, NCGEOM_orient::ThisClassId)
                        : nullptr;
    if (!mcs || !m_processGeneration.GetOrientationD(kOperation, operation.c_str(), orientation))
      return false;
    const McsDirection access(mcs);
    if (access.IsDirectionAllowed(Math::Point3{}, orientation))
      return false;
  }
  else
    return false;
  LogLine(2, ("\t" + std::string(nat110("Filtered out operation %s on accessibility"))).c_str(),
          OperationName(operation).c_str());
  return true;
}

// Passes the extra data of a computed operation to the CAM operation in two steps: the record
// exchanger fills a temporary operation from the rule engine, and the object exchanger writes it
// to the real one. Each path returns true, so the result does not show whether something was
// exported.
bool FeatureProcessGeneration::ExportOperationAddOns(OPR* operation, const std::string& id,
                                                     int selector)
{
  FbmEngine* engine = m_processGeneration.GetFbmEngine();
  ERROR_ASSERT_MSG(engine != nullptr, "fbmEngine");
  auto* exchanger = engine ? dynamic_cast<FbmRecObjectExchanger*>(engine->getRecObjectExchanger())
                           : nullptr;
  ERROR_ASSERT_MSG(exchanger != nullptr, "fbmEngine->getRecObjectExchanger()");
  auto* objects = engine ? dynamic_cast<FbmObjectExchanger*>(engine->getObjectExchanger()) : nullptr;
  const auto* model = engine ? engine->getObjectModel() : nullptr;
  if (!operation || !exchanger || !objects || !model)
    return true;
  std::string templateSet, className;
  bool        allocated = false;
  if (!m_processGeneration.GetOperationInfo(id.c_str(), templateSet, className, allocated))
    return true;
  const QivClass* operationClass = model->getClass(className);
  // Only classes derived from the model's operation type can be exported, because the temporary
  // below is built from that class.
  if (!operationClass || !operationClass->inherits(model->getOperationType()))
    return true;
  QivFbmOperation exported(operationClass);
  exchanger->exportOperation(id, &exported);
  objects->exportOperationAddOns(&exported, operation, selector);
  return true;
}
} // namespace Vorn::Cam
