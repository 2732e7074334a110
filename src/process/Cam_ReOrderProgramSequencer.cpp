// Re-filing existing operations in a given order: each keeps the name of its program group, and a
// group the order needs after a later one is a copy of the group of that name.
#include "process/Cam_ReOrderProgramSequencer.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "foundation/Cam_FeatureUtils.h"
#include "part/Part.h"
#include "sys/Assert.h"

// A contract check of the re-ordering, reported by the text the host knows it by.
#define REORDER_CHECK(cond, text)                                                                  \
  (::MACH__checking_level < 1 || static_cast<bool>(cond) ||                                        \
   ::Vorn::System::Assert::Failed(__FILE__, __LINE__, text))

namespace Vorn::Cam
{
namespace
{
// The template type and subtype a group was made from.
constexpr int kTemplateIndexes[] = {106, 105};
} // namespace

ReOrderProgramSequencer::ReOrderProgramSequencer(std::vector<OPR*> operations)
    : m_operations(std::move(operations))
{
}

std::vector<ProgramSequencer::Sequence> ReOrderProgramSequencer::CollectSequences()
{
  if (m_operations.empty())
    return {};
  Sequence sequence;
  for (OPR* operation : m_operations)
  {
    NCTASK* pTask = CurrentProgramGroup(operation);
    ERROR_ASSERT(pTask != nullptr);
    const std::string strTask = pTask ? pTask->GetName().utf8() : std::string();
    ERROR_ASSERT(!strTask.empty());
    sequence.emplace_back(operation, strTask);
  }
  return {sequence};
}

NCTASK* ReOrderProgramSequencer::CreateProgramGroup(NCTASK* pRoot, const std::string& strName)
{
  REORDER_CHECK(!strName.empty(), "!strName.empty( )");
  ERROR_ASSERT(pRoot != nullptr);
  if (!pRoot || strName.empty())
    return nullptr;
  SETUP* pSetup = FeatureUtils::GetSetup(Part::GetPartOfObject(pRoot->Tag()));
  ERROR_ASSERT(pSetup != nullptr);
  if (!pSetup)
    return nullptr;
  NCGRP* programs = pSetup->ask_root(SETUP_program_view);
  auto*  named =
      programs ? dynamic_cast<NCTASK*>(programs->ask_object_of_name(strName.c_str())) : nullptr;
  return named ? DuplicateProgramGroup(named) : nullptr;
}

NCTASK* ReOrderProgramSequencer::DuplicateProgramGroup(NCTASK* pTemplate)
{
  ERROR_ASSERT(pTemplate != nullptr);
  if (!pTemplate)
    return nullptr;
  auto* pResult = dynamic_cast<NCTASK*>(pTemplate->create_dup_and_name(nullptr));
  ERROR_ASSERT(pResult != nullptr);
  if (!pResult)
    return nullptr;
  for (int index : kTemplateIndexes)
  {
    UString value;
    if (pTemplate->HasIndex(index) && pTemplate->ask_string_value(index, &value))
      pResult->set_string_value(index, value);
  }
  if (auto* pParent = dynamic_cast<NCGRP*>(pTemplate->ask_nth_parent(0)))
  {
    ERROR_ASSERT(pParent->GetNumMembers() > 0);
    const std::vector<PARAM*> members = pParent->ask_member_list();
    pParent->append(members.empty() ? nullptr : members.back(), pResult);
  }
  pResult->init_template_data(pTemplate);
  return pResult;
}

NCTASK* ReOrderProgramSequencer::CreateSuccessorProgramGroup(NCTASK* pParent, OPR* pPredecessor,
                                                             const std::string& strName)
{
  ERROR_ASSERT(pParent != nullptr);
  REORDER_CHECK(pPredecessor == nullptr || pParent->is_in_extended_list(pPredecessor),
                "pPredecessor == nullptr || pParent->is_in_extended_list( pPredecessor )");
  REORDER_CHECK(!strName.empty(), "!strName.empty( )");
  NCTASK* group = CreateProgramGroup(pParent, strName);
  if (!group || !pPredecessor || FindMatchingSuccessor(pParent, pPredecessor, strName) == group)
    return group;
  // Copies of the enclosing groups, one level further out each pass, until the new group comes
  // after the predecessor.
  PARAM* current = group;
  while (current)
  {
    auto* parent = dynamic_cast<NCTASK*>(current->ask_nth_parent(0));
    if (!parent)
      break;
    NCTASK* copy = DuplicateProgramGroup(parent);
    if (!copy)
      break;
    copy->insert(nullptr, current);
    if (FindMatchingSuccessor(pParent, pPredecessor, strName) == group)
      break;
    current = parent;
  }
  return group;
}
} // namespace Vorn::Cam
