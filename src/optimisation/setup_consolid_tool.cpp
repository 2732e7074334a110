// Tool consolidation of a setup: the fewest library tools that serve every selected operation.
//
// Each operation's list of suitable library tools ranks them (position 0 the best); a tool's
// weight is the sum of its positions over the operations it could serve. The cover is greedy:
// the tool that serves most operations first, of equals the lighter one (of equal weights the
// one met first), and what it takes is no longer offered by the others. Weights are not
// recomputed as operations go.
#include "cam/Cutter.h"
#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/SuitableTools.h"
#include "cam/ToolRetrieval.h"
#include "om/Update.h"
#include "optimisation/setup_commands.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Ring.h"
#include "sys/Text.h"

#include <algorithm>
#include <string>

namespace
{
using Vorn::UString;
using Vorn::Optimisation::ConsolidatedTool;

bool debugListing()
{
  return RDEBUG__enabled && RDEBUG_ask_flag("cam_optim", 0) != 0;
}

OPR* operationOf(const RING_node_s* node)
{
  return node && node->data ? dynamic_cast<OPR*>(static_cast<PARAM*>(node->data)) : nullptr;
}

// An operation whose tool was not retrieved from the library, or whose one library object names
// another tool, keeps its tool and takes no part.
bool takesPart(const OPR& operation)
{
  const CUTTER* tool = operation.ask_cutter();
  if (!tool)
    return true;
  const std::vector<LIB_libobj_t> objects = LIB_ask_libobjs_of_ktobject(tool);
  if (objects.empty())
    return false;
  if (objects.size() > 1)
    return true;
  UString libref;
  LIB_libobj_ask_libref(objects.front(), &libref);
  std::string upper = libref.str();
  STR_make_uc(upper.data());
  return UString(upper) == tool->GetName();
}

void collect(OPR* operation, std::vector<ConsolidatedTool>& candidates)
{
  OPR_suitable_tools_s* list  = nullptr;
  const int             count = OPR_ask_suitable_tools(operation, &list);
  for (int i = 0; i < count; ++i)
  {
    OPR_suitable_tool_t entry;
    if (!OPR_ask_suitable_tool(list, i, &entry))
      continue;
    auto found = std::find_if(candidates.begin(), candidates.end(),
                              [&](const ConsolidatedTool& c) { return c.libref == entry.libref; });
    if (found == candidates.end())
      candidates.push_back(ConsolidatedTool{entry.libref, i, {operation}});
    else
    {
      found->weight += i;
      found->operations.push_back(operation);
    }
  }
  OPR_free_suitable_tools(list);
}

std::vector<ConsolidatedTool> cover(std::vector<ConsolidatedTool> candidates)
{
  std::vector<ConsolidatedTool> chosen;
  for (;;)
  {
    auto pick = candidates.end();
    for (auto c = candidates.begin(); c != candidates.end(); ++c)
    {
      if (c->operations.empty())
        continue;
      if (pick == candidates.end() || c->operations.size() > pick->operations.size() ||
          (c->operations.size() == pick->operations.size() && c->weight < pick->weight))
        pick = c;
    }
    if (pick == candidates.end())
      return chosen;
    ConsolidatedTool taken = std::move(*pick);
    candidates.erase(pick);
    for (ConsolidatedTool& other : candidates)
      other.operations.erase(std::remove_if(other.operations.begin(), other.operations.end(),
                                            [&](OPR* operation)
                                            {
                                              return std::find(taken.operations.begin(),
                                                               taken.operations.end(),
                                                               operation) !=
                                                     taken.operations.end();
                                            }),
                             other.operations.end());
    // Each pick goes in front of those chosen before it.
    chosen.insert(chosen.begin(), std::move(taken));
  }
}

// The tool of the machine view whose first library object is the reference, depth first from
// the object; null when none.
CUTTER* mountedTool(PARAM* object, const UString& libref)
{
  if (!object)
    return nullptr;
  if (auto* tool = dynamic_cast<CUTTER*>(object))
  {
    const std::vector<LIB_libobj_t> objects = LIB_ask_libobjs_of_ktobject(tool);
    UString                         name;
    if (!objects.empty() && LIB_libobj_ask_libref(objects.front(), &name) && name == libref)
      return tool;
  }
  for (PARAM* member : object->ask_member_list())
    if (dynamic_cast<NCGRP*>(member))
      if (CUTTER* found = mountedTool(member, libref))
        return found;
  return nullptr;
}

// The tool retrieved from the session's tool library and mounted on the generic machine; null,
// with the reason, when it cannot be had (a tool retrieved but refused by the machine goes again).
CUTTER* retrievedTool(const UString& libref, std::string& reason)
{
  const CAM_session* session = CAM_session_ask_current();
  try
  {
    CUTTER* tool = NCMCT_retrieve_tool(session ? session->AskToolLibrary() : nullptr, libref);
    UString why;
    if (NCMCT_mount_tool_to_generic(tool, 0.0, &why))
      return tool;
    tool->delete_object();
    reason = why.str();
  }
  catch (const Vorn::Error::Exception& error)
  {
    reason = error.message();
  }
  return nullptr;
}
} // namespace

namespace Vorn::Optimisation
{
std::vector<ConsolidatedTool> ConsolidateTools(RING_header_s* operations)
{
  std::vector<ConsolidatedTool> candidates;
  for (RING_node_s* node = operations ? operations->first : nullptr; node; node = node->next)
    if (OPR* operation = operationOf(node); operation && takesPart(*operation))
      collect(operation, candidates);

  if (debugListing())
  {
    base_ListWin_OutputLine("   Consolid Tool RING   ");
    for (const ConsolidatedTool& c : candidates)
      base_ListWin_OutputPrintf(" %s, weight: %d,  Number OPRs: %d \n", c.libref.utf8(), c.weight,
                                static_cast<int>(c.operations.size()));
  }

  std::vector<ConsolidatedTool> chosen = cover(std::move(candidates));
  for (ConsolidatedTool& c : chosen)
  {
    c.tool = mountedTool(SETUP_ask_mct_root(), c.libref);
    if (!c.tool)
    {
      std::string reason;
      c.tool      = retrievedTool(c.libref, reason);
      c.retrieved = c.tool != nullptr;
      if (!c.tool)
      {
        // Left silent, the user would take the unchanged operations for consolidated ones.
        base_ListWin_OutputPrintf("Tool %s is neither in the machine nor retrieved from the tool "
                                  "library (%s): its %d operations keep their tools\n",
                                  c.libref.utf8(), reason.c_str(),
                                  static_cast<int>(c.operations.size()));
        continue;
      }
    }
    for (OPR* operation : c.operations)
      c.tool->insert(nullptr, operation);
  }

  for (RING_node_s* node = operations ? operations->first : nullptr; node; node = node->next)
    if (OPR* operation = operationOf(node); operation && operation->is_object_kbe_adopted())
    {
      operation->evaluate_kbe_rules();
      UPDATE_do_update();
    }
  UPDATE_do_update();
  return chosen;
}
} // namespace Vorn::Optimisation

void SETUP_consolid_tool(SETUP* /*setup*/, RING_header_s* operations)
{
  (void)Vorn::Optimisation::ConsolidateTools(operations);
}
