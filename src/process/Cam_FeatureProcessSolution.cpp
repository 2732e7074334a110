// The rule engine's solution as the generator keeps it (the operations still to be created per
// feature), the allocation of features to existing feature groups, and the geometry parents with
// the filters that decide which features a parent can machine.
#include "process/Cam_FeatureProcessGeneration.h"
#include "process/Cam_ProgramSequencer.h"

#include "process/Cam_FeatureGroupServices.h"
#include "process/Cam_FeatureProcessDebugInternal.h"
#include "process/Cam_FeatureProcessMediator.h"

#include "cam/CamSession.h"
#include "cam/Ncgrp.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "feature_sets/Cam_IFeatureSetMutator.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_McsDirection.h"
#include "foundation/schema/Schema.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/ProgressMeter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Vorn::Cam
{
namespace
{
// Keeps the book of what the rule engine proposed and decides where each feature can be machined.
// ReadSolution fills the pending operations per feature, and RemoveUnallocatedOperation takes them
// out again one by one. AllocateToExistingGroups can place features in groups that already have
// operations, so that only the rest needs the engine. For that rest, CreateProcessesForParent
// reads the tool axis, filters the features against the current parent, and hands the accepted
// ones to process creation and program sequencing. The filters rely on m_processFeatureGroup
// already standing under that parent.
constexpr int kErrorProcessGeneration = 3935010;
constexpr int kPartGeometry           = 3000;
constexpr int kToolAxisType           = 280;

std::string nameOf(const OM::Object* object)
{
  const auto* entity = dynamic_cast<const RM_entity*>(object);
  return entity ? entity->GetUserObjectName().str() : std::string();
}

// A group without a tool-axis type of its own (the class default in effect, or none) machines
// along every axis of its MCS.
int toolAxisTypeOf(const PARAM* group)
{
  int type = 29;
  return group->ask_param_status(kToolAxisType) == 1 && group->ask_int_value(kToolAxisType, &type)
             ? type
             : 29;
}

// Gives null for a tag without an object, so callers test the result before use.
IFeature* featureOf(tag_t tag)
{
  OM::Object* object = TAG_ask_pointer_of_tag(tag);
  return object ? Schema::GetInterface<IFeature>(object) : nullptr;
}

bool debugFlag()
{
  return RDEBUG__enabled && RDEBUG_ask_flag("Cam_FeatureProcess", 0) == 1;
}

// Callers compare axes with a tolerance of 1e-6 on this distance, so direction and length both
// count. (0,0,1) and (0,0,-1) are 2 apart and do not match.
double distance(const Math::Vector3& a, const Math::Vector3& b)
{
  return std::sqrt((a.X() - b.X()) * (a.X() - b.X()) + (a.Y() - b.Y()) * (a.Y() - b.Y()) +
                   (a.Z() - b.Z()) * (a.Z() - b.Z()));
}
} // namespace

// ---- solution ------------------------------------------------------------------------------

bool FeatureProcessGeneration::ReadSolution()
{
  // With a set S of operations A and B for features F1 and F2, m_solutionOperations holds S: A, B,
  // while m_unallocatedOperations holds A, B under F1 and again under F2. False means there is no
  // set at all.
  ProcessGeneration::StringList sets;
  if (!m_processGeneration.GetOperationSets(sets) || sets.empty())
    return false;
  for (const std::string& set : sets)
  {
    ProcessGeneration::StringList operations, features;
    if (m_processGeneration.GetOperationSetOperations(set, operations))
      m_solutionOperations[set] = operations;
    // A set without features keeps its entry in m_solutionOperations and is counted there, but it
    // adds no pending work.
    if (!m_processGeneration.GetOperationSetFeatures(set, features) || features.empty())
      continue;
    for (const std::string& feature : features)
    {
      // A feature named by several sets collects the operations of all of them under its one key,
      // in the order of the sets.
      m_solutionFeatures[set].push_back(feature);
      // Every operation of the set is still to be created for the feature: the rule engine
      // flags none to be skipped (its "allocated" flag says a tool was chosen, nothing more).
      for (const std::string& operation : operations)
        m_unallocatedOperations[feature].push_back(operation);
    }
  }
  if (debugFlag())
  {
    FeatureProcessDebug::Print(&m_debug, 0, "Feature Process Solution:");
    for (const auto& [feature, operations] : m_unallocatedOperations)
    {
      FeatureProcessDebug::Print(&m_debug, 0, "Feature: %s", feature.c_str());
      for (const std::string& operation : operations)
        FeatureProcessDebug::Print(&m_debug, 0, "\tOperation: %s", operation.c_str());
    }
  }
  return true;
}

// Counts an operation once per set, however many features the set has: A and B for F1 and F2 give
// 2. Generate uses the sum as the length of its progress step.
int FeatureProcessGeneration::CountSolutionOperations() const
{
  int count = 0;
  for (const auto& entry : m_solutionOperations)
    count += static_cast<int>(entry.second.size());
  return count;
}

// Strikes one operation from the list of its set and from the list of its feature, and returns
// true if either list held it. After removing A for F1 from a set with A and B, F1 still waits for
// B, and F2 for both.
bool FeatureProcessGeneration::RemoveUnallocatedOperation(const std::string& set,
                                                          const std::string& operation,
                                                          const std::string& feature)
{
  const bool flag = debugFlag();
  if (flag)
  {
    LogLine(0, "%s", std::string(80, '-').c_str());
    FeatureProcessDebug::Print(&m_debug, 0, "Removing operation %s for feature %s",
                               operation.c_str(), feature.c_str());
  }
  bool       removed = false;
  const auto remove  = [&](NameLists& lists, const std::string& key, bool match)
  {
    const auto entry = lists.find(key);
    if (entry == lists.end())
      return;
    auto& names = entry->second;
    // The exact name is looked for first. Only if it is missing may CompareOperations pick another
    // name that the engine treats as matching.
    auto  found = std::find(names.begin(), names.end(), operation);
    if (found == names.end() && match)
      found = std::find_if(
          names.begin(), names.end(),
          [&](const std::string& name)
          { return m_processGeneration.CompareOperations(name.c_str(), operation.c_str(), {}); });
    if (found == names.end())
      return;
    names.erase(found);
    removed = true;
    // An emptied list takes its key with it. Generate relies on this: it reads an empty map as
    // full success and builds each pass from the remaining keys. The reference names is dead after
    // this erase.
    if (names.empty())
      lists.erase(entry);
  };
  remove(m_solutionOperations, set, true);
  remove(m_unallocatedOperations, feature, true);
  if (Cam::ProgressMeter* progress = Cam::ProgressMeter::GetInstance())
    progress->AdvanceCurrentStep(1);
  if (flag)
  {
    FeatureProcessDebug::Print(&m_debug, 0, "Not allocated operations per feature:");
    for (const auto& [name, operations] : m_unallocatedOperations)
    {
      FeatureProcessDebug::Print(&m_debug, 0, "Feature: %s", name.c_str());
      for (const std::string& op : operations)
        FeatureProcessDebug::Print(&m_debug, 0, "\tOperation: %s", op.c_str());
    }
    LogLine(0, "%s", std::string(80, '-').c_str());
  }
  return removed;
}

// Looks in a suitable group for another feature with the same Z axis as the given one. Null has
// two meanings, told apart by alone: true says the chosen group has no other feature to compare
// with, false says that no group accepts the record or that the axes do not match.
IFeature* FeatureProcessGeneration::FindSameAxisFeature(const std::vector<FeatureGeometry*>& groups,
                                                        IFeature* feature, bool& alone)
{
  alone                   = false;
  const tag_t      record = feature ? feature->GetTag() : NULL_TAG;
  FeatureGeometry* group  = nullptr;
  auto             first  = std::find_if(groups.begin(), groups.end(),
                                         [&](FeatureGeometry* candidate)
                                         { return FeatureGroupServices::CanAcceptRecord(candidate, record); });
  if (first != groups.end())
  {
    group = *first;
    // The first accepting group is the default, but from there on a group that already contains
    // the feature is preferred.
    for (auto it = first; it != groups.end(); ++it)
      if (FeatureGroupServices::IsMember(*it, feature))
      {
        group = *it;
        break;
      }
  }
  if (!group)
    return nullptr;
  std::vector<IFeature*> features;
  group->GetFeatures(features);
  // Only one other feature is compared: the first of the group, or the second if the first is the
  // feature itself.
  IFeature* candidate = features.empty() ? nullptr : features.front();
  if (candidate == feature)
    candidate = features.size() > 1 ? features[1] : nullptr;
  if (!candidate)
  {
    alone = true;
    return nullptr;
  }
  Math::Vector3 a, b;
  if (candidate->GetAxisZ(a) && feature->GetAxisZ(b) && distance(a, b) <= 1e-6)
    return candidate;
  return nullptr;
}

// Returns the features that no existing group took, and Generate runs the rule engine for just
// these. A feature with a partner on the same axis goes to the groups that contain the partner;
// one without goes to the first group that accepts it.
std::vector<tag_t>
FeatureProcessGeneration::AllocateToExistingGroups(const std::vector<tag_t>& features)
{
  LogLine(2, "%s", nat110("Allocating features using existing feature groups"));
  std::vector<tag_t>  result;
  std::vector<PARAM*> parents;
  CollectGeometryParents(parents);
  // With exactly one candidate parent, the search is limited to groups in its extended list. With
  // several, the whole work part is searched.
  auto* under = parents.size() == 1 ? dynamic_cast<NCGRP*>(parents.front()) : nullptr;

  std::vector<FeatureGeometry*> groups;
  for (const tag_t tag :
       PART_cycle_objects(Part::Context::GetCoreWorkPartTag(), FeatureGeometry::ThisClassId))
  {
    auto* group = dynamic_cast<FeatureGeometry*>(TAG_ask_pointer_of_tag(tag));
    if (!group || !FeatureGroupServices::IsFeatureGroup(group) ||
        FeatureGroupServices::IsManualHole(group))
      continue;
    std::vector<tag_t> operations;
    group->GetOperations(operations);
    // A group without operations would give an added feature nothing to be machined with, so it is
    // no target.
    if (operations.empty() || (under && !under->is_in_extended_list(group)))
      continue;
    groups.push_back(group);
  }

  for (const tag_t tag : features)
  {
    IFeature* feature = featureOf(tag);
    bool      alone   = false;
    IFeature* partner = feature ? FindSameAxisFeature(groups, feature, alone) : nullptr;
    // Objects that are no feature, and features whose group offers no partner, are left to the
    // rule engine.
    if (!feature || alone)
    {
      result.push_back(tag);
      continue;
    }
    bool taken = false;
    for (FeatureGeometry* group : groups)
    {
      const bool qualifies = partner ? FeatureGroupServices::IsMember(group, partner)
                                     : FeatureGroupServices::CanAcceptRecord(group, tag);
      if (!qualifies)
        continue;
      taken = true;
      // A feature that is already a member counts as taken without a second insertion.
      if (!FeatureGroupServices::IsMember(group, feature))
      {
        IFeatureSetMutator* mutator = group;
        if (!mutator->InsertFeature(feature))
        {
          taken = false;
          continue;
        }
      }
      LogLine(2, nat110("Feature (%s) successfully allocated to feature process (%s))"),
              nameOf(TAG_ask_pointer_of_tag(tag)).c_str(), nameOf(group).c_str());
      // Without a partner one group is enough. With a partner the loop goes on, since the partner
      // may belong to several groups.
      if (!partner)
        break;
      if (FeatureProcessGeometryFactory::IsFeatureProcessGeometry(group))
        group->DistributeGeometry();
    }
    if (!taken)
      result.push_back(tag);
  }
  // Each feature enters the result at most once, so the unsigned difference cannot wrap: 5
  // features with 2 left give 3 allocated.
  LogLine(2, nat110("%d features successfully allocated (%d remaining)"),
          static_cast<int>(features.size() - result.size()), static_cast<int>(result.size()));
  return result;
}

// ---- geometry parents ----------------------------------------------------------------------

void FeatureProcessGeneration::CollectGeometryParents(std::vector<PARAM*>& parents)
{
  // A preset parent is the only candidate, and the tree is not searched. Results are appended, so
  // callers pass an empty vector.
  if (m_featureGroupParent)
  {
    parents.push_back(m_featureGroupParent);
    return;
  }
  NCGRP* root = SETUP_ask_geom_root();
  if (!root)
    return;
  // A temporary group is needed because can_accept_object judges a real object. It is deleted
  // again before the method returns.
  FeatureGeometry* probe =
      FeatureProcessGeometryFactory::object(Part::Context::GetCoreWorkPartTag());
  if (!probe)
    return;
  probe->SetUserObjectName(UString("PROCESS_FEATURES"));
  // The four setup roots may themselves accept the probe, so they are excluded by identity.
  const std::vector<const PARAM*> roots{root, SETUP_ask_mct_root(), SETUP_ask_mthd_root(),
                                        SETUP_ask_task_root()};
  std::function<void(NCGRP*)>     visit = [&](NCGRP* group)
  {
    // Members are visited before the group itself, so inner parents come first: a root with A
    // containing B yields B, then A. Generate follows this order and thus tries the innermost
    // parent before those around it.
    for (PARAM* member : group->ask_member_list())
      if (auto* sub = dynamic_cast<NCGRP*>(member))
        visit(sub);
    char reason[256] = "";
    if (std::find(roots.begin(), roots.end(), group) == roots.end() &&
        group->can_accept_object(probe, reason))
      parents.push_back(group);
  };
  visit(root);
  // The probe goes at once: an undo to a later mark would drop its pending deletion and leave an
  // empty group in the user's part.
  UPDATE_log_object_to_delete(probe);
  UPDATE_do_update_hidden();
}

// The name is optional. The result is null if the factory gives no group, and doGenerate derives
// its ownership flag from that.
FeatureGeometry* FeatureProcessGeneration::NewFeatureGroup(const char* name)
{
  FeatureGeometry* group =
      FeatureProcessGeometryFactory::object(Part::Context::GetCoreWorkPartTag());
  if (group && name)
    group->SetUserObjectName(UString(name));
  return group;
}

// The template is looked up on first need and then kept. A failed lookup leaves the member null,
// so the next call searches again.
PARAM* FeatureProcessGeneration::GetTemplateGroup()
{
  if (!m_templateGroup)
    if (CAM_session* session = CAM_session_ask_current())
      if (CAM_options* options = session->AskOptions())
        m_templateGroup = options->FindTemplate(UString(m_templateType), m_templateSubtype,
                                                FeatureGeometry::ThisClassId);
  return m_templateGroup;
}

std::string FeatureProcessGeneration::parentName() const
{
  return nameOf(m_processFeatureGroup ? m_processFeatureGroup->ask_parent() : nullptr);
}

// True means that the feature is to be left out. Besides features the parent cannot machine, this
// includes a feature that shares the process of an accepted one, which is recorded in
// m_equalFeatures.
bool FeatureProcessGeneration::FilterFeature(tag_t tag)
{
  IFeature*  feature = featureOf(tag);
  const auto name    = nameOf(TAG_ask_pointer_of_tag(tag));
  const auto parent  = parentName();
  if (!feature)
    return true;
  // Part geometry: the feature lies in one of the group's bodies.
  const std::vector<tag_t> bodies = m_processFeatureGroup
                                        ? m_processFeatureGroup->GetGeometry(kPartGeometry, 70, 0)
                                        : std::vector<tag_t>();
  // A group without part bodies sets no limit. Otherwise one body that contains the feature is
  // enough, and a feature without an IGeometry interface passes.
  if (!bodies.empty())
  {
    auto* geometry = dynamic_cast<IGeometry*>(feature);
    bool  inside   = false;
    for (const tag_t body : bodies)
      if (!geometry || geometry->Contains(body))
        inside = true;
    if (!inside)
    {
      LogLine(1,
              nat110("Feature %s filtered out: part geometry of the selected geometry group (%s) "
                     "does not contain the feature"),
              name.c_str(), parent.c_str());
      return true;
    }
  }
  // Access direction.
  std::vector<Math::Vector3> vectors;
  std::vector<Math::Point3>  points;
  auto*                      record = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(tag));
  // The direction is tested only if the record yields at least one vector. A feature without any
  // is kept.
  if (record && record->ask_vectors(vectors, points) == 0 && !vectors.empty())
  {
    bool reached = true;
    // For a fixed axis, one access vector must equal m_toolAxis within 1e-6. With the axis
    // (0,0,1), a hole open along (0,0,-1) only is filtered out.
    if (m_toolAxisType < 2)
    {
      const Math::Vector3 axis{m_toolAxis[0], m_toolAxis[1], m_toolAxis[2]};
      reached = std::any_of(vectors.begin(), vectors.end(),
                            [&](const Math::Vector3& v) { return distance(v, axis) <= 1e-6; });
    }
    else if (m_processFeatureGroup && toolAxisTypeOf(m_processFeatureGroup) == 29)
    {
      IFeatureProcessMediator* mediator = FeatureProcessMediatorFactory::GetMediator();
      const PARAM*             mcs = mediator ? mediator->FindAncestorOfClass(m_processFeatureGroup,
                                                                              NCGEOM_orient::ThisClassId)
                                              : nullptr;
      if (mcs)
      {
        const McsDirection access(mcs);
        // Cleared only once an MCS is found, so a group without one accepts the feature. After
        // that a single allowed vector is sufficient, and a vector lacking its own point is tested
        // with a default one.
        reached = false;
        for (std::size_t i = 0; i < vectors.size(); ++i)
          if (access.IsDirectionAllowed(i < points.size() ? points[i] : Math::Point3{}, vectors[i]))
            reached = true;
      }
    }
    if (!reached)
    {
      LogLine(1,
              nat110("Feature %s filtered out: access direction does not match with MCS of "
                     "selected geometry group (%s)"),
              name.c_str(), parent.c_str());
      return true;
    }
  }
  // Comes last, so that only a feature that passed the other filters can be attached to an
  // accepted one. The first of several equal features becomes the accepted one, and the others are
  // listed under its tag.
  if (m_shareEqualFeatures)
    for (const auto& [acceptedName, accepted] : m_acceptedFeatures)
      if (CanShareProcess(accepted, tag))
      {
        m_equalFeatures[accepted].push_back(tag);
        return true;
      }
  return false;
}

