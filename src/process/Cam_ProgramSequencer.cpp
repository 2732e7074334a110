// Filing operations into program groups: the driver shared by every sequencer, the searches for a
// group of a name from the operation before, and the sequencer of the feature process generation.
#include "process/Cam_ProgramSequencer.h"

#include "process/Cam_FeatureProcessGeneration.h"
#include "process/Cam_ProcessGeneration.h"
#include "process/Cam_ReOrderProgramSequencer.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "foundation/Cam_FeatureUtils.h"
#include "om/ObjectStore.h"
#include "sys/Assert.h"

#include <algorithm>
#include <cctype>
#include <set>

// A contract check of the sequencers, reported by the text the host knows it by.
#define SEQUENCER_CHECK(cond, text)                                                                \
  (::MACH__checking_level < 1 || static_cast<bool>(cond) ||                                        \
   ::Vorn::System::Assert::Failed(__FILE__, __LINE__, text))

namespace Vorn::Cam
{
namespace
{
constexpr int kOperationKind = 4;

std::string lower(std::string text)
{
  // Folds byte by byte, so a multi-byte UTF-8 letter is not folded as one character. The unsigned
  // char parameter matters: std::tolower is undefined for the negative values a plain char can
  // hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The order of this list carries meaning: IsSuccessor reads program order from it, and
// FindMatchingOffspring takes the first match in it.
std::vector<PARAM*> objectsOfClass(NCTASK* program, int classId)
{
  std::vector<PARAM*> found;
  FeatureUtils::GetObjectsOfType(program, {classId}, false, true, false, found);
  return found;
}
} // namespace

// ---- construction ----

ProgramSequencer::ProgramSequencer()
{
  // The root is resolved once, at construction, by SETUP calls that take no setup argument.
  // MF_reorder_operations therefore sets the current setup before it calls Create.
  SetTaskRoot(nullptr);
}

ProgramSequencer* ProgramSequencer::Create(FeatureProcessGeneration* generation,
                                           ProcessGeneration*        processGeneration)
{
  return new ProcessGenerationSequencer(generation, processGeneration);
}

ProgramSequencer* ProgramSequencer::Create(const std::vector<OPR*>& operations)
{
  return new ReOrderProgramSequencer(operations);
}

void ProgramSequencer::SetTaskRoot(NCTASK* task)
{
  m_pSequenceRoot = task ? task : GetDefaultTaskRoot();
}

NCTASK* ProgramSequencer::GetDefaultTaskRoot() const
{
  NCGRP* root = SETUP_ask_task_root();
  if (!root)
    return nullptr;
  // With exactly two members, the one that is not the null task becomes the root, so operations
  // are not filed under the null task. If neither is the null task, the second is taken; with any
  // other number of members the view's root itself serves.
  const std::vector<PARAM*> members = root->ask_member_list();
  if (members.size() == 2)
  {
    if (members[1] == SETUP_ask_task_null())
      return dynamic_cast<NCTASK*>(members[0]);
    return dynamic_cast<NCTASK*>(members[1]);
  }
  return dynamic_cast<NCTASK*>(root);
}

// ---- program parents ----

NCTASK* ProgramSequencer::ProgramParent(const PARAM* object)
{
  if (!object)
    return nullptr;
  return dynamic_cast<NCTASK*>(object->ask_nth_parent(object->ask_num_parents() > 1 ? 1 : 0));
}

NCTASK* ProgramSequencer::CurrentProgramGroup(const OPR* operation)
{
  if (!operation)
    return nullptr;
  // Asks for the parent slot of the program view by name of the view, where ProgramParent goes by
  // the number of parents. A negative slot means the operation has no parent in that view.
  const int slot = operation->ask_parent_index_of_view(SETUP_program_view);
  return slot < 0 ? nullptr : dynamic_cast<NCTASK*>(operation->ask_nth_parent(slot));
}

// ---- the driver ----

bool ProgramSequencer::Generate()
{
  if (!m_pSequenceRoot)
    return true;
  // All sequences, with their group names, are collected before the first operation moves. The
  // re-ordering reads each name from the group an operation sits in, so collecting during the
  // moves could pick up changed groups.
  for (const Sequence& sequence : CollectSequences())
  {
    // Order is kept within one sequence only; the first operation of the next one starts without a
    // predecessor.
    OPR* pPredecessor = nullptr;
    for (const auto& [pOperation, strProgramGroupName] : sequence)
    {
      ERROR_ASSERT(pOperation != nullptr);
      ERROR_ASSERT(!strProgramGroupName.empty());
      // A skipped operation does not become the predecessor either. With sequences A, B and B, C,
      // the second skips B and files C as if it came first. The list lives as long as the
      // sequencer, so a second Generate does not file the same operations again.
      if (!pOperation || std::find(m_filed.begin(), m_filed.end(), pOperation) != m_filed.end())
        continue;
      m_filed.push_back(pOperation);
      NCTASK* pProgramGroup =
          RetrieveProgramGroup(m_pSequenceRoot, pPredecessor, strProgramGroupName);
      // When no group is found or made, the operation still gets a place, directly in the sequence
      // root.
      if (!pProgramGroup)
        pProgramGroup = m_pSequenceRoot;
      ERROR_ASSERT(pProgramGroup != nullptr);

      // An operation in another group is put into the wanted one. One already there moves only if
      // it does not come after its predecessor. Following need not be immediate: in a group
      // holding A, X, B, the sequence A, B leaves all three where they are.
      if (CurrentProgramGroup(pOperation) != pProgramGroup)
        pProgramGroup->insert(nullptr, pOperation);
      else if (pPredecessor && !IsSuccessor(m_pSequenceRoot, pPredecessor, pOperation))
      {
        SEQUENCER_CHECK(pProgramGroup->is_in_extended_list(pPredecessor),
                        "pProgramGroup->is_in_extended_list( pPredecessor )");
        MakeSuccessor(pProgramGroup, pPredecessor, pOperation);
      }
      else if (!pPredecessor)
      {
        // The first operation of a sequence that covers every operation below the root leads
        // its group.
        if (pProgramGroup->ask_next_obj_in_list(NCGRP_member_operation, nullptr) != pOperation &&
            GetOperations(m_pSequenceRoot).size() == sequence.size())
          pProgramGroup->append(
              pProgramGroup == SETUP_ask_task_root() ? SETUP_ask_task_null() : nullptr, pOperation);
      }
      // With checking off, the macro stops before it evaluates the condition, so this listing of
      // all operations costs nothing then. For the same reason the condition must not do work the
      // filing depends on.
      SEQUENCER_CHECK(
          pPredecessor == nullptr || IsSuccessor(m_pSequenceRoot, pPredecessor, pOperation),
          "pPredecessor == nullptr || this->IsSuccessor( m_pSequenceRoot, pPredecessor, "
          "pOperation )");
      pPredecessor = pOperation;
    }
  }
  return true;
}

// ---- searches ----

NCTASK* ProgramSequencer::RetrieveProgramGroup(NCTASK* pSequenceRoot, OPR* pPredecessor,
                                               const std::string& strProgramGroupName)
{
  NCTASK* found = nullptr;
  // The enclosing groups come first, so neighbours with the same group name share a group. Only
  // groups after the predecessor are tried next: with MILL before DRILL and the predecessor in
  // DRILL, a request for MILL passes over the earlier MILL and leads to a new group, because
  // reusing it would break the order.
  if (pPredecessor)
  {
    found = FindMatchingAncestor(pSequenceRoot, pPredecessor, strProgramGroupName);
    if (!found)
      found = FindMatchingSuccessor(pSequenceRoot, pPredecessor, strProgramGroupName);
  }
  else
    found = FindMatchingOffspring(pSequenceRoot, strProgramGroupName);
  if (found)
    return found;
  NCTASK* pProgramGroup =
      CreateSuccessorProgramGroup(pSequenceRoot, pPredecessor, strProgramGroupName);
  // A new group must be the one the same search now finds, which tests both its name and its
  // position. If none was made, the search and the result are both null and the check holds.
  SEQUENCER_CHECK((pPredecessor != nullptr
                       ? FindMatchingSuccessor(pSequenceRoot, pPredecessor, strProgramGroupName)
                       : FindMatchingOffspring(pSequenceRoot, strProgramGroupName)) ==
                      pProgramGroup,
                  "( pPredecessor != nullptr ? this->FindMatchingSuccessor( pSequenceRoot, "
                  "pPredecessor, strProgramGroupName) : this->FindMatchingOffspring( "
                  "pSequenceRoot, strProgramGroupName ) ) == pProgramGroup");
  return pProgramGroup;
}

bool ProgramSequencer::MatchesName(const NCTASK* pTask, const std::string& strProgramGroupName,
                                   bool exact) const
{
  // An empty name has to be refused here, because as a prefix it would match every group.
  if (!System::Assert::Always(pTask != nullptr && !strProgramGroupName.empty(), __FILE__, __LINE__,
                              "pTask != nullptr && !strProgramGroupName.empty( )"))
    return false;
  const std::string name = lower(pTask->GetName().utf8());
  const std::string want = lower(strProgramGroupName);
  // The prefix test is one-way: "drill" finds "drill_1" and also "drilling", while a group called
  // "dr" does not match "drill".
  return exact ? name == want : name.compare(0, want.size(), want) == 0;
}

NCTASK* ProgramSequencer::FindMatchingAncestor(NCTASK* root, PARAM* pChild,
                                               const std::string& name) const
{
  ERROR_ASSERT(pChild != nullptr);
  // Goes outwards from the nearest group and accepts a prefix match at once. The root is compared
  // before the loop stops at it, so it can be the answer itself; nothing above it is looked at.
  for (NCTASK* ancestor = ProgramParent(pChild); ancestor; ancestor = ProgramParent(ancestor))
  {
    if (MatchesName(ancestor, name, false))
      return ancestor;
    if (ancestor == root)
      return nullptr;
  }
  return nullptr;
}

NCTASK* ProgramSequencer::FindMatchingOffspring(NCTASK* root, const std::string& name) const
{
  // Two passes let an exact name win over an earlier prefix match: in the list DRILL_1, DRILL the
  // name "DRILL" gives the second. The list starts with root, so root can match too. The static
  // casts rely on GetTasks collecting NCTASK objects only.
  const std::vector<PARAM*> tasks = GetTasks(root);
  for (PARAM* task : tasks)
    if (MatchesName(static_cast<NCTASK*>(task), name, true))
      return static_cast<NCTASK*>(task);
  for (PARAM* task : tasks)
    if (MatchesName(static_cast<NCTASK*>(task), name, false))
      return static_cast<NCTASK*>(task);
  return nullptr;
}

NCTASK* ProgramSequencer::FindMatchingSuccessor(NCTASK* root, OPR* pPredecessor,
                                                const std::string& name) const
{
  ERROR_ASSERT(pPredecessor != nullptr);
  PARAM* current = pPredecessor;
  // Each pass searches the groups that follow current in its parent, subgroups included, then
  // climbs one level. From an operation in G1, with G1, G2, G3 below the root, it tries later
  // groups inside G1, then G2, then G3. A prefix match in G2 wins over an exact one in G3, since
  // each group is searched completely before the next.
  while (current)
  {
    NCTASK* parent = ProgramParent(current);
    if (!parent)
      return nullptr;
    for (auto* member =
             dynamic_cast<NCTASK*>(parent->ask_next_obj_in_list(NCGRP_member_group, current));
         member;
         member = dynamic_cast<NCTASK*>(parent->ask_next_obj_in_list(NCGRP_member_group, member)))
      if (NCTASK* found = FindMatchingOffspring(member, name))
        return found;
    // Tested after the members of root have been searched, so the groups directly below it still
    // count but its own neighbours do not.
    if (parent == root)
      return nullptr;
    current = parent;
  }
  return nullptr;
}

bool ProgramSequencer::IsSuccessor(NCTASK* pRoot, OPR* pPredecessor, OPR* pSuccessor) const
{
  // Bad arguments answer true, so Generate leaves the operation where it is and does not try to
  // move it behind a predecessor outside the root.
  if (!System::Assert::Always(
          pRoot != nullptr && pPredecessor != nullptr && pSuccessor != nullptr &&
              pRoot->is_in_extended_list(pPredecessor) && pRoot->is_in_extended_list(pSuccessor),
          __FILE__, __LINE__,
          "pRoot != nullptr && pPredecessor != nullptr && pSuccessor != nullptr "
          "&& pRoot->is_in_extended_list( pPredecessor ) && "
          "pRoot->is_in_extended_list( pSuccessor )"))
    return true;
  // Compares positions in the list of all operations below the root, so the two may sit in
  // different groups. The search starts one past the predecessor, which is valid only because the
  // end was ruled out first.
  const std::vector<PARAM*> operations = GetOperations(pRoot);
  const auto                first = std::find(operations.begin(), operations.end(), pPredecessor);
  return first != operations.end() &&
         std::find(first + 1, operations.end(), pSuccessor) != operations.end();
}

void ProgramSequencer::MakeSuccessor(NCTASK* pProgramGroup, OPR* pPredecessor, OPR* pSuccessor)
{
  if (ERROR_NEVER(pPredecessor == nullptr))
    return;
  ERROR_ASSERT(pProgramGroup != nullptr);
  ERROR_ASSERT(pSuccessor != nullptr);
  SEQUENCER_CHECK(pProgramGroup->is_in_extended_list(pPredecessor),
                  "pProgramGroup->is_in_extended_list( pPredecessor )");
  if (!pProgramGroup || !pSuccessor)
    return;
  // The anchor for append is a direct member of the group. If the predecessor sits deeper, the
  // subgroup that contains it is used: with P inside subgroup S of the group, the operation goes
  // after S.
  PARAM* pPredecessorParam = nullptr;
  if (CurrentProgramGroup(pPredecessor) == pProgramGroup)
    pPredecessorParam = pPredecessor;
  else
    for (PARAM* member = pProgramGroup->ask_next_obj_in_list(NCGRP_member_group, nullptr);
         member && dynamic_cast<NCGRP*>(member);
         member = pProgramGroup->ask_next_obj_in_list(NCGRP_member_group, member))
      if (static_cast<NCGRP*>(member)->is_in_extended_list(pPredecessor))
      {
        pPredecessorParam = member;
        break;
      }
  ERROR_ASSERT(pPredecessorParam != nullptr);
  pProgramGroup->append(pPredecessorParam, pSuccessor);
}

std::vector<PARAM*> ProgramSequencer::GetTasks(NCTASK* pProgram) const
{
  if (!ERROR_ALWAYS(pProgram != nullptr))
    return {};
  // The program goes first so that searches try it before the groups below it; the comparison in
  // the loop keeps it from appearing twice.
  std::vector<PARAM*> tasks{pProgram};
  for (PARAM* task : objectsOfClass(pProgram, NCTASK::ThisClassId))
    if (task != pProgram)
      tasks.push_back(task);
  return tasks;
}

std::vector<PARAM*> ProgramSequencer::GetOperations(NCTASK* pProgram) const
{
  if (!ERROR_ALWAYS(pProgram != nullptr))
    return {};
  return objectsOfClass(pProgram, OPR::ThisClassId);
}

// ---- the feature process generation's sequencer ----

ProcessGenerationSequencer::ProcessGenerationSequencer(FeatureProcessGeneration* generation,
                                                       ProcessGeneration*        processGeneration)
    : m_generation(generation), m_processGeneration(processGeneration)
{
}

std::vector<ProgramSequencer::Sequence> ProcessGenerationSequencer::CollectSequences()
{
  std::vector<Sequence>         sequences;
  ProcessGeneration::StringList sets;
  // Without operation sets the list stays empty, and Generate then changes nothing and still
  // answers true.
  if (!m_generation || !m_processGeneration || !m_processGeneration->GetOperationSets(sets))
    return sequences;
  const std::map<tag_t, std::string>& created = m_generation->CreatedOperations();
  for (const std::string& set : sets)
  {
    ProcessGeneration::StringList names;
    if (!m_processGeneration->GetOperationSetOperations(set, names) || names.empty())
      continue;
    Sequence sequence;
    for (const std::string& name : names)
    {
      // The map is keyed by tag, so the rule name is found by a linear search over the values. If
      // two operations carry the same name, the one with the lower tag is taken.
      const auto it        = std::find_if(created.begin(), created.end(),
                                          [&](const auto& entry) { return entry.second == name; });
      OPR*       operation = it == created.end() ? nullptr : OM::TagToTypedPointer<OPR>(it->first);
      // Names without a created operation drop out and their neighbours close up: A, B, C with no
      // operation for B becomes A, C.
      if (operation)
        sequence.emplace_back(operation, GetProgramGroupName(operation, name));
    }
    if (!sequence.empty())
      sequences.push_back(std::move(sequence));
  }
  return sequences;
}

std::string ProcessGenerationSequencer::GetProgramGroupName(const OPR*         operation,
                                                            const std::string& ruleOperation)
{
  std::string name;
  if (m_processGeneration->GetStringParameter(kOperationKind, ruleOperation.c_str(),
                                              "PROGRAM_ORDER_GROUP", name))
    return name;
  // The null task does not count as a group here; its name would otherwise be taken as the program
  // group to file into.
  if (NCTASK* group = CurrentProgramGroup(operation);
      group && static_cast<const NCGRP*>(group) != SETUP_ask_task_null())
    return group->GetName().utf8();
  std::string className;
  if (!m_processGeneration->GetObjectClass(kOperationKind, ruleOperation.c_str(), className))
    return std::string();
  // Cuts at the first dot only: "hole_making.DRILLING" gives "DRILLING", and "a.b.c" gives "b.c".
  const std::size_t dot = className.find('.');
  return dot == std::string::npos ? className : className.substr(dot + 1);
}

NCTASK* ProcessGenerationSequencer::CreateProgramGroup(NCTASK* parent, const std::string& name)
{
  if (!parent || !m_generation)
    return nullptr;
  PARAM* made =
      m_generation->CreateObjectFromTemplate(NCTASK::ThisClassId, "hole_making", "PROGRAM", name);
  auto* group = dynamic_cast<NCTASK*>(made);
  if (!group)
  {
    // An object that is no program group is deleted here, as the null result gives the caller no
    // way to reach it.
    if (made)
      OM_delete_object(made);
    return nullptr;
  }
  char reason[NCGRP_reason_length] = {};
  // Acceptance is asked before the insert, so a refused group is deleted without ever becoming a
  // member. The caller sees null and falls back to the sequence root.
  if (!parent->can_accept_object(group, reason))
  {
    OM_delete_object(group);
    return nullptr;
  }
  parent->insert(nullptr, group);
  return group;
}

NCTASK* ProcessGenerationSequencer::CreateSuccessorProgramGroup(NCTASK*            root, OPR*,
                                                                const std::string& name)
{
  // The predecessor plays no part: the group goes directly below the root, and the check in
  // RetrieveProgramGroup reports if the search from the predecessor does not find it.
  return CreateProgramGroup(root, name);
}
} // namespace Vorn::Cam
