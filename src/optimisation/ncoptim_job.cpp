// The host program's optimize job: operations of a part's setup grouped into an optimize-traverse
// group, which then generates their combined path, and the listing of a part's groups.
#include "cam/CamNames.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "foundation/Cam_IFeature.h"
#include "om/ObjectStore.h"
#include "optimisation/NCOPTIM_trav.h"
#include "optimisation/ncoptim.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Vorn::NCOPTIM_trav;
using Vorn::UString;

bool isHoleMaking(const OPR* operation)
{
  return operation &&
         (operation->ClassId() == HMOP::ThisClassId ||
          operation->ClassId() == PMOP_fb::ThisClassId || NCOPTIM_trav::IsNewOprType(operation));
}

void writeMessage(char* message, int size, const std::string& text)
{
  if (message && size > 0)
    std::snprintf(message, static_cast<std::size_t>(size), "%s", text.c_str());
}

// Each run of consecutive hole-making operations of one program group with one tool that is not
// grouped yet.
std::vector<std::vector<OPR*>> runsOf(const std::vector<OPR*>& order)
{
  std::vector<std::vector<OPR*>> runs;
  for (OPR* operation : order)
  {
    if (!isHoleMaking(operation) || dynamic_cast<NCOPTIM_trav*>(operation->ask_nth_parent(1)))
    {
      runs.emplace_back();
      continue;
    }
    if (runs.empty() || runs.back().empty() ||
        runs.back().back()->ask_cutter() != operation->ask_cutter() ||
        runs.back().back()->ask_nth_parent(1) != operation->ask_nth_parent(1))
      runs.emplace_back();
    runs.back().push_back(operation);
  }
  std::vector<std::vector<OPR*>> kept;
  for (auto& run : runs)
    if (!run.empty())
      kept.push_back(std::move(run));
  return kept;
}

std::string format(const char* pattern, double x, double y, double z)
{
  char text[160];
  std::snprintf(text, sizeof text, pattern, x, y, z);
  return text;
}

void listGroup(NCOPTIM_trav& group)
{
  std::vector<Vorn::Cam::IFeature*> sequence;
  group.GetFeatures(sequence);
  std::vector<OPR*> members;
  group.GetOperations(members);
  base_ListWin_OutputLine(("Group " + group.GetName().str() + ": type " +
                           std::to_string(static_cast<int>(group.GetType())) + ", members " +
                           std::to_string(members.size()) + ", features " +
                           std::to_string(sequence.size()))
                              .c_str());
  double             travel = 0.0;
  bool               first  = true;
  Vorn::Math::Point3 last;
  for (Vorn::Cam::IFeature* feature : sequence)
  {
    Vorn::Math::Point3 at;
    feature->GetPosition(at);
    base_ListWin_OutputLine(("  Feature " + feature->GetFeatureName().str() +
                             format(" at (%.6f, %.6f, %.6f)", at.X(), at.Y(), at.Z()))
                                .c_str());
    if (!first)
      travel += std::sqrt((at.X() - last.X()) * (at.X() - last.X()) +
                          (at.Y() - last.Y()) * (at.Y() - last.Y()) +
                          (at.Z() - last.Z()) * (at.Z() - last.Z()));
    last  = at;
    first = false;
  }
  char text[64];
  std::snprintf(text, sizeof text, "  travel %.6f", travel);
  base_ListWin_OutputLine(text);
}