// Equal type and geometry are necessary but not sufficient: the pending operations of the accepted
// feature may bind the process to one place. m_toolAxis must already be read for the current
// parent.
bool FeatureProcessGeneration::CanShareProcess(tag_t accepted, tag_t tag)
{
  IFeature* a = featureOf(accepted);
  IFeature* b = featureOf(tag);
  if (!a || !b || a->GetType() != b->GetType() || !a->IsEqual(b))
    return false;
  const auto pending = m_unallocatedOperations.find(nameOf(TAG_ask_pointer_of_tag(accepted)));
  if (pending == m_unallocatedOperations.end())
    return true;
  for (const std::string& operation : pending->second)
  {
    std::string first, second;
    // An operation without such a geometry parent reference puts no limit on sharing and is passed
    // over.
    if (!m_processGeneration.GetFirstReference(operation.c_str(), "GeometryParent", first, second))
      continue;
    std::string owner, parentClass;
    if (!m_processGeneration.GetStringParameter(10, first.c_str(), "Owner", owner) ||
        owner != "ZQ" ||
        !m_processGeneration.GetStringParameter(10, first.c_str(), "Parent", parentClass))
      continue;
    if (parentClass == "TURN_containment")
      return false;
    // A boundary can serve both features only if they lie at the same height along the tool axis.
    // For the axis (0,0,1), an offset of (30,0,0) gives 0 and is shared, while (30,0,10) gives
    // about 0.32 and is not. The first such operation decides.
    if (parentClass == "MILL_bnd")
    {
      Math::Point3 pa, pb;
      if (!a->GetPosition(pa) || !b->GetPosition(pb))
        return false;
      const Math::Vector3 d{pb.X() - pa.X(), pb.Y() - pa.Y(), pb.Z() - pa.Z()};
      const double        length = std::sqrt(d.X() * d.X() + d.Y() * d.Y() + d.Z() * d.Z());
      // Coinciding positions share at once, which also avoids a division by zero below.
      if (length <= 1e-10)
        return true;
      const double along =
          (d.X() * m_toolAxis[0] + d.Y() * m_toolAxis[1] + d.Z() * m_toolAxis[2]) / length;
      return std::fabs(along) <= 1e-10;
    }
  }
  return true;
}

