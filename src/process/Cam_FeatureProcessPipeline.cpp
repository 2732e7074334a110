// The runs of the generator: Generate over a list of features and every candidate geometry
// parent, DoGenerateProcess for one feature group under one undo mark, and the rule-engine run
// both share, with their undo marks, progress, banners and summaries.
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_FeatureGroupServices.h"
#include "process/Cam_FeatureProcessMediator.h"

#include "cam/CamSession.h"
#include "cam/LatheWedmClasses.h"
#include "cam/Param.h"
#include "cam/Templates.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_FeatureProcessGeometryFactory.h"
#include "foundation/Cam_IFeature.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/L10N.h"
#include "sys/ProgressMeter.h"

#include <exception>

namespace Vorn::Cam
{
namespace
{
// Runs a rule engine over machining features and builds operations from its solution. Generate
// prepares the engine once for its feature list, then offers the features still pending to one
// geometry parent after another, while DoGenerateProcess works inside a single given group. Both
// reach the engine through runRuleEngine, so an initialize call must have stored the features and
// started the engine before it. Pending work is shared in m_unallocatedOperations, which
// RemoveUnallocatedOperation shrinks and Generate reads to choose the next pass and the final
// status. Engine errors are held until the cleanup of the run is done.
constexpr int kErrorProcessGeneration = 3935010;
constexpr int kErrorRuleEngine        = 3935011;
// The three codes are consecutive because the handlers test the range from kErrorProcessGeneration
// to kErrorKnowledge: 3935011 gets error.Report(), while 3935013 would only be logged and
// acknowledged.
constexpr int kErrorKnowledge         = 3935012;

constexpr const char* kContext = "Manufacturing: Create Feature Process -> Rule Based";

std::string decoded(int code)
{
  const char* text = ERROR_decode(code);
  return text && *text ? text : "?";
}

// Throws in every case. A zero code is replaced by kSevereErrorCode, and a format without %d
// simply ignores the extra mark argument. The text is cut at 255 characters.
[[noreturn]] void severe(int code, const char* format, int mark = 0)
{
  char text[256];
  std::snprintf(text, sizeof text, format, mark);
  throw Error::Exception(code ? code : Error::kSevereErrorCode, __FILE__, __LINE__, text, true);
}

// A failing UNDO_set_mark throws, so a mark that is returned can be passed straight to undoToMark
// and deleteMark.
UNDO_mark_t setMark(const char* name)
{
  UNDO_mark_t mark = 0;
  if (const int code = UNDO_set_mark(UNDO_visible, name, &mark))
    severe(code, "Failed to set mark");
  return mark;
}
void undoToMark(UNDO_mark_t mark)
{
  if (const int code = UNDO_undo_to_mark(mark))
    severe(code, "Failed to undo to mark %d", mark);
}
void deleteMark(UNDO_mark_t mark)
{
  if (const int code = UNDO_delete_mark(mark))
    severe(code, "Failed to delete mark %d", mark);
}

// A null object or one that is no RM_entity gives an empty string, so callers can pass an
// unchecked parent.
std::string nameOf(const PARAM* object)
{
  const auto* entity = dynamic_cast<const RM_entity*>(object);
  return entity ? entity->GetUserObjectName().str() : std::string();
}

const char* noSolutionText()
{
  // The static string is localized once, at first use, and keeps the returned pointer valid for
  // later log calls.
  static const std::string text = System::L10N::Localize(
      kContext, "CAMFeatureProcessNoSolutionMsg",
      "No solution has been found for the selected features.", nullptr, nullptr);
  return text.c_str();
}
const char* noSolutionEmptyText()
{
  static const std::string text = System::L10N::Localize(
      kContext, "CAMFeatureProcessNoSolutionEmptyMsg",
      "Solution was found but all features have been removed from the operations due to "
      "not existing machining areas.",
      nullptr, nullptr);
  return text.c_str();
}

bool isProcessGroup(const OM::Object* object)
{
  return FeatureProcessGeometryFactory::IsFeatureProcessGeometry(object);
}
} // namespace

void FeatureProcessGeneration::startEngine(int count)
{
  if (!m_processGeneration.Init(m_knowledgeLibraryPath.c_str(), count, m_addLineCallback))
    ERROR_RAISE(kErrorRuleEngine, "%s", m_knowledgeLibraryPath.c_str());
}

// Depends on m_processFeatureGroup and its current place in the tree, so it has to run again after
// the group moves to another parent. FilterFeature compares with the single vector m_toolAxis only
// for types below 2; the value 29 set here bypasses that comparison.
void FeatureProcessGeneration::readToolAxis()
{
  m_toolAxisType = FeatureGroupServices::AskToolAxis(m_processFeatureGroup, m_toolAxis);
  IFeatureProcessMediator* mediator = FeatureProcessMediatorFactory::GetMediator();
  // Lathe and wire-EDM orientations reach every axis of their own frame.
  if (mediator && m_processFeatureGroup &&
      mediator->FindAncestorOfClass(m_processFeatureGroup, WEDM_orient::ThisClassId))
    m_toolAxisType = 29;
}

bool FeatureProcessGeneration::initialize(FeatureGeometry*          templateGroup,
                                          FeatureGeometry*          featureGroup,
                                          const std::vector<tag_t>& features)
{
  // A refusal happens before any member is changed. doGenerate passes null for a group that is no
  // process geometry, so such a group ends here and is raised as an Initialize error.
  if (!templateGroup || !featureGroup || features.empty())
    return false;
  m_templateGroup = templateGroup;
  Reset();
  m_features = features;
  if (CAM_session* session = CAM_session_ask_current())
    if (CAM_options* options = session->AskOptions())
    {
      UString part;
      if (options->AskTemplateManagerName(&part))
      {
        // Only the part after the last slash or backslash is kept: "lib/sub/holes" becomes
        // "holes". GetTemplateGroup later searches by this type and the subtype set below when it
        // has no template group at hand.
        std::string name  = part.str();
        const auto  slash = name.find_last_of("/\\");
        m_templateType    = slash == std::string::npos ? name : name.substr(slash + 1);
      }
      m_templateSubtype = UString(nameOf(templateGroup));
    }
  readToolAxis();
  startEngine(static_cast<int>(features.size()));
  m_processGeneration.SetVerbosity(m_debugLevel);
  return true;
}

// Neither the template nor the tool axis is read here, since Generate has no process group yet.
// CreateProcessesForParent reads the axis for each parent instead.
void FeatureProcessGeneration::initialize(const std::vector<tag_t>& features)
{
  Reset();
  m_features = features;
  startEngine(static_cast<int>(features.size()));
}

bool FeatureProcessGeneration::doGenerate(FeatureGeometry*          templateGroup,
                                          FeatureGeometry*          featureGroup,
                                          const std::vector<tag_t>& features,
                                          std::vector<tag_t>&       output)
{
  if (!isProcessGroup(templateGroup))
    templateGroup = nullptr;
  if (!isProcessGroup(featureGroup))
    featureGroup = nullptr;
  bool               result = false;
  // The error is parked here so that Finalize and the closing monitor call run before it reaches
  // DoGenerateProcess, which logs it and undoes the changes.
  std::exception_ptr held;
  try
  {
    monitor(1, "DoGenerate");
    if (!initialize(templateGroup, featureGroup, features))
      ERROR_RAISE(kErrorProcessGeneration, "Initialize");
    monitor(1, "Initialize");
    runRuleEngine();
    // Without a solution the method returns false and raises nothing, whereas a failure of
    // CreateProcesses after a solution is an error.
    if (ReadSolution())
    {
      if (!CreateProcesses(output))
        ERROR_RAISE(kErrorProcessGeneration, "Create processes");
      monitor(1, "CreateProcesses");
      result = true;
    }
  }
  catch (Error::Exception& error)
  {
    error.Stamp(__FILE__, __LINE__);
    error.Acknowledge();
    held = std::current_exception();
  }
  Finalize();
  // Every run closes the monitor, whichever variant and however it ended.
  monitor(1, "Finalize", false);
  if (held)
    std::rethrow_exception(held);
  return result;
}

// The rule engine's part of a run: rule selection, the context, the computation, each step marked
// on the monitor. Rules that propose nothing for the features leave the run without solution; only
// a failing engine is an error.
void FeatureProcessGeneration::runRuleEngine()
{
  if (!m_processGeneration.SelectRules(m_ruleLibraries))
    ERROR_RAISE(kErrorRuleEngine, "Selecting rule libraries");
  monitor(1, "recSelectRules");
  if (!InsertContext())
    ERROR_RAISE(kErrorProcessGeneration, "Insert context");
  monitor(1, "InsertContext");
  // A false result counts as an engine failure only if NothingComputed is false too. Otherwise the
  // run goes on, and ReadSolution tells the caller whether there is a solution.
  if (!m_processGeneration.ComputeOperations() && !m_processGeneration.NothingComputed())
    ERROR_RAISE(kErrorRuleEngine, "Compute operations");
  monitor(1, "recComputeOperations");
}

// Works on the features that initialize stored in m_features; the parameter is not read. It stops
// after ReadSolution and leaves process creation to Generate, which repeats that part for each
// parent.
bool FeatureProcessGeneration::doGenerate(const std::vector<tag_t>& features)
{
  (void)features;
  // The group is made before the undo mark is set, so undoing to the mark does not take it away.
  // It serves all parents in turn until Generate calls deleteProcessFeatureGroup.
  m_processFeatureGroup     = NewFeatureGroup("PROCESS_FEATURES");
  m_ownsProcessFeatureGroup = m_processFeatureGroup != nullptr;
  Banner("Starting Rule Engine");
  const UNDO_mark_t  mark   = setMark("FeatureProcessFactory::DoGenerate");
  bool               result = false;
  std::exception_ptr held;
  try
  {
    m_processGeneration.SetVerbosity(m_debugLevel);
    runRuleEngine();
    result = ReadSolution();
  }
  catch (const Error::Exception& error)
  {
    // Logging and reporting may throw themselves. Such an exception is held, so the undo and the
    // deletion of the mark still take place before it is passed on.
    try
    {
      LogLine(0, nat110("Feature Process Generation failed : %s"), decoded(error.code()).c_str());
      if (error.code() >= kErrorProcessGeneration && error.code() <= kErrorKnowledge)
        error.Report();
      error.Acknowledge();
    }
    catch (...)
    {
      held = std::current_exception();
    }
    result = false;
  }
  // A run without solution is undone just like a failed one. DoGenerateProcess differs: there a
  // run that ends without an exception keeps its changes, even when the result is false.
  if (!result)
    undoToMark(mark);
  deleteMark(mark);
  if (held)
    std::rethrow_exception(held);
  Banner("Rule Engine Finished");
  return result;
}

bool FeatureProcessGeneration::DoGenerateProcess(FeatureGeometry*          templateGroup,
                                                 FeatureGeometry*          featureGroup,
                                                 const std::vector<tag_t>& features,
                                                 std::vector<tag_t>&       output)
{
  const UNDO_mark_t mark    = setMark("DoGenerateProcess");
  bool              result  = false;
  // Stays true until doGenerate has returned normally, so an exception or an unsuitable group
  // leads to the undo below.
  bool              undo    = true;
  m_processFeatureGroup     = isProcessGroup(featureGroup) ? featureGroup : nullptr;
  // The group belongs to the caller here, so it is not marked as owned by the generator.
  m_ownsProcessFeatureGroup = false;
  if (m_processFeatureGroup)
  {
    try
    {
      PARAM* parent = m_processFeatureGroup->ask_parent();
      SetFeatureGroupParent(parent);
      const std::string name = nameOf(parent);
      ShowStatus(nat110("Trying to create feature processes for %s for %d feature(s)"),
                 name.c_str(), static_cast<int>(features.size()));
      LogLine(2, nat110("Trying to create feature processes for %s for %d feature(s)"),
              name.c_str(), static_cast<int>(features.size()));
      result = doGenerate(templateGroup, featureGroup, features, output);
      undo   = false;
    }
    catch (const Error::Exception& error)
    {
      LogLine(0, nat110("Feature Process Generation failed : %s"), decoded(error.code()).c_str());
      if (error.code() >= kErrorProcessGeneration && error.code() <= kErrorKnowledge)
        error.Report();
      error.Acknowledge();
      result = false;
    }
  }
  if (undo)
    undoToMark(mark);
  deleteMark(mark);
  UPDATE_do_update_hidden();
  return result;
}

// Returns 0 when everything was created or allocated, 1 for a partial result and 2 when no
// operation came out. New operations are appended to the output, and its earlier content stays. In
// mode 2 existing groups are tried first; if they take every feature, the engine is never started.
int FeatureProcessGeneration::Generate(const std::vector<tag_t>& features,
                                       std::vector<tag_t>&       operations)
{
  std::vector<PARAM*> parents;
  CollectGeometryParents(parents);
  m_candidateParents                 = parents;
  const std::vector<tag_t> remaining = m_mode == 2 ? AllocateToExistingGroups(features) : features;
  if (remaining.empty())
    return 0;

  int                 status   = 0;
  bool                solution = false;
  std::vector<tag_t>  created;
  std::exception_ptr  held;
  Cam::ProgressMeter* progress = Cam::ProgressMeter::GetInstance();
  try
  {
    m_groupReport.SetActive();
    if (progress)
    {
      // The engine run takes 30 percent of the meter and the creation 70. Each share opens two
      // nested steps, which is why EndCurrentStep is called twice every time.
      progress->StartSubStepPercent(30.0);
      progress->StartSubStep(remaining.size());
    }
    initialize(remaining);
    solution = doGenerate(remaining);
    if (!solution)
    {
      if (progress)
      {
        progress->EndCurrentStep();
        progress->EndCurrentStep();
      }
      status = 2;
      LogLine(0, "%s", noSolutionText());
    }
    else
    {
      if (progress)
      {
        progress->EndCurrentStep();
        progress->EndCurrentStep();
        progress->StartSubStepPercent(70.0);
        // The step is sized by the operations of the solution, and RemoveUnallocatedOperation
        // advances it by one per call.
        progress->StartSubStep(static_cast<std::size_t>(CountSolutionOperations()));
      }
      // Counts the features for which the engine proposed nothing. It must be taken before the
      // loop, because creation removes map entries. With 5 features and 3 in the solution, left is
      // 2, and the summary reads 3 allocated, 2 remaining.
      const int left =
          static_cast<int>(remaining.size()) - static_cast<int>(m_unallocatedOperations.size());
      Banner("Starting Process Creation");
      const int count = static_cast<int>(parents.size());
      for (int i = 0; i < count; ++i)
      {
        // Accepted and equal features hold for one parent only, since the filters depend on its
        // bodies and axes.
        m_acceptedFeatures.clear();
        m_equalFeatures.clear();
        SetFeatureGroupParent(parents[i]);
        std::vector<tag_t> pass;
        // The pass is rebuilt from the pending map, so a feature completed under an earlier parent
        // is not offered again, while a partly completed one is.
        for (const auto& [name, names] : m_unallocatedOperations)
        {
          const auto iterTag = m_mapFeaturesToTag.find(name);
          ERROR_ASSERT(iterTag != m_mapFeaturesToTag.end());
          if (iterTag != m_mapFeaturesToTag.end())
            pass.push_back(iterTag->second);
        }
        if (pass.empty())
          break;
        // The same process group is moved under each parent in turn. A parent that cannot take it
        // is skipped, and its features stay pending for the next.
        if (!FeatureGroupServices::SetGeometryParent(m_processFeatureGroup, parents[i]))
          continue;
        if (i > 0)
          LogLine(0, "%s", std::string(80, '-').c_str());
        LogLine(0, nat110("Processing geometry parent %s (%d of %d)"), nameOf(parents[i]).c_str(),
                i + 1, count);
        CreateProcessesForParent(pass, created);
      }
      m_groupReport.SetInactive();
      Banner("Process Creation Finished");
      if (m_unallocatedOperations.empty())
      {
        LogLine(0, "%s", nat110("All operations successfully created"));
        status = m_skippedFeatureKeys.empty() ? 0 : 1;
      }
      else
      {
        // Sums operations and not features: two features with 2 and 1 pending operations give 3.
        int names = 0;
        for (const auto& entry : m_unallocatedOperations)
          names += static_cast<int>(entry.second.size());
        LogLine(0,
                nat110("Check the MCS definitions. The following %d operations have not been "
                       "created as they are not accessible:"),
                names);
        for (const auto& [feature, list] : m_unallocatedOperations)
          for (const std::string& operation : list)
          {
            std::string templatePart, className;
            bool        allocated = false;
            m_processGeneration.GetOperationInfo(operation.c_str(), templatePart, className,
                                                 allocated);
            LogLine(0, ("\t" + std::string(nat110("Operation %s (feature %s)"))).c_str(),
                    className.c_str(), feature.c_str());
          }
        status = created.empty() ? 2 : 1;
      }
      if (progress)
      {
        progress->EndCurrentStep();
        progress->EndCurrentStep();
      }
      if (left > 0)
      {
        if (status != 2)
          status = 1;
        LogLine(0, nat110("%d features successfully allocated (%d remaining)"),
                static_cast<int>(remaining.size()) - left, left);
      }
    }
  }
  catch (Error::Exception& error)
  {
    error.Stamp(__FILE__, __LINE__);
    error.Acknowledge();
    held = std::current_exception();
  }
  catch (...)
  {
    held = std::current_exception();
  }

  Finalize();
  // The run of Generate closes the monitor as a group's run does, so the next run starts afresh
  // and the summary per step is written.
  monitor(1, "Finalize", false);
  deleteProcessFeatureGroup();
  std::vector<tag_t> collected;
  // Runs after a failure as well, before the exception is passed on. The user exit comes before
  // GetOperations, so the collected list reflects the groups as the exit left them.
  for (const tag_t tag : created)
    if (auto* group = dynamic_cast<FeatureGeometry*>(TAG_ask_pointer_of_tag(tag)))
      if (FeatureGroupServices::IsFeatureGroup(group))
      {
        FeatureGroupServices::UserExitPostProcess(group);
        group->GetOperations(collected);
      }
  if (held)
    std::rethrow_exception(held);
  // A solution whose groups hold no operations overrides the earlier status with 2. If there was
  // no solution, the other branch appends an empty list and keeps the status already set.
  if (collected.empty() && solution)
  {
    status = 2;
    LogLine(0, "%s", noSolutionEmptyText());
  }
  else
    operations.insert(operations.end(), collected.begin(), collected.end());
  return status;
}
} // namespace Vorn::Cam
