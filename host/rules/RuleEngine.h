#pragma once
// The host's rule engine: objects typed by the classes of the object model, rule libraries read
// by recSelectRules, and a forward-chaining run that fills operation sets. Every engine is
// independent of every other (no global state), and every byte it keeps after recInitialize comes
// from the host's IRecMemory.

#include "rules/IRecAPI.h"

namespace Vorn::Rules
{

// Statuses of the engine besides 0 (success).
constexpr int RecNotInitialized  = 30001;
constexpr int RecUnknownObject   = 30002;
constexpr int RecWrongType       = 30003;
constexpr int RecBadIndex        = 30004;
constexpr int RecUnknownName     = 30005;
constexpr int RecNoValue         = 30006;
constexpr int RecNothingComputed = 30007;
constexpr int RecRuleFault       = 30008;
constexpr int RecFiringLimit     = 30009;
constexpr int RecInterrupted     = 30010;
constexpr int RecRunFault        = 30011;
constexpr int RecBadArgument     = 30012;
constexpr int RecOutOfMemory     = 30013;
constexpr int RecUnknownLibrary  = 30014;
constexpr int RecObjectExists    = 30015;
constexpr int RecNoObjectModel   = 30016;

// Options the engine reads; the others are kept and not used.
enum RecOption
{
  OptionVerbosity   = 1, // 2 or more: one message per firing
  OptionFiringLimit = 5, // firings per count given to recInitialize; 200 unless set
  OptionUnits       = 8, // "mm" or "inch": the unit of lengths in rules
};

// A new engine, released by its recRelease.
IRecAPI* CreateRuleEngine();

} // namespace Vorn::Rules
