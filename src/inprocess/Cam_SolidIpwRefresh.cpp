// Refreshing an operation's group of the solid IPW: its new tool sweep takes the old one's place
// without breaking what depends on the workpiece faces the old sweep cut.
#include "inprocess/Cam_SIPW.h"
#include "inprocess/Cam_SolidIpw.h"
#include "inprocess/Cam_SolidIpwCallbacks.h"
#include "inprocess/Cam_ToolPathVolume.h"
#include "engine/DBC.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/CamRecords.h"
#include "modl/CopyBody.h"
#include "modl/FaceLabels.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureRelations.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/ReplacementAssistant.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/Zor.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Environment.h"
#include "sys/Error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace Vorn::Cam
{
namespace
{
constexpr int kRuleFeatureBodies = SC_rule_type_feature_bodies;

// A whole value of the text, as the host's string conversions read it.
bool toDouble(const UString& text, double& value)
{
  const std::string s = text.str();
  char*             end = nullptr;
  // strtod sets errno on a range error but does not reset it on success, so a value left by an
  // earlier call would make the ERANGE test below refuse a good number.
  errno                 = 0;
  const double parsed   = std::strtod(s.c_str(), &end);
  // The whole text must be one number: an empty text, "0.01mm" or "1e999" is refused, and the
  // caller's value stays as it was.
  if (s.empty() || end == s.c_str() || *end != '\0' || errno == ERANGE)
    return false;
  value = parsed;
  return true;
}

bool toInt(const UString& text, int& value)
{
  const std::string s = text.str();
  char*             end = nullptr;
  errno                 = 0;
  const long parsed     = std::strtol(s.c_str(), &end, 10);
  // Where long is wider than int, a text such as "3000000000" parses without ERANGE, so the int
  // range is tested as well.
  if (s.empty() || end == s.c_str() || *end != '\0' || errno == ERANGE || parsed < INT_MIN ||
      parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

// The matching settings: a value that parses replaces the default for the rest of the run.
template <class T> T sticky(const char* name, T& value, bool (*parse)(const UString&, T&))
{
  const System::EnvironmentVariable variable(name);
  // Parsing goes into a temporary, so an empty or malformed setting leaves the caller's static
  // alone. Once 0.05 has been read, clearing the variable keeps 0.05 and does not bring the
  // default back.
  if (T parsed{}; parse(variable.GetValue(), parsed))
    value = parsed;
  return value;
}

// The distance tolerance of the geometric matching pass.
double allowance()
{
  static double value = 0.01;
  return sticky("TELV_ZQVQX_SOLIDIPW_ALLOWANCE", value, &toDouble);
}

int minimumMatchPercentage()
{
  // In percent. It is static because sticky writes into it, which lets an accepted setting outlive
  // the call.
  static int value = 100;
  return sticky("TELV_ZQVQX_SOLIDIPW_MIN_MATCH_PCT", value, &toInt);
}

// Serves the log text; the name is empty when the member's group has no record.
std::string groupNameOf(tag_t member)
{
  const tag_t group = FSET_frec_ask_group_of_member(member);
  const FEATURE_RECORD* pGroup = FREC_ask_frec(group);
  return pGroup ? pGroup->GetUserObjectName().str() : std::string();
}

// A superseded sweep goes at the next update, with the bodies it was made from.
void logSweepToDelete(FEATURE_RECORD* pSweep)
{
  // For a record that is no tool sweep the cast gives null, and just the record itself is logged.
  // Null tags and tags without an object are skipped.
  if (const auto* parms = dynamic_cast<const ToolPathVolume*>(pSweep->Parms()))
    for (tag_t solid : parms->GetSolidBodiesRange())
      if (OM::Object* object = solid != NULL_TAG ? TAG_ask_pointer_of_tag(solid) : nullptr)
        UPDATE_log_object_to_delete(object);
  UPDATE_log_entity_to_delete(pSweep->Tag());
}

// Takes copies so that it can sort them. Order and repeats do not count: {5, 3, 3} equals {3, 5}.
bool sameSet(std::vector<tag_t> a, std::vector<tag_t> b)
{
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return a == b;
}
} // namespace

// Refreshes a group in three dependent steps: the new sweep joins the group, the extract is
// switched from the old sweep to the new one, and the subtraction then gets its tools and targets
// again. Without a new sweep the group stays untouched.
void SolidIpw::PopulateExistingGroupCadFeature(FEATURE_RECORD* pFtrSetOper,
                                               FEATURE_RECORD* pToolPathSweepFeature)
{
  DBC_REQUIRE(pFtrSetOper != nullptr);
  if (!pFtrSetOper || !pToolPathSweepFeature)
    return;
  UpdateGroupCadFeature(pFtrSetOper, pToolPathSweepFeature);
  FEATURE_RECORD* pExtract = nullptr;
  for (tag_t member : FSET_GetMembersOfFeatureSet(pFtrSetOper->Tag()))
    if (EXTRBDY_is_extracted_frec(member))
    {
      pExtract = FREC_ask_frec(member);
      break;
    }
  if (!pExtract)
  {
    // The earlier sweep had no bodies: the group is filled as a new one.
    DBC_ASSERT(GetSubtractFeature(pFtrSetOper) == nullptr);
    PopulateExistingGroupCadFeatureAsNew(pFtrSetOper, pToolPathSweepFeature);
    return;
  }
  FEATURE_RECORD* pSubtract = GetSubtractFeature(pFtrSetOper);
  // When the replacement is refused the extract still reads its old sweep, so the subtraction is
  // left alone too.
  if (UpdateExtractBodyCadFeature(pExtract, pToolPathSweepFeature) && pSubtract)
  {
    PART_part* part = Part::GetPartOfObject(pToolPathSweepFeature->Tag());
    // The extract's bodies are the tools, and those of the part's input IPW are the target.
    UpdateSubtractFeature(pSubtract, GetBrefsFromFeatures({pExtract}),
                          GetBrefsFromFeatures({GetInputIpw(part)}));
  }
}

// Puts the new sweep into the group directly before the extract and logs sweeps that nothing needs
// any more. After a refused replacement the unused sweep is still a member; the next refresh finds
// it here as an old sweep and logs it.
void SolidIpw::UpdateGroupCadFeature(FEATURE_RECORD* pFtrSetOper,
                                     FEATURE_RECORD* pToolPathSweepFeature)
{
  DBC_REQUIRE(pFtrSetOper != nullptr);
  DBC_REQUIRE(pToolPathSweepFeature != nullptr);
  std::vector<tag_t>           members = FSET_GetMembersOfFeatureSet(pFtrSetOper->Tag());
  std::vector<FEATURE_RECORD*> oldSweeps;
  tag_t                        extract = NULL_TAG;
  for (tag_t member : members)
  {
    const FEATURE_PARMS* parms = FREC_ask_parms_of_frec(member);
    // The new sweep may already be a member and must not be taken for an old one.
    if (parms && parms->IsOfClass(ToolPathVolume::ThisClassId) &&
        member != pToolPathSweepFeature->Tag())
      oldSweeps.push_back(FREC_ask_frec(member));
    if (extract == NULL_TAG && EXTRBDY_is_extracted_frec(member))
      extract = member;
  }
  if (extract != NULL_TAG)
  {
    // The extract still reads its one parent until the replacement: that sweep stays.
    const std::vector<tag_t> parents = FREC_ask_parents(extract);
    // UpdateExtractBodyCadFeature treats a single parent as the old sweep in the same way and logs
    // it once the replacement has succeeded. The two conditions have to stay in step.
    if (parents.size() == 1)
      oldSweeps.erase(std::remove(oldSweeps.begin(), oldSweeps.end(), FREC_ask_frec(parents[0])),
                      oldSweeps.end());
  }
  for (FEATURE_RECORD* pOld : oldSweeps)
    logSweepToDelete(pOld);
  // Removing the new sweep first keeps it from being listed twice. With members {S1, E, B}, where
  // E is the extract, adding S2 gives {S1, S2, E, B}; in a group without an extract the search
  // ends at the end of the list and the sweep is appended.
  members.erase(std::remove(members.begin(), members.end(), pToolPathSweepFeature->Tag()),
                members.end());
  const auto at = std::find(members.begin(), members.end(), extract);
  members.insert(at, pToolPathSweepFeature->Tag());
  const tag_t first = FSET_AskFirstFeatureOfGroup(pFtrSetOper->Tag());
  // No move is needed when the sweep already is the group's first feature, or when the group has
  // none.
  if (first != NULL_TAG && first != pToolPathSweepFeature->Tag())
    MODL_reorder_feature(pToolPathSweepFeature->Tag(), first, 2);
  FSET_replace_members(pFtrSetOper->Tag(), members);
}

// Switches the extract to the new sweep and retires the old one. The return value tells the caller
// whether the extract now reads the new sweep; false means the old one was neither replaced nor
// logged for deletion here.
bool SolidIpw::UpdateExtractBodyCadFeature(FEATURE_RECORD* pExtrbdy,
                                           FEATURE_RECORD* pToolPathSweepFeature)
{
  DBC_REQUIRE(pExtrbdy != nullptr);
  DBC_REQUIRE(pToolPathSweepFeature != nullptr);
  if (!pExtrbdy || !pToolPathSweepFeature)
    return false;
  // The faces that have to find a partner on the new sweep are those the subtraction's result
  // refers to. They come from the first child that is a boolean; without such a child the set
  // stays empty and the replacement needs no matching.
  std::set<tag_t> relevant;
  for (tag_t child : FREC_ask_children(pExtrbdy->Tag()))
    if (const auto* boolean =
            dynamic_cast<const ModlFeature::BooleanParameters*>(FREC_ask_parms_of_frec(child)))
    {
      relevant = GetRelevantToolFaces(boolean);
      break;
    }
  const std::vector<tag_t> parents = FREC_ask_parents(pExtrbdy->Tag());
  // With no parent, or with several, there is no single old sweep to compare schemes with or to
  // delete.
  FEATURE_RECORD*          pOld    = parents.size() == 1 ? FREC_ask_frec(parents[0]) : nullptr;
  DBC_ASSERT(parents.size() != 1 || pOld != nullptr);
  const bool replaced =
      ReplaceExtractBodyCadFeatureContent(pExtrbdy, pToolPathSweepFeature, pOld, relevant);
  if (replaced)
  {
    // The old sweep may be logged only now, because until the replacement was committed the
    // extract still read it. The update that follows carries the deletion out.
    if (pOld && pOld != pToolPathSweepFeature)
      logSweepToDelete(pOld);
    UPDATE_do_update();
  }
  return replaced;
}

// Works through a builder on the extract: point the body collector at the new sweep, bring both
// sweeps to one matching scheme, map old faces to new ones, then apply the map and commit.
// Matching goes by geometry first and by name for the faces left over. True when the replacement
// was committed, false when too few relevant faces were matched.
bool SolidIpw::ReplaceExtractBodyCadFeatureContent(FEATURE_RECORD* pExtrbdy,
                                                   FEATURE_RECORD* pToolPathSweepFeature,
                                                   FEATURE_RECORD* pOldSweep,
                                                   const std::set<tag_t>& setRelevantFaces)
{
  DBC_REQUIRE(pExtrbdy != nullptr);
  DBC_REQUIRE(pToolPathSweepFeature != nullptr);
  UNDO_mark_t mark    = 0;
  const bool  marked  = UNDO_KT_set_mark("Replace Tool Sweep", UNDO_visible, &mark) == 0;
  tag_t       builder = NULL_TAG;
  bool        result  = false;
  auto        cleanUp = [&]
  {
    // The undo or the commit may already have ended the builder, so it is destroyed only while it
    // is alive.
    if (builder != NULL_TAG && BUILDER_is_alive(builder))
    {
      ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.Builder")->Call("Destroy", {builder});
      BUILDER_destroy(builder);
    }
    if (marked)
      UNDO_KT_delete_to_mark(mark);
  };
  try
  {
    const tag_t part = PART_ask_part_of_object(pExtrbdy->Tag());
    ModlFeatureJA::ExtractFaceBuilder* pBuilder =
        ModlFeatureJA::ExtractFaceBuilderFactory::Create(part, pExtrbdy->Tag());
    // Noted before any further step can throw, so that cleanUp finds the builder.
    builder     = pBuilder->Tag();
    auto* parms = dynamic_cast<EXTRBDY_feature_parms*>(pExtrbdy->Parms());
    if (!parms || !parms->HasBodyCollector())
      ERROR_assertion_failed(__FILE__, __LINE__, "Always condition false: %s",
                             "bodyCollector != nullptr");
    else
    {
      ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.ScCollector")
          ->Call("ReplaceRules", {pExtrbdy->Tag(), pToolPathSweepFeature->Tag()},
                 {std::to_string(kRuleFeatureBodies), "false"});
      parms->ReplaceBodyCollectorRules(kRuleFeatureBodies, {pToolPathSweepFeature->Tag()});
    }
    ModlUtilsJA::ReplAsstBuilder* pReplacementAssistent = pBuilder->GetReplacementAssistant();
    DBC_INVARIANT(pReplacementAssistent != nullptr);
    if (!pReplacementAssistent)
      ERROR_RAISE(Modl::kErrorBadParameter, "the extract's builder has no replacement assistant");
    pReplacementAssistent->SetReplacementBodies(SIPW::GetBodiesOfFeature(pToolPathSweepFeature));
    // Name matching compares labels, so both sweeps must show the same scheme, and the old sweep
    // sets the limit. If its best scheme is V0, the new sweep is switched to V0 as well, although
    // its own best is V2. This has to be done before PrepareMap.
    const SIPW::VERSION activeScheme =
        SIPW::GetBestMatchingScheme(pOldSweep ? pOldSweep : pToolPathSweepFeature);
    if (activeScheme > SIPW::GetBestMatchingScheme(pToolPathSweepFeature))
      DBC_ASSERT(activeScheme <= SIPW::GetBestMatchingScheme(pToolPathSweepFeature),
                 "New tool sweep is using older matching scheme as old tool sweep feature?");
    if (pOldSweep)
      SIPW::ActivateMatchingScheme(pOldSweep, activeScheme);
    SIPW::ActivateMatchingScheme(pToolPathSweepFeature, activeScheme);
    pReplacementAssistent->PrepareMap();
    // Nothing refers to a face of the old sweep, so no match can be missing and the replacement is
    // accepted at once.
    if (setRelevantFaces.empty())
    {
      LogResult(true, "No matching needed for " + groupNameOf(pExtrbdy->Tag()), "");
      result = true;
    }
    else
    {
      std::vector<ModlUtilsJA::PemMapNode*> nodes;
      // Under product-based matching nodes stays empty here, so all relevant faces count as
      // unmatched and go to the name pass.
      if (!IsProductBasedMatchingEnabled())
      {
        const auto geometric = MatchGeometryBased(pReplacementAssistent);
        nodes.insert(nodes.end(), geometric.begin(), geometric.end());
      }
      const auto [matched, unmatched] = GetRelevantMatchResult(nodes, setRelevantFaces);
      // The matched set is a subset of the relevant faces, so it differs as soon as one face is
      // missing. With relevant faces {10, 11, 12} and geometric matches for 10 and 12, the scope
      // admits just 11 to the name pass.
      if (matched != setRelevantFaces)
      {
        // The scope has to stand before Refresh and last until MatchNameBased has returned, since
        // the assistant's search is limited by what the scope's reporter answers.
        RestrictedDependentsScope scope(unmatched);
        pReplacementAssistent->SetMatchOnlyEntitiesWithDependents(true);
        pReplacementAssistent->Refresh();
        const auto named = MatchNameBased(pReplacementAssistent);
        nodes.insert(nodes.end(), named.begin(), named.end());
      }
      // Judges both passes together, then logs the outcome.
      result = ValidateMatchResult(nodes, setRelevantFaces, true);
      // Product-based matching accepts the replacement whatever percentage was reached; the
      // validation above then serves the log.
      if (IsProductBasedMatchingEnabled())
        result = true;
      if (!result && marked)
      {
        // The extract reads its old sweep again and the workpiece keeps the old cut; the builder
        // goes with what was undone.
        UNDO_KT_undo_to_mark(mark);
        BUILDER_destroy(builder);
        // With the tag cleared, cleanUp leaves the builder alone and just drops the mark, which
        // had to last until the undo was done.
        builder = NULL_TAG;
      }
    }
    if (result)
    {
      // The map must be applied before the commit, so that the extract is rebuilt with the new
      // faces already assigned to the old ones.
      pReplacementAssistent->ApplyMap();
      pBuilder->Commit();
    }
  }
  catch (...)
  {
    // Converted while the handler still holds the exception, so the caller gets a host error
    // whatever type was thrown.
    const Error::Exception failure =
        Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    cleanUp();
    throw failure;
  }
  cleanUp();
  return result;
}

std::vector<ModlUtilsJA::PemMapNode*>
SolidIpw::MatchGeometryBased(ModlUtilsJA::ReplAsstBuilder* pReplacementAssistent)
{
  return MatchGeometryBased(pReplacementAssistent, allowance());
}

std::vector<ModlUtilsJA::PemMapNode*>
SolidIpw::MatchGeometryBased(ModlUtilsJA::ReplAsstBuilder* pReplacementAssistent, double allowance)
{
  DBC_REQUIRE(pReplacementAssistent != nullptr);
  if (!pReplacementAssistent)
    return {};
  // Must be set before matching, which uses it as the largest distance between faces that count as
  // the same.
  pReplacementAssistent->SetDistanceTolerance(allowance);
  return pReplacementAssistent->MatchGeometryBased();
}

std::vector<ModlUtilsJA::PemMapNode*>
SolidIpw::MatchNameBased(ModlUtilsJA::ReplAsstBuilder* pReplacementAssistent)
{
  DBC_REQUIRE(pReplacementAssistent != nullptr);
  if (!pReplacementAssistent)
    return {};
  return pReplacementAssistent->MatchNameBased();
}

// Splits the relevant faces in two sets that together hold each of them once. With matched sources
// {10, 12, 99} and relevant faces {10, 11, 12} the result is {10, 12} and {11}; face 99 is ignored
// because nothing depends on it.
std::pair<std::set<tag_t>, std::set<tag_t>>
SolidIpw::GetRelevantMatchResult(const std::vector<ModlUtilsJA::PemMapNode*>& nodes,
                                 const std::set<tag_t>&                       setRelevantFaces)
{
  ERROR_ALWAYS(!setRelevantFaces.empty());
  std::set<tag_t> sources;
  for (const ModlUtilsJA::PemMapNode* node : nodes)
    if (node && node->IsMatched())
      for (int source : node->GetSourceEntities())
        sources.insert(static_cast<tag_t>(source));
  std::set<tag_t> matched, unmatched;
  for (tag_t face : setRelevantFaces)
    (sources.count(face) ? matched : unmatched).insert(face);
  return {matched, unmatched};
}

// Counts relevant faces, not nodes: a face found by both passes counts once, and a node with
// several source faces can cover several.
bool SolidIpw::ValidateMatchResult(const std::vector<ModlUtilsJA::PemMapNode*>& nodes,
                                   const std::set<tag_t>& setRelevantFaces, bool log)
{
  ERROR_ALWAYS(!setRelevantFaces.empty());
  if (setRelevantFaces.empty())
    return true;
  const int n = static_cast<int>(GetRelevantMatchResult(nodes, setRelevantFaces).first.size());
  const int total      = static_cast<int>(setRelevantFaces.size());
  // The cast rounds down, so 199 of 200 faces give 99.5 and count as 99 percent, which fails the
  // default minimum of 100. A full match gives exactly 100.
  const int percentage = static_cast<int>(static_cast<double>(n) / total * 100.0);
  const bool result    = percentage >= minimumMatchPercentage();
  if (log)
  {
    std::string name = "<unknown>";
    // The log names the group through the first relevant face: its body, that body's first
    // feature, then the group holding that feature.
    const tag_t body = ES_solid_ask_body(*setRelevantFaces.begin());
    const std::vector<tag_t> features = FREC_ask_features_of_entity(body);
    if (!features.empty())
      if (const tag_t group = FSET_frec_ask_group_of_member(features.front()); group != NULL_TAG)
        name = FREC_ask_frec(group)->GetUserObjectName().str();
    char text[512], detail[128];
    std::snprintf(text, sizeof text, "%d%% match of %s", percentage, name.c_str());
    std::snprintf(detail, sizeof detail, "%d out of %d entities matched", n, total);
    LogResult(result, text, detail);
  }
  return result;
}

// Gives the subtraction new tools and targets, but only where they differ from what it has. If it
// then cannot be built, it is put back as it was and the error is reported, not thrown.
void SolidIpw::UpdateSubtractFeature(FEATURE_RECORD* pSubtract, const std::vector<tag_t>& tools,
                                     const std::vector<tag_t>& targets)
{
  DBC_REQUIRE(pSubtract != nullptr);
  auto* pBoolean = pSubtract
                       ? dynamic_cast<ModlFeature::BooleanParameters*>(pSubtract->Parms())
                       : nullptr;
  if (!pBoolean || tools.empty() || targets.empty())
    return;
  const auto [newTools, newTargets] = SelectClashingToolsAndTargets(tools, targets);
  // Compared as sets, so a mere change of order causes no undo mark and no rebuild.
  const bool toolsChanged   = !sameSet(pBoolean->GetAllTools(), newTools);
  const bool targetsChanged = !sameSet(pBoolean->GetTargets(), newTargets);
  if (!toolsChanged && !targetsChanged)
    return;
  UNDO_mark_t mark = 0;
  UNDO_KT_set_mark("Update Subtract Tool Sweep", UNDO_visible, &mark);
  // Filled when going back or reporting fails as well. It is held, not thrown at once, so that the
  // mark is deleted first.
  std::optional<Error::Exception> failure;
  try
  {
    if (targetsChanged)
      pBoolean->SetTargets(newTargets);
    if (toolsChanged)
      pBoolean->SetIndividualTools(newTools);
    MODL_mark_out_of_date(pSubtract->Tag());
    UPDATE_log_object_to_update(pSubtract);
    UPDATE_do_update();
    std::vector<MODL_update_failure_t> failures;
    MODL_update_part(PART_ask_part_of_object(pSubtract->Tag()), &failures);
    // The part update hands failures back in a list. One that belongs to this subtraction is
    // raised here to reach the handler below; failures of other features are passed over.
    for (const MODL_update_failure_t& f : failures)
      if (f.frec == pSubtract->Tag())
        ERROR_RAISE(f.code != 0 ? f.code : Modl::kErrorBuildFailed, "%s", f.message.c_str());
  }
  catch (const Error::Exception& error)
  {
    // The subtraction keeps what it cut before; the calculation goes on.
    try
    {
      UNDO_KT_undo_to_mark(mark);
      MODL_update_part(PART_ask_part_of_object(pSubtract->Tag()));
      error.Report();
    }
    catch (...)
    {
      failure = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    }
  }
  UNDO_KT_delete_to_mark(mark);
  if (failure)
    throw *failure;
}

// Collects the tool faces that the subtraction's result still refers to. An empty set, also for a
// boolean without such a map, lets the replacement go ahead without matching.
std::set<tag_t> SolidIpw::GetRelevantToolFaces(const ModlFeature::BooleanParameters* pBooleanParams)
{
  DBC_REQUIRE(pBooleanParams != nullptr);
  std::set<tag_t> faces;
  if (!pBooleanParams || !pBooleanParams->HasResultToToolFaceMap())
    return faces;
  // Several result faces can come from one tool face, and the set keeps it once. References that
  // no longer resolve to a face are left out.
  for (tag_t fref : pBooleanParams->GetResultToToolFaceMapValues())
    if (const tag_t face = FREF_ask_kt_eid(fref); face != NULL_TAG)
      faces.insert(face);
  return faces;
}

bool SolidIpw::IsProductBasedMatchingEnabled()
{
  // Both conditions are needed: the flag has no effect while RDEBUG__enabled is off.
  return RDEBUG__enabled && RDEBUG_ask_flag("VQX_SIPW_ProductBasedMatching", 1) == 1;
}
} // namespace Vorn::Cam
