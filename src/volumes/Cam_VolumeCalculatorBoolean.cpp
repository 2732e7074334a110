/*
 * Runs a kernel boolean for each target and gathers the resulting body tags into one list.
 * ApplyBoolean carries the work: it prepares the tools, brings them into the target's partition,
 * runs the boolean inside an undo scope and sorts the outcome into result bodies, an unchanged
 * target or a raised error. A retry first frees the old result and rolls the scope back, then runs
 * with the session's general topology switched on for that call. The tracking and result
 * structures are shared by both attempts and must be released on the way out.
 */
#include "volumes/Cam_VolumeCalculatorBoolean.h"

#include "cam/UndoScope.h"
#include "kernel/QBPlus.h"
#include "sys/Assert.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
namespace
{
// Only a failed status with exactly one report of these two types qualifies. One faulty-input
// report leads to a second attempt; two reports do not, and the target is then kept as it was.
bool isRetriable(const QB_boolean_r_t& result)
{
  return result.result == QB_boolean_result_failed && result.n_reports == 1 &&
         (result.reports[0].type == QB_boolean_report_faulty_input ||
          result.reports[0].type == QB_boolean_report_non_manifold);
}

// Resetting after the free lets the same two variables serve the second attempt and be released
// again at the end, without stale pointers being freed twice.
void release(QB_TRACK_r_t& tracking, QB_boolean_r_t& result)
{
  QB_TOPOL_track_r_f(&tracking);
  QB_boolean_r_f(&result);
  tracking = QB_TRACK_r_t{};
  result   = QB_boolean_r_t{};
}

// The kernel could not do the boolean: it answered an error, or a failed status without a report
// of what it refused. Neither says anything about the material that is left.
bool couldNotBeDone(QB_ERROR_code_t code, const QB_boolean_r_t& result)
{
  return code != QB_ERROR_no_errors ||
         (result.result == QB_boolean_result_failed && result.n_reports == 0);
}

// Answers 0 when the type cannot be asked and clears the kernel error, so callers can simply
// compare the value.
int bodyType(tag_t body)
{
  int type = 0;
  if (QB_BODY_ask_type(body, &type) != QB_ERROR_no_errors)
  {
    QB_ERROR_clear_last();
    return 0;
  }
  return type;
}
} // namespace

VolumeCalculatorBoolean::VolumeCalculatorBoolean(int booleanFunction, bool copyTools)
    : m_copyTools(copyTools), m_booleanFunction(booleanFunction)
{
}

void VolumeCalculatorBoolean::addTargets(const std::vector<tag_t>& targets)
{
  m_targets.insert(m_targets.end(), targets.begin(), targets.end());
}

void VolumeCalculatorBoolean::addTools(const std::vector<tag_t>& tools)
{
  m_tools.insert(m_tools.end(), tools.begin(), tools.end());
}

bool VolumeCalculatorBoolean::CheckInput()
{
  // Both lists are tested before returning, so a single call logs both problems.
  bool ok = true;
  if (m_targets.empty())
  {
    log("No target body defined");
    ok = false;
  }
  if (m_tools.empty())
  {
    log("No tool body defined");
    ok = false;
  }
  return ok;
}

std::vector<int> VolumeCalculatorBoolean::doCreateFeatureBodies()
{
  std::vector<int> result;
  // Every target meets the full tool list. With copying on, 2 targets and 3 tools call copyBody 6
  // times, since a boolean may use up its copies.
  for (const tag_t target : m_targets)
    for (const tag_t body : ApplyBoolean(target, m_tools, m_copyTools))
      addUnique(result, body);
  return result;
}

