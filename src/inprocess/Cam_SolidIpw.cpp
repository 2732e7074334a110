/*
 * Turns the operations of a CAM setup into cuts on a stock body: for each operation it sweeps the
 * tool, wraps the sweep in a feature, and extracts and subtracts it inside a feature group.
 * Calculate checks the input, switches the part context and runs ApplyToolPaths, which calls
 * ApplyToolPath per operation and chains the resulting groups. The helpers read the work part from
 * the context, so they depend on that switch having happened. Groups are found again by operation
 * name, sweeps by the operation they hold, and m_vecOrderedFrecs carries the top-level order
 * through a run.
 */
#include "inprocess/Cam_SolidIpw.h"

#include "cam/Opr.h"
#include "cam/Setup.h"
#include "engine/DBC.h"
#include "foundation/obrix_error_codes.h"
#include "inprocess/Cam_SIPW.h"
#include "inprocess/Cam_ToolPathVolume.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/BooleanParms.h"
#include "modl/CamRecords.h"
#include "modl/CopyBody.h"
#include "modl/FeatureRecord.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Log.h"
#include "volumes/Cam_VolumeFactory.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace Vorn::Cam
{
namespace
{
constexpr int kToolSweepLayer        = 201;
constexpr int kErrorSolidIpwNotFound = 3935130;

// Progress of the calculation in the listing (the host's display console).
void LogMessage(const std::string& text)
{
  // An empty text prints nothing, not a blank line.
  if (text.empty())
    return;
  base_ListWin_OutputLine(text.c_str());
}


std::string nameOf(const OPR* operation)
{
  // This string is also the key by which FindGroupCadFeature looks a group up, so it must stay
  // equal to the name MakeGroupCadFeature gives the group.
  return operation->GetUserObjectName().str();
}

std::string strippedLeaf(const PART_part* part)
{
  // Drops the folder and the last extension only: "jobs/plate.v2.prt" gives "plate.v2".
  return std::filesystem::path(part->m_fileName).stem().string();
}

std::vector<FEATURE_RECORD*> recordsOf(const std::vector<tag_t>& tags)
{
  // Tags without a record are dropped, so the result may be shorter than the input and holds no
  // null pointer.
  std::vector<FEATURE_RECORD*> records;
  for (tag_t tag : tags)
    if (FEATURE_RECORD* record = FREC_ask_frec(tag))
      records.push_back(record);
  return records;
}

std::vector<tag_t> tagsOf(const std::vector<FEATURE_RECORD*>& records)
{
  // Dereferences every entry, so callers must pass records that are not null.
  std::vector<tag_t> tags;
  for (const FEATURE_RECORD* record : records)
    tags.push_back(record->Tag());
  return tags;
}
} // namespace

SolidIpw::~SolidIpw() = default;

// A result on the display console and in the system log.
void SolidIpw::LogResult(bool success, const std::string& text, const std::string& detail)
{
  // The text goes through "%s" as an argument, so a percent sign in an operation name is printed
  // and not read as a format. A detail, when there is one, follows on its own line in both places.
  std::string line = success ? "Success: " : "Failure: ";
  line += text;
  base_ListWin_OutputLine(line.c_str());
  ERROR_lprintf("%s\n", line.c_str());
  if (!detail.empty())
  {
    base_ListWin_OutputLine(detail.c_str());
    ERROR_lprintf("%s\n", detail.c_str());
  }
}

bool SolidIpw::Calculate(PART_part* pCamInputPart, PART_part* pIpwOutputPart)
{
  DBC_REQUIRE(pIpwOutputPart != nullptr && pCamInputPart != nullptr);
  if (!pIpwOutputPart || !pCamInputPart)
    ERROR_RAISE(Modl::kErrorBadParameter, "the solid IPW needs a CAM part and an IPW part");
  // Checked before the context is switched, so this error leaves both the context and the IPW part
  // as they were.
  if (!GetInputIpw(pIpwOutputPart))
    ERROR_RAISE(kErrorSolidIpwNotFound, "Solid IPW feature not found. Was it deleted or renamed?");
  SETUP* pSetup = SETUP_ask_setup_in_part(pCamInputPart->Tag());

  Part::Context::CoreContextStateSaver saver;
  const std::string                    leaf = strippedLeaf(pCamInputPart);
  LogMessage("Start exporting operations for CAM part " + leaf + " to Solid IPW");
  // The error is held here instead of leaving the catch block directly, so that the context is
  // restored and the finish message is printed on both paths before it is thrown on.
  std::optional<Error::Exception> failure;
  try
  {
    // ApplyToolPaths and the lookups below it ask the context for the work part, so the IPW part
    // has to be made current first.
    saver.SetRootPart(pIpwOutputPart->Tag());
    ApplyToolPaths(pSetup);
  }
  catch (...)
  {
    failure = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
  }
  saver.RestoreContext();
  LogMessage("Finish exporting operations for CAM part " + leaf + " to Solid IPW");
  if (failure)
    throw *failure;
  return true;
}

void SolidIpw::ApplyToolPaths(SETUP* pSetup)
{
  DBC_REQUIRE(pSetup != nullptr);
  PART_part*      pWorkPart = Part::Context::GetCoreWorkPart();
  FEATURE_RECORD* pIpwRoot  = GetInputIpw(pWorkPart);
  DBC_REQUIRE(pIpwRoot, "SolidIpw::ApplyToolPaths() needs blank");
  // Taken before the loop so that the input feature is already in the list when the first group is
  // placed behind it. Groups made during the loop enter the list only through PostMakeSuccessor.
  InitializeOrdering(pWorkPart);
  std::vector<OPR*> operations;
  if (pSetup)
    pSetup->GetAllOperations(operations);
  // The predecessor moves on only when an operation has a group. With operations A, B and C where
  // B has no sweep and no earlier group, A is placed behind the input and C behind A.
  FEATURE_RECORD* pPredecessor = pIpwRoot;
  for (OPR* pOperation : operations)
  {
    ApplyToolPath(pOperation);
    if (FEATURE_RECORD* pGroup = FindGroupCadFeature(pOperation))
    {
      PostMakeSuccessor(pPredecessor, pGroup);
      pPredecessor = pGroup;
    }
  }
  // One update after the loop covers the whole chain, once each group has its place.
  UPDATE_do_update();
}

void SolidIpw::ApplyToolPath(OPR* pOperation)
{
  DBC_REQUIRE(pOperation != nullptr);
  const std::string name = nameOf(pOperation);
  LogMessage("Start exporting operation " + name + " to Solid IPW");
  const std::vector<tag_t> bodies = CreateSweptToolPathVolume(pOperation);
  SIPW::VERSION            version = SIPW::VERSION::V2;
  // The lookup must come before ToolPathVolume::Create: afterwards the search by operation would
  // find the new sweep instead of the earlier one. Taking the scheme from the earlier sweep lets
  // the new one be made in the way that matches it; with no earlier sweep V2 applies.
  if (FEATURE_RECORD* pEarlier = FindSweepCadFeature(pOperation))
    version = SIPW::GetBestMatchingScheme(pEarlier);
  FEATURE_RECORD* pCadFeature = ToolPathVolume::Create(
      pOperation, std::vector<unsigned>(bodies.begin(), bodies.end()), version);
  DBC_ASSERT(pCadFeature != nullptr);
  if (!pCadFeature)
  {
    // Without its sweep the operation cannot cut the stock; the next operations still can.
    LogResult(false, "Failed to generate sweep volume for operation " + name, "");
    return;
  }
  // Whether the group exists decides the path: a new group gets the sweep and a fresh extract and
  // subtraction, while an existing one has its old sweep replaced.
  FEATURE_RECORD* pCadFeatureGroup = FindGroupCadFeature(pOperation);
  if (!pCadFeatureGroup)
  {
    pCadFeatureGroup = MakeGroupCadFeature(pOperation, Part::GetPartOfObject(pCadFeature->Tag()));
    PopulateNewGroupCadFeature(pCadFeatureGroup, pCadFeature);
  }
  else
    PopulateExistingGroupCadFeature(pCadFeatureGroup, pCadFeature);
  LogMessage("Finish exporting operation " + name + " to Solid IPW");
  DBC_ENSURE(pCadFeatureGroup != nullptr);
}

// Returns the first record that passes both tests, or null. The class test alone is not enough,
// because the extract in each operation's group is an extract-body record too; the custom name
// tells the stock apart, so renaming that feature makes it unfindable.
FEATURE_RECORD* SolidIpw::GetInputIpw(PART_part* pPart)
{
  DBC_REQUIRE(pPart != nullptr);
  if (!pPart)
    return nullptr;
  for (tag_t frec = ES_cycle_frecs(pPart->Tag(), NULL_TAG); frec != NULL_TAG;
       frec = ES_cycle_frecs(pPart->Tag(), frec))
  {
    FEATURE_RECORD* pFrec = FREC_ask_frec(frec);
    DBC_ASSERT(pFrec != nullptr);
    if (!pFrec || !dynamic_cast<EXTRBDY_feature_parms*>(FREC_ask_parms_of_frec(frec)))
      continue;
    const UString name = FREC_ask_custom_name(frec);
    if (name == UString("Input Blank") || name == UString("Input IPW"))
      return pFrec;
  }
  return nullptr;
}

void SolidIpw::InitializeOrdering(PART_part* pPart)
{
  DBC_REQUIRE(pPart != nullptr);
  // Replaces the whole list. It holds plain pointers that own nothing, so it is good only while
  // those records exist and has to be built again for another part.
  m_vecOrderedFrecs = GetOrderedFrecs(pPart);
}

// The records a user browses: those no group or meta record owns, in history order.
std::vector<FEATURE_RECORD*> SolidIpw::GetOrderedFrecs(PART_part* pPart)
{
  DBC_REQUIRE(pPart != nullptr);
  std::vector<FEATURE_RECORD*> ordered;
  if (!pPart)
    return ordered;
  for (FEATURE_RECORD* record : recordsOf(FREC_ask_frecs_of_part(pPart->Tag())))
    if (FREC_ask_owner(record->Tag()) == NULL_TAG &&
        FSET_frec_ask_group_of_member(record->Tag()) == NULL_TAG)
      ordered.push_back(record);
  return ordered;
}

// Places the successor directly behind the predecessor. From [input, X] with predecessor input and
// successor G the list becomes [input, G, X]. A successor already in the list is not inserted a
// second time or moved, and the closing assertion expects it to be exactly one place behind. Only
// this list changes here, not the part's history.
void SolidIpw::PostMakeSuccessor(FEATURE_RECORD* pPredecessor, FEATURE_RECORD* pSuccessor)
{
  DBC_REQUIRE(pPredecessor != nullptr);
  DBC_REQUIRE(pSuccessor != nullptr);
  auto itPrevious = std::find(m_vecOrderedFrecs.begin(), m_vecOrderedFrecs.end(), pPredecessor);
  DBC_ASSERT(itPrevious != m_vecOrderedFrecs.end());
  if (itPrevious == m_vecOrderedFrecs.end())
    return;
  if (std::find(m_vecOrderedFrecs.begin(), m_vecOrderedFrecs.end(), pSuccessor) ==
      m_vecOrderedFrecs.end())
    m_vecOrderedFrecs.insert(itPrevious + 1, pSuccessor);
  DBC_ASSERT(std::distance(
                 std::find(m_vecOrderedFrecs.begin(), m_vecOrderedFrecs.end(), pPredecessor),
                 std::find(m_vecOrderedFrecs.begin(), m_vecOrderedFrecs.end(), pSuccessor)) == 1);
}

// Looks the operation's name up in the work part. A record that carries the name but is no feature
// group counts as not found, so the caller gets null and not a plain feature.
FEATURE_RECORD* SolidIpw::FindGroupCadFeature(const OPR* pOperation) const
{
  DBC_REQUIRE(pOperation != nullptr);
  const tag_t part  = Part::Context::GetCoreWorkPartTag();
  const tag_t group = FREC_ask_frec_from_name(part, nameOf(pOperation).c_str());
  return group != NULL_TAG && FSET_FrecIsFeatureGroup(group) ? FREC_ask_frec(group) : nullptr;
}

// The operation's latest sweep in the work part, found through the operation it sweeps, so a
// renamed operation's old group is never cut with again; else the first sweep of its group.
FEATURE_RECORD* SolidIpw::FindSweepCadFeature(const OPR* pOperation) const
{
  DBC_REQUIRE(pOperation != nullptr);
  FEATURE_RECORD* found = nullptr;
  // The loop runs to the end on purpose, so a later match overwrites an earlier one: with matches
  // at positions 2 and 5, the record at 5 is returned.
  for (FEATURE_RECORD* record :
       recordsOf(FREC_ask_frecs_of_part(Part::Context::GetCoreWorkPartTag())))
    if (const auto* parms = dynamic_cast<const ToolPathVolume*>(record->Parms()))
      if (parms->m_operation == pOperation->Tag())
        found = record;
  if (found)
    return found;
  FEATURE_RECORD* pGroup = FindGroupCadFeature(pOperation);
  return pGroup ? GetToolSweepFeature(pGroup) : nullptr;
}

FEATURE_RECORD* SolidIpw::GetFeatureWithParmsOfClass(FEATURE_RECORD* pFeatureGroup,
                                                     int             classId) const
{
  DBC_REQUIRE(pFeatureGroup != nullptr);
  DBC_REQUIRE(pFeatureGroup && FSET_FrecIsFeatureGroup(pFeatureGroup->Tag()));
  if (!pFeatureGroup)
    return nullptr;
  // The first member of the class wins, in the order the group lists its members; null means that
  // the group has none.
  for (FEATURE_RECORD* member : recordsOf(FSET_GetMembersOfFeatureSet(pFeatureGroup->Tag())))
  {
    const FEATURE_PARMS* pFtrParams = member->Parms();
    DBC_ASSERT(pFtrParams != nullptr);
    if (pFtrParams && pFtrParams->IsOfClass(classId))
      return member;
  }
  return nullptr;
}

FEATURE_RECORD* SolidIpw::GetToolSweepFeature(FEATURE_RECORD* pFeatureGroup) const
{
  return GetFeatureWithParmsOfClass(pFeatureGroup, ToolPathVolume::ThisClassId);
}

FEATURE_RECORD* SolidIpw::GetSubtractFeature(FEATURE_RECORD* pFeatureGroup) const
{
  return GetFeatureWithParmsOfClass(pFeatureGroup, ModlFeature::BooleanParameters::ThisClassId);
}

// The kernel bodies the operation's tool sweeps, as bodies of the work part, made on the tool
// sweeps' own layer.
std::vector<tag_t> SolidIpw::CreateSweptToolPathVolume(OPR* pOperation)
{
  VolumeFactory* pVolumeFactory = VolumeFactory::GetInstance();
  DBC_REQUIRE(pVolumeFactory != nullptr,
              "CreateSweptPathVolume() - unable to create the volume factory.");
  std::vector<tag_t> bodies;
  if (!pVolumeFactory)
    return bodies;
  // The work layer is pushed for the time of the sweep only, and popped on the normal and on the
  // throwing path alike; a missed pop would leave later objects on the sweep layer.
  LAYER_push_work_layer_quiet(kToolSweepLayer);
  try
  {
    const tag_t part = Part::Context::GetCoreWorkPartTag();
    // A zero body, or one that cannot be assigned to the work part, is left out and the rest are
    // kept. The result can therefore be empty.
    for (int body : pVolumeFactory->CreateVolumes(pOperation))
      if (body != 0 && Kernel::SetBodyPart(static_cast<tag_t>(body), part) == 0)
        bodies.push_back(static_cast<tag_t>(body));
  }
  catch (...)
  {
    LAYER_pop_work_layer_quiet();
    throw;
  }
  LAYER_pop_work_layer_quiet();
  return bodies;
}

FEATURE_RECORD* SolidIpw::MakeGroupCadFeature(const OPR* pOperation, PART_part* pPart)
{
  DBC_REQUIRE(pOperation != nullptr);
  DBC_REQUIRE(pPart != nullptr);
  // The group starts without members and takes the operation's name, by which later runs find it.
  return FREC_ask_frec(
      FSET_create_fset(pPart->Tag(), nullptr, 0, 1, pOperation->GetUserObjectName()));
}

void SolidIpw::PopulateNewGroupCadFeature(FEATURE_RECORD* pFtrSetOper,
                                          FEATURE_RECORD* pToolPathSweepFeature)
{
  DBC_REQUIRE(pFtrSetOper != nullptr);
  DBC_REQUIRE(pToolPathSweepFeature != nullptr);
  // The sweep goes in first, ahead of the extract and the subtraction that are built from it.
  FSET_append_members(pFtrSetOper->Tag(), {pToolPathSweepFeature->Tag()}, true, true, true);
  PopulateExistingGroupCadFeatureAsNew(pFtrSetOper, pToolPathSweepFeature);
}

// Gives a group that already holds its sweep the other two features. The stock comes from the
// input feature of the sweep's own part. If the sweep has no bodies the group is left with the
// sweep alone.
void SolidIpw::PopulateExistingGroupCadFeatureAsNew(FEATURE_RECORD* pFtrSetOper,
                                                    FEATURE_RECORD* pToolPathSweepFeature)
{
  DBC_REQUIRE(pFtrSetOper != nullptr);
  DBC_REQUIRE(pToolPathSweepFeature != nullptr);
  PART_part*      part  = Part::GetPartOfObject(pToolPathSweepFeature->Tag());
  FEATURE_RECORD* input = GetInputIpw(part);
  DBC_REQUIRE(input, "SolidIpw::PopulateNewGroupCadFeature() needs blank");
  const std::vector<tag_t> bodies = SIPW::GetBodiesOfFeature(pToolPathSweepFeature);
  if (bodies.empty() || !input)
    return;
  tag_t     extract = NULL_TAG;
  // The subtraction uses this extract as its tool, not the sweep itself, so the sweep's bodies are
  // not the ones handed to the Boolean.
  const int nError  = EXTRBDY_create_frec(part->Tag(), bodies, &extract);
  DBC_ASSERT(nError == 0 && extract != NULL_TAG);
  if (nError != 0 || extract == NULL_TAG)
  {
    // Nothing to cut with: the group keeps its sweep and the stock stays as it is.
    LogResult(false, "Failed to extract the tool sweep of group " + pFtrSetOper->GetUserObjectName().str(),
              ERROR_decode(nError) ? ERROR_decode(nError) : "");
    return;
  }
  std::vector<FEATURE_RECORD*> extracts{FREC_ask_frec(extract)};
  // The part is updated before the extract's body references are read for the subtraction below.
  MODL_update_part(part->Tag());
  // A second subtraction would go unnoticed later, since GetSubtractFeature returns only the first
  // it meets.
  DBC_ASSERT(GetSubtractFeature(pFtrSetOper) == nullptr);
  FEATURE_RECORD* subtract =
      CreateSubtractFeature(GetBrefsFromFeatures(extracts), GetBrefsFromFeatures({input}));
  // The extract joins the group even when there is no subtraction, as when the sweep misses the
  // stock.
  std::vector<FEATURE_RECORD*> added = extracts;
  if (subtract)
    added.push_back(subtract);
  FSET_append_members(pFtrSetOper->Tag(), tagsOf(added), true, true, true);
}

// Gathers the body references of all the features into one flat list, passing over null features
// and null tags. An empty list is a valid result, which CreateSubtractFeature answers with null.
std::vector<tag_t> SolidIpw::GetBrefsFromFeatures(const std::vector<FEATURE_RECORD*>& features)
{
  std::vector<tag_t> brefs;
  for (const FEATURE_RECORD* feature : features)
    if (feature)
      for (tag_t bref : FREC_ask_brefs(feature->Tag()))
        if (bref != NULL_TAG)
          brefs.push_back(bref);
  return brefs;
}

FEATURE_RECORD* SolidIpw::CreateSubtractFeature(const std::vector<tag_t>& tools,
                                                const std::vector<tag_t>& targets)
{
  if (tools.empty() || targets.empty())
    return nullptr;
  const auto [clashingTools, clashingTargets] = SelectClashingToolsAndTargets(tools, targets);
  if (clashingTools.empty() || clashingTargets.empty())
    return nullptr; // the sweep misses the stock: nothing to cut
  const tag_t part = PART_ask_part_of_object(clashingTargets.front());
  // Two nested marks separate two kinds of failure. Undoing to the inner one takes back a failed
  // build but keeps the record; undoing to the outer one removes the record as well.
  UNDO_mark_t outer = 0;
  UNDO_KT_set_mark("Subtract Tool Sweep", UNDO_visible, &outer);
  FEATURE_RECORD* record = nullptr;
  try
  {
    const tag_t frec = ModlFeature::CreateBooleanFeature(
        part, ModlFeature::BooleanParameters::kSubtract, clashingTargets.front(), clashingTools,
        true);
    record = FREC_ask_frec(frec);
    UNDO_mark_t inner = 0;
    UNDO_KT_set_mark("Subtract Tool Sweep - Apply", UNDO_visible, &inner);
    try
    {
      CM_create_frec_mbf(frec, 0, nullptr);
    }
    catch (const Error::Exception& error)
    {
      UNDO_KT_undo_to_mark(inner);
      error.Report();
      // The record stays in its group, unbuilt; the stock lacks this cut, which the user is told.
      LogResult(false, "Subtract Tool Sweep was not built", error.message());
    }
    // Reached after a successful build and after a reported one that failed, so the inner mark is
    // gone before the update. An error in the update itself goes to the outer handler.
    UNDO_KT_delete_to_mark(inner);
    UPDATE_do_update();
  }
  catch (const Error::Exception& error)
  {
    // The undo code is kept until the mark is deleted, so the mark does not stay behind when a
    // failed undo is raised as an error.
    const int undone = UNDO_KT_undo_to_mark(outer);
    UNDO_KT_delete_to_mark(outer);
    if (undone != 0)
      ERROR_RAISE(undone, "Undo error");
    error.Report();
    return nullptr;
  }
  UNDO_KT_delete_to_mark(outer);
  return record;
}

// Reduces tools and targets to the body references that really overlap. The references are turned
// into kernel bodies, the kernel tests all of them in one call, and the hits are mapped back to
// references. Both results are free of duplicates, and both are empty when nothing overlaps.
std::pair<std::vector<tag_t>, std::vector<tag_t>>
SolidIpw::SelectClashingToolsAndTargets(const std::vector<tag_t>& tools,
                                        const std::vector<tag_t>& targets)
{
  DBC_REQUIRE(!tools.empty());
  DBC_REQUIRE(!targets.empty());
  // Kernel bodies with the body reference each stands for.
  auto bodiesOf = [](const std::vector<tag_t>& brefs)
  {
    // One reference may stand for several bodies, so each body is paired with its reference to
    // allow the way back.
    std::vector<std::pair<tag_t, tag_t>> bodies;
    for (tag_t bref : brefs)
      for (tag_t body : FREC_ask_body_eids(bref))
        if (body != NULL_TAG)
          bodies.emplace_back(VK_ask_ptag_of_kt_eid(body), bref);
    return bodies;
  };
  const auto toolBodies   = bodiesOf(tools);
  const auto targetBodies = bodiesOf(targets);
  // Being a set, it merges repeated hits: (T1,S), (T1,S) and (T2,S) leave two pairs, which give
  // the tools T1 and T2 and the single target S.
  std::set<std::pair<tag_t, tag_t>> pairs; // (tool bref, target bref)
  std::vector<QB_TOPOL_t>           targetTopols, toolTopols;
  for (const auto& [body, bref] : targetBodies)
    targetTopols.push_back(body);
  for (const auto& [body, bref] : toolBodies)
    toolTopols.push_back(body);
  QB_TOPOL_clash_o_t options{};
  options.o_t_version      = 2;
  // Containment counts as a clash, since a tool body lying wholly inside the stock still removes
  // material. Abutting pairs are reported too, but the type test below drops them: mere contact
  // cuts nothing.
  options.find_containment = 1;
  options.find_abutting    = 1;
  int               count   = 0;
  QB_TOPOL_clash_t* clashes = nullptr;
  // With no bodies on one side the kernel is not called; the code stays 0 and the count 0, so the
  // result is empty and not the all-pairs fallback.
  const int code =
      targetTopols.empty() || toolTopols.empty()
          ? 0
          : QB_TOPOL_clash(static_cast<int>(targetTopols.size()), targetTopols.data(),
                           QB_ENTITY_null, static_cast<int>(toolTopols.size()), toolTopols.data(),
                           QB_ENTITY_null, &options, &count, &clashes);
  auto brefOf = [](const std::vector<std::pair<tag_t, tag_t>>& bodies, tag_t topol)
  {
    // A hit may name a face or a body. The body starts out as the topology itself, and the loop
    // compares against both values, so a hit that is already a body is still matched.
    QB_BODY_t body = topol;
    QB_FACE_ask_body(topol, &body);
    for (const auto& [b, bref] : bodies)
      if (b == body || b == topol)
        return bref;
    return tag_t(NULL_TAG);
  };
  if (code != 0)
  {
    // A clash test that fails cannot rule a pair out: every tool may cut every target.
    for (const auto& [tb, tool] : toolBodies)
      for (const auto& [gb, target] : targetBodies)
        pairs.insert({tool, target});
  }
  else
    for (int i = 0; i < count; ++i)
      if (clashes[i].type == QB_TOPOL_clash_a_in_b || clashes[i].type == QB_TOPOL_clash_b_in_a ||
          clashes[i].type == QB_TOPOL_clash_interfere)
      {
        const tag_t tool   = brefOf(toolBodies, clashes[i].tool);
        const tag_t target = brefOf(targetBodies, clashes[i].target);
        // A hit that leads back to no listed body is passed over, so no null tag reaches the
        // Boolean.
        if (tool != NULL_TAG && target != NULL_TAG)
          pairs.insert({tool, target});
      }
  // The clash array comes from the kernel and is released with its own free function, after the
  // last read of it.
  if (clashes)
    QB_MEMORY_free(clashes);
  std::vector<tag_t> clashingTools, clashingTargets;
  // The pairs are split into two lists, and which tool met which target is lost. Tools come out in
  // ascending tag order because the set is sorted, targets in the order they are first met.
  for (const auto& [tool, target] : pairs)
  {
    if (std::find(clashingTools.begin(), clashingTools.end(), tool) == clashingTools.end())
      clashingTools.push_back(tool);
    if (std::find(clashingTargets.begin(), clashingTargets.end(), target) == clashingTargets.end())
      clashingTargets.push_back(target);
  }
  return {clashingTools, clashingTargets};
}
} // namespace Vorn::Cam