// Groups the operations (all of them must join) into their group: the one they are in already,
// or a new one before the first of them in its program. Answers the group, or null with the
// reason of the refusal.
NCOPTIM_trav* groupOf(const std::vector<OPR*>& operations, const char* name, char* message,
                      int size)
{
  OPR*              first    = operations.front();
  auto*             existing = dynamic_cast<NCOPTIM_trav*>(first->ask_nth_parent(1));
  NCOPTIM_trav*     group    = existing;
  std::vector<OPR*> joining;
  for (OPR* operation : operations)
    if (operation->ask_nth_parent(1) != existing || !existing)
      joining.push_back(operation);
  if (joining.empty())
    return group;
  if (!group)
  {
    group = NCOPTIM_trav::Create(PART_ask_part_of_object_p(first));
    char groupName[CAM_default_name_buffer] = {};
    CAM_ask_default_name(NCOPTIM_trav::ThisClassId, name ? name : "OPTIMIZE_TRAVERSE", groupName);
    group->SetName(UString(groupName));
  }
  // Refusals are found before anything moves: each operation as the group takes one, each after
  // the first compared with the first, then the batch (no feature machined twice).
  const auto refuse = [&](const OPR* operation, const char* reason)
  {
    writeMessage(message, size,
                 "operation " + operation->GetName().str() + " cannot join the group" +
                     (reason && reason[0] ? std::string(": ") + reason : std::string()));
    if (!existing)
      OM_delete_object(group);
    return nullptr;
  };
  char reason[NCOPTIM_trav::kMessageLength] = {};
  for (std::size_t i = 0; i < joining.size(); ++i)
    if (!group->can_accept_object(joining[i], reason) ||
        (!existing && i > 0 && !NCOPTIM_trav::IsSimilarOpr(joining.front(), joining[i], reason)))
      return refuse(joining[i], reason);
  std::vector<tag_t> tags;
  for (OPR* operation : joining)
    tags.push_back(operation->Tag());
  if (!group->CanAcceptObjects(static_cast<int>(tags.size()), tags.data(), nullptr))
    return refuse(joining.back(), "it machines a feature that the group machines already");
  if (!existing)
  {
    // Operations of no program go with their group into the setup's program (its last plain
    // program group, the program root when it has none), at the end.
    auto*   program = dynamic_cast<NCTASK*>(first->ask_nth_parent(1));
    PARAM*  before  = first;
    UString why;
    if (!program)
    {
      before = nullptr;
      if (const SETUP* setup = SETUP_ask_setup_in_part(PART_ask_part_of_object_p(first)))
      {
        program = dynamic_cast<NCTASK*>(setup->ask_root(SETUP_program_view));
        for (PARAM* member : program ? program->ask_member_list() : std::vector<PARAM*>{})
          if (member && member->ClassId() == NCTASK::ThisClassId)
            program = static_cast<NCTASK*>(member);
      }
    }
    if (!program || !program->insert(before, group, &why))
    {
      writeMessage(message, size,
                   "the group cannot be placed in the program of " + first->GetName().str() + ": " +
                       why.str());
      OM_delete_object(group);
      return nullptr;
    }
  }
  for (OPR* operation : joining)
  {
    UString why;
    if (!group->insert(nullptr, operation, &why))
    {
      writeMessage(message, size,
                   "operation " + operation->GetName().str() +
                       " cannot join the group: " + why.str());
      return nullptr;
    }
  }
  return group;
}
} // namespace

// camhost optimize: the named operations (every run of consecutive hole-making operations with one
// tool when none is named) into an optimize-traverse group each, generated and listed. Answers the
// number of groups; -1 when the job failed, -2 when an operation was refused or unknown (message
// then holds why; the part may hold a group made before the refusal, so the caller does not save).
extern "C" int MF_optimize_operations(unsigned part, const char* const* names, int count,
                                      const char* groupName, char* message, int messageSize)
{
  using namespace Vorn;
  try
  {
    SETUP*            setup = SETUP_ask_setup_in_part(part);
    std::vector<OPR*> order;
    if (setup)
      setup->GetAllOperations(order);
    std::vector<std::vector<OPR*>> selections;
    if (count > 0)
    {
      std::vector<OPR*> named;
      for (int i = 0; i < count; ++i)
      {
        OPR* found = nullptr;
        for (OPR* operation : order)
          if (operation->GetName().str() == names[i])
            found = operation;
        if (!found)
        {
          writeMessage(message, messageSize, std::string("no operation ") + names[i]);
          return -2;
        }
        named.push_back(found);
      }
      selections.push_back(named);
    }
    else
    {
      selections = runsOf(order);
      // Groups already made are generated again.
      for (const tag_t tag : PART_cycle_objects(part, NCOPTIM_trav::ThisClassId))
        if (auto* group = dynamic_cast<NCOPTIM_trav*>(TAG_ask_pointer_of_tag(tag)))
          if (OPR* first = group->ask_next_opr(nullptr))
            selections.push_back({first});
    }
    if (selections.empty())
    {
      writeMessage(message, messageSize, "the part has no hole-making operations");
      return -2;
    }
    std::vector<NCOPTIM_trav*> groups;
    for (const std::vector<OPR*>& selection : selections)
    {
      NCOPTIM_trav* group = groupOf(selection, groupName, message, messageSize);
      if (!group)
        return -2;
      groups.push_back(group);
    }
    for (NCOPTIM_trav* group : groups)
    {
      group->generate();
      NCOPTIM_set_release_attribute(group);
      listGroup(*group);
    }
    return static_cast<int>(groups.size());
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    writeMessage(message, messageSize, error.message());
    return -1;
  }
}

// camhost operations: the part's optimize-traverse groups as optimize lists them.
extern "C" int MF_list_optimize_groups(unsigned part)
{
  using namespace Vorn;
  try
  {
    int count = 0;
    for (const tag_t tag : PART_cycle_objects(part, NCOPTIM_trav::ThisClassId))
      if (auto* group = dynamic_cast<NCOPTIM_trav*>(TAG_ask_pointer_of_tag(tag)))
      {
        listGroup(*group);
        ++count;
      }
    return count;
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    return -1;
  }
}