std::vector<tag_t>
VolumeCalculatorBoolean::ApplyBoolean(tag_t target, const std::vector<tag_t>& tools, bool copyTools)
{
  // Without tools there is nothing to combine, so the target is answered without a kernel call.
  if (tools.empty())
    return makeResultList(target);

  std::vector<tag_t> working;
  if (copyTools)
  {
    for (const tag_t tool : tools)
      for (const tag_t copy : makeResultList(copyBody(tool)))
        addUnique(working, copy);
  }
  else
  {
    working = tools;
  }

  // The kernel combines bodies of one partition only.
  try
  {
    QB_PARTITION_t targetPartition = NULL_TAG;
    if (QB_ENTITY_ask_partition(target, &targetPartition) != QB_ERROR_no_errors)
      ERROR_RAISE(QB_ERROR_bad_tag, "No partition for target body %d", static_cast<int>(target));
    for (const tag_t tool : working)
    {
      QB_PARTITION_t partition = NULL_TAG;
      if (QB_ENTITY_ask_partition(tool, &partition) != QB_ERROR_no_errors)
        ERROR_RAISE(QB_ERROR_bad_tag, "No partition for tool body %d", static_cast<int>(tool));
      // Only tools from another partition are moved. When copying is off, it is the given tool
      // itself that changes partition.
      if (partition != targetPartition &&
          QB_BODY_change_partition(tool, targetPartition) != QB_ERROR_no_errors)
        ERROR_RAISE(QB_ERROR_not_in_same_partition, "Tool body %d cannot be moved",
                    static_cast<int>(tool));
    }
  }
  catch (...)
  {
    Error::Exception error = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    error.Report();
  }

  QB_BODY_boolean_o_t options;
  options.function      = m_booleanFunction;
  options.face_matching = m_booleanOption;
  // The first attempt refuses non-manifold results, so that such a case comes back as a report and
  // can be recognised for the retry.
  options.non_manifold  = QB_boolean_non_manifold_refuse_c;

  QB_TRACK_r_t       tracking{};
  QB_boolean_r_t     booleanResult{};
  std::vector<tag_t> result;
  // Opened after the tools were copied and moved, so a rollback covers the boolean but not that
  // preparation.
  OvUndoScope        scope;
  QB_ERROR_code_t    code = runBoolean(target, working, options, &tracking, &booleanResult);
  bool               done = !couldNotBeDone(code, booleanResult);
  if (done && isRetriable(booleanResult))
  {
    // The first attempt must be freed and undone before the second one starts from the same target
    // and tools.
    release(tracking, booleanResult);
    scope.rollback();
    options.non_manifold = QB_boolean_non_manifold_keep_c;
    code = runBooleanWithGeneralTopology(target, working, options, &tracking, &booleanResult);
    done = !couldNotBeDone(code, booleanResult);
    // General bodies are replaced by their solid pieces in place. If the kernel gives one solid
    // and one general body that splits into two solids and a sheet, the result holds three tags.
    for (int i = 0; done && i < booleanResult.n_bodies; ++i)
    {
      const tag_t body = booleanResult.bodies[i];
      const int   type = bodyType(body);
      if (type == QB_BODY_type_general)
      {
        for (const tag_t piece : makeManifoldBodies(body))
          result.push_back(piece);
      }
      else if (type == QB_BODY_type_solid)
      {
        result.push_back(body);
      }
      else
      {
        // A sheet or wire piece is no cut volume; nothing else holds it.
        QBPlus::DeleteBrevikEntity(body);
      }
    }
    if (done && booleanResult.n_reports > 0 && checkEntity(target))
      result.push_back(target); // refused again: the target stands as it was
  }
  else if (done && booleanResult.n_reports == 0)
  {
    // Zero bodies without a report is a valid answer: the list stays empty because no material is
    // left.
    for (int i = 0; i < booleanResult.n_bodies; ++i)
      result.push_back(booleanResult.bodies[i]);
  }
  else if (done && checkEntity(target))
  {
    // The kernel refused the boolean and changed nothing: the target stands as it was.
    result.push_back(target);
  }
  if (!done)
  {
    // Not "nothing left": the calculation fails, and the target stands as it was.
    release(tracking, booleanResult);
    scope.rollback();
    // The copies were made before the scope was opened, so they are deleted here one by one. With
    // copying off the loop runs over an empty list and leaves the caller's tools alone.
    for (const tag_t copy : copyTools ? working : std::vector<tag_t>())
      if (QBPlus::EntityIsAlive(copy))
        QBPlus::DeleteBrevikEntity(copy);
    QB_ERROR_clear_last();
    ERROR_RAISE(QB_ERROR_boolean_failed,
                "%s: the kernel could not compute the boolean of body %d (kernel error %d)",
                GetName(), static_cast<int>(target), static_cast<int>(code));
  }

  if (copyTools)
  {
    // A copy still alive was not used up by the boolean and would stay behind in the part. The
    // number logged is its position in the working list, not its tag: the second copy is logged as
    // 1.
    for (size_t i = 0; i < working.size(); ++i)
    {
      if (QBPlus::EntityIsAlive(working[i]))
      {
        QBPlus::DeleteBrevikEntity(working[i]);
        log("        %s did not use the tool body %d, cleanup tool the tool body", GetName(),
            static_cast<int>(i));
      }
    }
  }
  release(tracking, booleanResult);
  return result;
}

