#pragma once
// The assembly navigator as a user runs it on an assembly that machines several components: the
// multi-part instances below each instance of the work part are found (and named once), the
// feature-to-operation navigator is filled for them with the grouping and filter given (else the
// ones stored with it), optionally every shown entry that is not linked yet is linked, and the
// listing is made: one "instance NAME REFERENCE_SET" line per multi-part instance, then the tree,
// two spaces a level ("group NAME (N)" with N the entries below it, "entry INSTANCE | MCS |
// FEATURE | OPERATION | PROGRAM" with " hidden" or " linked"), and with linking a count line.
//
// The work part gets a setup when it has none (the linked operations need one) and keeps one
// instance manager and one navigator manager, made on the first run, so a second run on the
// saved part finds its instances, grouping and filter again.

#include "sys/Types.h"
#include "sys/UString.h"

#include <string>
#include <vector>

namespace Vorn::Cam
{
struct NavigatorOptions
{
  bool             setGrouping = false;    // replace the stored grouping by grouping
  std::vector<int> grouping;               // column indexes, level order
  bool             setFilter      = false; // replace the stored filter by one criterion
  int              filterColumn   = 0;
  int              filterOperator = 0; // 0 hides the entries that match, others keep only them
  UString          filterPattern;
  bool             link = false;
};

struct NavigatorResult
{
  std::vector<std::string> lines;
  int                      instances        = 0;
  int                      entries          = 0;
  int                      linkedOperations = 0; // made by this run
  int                      realisedFeatures = 0; // made by this run
};

// Raises the host's errors (a copy refused while linking); the part then holds what it held.
NavigatorResult RunNavigator(tag_t workPart, const NavigatorOptions& options);
} // namespace Vorn::Cam
