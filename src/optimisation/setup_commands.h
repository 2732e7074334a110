#pragma once
// The setup commands of program ordering that the host runs on operations the user selected:
// tool consolidation (the fewest library tools that serve them all, each mounted once, every
// operation moved under its tool) and reordering (each run of sibling operations sorted by tool,
// coordinate system and parent, the operations of one feature geometry group keeping their
// order, runs of hole-making operations of one tool optionally wrapped into optimize-traverse
// groups, optimisation groups left with fewer than two operations dissolved).
//
// Both take the selection as a ring whose nodes hold the objects (PARAM pointers; a node without
// one is skipped). Neither keeps anything between calls.

#include "sys/UString.h"

#include <cstddef>
#include <vector>

class OPR;
class SETUP;
class CUTTER;
class NCGRP;
struct RING_header_s;

// Priorities of a reordering, filled by the host. The layout is the host's: the reorder switch
// at byte 0, the three criteria at bytes 4, 8 and 12, the grouping switch at byte 16.
// Criteria: 0 none, 1 same tool, 2 same machine coordinate system, 3 same method group; any
// other value matches nothing.
struct SETUP_reorder_prior_t
{
  bool reorder;   // when false, runs keep their order (grouping and tidying still run)
  int  criteria[3];
  bool group;     // wrap runs of hole-making operations of one tool into optimize-traverse groups
};
static_assert(offsetof(SETUP_reorder_prior_t, criteria) == 4, "criteria at byte 4");
static_assert(offsetof(SETUP_reorder_prior_t, group) == 16, "grouping switch at byte 16");

// Tool consolidation of the operations of the ring; the setup is not used. A tool that can be
// neither found in the machine view nor retrieved from the session's tool library leaves its
// operations where they were, and the listing window says so.
void SETUP_consolid_tool(SETUP* setup, RING_header_s* operations);

// Reordering of the objects of the ring (selected objects of the program view); the setup is not
// used. True; an inconsistent selection raises the host's internal error and ends the command.
bool SETUP_reorder_opr(SETUP* setup, RING_header_s* objects, SETUP_reorder_prior_t* priorities);

namespace Vorn::Optimisation
{
// One tool the consolidation chose, with the operations it serves (selection order).
struct ConsolidatedTool
{
  UString           libref;
  int               weight = 0;
  std::vector<OPR*> operations;
  CUTTER*           tool = nullptr; // the tool found or mounted; null when none could be had
  bool              retrieved = false; // mounted from the library by this consolidation
};
// SETUP_consolid_tool, answering the chosen tools in the order they were made available.
std::vector<ConsolidatedTool> ConsolidateTools(RING_header_s* operations);

// SETUP_reorder_opr, answering the optimize-traverse groups it made, in the order made.
std::vector<NCGRP*> ReorderOperations(RING_header_s* objects,
                                      const SETUP_reorder_prior_t& priorities);
} // namespace Vorn::Optimisation