// Handles one parent of Generate's loop, which has moved the process group there and cleared the
// accepted and equal features. A failure is raised as an exception, so the return value is true
// whenever there is one.
bool FeatureProcessGeneration::CreateProcessesForParent(const std::vector<tag_t>& features,
                                                        std::vector<tag_t>&       output)
{
  ERROR_ASSERT(m_featureGroupParent);
  m_features = features;
  readToolAxis();
  // FilterFeature reads m_acceptedFeatures while this loop fills it, so each feature is compared
  // with those accepted before it and the order of the list matters.
  for (const tag_t tag : features)
    if (!FilterFeature(tag))
      m_acceptedFeatures[nameOf(TAG_ask_pointer_of_tag(tag))] = tag;
  if (m_featureGroupParent)
    ShowStatus(nat110("Trying to create feature processes for %s for %d feature(s)"),
               nameOf(m_featureGroupParent).c_str(), static_cast<int>(m_acceptedFeatures.size()));
  if (!CreateProcesses(output))
    ERROR_RAISE(kErrorProcessGeneration, "Create processes");
  monitor(1, "CreateProcesses");
  // The created operations go into the program groups their rules name, in the rules' order.
  if (!m_programSequencer)
    m_programSequencer.reset(ProgramSequencer::Create(this, &m_processGeneration));
  if (m_programSequencer)
    m_programSequencer->Generate();
  return true;
}
} // namespace Vorn::Cam
