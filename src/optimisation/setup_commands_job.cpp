// The host program's setup commands on a part: tool consolidation and reordering of its setup's
// operations (those named, else every operation of the program view in program order), listed as
// the user checks them.
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "optimisation/setup_commands.h"
#include "om/Update.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Memory.h"
#include "sys/Ring.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Vorn::UString;

void writeMessage(char* message, int size, const std::string& text)
{
  if (message && size > 0)
    std::snprintf(message, static_cast<std::size_t>(size), "%s", text.c_str());
}

// The operations of the program view in program order (the unused items too).
std::vector<OPR*> programOrder(const SETUP* setup)
{
  std::vector<PARAM*> view;
  NCGRP_build_compressed_list(setup ? setup->ask_root(SETUP_program_view) : nullptr, view);
  std::vector<OPR*> operations;
  for (PARAM* object : view)
    if (auto* operation = dynamic_cast<OPR*>(object))
      operations.push_back(operation);
  return operations;
}

// The session the commands run in, the part its work part and its setup the current one; the
// current setup is given back when the command ends, however it ends.
class SetupScope
{
public:
  explicit SetupScope(tag_t part) : m_setup(SETUP_ask_setup_in_part(part))
  {
    CAM_session* session = CAM_session_ask_current();
    if (!session)
      session = CAM_session_start();
    Vorn::Part::Context::SetWorkPart(part);
    if (!session->AskToolLibrary())
      session->LoadLibraries();
    SETUP_set_current_setup(m_setup);
  }
  ~SetupScope() { SETUP_set_current_setup(nullptr); }
  SETUP* setup() const { return m_setup; }

private:
  SETUP* m_setup;
};

// The named operations (all in program order for none) in a ring of the pool; false with the
// message for a name the setup does not have.
bool selectionRing(const SETUP* setup, const char* const* names, int count, CMEM_pool_s* pool,
                   RING_header_s** ring, char* message, int size)
{
  const std::vector<OPR*> order = programOrder(setup);
  std::vector<OPR*>       chosen;
  for (int i = 0; i < count; ++i)
  {
    OPR* found = nullptr;
    for (OPR* operation : order)
      if (operation->GetName().str() == names[i])
        found = operation;
    if (!found)
    {
      writeMessage(message, size, std::string("no operation ") + names[i]);
      return false;
    }
    chosen.push_back(found);
  }
  if (count == 0)
    chosen = order;
  *ring = RING_create_in_pool_private(nullptr, 0, pool, __FILE__, __LINE__);
  for (OPR* operation : chosen)
    RING_insert_after(*ring, nullptr, static_cast<PARAM*>(operation));
  return true;
}

std::string nameOf(const PARAM* object)
{
  return object ? object->GetName().str() : std::string("-");
}

void listProgramOrder(const SETUP* setup)
{
  for (const OPR* operation : programOrder(setup))
  {
    const int slot = operation->ask_parent_index_of_view(SETUP_program_view);
    base_ListWin_OutputLine(("  Operation " + nameOf(operation) + " tool " +
                             nameOf(operation->ask_cutter()) + " mcs " +
                             nameOf(operation->GetParentOfClass(NCGEOM_orient::ThisClassId)) +
                             " group " + nameOf(operation->ask_nth_parent(slot)))
                                .c_str());
  }
}

class PoolScope
{
public:
  PoolScope() : pool(CMEM_private_create_pool(0, "setup command selection")) {}
  ~PoolScope() { CMEM_private_delete_pool(pool); }
  CMEM_pool_s* pool;
};
} // namespace

// camhost consolidate: answers the number of tools chosen; -1 when the job failed, -2 for an
// unknown operation or a part without a setup (message then holds why; nothing changed).
extern "C" int MF_consolidate_tools(unsigned part, const char* const* names, int count,
                                    char* message, int messageSize)
{
  using namespace Vorn;
  try
  {
    SetupScope scope(part);
    if (!scope.setup())
    {
      writeMessage(message, messageSize, "the part has no setup");
      return -2;
    }
    PoolScope      pool;
    RING_header_s* ring = nullptr;
    if (!selectionRing(scope.setup(), names, count, pool.pool, &ring, message, messageSize))
      return -2;
    const std::vector<Optimisation::ConsolidatedTool> chosen =
        Optimisation::ConsolidateTools(ring);
    for (const Optimisation::ConsolidatedTool& tool : chosen)
    {
      base_ListWin_OutputLine(("Tool " + tool.libref.str() + " weight " +
                               std::to_string(tool.weight) + " operations " +
                               std::to_string(tool.operations.size()))
                                  .c_str());
      if (tool.tool)
        for (const OPR* operation : tool.operations)
          if (operation->ask_cutter() == tool.tool)
            base_ListWin_OutputLine(
                ("  Operation " + nameOf(operation) + " -> " + nameOf(tool.tool)).c_str());
    }
    return static_cast<int>(chosen.size());
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    writeMessage(message, messageSize, error.message());
    return -1;
  }
}

// camhost sort: criteria are 0 to 3. Answers the number of groups made; -1 when the job failed,
// -2 for an unknown operation or criterion or a part without a setup (nothing changed then).
extern "C" int MF_sort_operations(unsigned part, const char* const* names, int count,
                                  const int* criteria, int reorder, int group, char* message,
                                  int messageSize)
{
  using namespace Vorn;
  try
  {
    SETUP_reorder_prior_t priorities{};
    priorities.reorder = reorder != 0;
    priorities.group   = group != 0;
    for (int i = 0; i < 3; ++i)
    {
      priorities.criteria[i] = criteria ? criteria[i] : 0;
      if (priorities.criteria[i] < 0 || priorities.criteria[i] > 3)
      {
        writeMessage(message, messageSize,
                     "unknown criterion " + std::to_string(priorities.criteria[i]) +
                         " (0 none, 1 tool, 2 coordinate system, 3 method group)");
        return -2;
      }
    }
    SetupScope scope(part);
    if (!scope.setup())
    {
      writeMessage(message, messageSize, "the part has no setup");
      return -2;
    }
    PoolScope      pool;
    RING_header_s* ring = nullptr;
    if (!selectionRing(scope.setup(), names, count, pool.pool, &ring, message, messageSize))
      return -2;
    base_ListWin_OutputLine("Before:");
    listProgramOrder(scope.setup());
    const std::vector<NCGRP*> made = Optimisation::ReorderOperations(ring, priorities);
    UPDATE_do_update();
    base_ListWin_OutputLine("After:");
    listProgramOrder(scope.setup());
    for (const NCGRP* made_group : made)
    {
      std::string line = "New group " + nameOf(made_group) + ":";
      for (OPR* operation = made_group->ask_next_opr(nullptr); operation;
           operation      = made_group->ask_next_opr(operation))
        line += " " + nameOf(operation);
      base_ListWin_OutputLine(line.c_str());
    }
    return static_cast<int>(made.size());
  }
  catch (const Error::Exception& error)
  {
    error.Report();
    writeMessage(message, messageSize, error.message());
    return -1;
  }
}
