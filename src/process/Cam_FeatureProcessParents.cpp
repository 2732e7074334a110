// The four parents of a created operation (program order, method, tool and geometry) as the rule
// engine names them, with the library tool retrieved and mounted when the machine lacks it and a
// geometry group made from its template under the feature group when the rule asks for one; and
// the operation's tool query from its tool class and the rule's database condition.
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_FeatureGroupClasses.h"
#include "process/Cam_FeatureProcessMediator.h"

#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/LibraryQuery.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/ToolQuery.h"
#include "cam/ToolRetrieval.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "feature_sets/Cam_GeometryDistribution.h"
#include "foundation/Cam_IFeature.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/L10N.h"

#include <functional>

namespace Vorn::Cam
{
namespace
{
// These three are the object kinds passed to the rule engine, which needs the kind along with the
// identifier to find an object's values.
constexpr int kOperation       = 4;
constexpr int kTool            = 5;
constexpr int kGeometry        = 10;
// Index of the operation parameter that holds the tag of its tool query.
constexpr int kToolQueryIndex  = 5600;
// Machine parameter read before a tool is retrieved; at 0 a post is created from the machine for
// the retrieval.
constexpr int kPostFromMachine = 2028;

// The four places are, in order, the kind of parent, the parent's name, the type or template
// refused, and the rule. Both callers pass plain strings in this order.
constexpr const char* kRefusal = "Setting operation %s parent failed : %s can not be the parent of "
                                 "%s. Use the TZO to modify the rule %s and/or check the selected "
                                 "cam configuration";

// Null, or an object that is no RM_entity, gives an empty name, so callers can print the result
// without a test.
std::string nameOf(const OM::Object* object)
{
  const auto* entity = dynamic_cast<const RM_entity*>(object);
  return entity ? entity->GetUserObjectName().str() : std::string();
}

// The null test is needed because building a std::string from a null pointer is undefined.
std::string errorText(int code)
{
  const char* text = ERROR_decode(code);
  return text ? text : std::string();
}

// The group of the view that takes operations no rule places: the view's root.
NCGRP* defaultGroup(SETUP_view_t view)
{
  switch (view)
  {
  case SETUP_method_view: return SETUP_ask_mthd_root();
  case SETUP_geometry_view: return SETUP_ask_geom_root();
  // Other views have no default group here, so callers must test the result.
  default: return nullptr;
  }
}

// Searches depth first, ignoring case, and returns the first match; the root's own name is not
// tested. A member is compared before its own members are searched, so if the first group holds
// "Mill" and a later sibling is called "mill", the one inside the first group wins.
PARAM* findByName(NCGRP* root, const std::string& name)
{
  if (!root)
    return nullptr;
  const UString wanted(name);
  // A std::function, because a lambda needs a name it can call to descend into subgroups.
  std::function<PARAM*(NCGRP*)> visit = [&](NCGRP* group) -> PARAM*
  {
    for (PARAM* member : group->ask_member_list())
    {
      if (const auto* entity = dynamic_cast<const RM_entity*>(member))
        if (entity->GetUserObjectName().equal_i(wanted))
          return member;
      if (auto* sub = dynamic_cast<NCGRP*>(member))
        if (PARAM* found = visit(sub))
          return found;
    }
    return nullptr;
  };
  return visit(root);
}
} // namespace

// Files the operation in the four views one after another. Only the geometry parent decides the
// result; a method, program or tool that could not be set does not stop the rest. A value the rule
// does not give arrives as an empty string, which the setters take as "not named".
bool FeatureProcessGeneration::SetOperationParents(OPR* operation, const std::string& id,
                                                   FeatureGeometry*   group,
                                                   const std::string& name)
{
  std::string method, program;
  m_processGeneration.GetStringParameter(kOperation, id.c_str(), "METHOD_GROUP", method);
  SetOperationMethodParent(operation, method, name);
  monitor(3, "SetOperationMethodParent");
  m_processGeneration.GetStringParameter(kOperation, id.c_str(), "PROGRAM_ORDER_GROUP", program);
  SetOperationProgramParent(operation, program, name);
  monitor(3, "SetOperationProgramParent");
  // An operation without a cutting tool keeps the tool parent it was created with.
  if (HasCuttingTool(id))
  {
    std::string tool;
    m_processGeneration.GetOperationTool(id.c_str(), tool);
    SetOperationToolParent(operation, tool, name);
    monitor(2, "SetOperationToolParent");
  }
  const bool result = SetOperationGeometryParent(operation, id, group, name);
  monitor(3, "SetOperationGeometryParent");
  return result;
}

// Moves the operation under the group if the group accepts it. A parent that is null or no NCGRP
// returns false without a word; a refusal by the test or by the insertion is logged with the
// rule's name.
bool FeatureProcessGeneration::AttachToParent(PARAM* group, OPR* operation, const char* kind,
                                              const std::string& name)
{
  auto* parent = dynamic_cast<NCGRP*>(group);
  if (!parent || !operation)
    return false;
  char reason[256] = "";
  // The host is asked before anything is moved, so a refusal at this point leaves the operation
  // where it was.
  if (parent->can_accept_object(operation, reason))
  {
    UString why;
    if (parent->insert(nullptr, operation, &why))
      return true;
  }
  LogLine(1, nat110(kRefusal), nat110(kind), nameOf(parent).c_str(),
          operation->ask_name_of_type(), name.c_str());
  return false;
}

// Returns true only if the operation ends up in the group the rule names. A group that is found
// but refuses ends the attempt; only an unnamed or unknown group goes on to the current parent and
// the default.
bool FeatureProcessGeneration::SetOperationMethodParent(OPR* operation, const std::string& group,
                                                        const std::string& name)
{
  if (!group.empty())
  {
    NCGRP* root = SETUP_ask_mthd_root();
    if (!root)
      return false;
    if (PARAM* found = findByName(root, group))
      return AttachToParent(found, operation, "METHOD", name);
    FeatureProcessDebug::Print(&m_debug, 4, "Method parent can not be found (%s)", group.c_str());
  }
  // The method parent the operation already has is kept, and the default group is used only when
  // it has none.
  PARAM* current = operation->ask_view_parent(SETUP_method_view);
  ERROR_ASSERT_MSG(current != nullptr, "pParentMethod != NULL");
  if (current)
    return false;
  // The setup's default group takes it; the rule's group was not had, so the answer is no.
  if (NCGRP* fallback = defaultGroup(SETUP_method_view))
    fallback->insert(nullptr, operation);
  return false;
}

// Has no default group: if the rule names no program or an unknown one, the operation stays where
// it is in the program view.
bool FeatureProcessGeneration::SetOperationProgramParent(OPR* operation, const std::string& group,
                                                         const std::string& name)
{
  NCGRP* root = SETUP_ask_task_root();
  if (group.empty() || !root)
    return false;
  if (PARAM* found = findByName(root, group))
    return AttachToParent(found, operation, "PROGRAM", name);
  FeatureProcessDebug::Print(&m_debug, 4, "Program parent can not be found (%s)", group.c_str());
  return false;
}

// Looks for the tool on the machine, then in the library, and otherwise leaves the operation under
// its current tool parent.
bool FeatureProcessGeneration::SetOperationToolParent(OPR* operation, const std::string& libref,
                                                      const std::string& name)
{
  if (!libref.empty())
  {
    NCGRP* root = SETUP_ask_mct_root();
    if (!root)
      return false;
    // Searching first lets operations that name the same library reference share one mounted tool;
    // without it each would retrieve its own.
    CUTTER* tool = FindLibraryToolByLibref(root, libref);
    if (!tool)
    {
      tool = CreateLibraryTool(root, libref);
      monitor(3, "CreateLibraryTool");
    }
    if (tool)
      return AttachToParent(tool, operation, "##01TOOL", name);
  }
  PARAM* current = operation->ask_view_parent(SETUP_machine_view);
  ERROR_ASSERT_MSG(current != nullptr, "pParentTool != NULL");
  if (current)
    return false;
  if (NCGRP* fallback = defaultGroup(SETUP_machine_view))
    fallback->insert(nullptr, operation);
  return false;
}

// Walks the machine's tree depth first for a tool with this library reference, compared with case,
// unlike findByName. A tool ends its branch whether it matches or not, so nothing below a tool is
// searched.
CUTTER* FeatureProcessGeneration::FindLibraryToolByLibref(PARAM* group, const std::string& libref)
{
  if (auto* tool = dynamic_cast<CUTTER*>(group))
  {
    UString own;
    return LIB_ask_libref_of_object(tool, &own) && own.str() == libref ? tool : nullptr;
  }
  if (!group)
    return nullptr;
  for (PARAM* member : group->ask_member_list())
    if (CUTTER* found = FindLibraryToolByLibref(member, libref))
      return found;
  return nullptr;
}

// Retrieves the tool from the session's library and mounts it on the machine. Without a session, a
// library or a machine root of class NCMCT it returns null, as it does after a reported
// Error::Exception; the caller then falls back to the current tool parent.
CUTTER* FeatureProcessGeneration::CreateLibraryTool(NCGRP* machineRoot, const std::string& libref)
{
  CAM_session* session = CAM_session_ask_current();
  DBC*         library = session ? session->AskToolLibrary() : nullptr;
  auto*        machine = dynamic_cast<NCMCT*>(machineRoot);
  if (!library || !machine)
    return nullptr;
  CUTTER_assm_lib_set_dbc(library);
  monitor(3, "ask_lib_tool");
  CUTTER* tool = nullptr;
  try
  {
    PrepareLibraryToolRetrieval(library, libref);
    monitor(3, "QuenloRetrieveToolInitialization");
    NCMCT_post_t* post = nullptr;
    if (machine->ask_int_value(kPostFromMachine) == 0)
      post = NCMCT_create_post_from_machine(machine);
    // The inner try exists only for the post: it is freed before the error travels on to the
    // handler below, which cannot see the variable.
    try
    {
      tool = NCMCT_retrieve_tool_and_mount(UString(libref), machine, library, post, 0, 0, 0, 0.0);
    }
    catch (...)
    {
      NCMCT_free_post(post);
      throw;
    }
    NCMCT_free_post(post);
    monitor(3, "NCMCT_retrieve_tool_and_mount");
  }
  catch (Error::Exception& error)
  {
    error.Stamp(__FILE__, __LINE__);
    error.Report();
    error.Acknowledge();
    LogLine(0, nat110("Retrieve tool failed (%s) : %s"), libref.c_str(),
            errorText(error.code()).c_str());
    tool = nullptr;
  }
  // Reached after success and after a handled error alike, so the tool library state set before
  // the retrieval does not outlast the call on either path.
  CUTTER_clear_vars();
  return tool;
}

void FeatureProcessGeneration::PrepareLibraryToolRetrieval(DBC* library, const std::string& libref)
{
  // Only a tool library served by product-data management needs its connection prepared; this
  // session reads its libraries from files.
  (void)libref;
  ERROR_ASSERT_MSG(library != nullptr, "pLibrary != NULL");
}

// Splits at the first dot: "a.b.c" gives "a" and "b.c". Without a dot both parts receive the whole
// name and the result is false, so a caller that wants only the last part, as
// SetOperationToolQuery does, can ignore the result.
bool FeatureProcessGeneration::SplitClassName(const std::string& className, std::string& before,
                                              std::string& after)
{
  const std::size_t dot = className.find('.');
  if (dot == std::string::npos)
  {
    before = className;
    after  = className;
    return false;
  }
  before = className.substr(0, dot);
  after  = className.substr(dot + 1);
  return true;
}

// Builds the query from two sources, the query stored for the tool's class and the rule's own
// condition. Both are combined if present, one alone is used as it is, and with neither the
// operation is left unchanged.
bool FeatureProcessGeneration::SetOperationToolQuery(OPR* operation, const std::string& id)
{
  if (!operation)
    return false;
  // A query the user or the template switched off stays; an index never given a value reads
  // status 2 as well and takes the new query.
  const int status = operation->ask_param_status(kToolQueryIndex);
  if (status == -1 || (status == 2 && operation->IsIndexSwitchedOff(kToolQueryIndex)))
    return false;
  try
  {
    std::string query;
    std::string tool;
    // Any step that fails here, be it no tool, no class or no query for the class, just leaves the
    // class query empty, and the rule's condition then stands alone.
    if (m_processGeneration.GetOperationTool(id.c_str(), tool) && !tool.empty())
    {
      std::string className, before, after;
      if (m_processGeneration.GetObjectClass(kTool, tool.c_str(), className))
      {
        SplitClassName(className, before, after);
        const auto found = m_toolClassQueries.find(after);
        if (found != m_toolClassQueries.end())
          query = found->second;
      }
    }
    std::string condition;
    m_processGeneration.GetToolQuery(id.c_str(), condition);
    if (!query.empty() && !condition.empty())
    {
      // Each side keeps its own meaning: the host's combination brackets both, so an "OR" in
      // the rule's condition cannot widen the class query.
      QRY combined{UString(query)};
      combined.AddCondition(UString(condition), 1);
      query = combined.AskText().str();
    }
    else if (query.empty())
      query = condition;
    // This test comes before the old query is dropped, so a rule that gives nothing leaves an
    // existing query in place.
    if (query.empty())
      return false;
    tag_t held = NULL_TAG;
    if (status == 0 && operation->ask_eid_value(kToolQueryIndex, &held) && held)
    {
      // The reference is cleared before the old query is marked for deletion, so the operation
      // does not keep the tag of an object about to vanish.
      operation->set_eid_value(kToolQueryIndex, NULL_TAG);
      UPDATE_log_object_to_delete(TAG_ask_pointer_of_tag(held));
    }
    QRY_query* made = QRYFactory::query(UString(query), operation);
    if (!made)
      return false;
    operation->set_eid_value(kToolQueryIndex, made->Tag());
    FeatureProcessDebug::Print(&m_debug, 5, "Set Tool Query to %s", query.c_str());
    return true;
  }
  catch (Error::Exception& error)
  {
    error.Stamp(__FILE__, __LINE__);
    error.Report();
    error.Acknowledge();
    const std::string text = errorText(error.code());
    LogLine(0, nat110("Definition of tool query failed : %s"), text.empty() ? "?" : text.c_str());
    return false;
  }
}

// Files the operation in the feature group, or in a geometry group below it if the rule asks for
// one. That group is either the last one made for the same geometry or a new one from the
// template. Afterwards the operation is registered and the features are passed to the object that
// carries them.
bool FeatureProcessGeneration::SetOperationGeometryParent(OPR* operation, const std::string& id,
                                                          FeatureGeometry*   group,
                                                          const std::string& name)
{
  GeometryDistributionManager* manager = GeometryDistributionManager::GetInstance();
  if (!group || !manager || !operation)
    return false;
  // The feature group is the parent unless a geometry group is reused or made below, so every
  // refusal on the way files the operation directly in the feature group.
  PARAM*      parent = group;
  bool        madeHere = false;
  std::string object, second, templateSet, templateName;
  // The order is fixed: the reference fills object, which the template lookup needs. If any part
  // is missing, the rule does not count as asking for a group.
  const bool  asks =
      m_processGeneration.GetFirstReference(id.c_str(), "GeometryParent", object, second) &&
      !object.empty() &&
      m_processGeneration.GetGeometryTemplate(object.c_str(), templateSet, templateName) &&
      !templateSet.empty() && !templateName.empty();
  if (asks)
  {
    bool reused = false;
    // Only the last member is a candidate for reuse. After groups for geometry A and then B, an
    // operation asking for A again gets a new group if the rule engine holds the two to differ,
    // which keeps the operations in their order.
    const std::vector<PARAM*> members = group->ask_member_list();
    if (!members.empty() && !m_createdGeometryGroups.empty())
    {
      auto*      last     = dynamic_cast<NCGRP*>(members.back());
      // Only groups made by this method are recorded, so a group from any other source is not
      // reused.
      const auto recorded = last ? m_createdGeometryGroups.find(last->Tag())
                                 : m_createdGeometryGroups.end();
      if (recorded != m_createdGeometryGroups.end() &&
          m_processGeneration.IsSameGeometry(recorded->second.c_str(), object.c_str()))
      {
        char reason[256] = "";
        if (last->can_accept_object(operation, reason))
        {
          // The operation leaves the feature group's own list, because AttachToParent below puts
          // it into the reused group instead.
          group->remove_from_member_list(operation);
          parent = last;
          reused = true;
        }
        else
          FeatureProcessDebug::Print(&m_debug, 4,
                                     "Can not add operation to existent geometry group (%s)",
                                     reason);
      }
    }
    if (!reused)
    {
      auto* made = dynamic_cast<NCGRP*>(
          CreateObjectFromTemplate(NCGEOM::ThisClassId, templateSet, templateName, templateName));
      if (made)
      {
        // Recorded at once with the rule object it was made for. Both refusals below erase the
        // entry again, or a later call could look up a group that is due for deletion.
        m_createdGeometryGroups[made->Tag()] = object;
        bool refused      = false;
        char reason[256]  = "";
        // The checks stop at the first refusal, so the insertion is tried only when the manager
        // can handle the group and the feature group accepts it.
        if (!manager->CanHandle(made) || !group->can_accept_object(made, reason) ||
            !group->insert(nullptr, made))
        {
          m_createdGeometryGroups.erase(made->Tag());
          FeatureProcessDebug::Print(&m_debug, 3,
                                     "Can not add new geometry group (%s) to feature group (%s)",
                                     templateName.c_str(), nameOf(group).c_str());
          refused = true;
        }
        else
        {
          const PARAM* tmpl = FindTemplate(NCGEOM::ThisClassId, templateSet, templateName);
          ERROR_ASSERT_MSG(tmpl != nullptr, "pTemplate != NULL");
          if (tmpl)
            made->init_template_data(tmpl);
          // The rule's values go in after the template data, so that they are the last written.
          // The group has already been inserted, which lets values that depend on its geometry
          // parent find it.
          SetParamParameters(kGeometry, made, object);
          if (made->can_accept_object(operation, reason))
          {
            GeneratedObjectRegister::ObjectRecord record;
            GeneratedObjectRegister::FillObjectRecord(
                record, GeneratedObjectRegister::kGeometryParent, nameOf(made).c_str(), group,
                nullptr, nullptr);
            m_groupReport.RegisterObject(made, record);
            // Only a newly made group sets madeHere. A reused one does not, so it is not given its
            // features a second time further down.
            parent   = made;
            madeHere = true;
          }
          else
          {
            // Undoes the insertion and the record first; the group itself is marked for deletion
            // below, in the branch both refusals share.
            group->remove_from_member_list(made);
            m_createdGeometryGroups.erase(made->Tag());
            FeatureProcessDebug::Print(&m_debug, 3,
                                       "Can not add operation to new geometry group (%s)", reason);
            refused = true;
          }
        }
        if (refused)
        {
          LogLine(1, nat110(kRefusal), nat110("GEOMETRY"), nameOf(group).c_str(),
                  templateName.c_str(), name.c_str());
          UPDATE_log_object_to_delete(made);
        }
      }
    }
  }

  const bool attached = AttachToParent(parent, operation, "GEOMETRY", name);
  // A refused operation goes to the geometry root so that it has a parent in this view, but the
  // method still returns false.
  if (!attached)
  {
    if (NCGRP* fallback = defaultGroup(SETUP_geometry_view))
      fallback->insert(nullptr, operation);
  }
  else
  {
    GeneratedObjectRegister::ObjectRecord record;
    GeneratedObjectRegister::FillObjectRecord(record, GeneratedObjectRegister::kOperation,
                                              name.c_str(), parent, nullptr, nullptr);
    m_groupReport.RegisterObject(operation, record);
    // The carrier is the object that holds the features: a new feature-based group, or else a
    // feature-based operation lying directly in feature process geometry. If neither applies it
    // stays null and no features are assigned.
    PARAM* carrier = nullptr;
    if (madeHere && IsFeatureBasedObject(parent))
      carrier = parent;
    else if (FeatureProcessGeometryFactory::IsFeatureProcessGeometry(parent) &&
             IsFeatureBasedObject(operation))
      carrier = operation;
    if (carrier)
    {
      // A feature operation filed in the feature group machines every feature of the group,
      // not only the one the rule engine computed it for: each that has the operation's feature
      // role and its machining area.
      if (auto* featureOperation = dynamic_cast<FeatureOperation*>(carrier))
      {
        // An empty role or area sets no condition, so with both empty each non-null feature of the
        // group is added. With both given, a feature must have the two.
        std::vector<IFeature*> features;
        group->GetFeatures(features);
        const UString role = featureOperation->AskFeatureRole();
        const UString area = featureOperation->ask_machining_area();
        for (IFeature* feature : features)
          if (feature && (role.empty() || feature->GetRole(role)) &&
              (area.empty() || feature->GetRole(area)))
            featureOperation->AddFeature(feature->GetTag());
      }
      // A carrier that already has an entry among the frames is not set again. A failure is only
      // printed; the operation stays attached.
      if (!m_geometryFeatureFrames.count(carrier->Tag()) &&
          !SetGeometryFeature(operation, carrier, id, m_pOngoingFeature))
        FeatureProcessDebug::Print(&m_debug, 4, "Failed to set geometry feature to (%s)",
                                   nameOf(carrier).c_str());
      if (m_currentFeatureGroup)
      {
        // The feature in progress is left out, since SetGeometryFeature above deals with it; the
        // others receive the carrier's geometry as a copy.
        std::vector<IFeature*> features;
        m_currentFeatureGroup->GetFeatures(features);
        for (IFeature* feature : features)
          if (feature && feature != m_pOngoingFeature)
            CopyGeometryFeature(carrier, feature);
      }
    }
  }
  // The rule wanted a geometry group, but the parent is still of the feature group class, for
  // example because the new group was refused. The answer is then false even though the operation
  // is attached.
  if (asks && parent && FeatureGroupClasses::FbmGeomClassId() &&
      OM::IsSubClass(parent->ClassId(), FeatureGroupClasses::FbmGeomClassId()))
    return false;
  return attached;
}
} // namespace Vorn::Cam