QB_ERROR_code_t VolumeCalculatorBoolean::runBoolean(tag_t target, const std::vector<tag_t>& tools,
                                                    const QB_BODY_boolean_o_t& options,
                                                    QB_TRACK_r_t* tracking, QB_boolean_r_t* result)
{
  ERROR_ASSERT(target != NULL_TAG);
  ERROR_ASSERT(!tools.empty());
  ERROR_ASSERT(tracking != nullptr && result != nullptr);
  const QB_ERROR_code_t code = QB_BODY_boolean_2(target, static_cast<int>(tools.size()),
                                                 tools.data(), &options, tracking, result);
  ERROR_ASSERT(code == QB_ERROR_no_errors);
  // Reports are only logged here; ApplyBoolean decides from them whether to retry or keep the
  // target.
  for (int i = 0; i < result->n_reports; ++i)
    log("Brevik boolean reported an error: %d", result->reports[i].type);
  return code;
}

QB_ERROR_code_t VolumeCalculatorBoolean::runBooleanWithGeneralTopology(
    tag_t target, const std::vector<tag_t>& tools, const QB_BODY_boolean_o_t& options,
    QB_TRACK_r_t* tracking, QB_boolean_r_t* result)
{
  log("Boolean with General Topology (Try again Start)");
  // The setting belongs to the whole session, so the previous value is remembered and put back
  // rather than simply set to 0.
  logical general = 0;
  QB_SESSION_ask_general_topology(&general);
  QB_SESSION_set_general_topology(1);
  QB_ERROR_code_t    code = QB_ERROR_no_errors;
  std::exception_ptr failure;
  try
  {
    code = runBoolean(target, tools, options, tracking, result);
  }
  catch (...)
  {
    // Held back until the session setting is restored; an exception leaving directly would keep
    // general topology on for later kernel calls.
    failure = std::current_exception();
  }
  QB_SESSION_set_general_topology(general);
  if (failure)
  {
    Error::Exception error = Error::Severe::Convert(failure, __FILE__, __LINE__);
    error.Stamp(__FILE__, __LINE__);
    throw error;
  }
  log("Boolean with General Topology (Try again Finished)");
  return code;
}

std::vector<tag_t> VolumeCalculatorBoolean::makeManifoldBodies(tag_t body)
{
  ERROR_ASSERT(body != NULL_TAG);
  ERROR_ASSERT(bodyType(body) == QB_BODY_type_general);
  std::vector<tag_t>    kept;
  OvUndoScope           scope;
  int                   n      = 0;
  QB_BODY_t*            pieces = nullptr;
  const QB_ERROR_code_t code   = QB_BODY_make_manifold_bodies(body, nullptr, &n, &pieces);
  if (code != QB_ERROR_no_errors)
  {
    scope.rollback();
    QB_ERROR_clear_last();
    QBPlus::DeleteBrevikEntity(body);
    return kept;
  }
  // Each piece is either handed to the caller or deleted, so none is left without an owner.
  for (int i = 0; i < n; ++i)
  {
    if (bodyType(pieces[i]) == QB_BODY_type_solid)
      kept.push_back(pieces[i]);
    else
      QBPlus::DeleteBrevikEntity(pieces[i]);
  }
  // Frees only the array of tags; the kept bodies live on in the kernel.
  QB_MEMORY_free(pieces);
  return kept;
}
} // namespace Vorn::Cam
