// The rule engine driven as the engine core and process generation drive it: classes and rules
// through the views, objects and values through the interface, results read back operation by
// operation.

#include "rules/RuleFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace RuleTest;
using namespace Vorn::Rules;

namespace
{

// Takes degrees because drill point angles are given that way, while std::tan wants radians. A tip
// of radius 8 and half angle 59 is 8 / Tan(59), about 4.81 long.
double Tan(double degrees)
{
  return std::tan(degrees * std::numbers::pi / 180.0);
}

// Read once, while the program's globals are set up, and shared unchanged by the tests below. A
// file that could not be opened leaves this empty, which the first test asserts against before it
// selects the rules.
const std::string HoleMakingRules = ReadSourceFile("tests/data/rules/hole_making.rules");

} // namespace

// ---- the bundled hole-making rules -------------------------------------------------------------

TEST(RuleOrder, BundledHoleMakingRulesGiveEachHoleItsOwnSet)
{
  Rig rig;
  ASSERT_FALSE(HoleMakingRules.empty());
  ASSERT_EQ(rig.select(HoleMakingRules, "hole_making.rules"), 0);
  rig.hole("H6", 6, 10);
  rig.hole("H16", 16, 20);
  rig.drill("T6A", 6, 2);
  rig.drill("T6B", 6, 5); // the drill most operations use already wins
  rig.drill("T8", 8, 0);
  // Both class names have to be in this list: a rule that makes an operation of a class outside a
  // given list ends the run with RecRunFault, as the running-faults test below shows.
  ASSERT_EQ(rig.api->recSetOperationClasses({"hole_making.DRILLING", "hole_making.PRE_DRILLING"}),
            0);
  ASSERT_EQ(rig.api->recComputeOperations(), 0);

  // H6 finds two drills of diameter 6, and T6B wins with usage 5 against 2. H16 finds no drill of
  // 16, so its tool is new and carries the class name in place of a tool name. Its predrill
  // accepts 7.5 to 8 and takes T8. The predrill has number 3 because it was made after DRILLING_2,
  // yet it is listed before it: order in a set is not order of creation.
  EXPECT_EQ(
      rig.result(),
      "SET_1: H6\n"
      "  hole_making_DRILLING_1 hole_making.DRILLING ref H6/feature.STEP1HOLE tool T6B "
      "mactool.STD_DRILL "
      "library allocated query [DB(Dia)] == [6]\n"
      "SET_2: H16\n"
      "  hole_making_PRE_DRILLING_3 hole_making.PRE_DRILLING ref H16/feature.STEP1HOLE tool T8 "
      "mactool.STD_DRILL library allocated query [DB(Dia)] >= [7.5] AND [DB(Dia)] <= [8]\n"
      "  hole_making_DRILLING_2 hole_making.DRILLING ref H16/feature.STEP1HOLE tool "
      "mactool.STD_DRILL "
      "mactool.STD_DRILL new allocated query [DB(Dia)] == [16]\n");

  double depth = 0;
  bool   isSet = false;
  ASSERT_EQ(rig.api->recGetDoubleParameter("hole_making_DRILLING_2", 4, "DEPTH", depth, isSet), 0);
  EXPECT_TRUE(isSet);
  // The depth runs past the hole by the length of the drill tip, radius / tan(59 degrees). For H16
  // that is 20 + 8 / 1.664, about 24.81; for H6 it is 10 + 3 / 1.664, about 11.80. The tolerance
  // allows for rounding only.
  EXPECT_NEAR(depth, 20 + 8 / Tan(59), 1e-12);
  ASSERT_EQ(rig.api->recGetDoubleParameter("hole_making_DRILLING_1", 4, "DEPTH", depth, isSet), 0);
  EXPECT_NEAR(depth, 10 + 3 / Tan(59), 1e-12);

  // One progress line per set, and the process generator's reading of the classes.
  int setLines = 0;
  // The comparison yields a bool, which adds 1 for a line that contains the marker and 0 for one
  // that does not, so trace lines in the same list do not count.
  for (const std::string& line : Messages())
    setLines += line.find("----- Set") != std::string::npos;
  EXPECT_EQ(setLines, 2);
  EXPECT_EQ(Messages().back(), "----- Set SET_2: 1 features, 2 operations");
  std::string package;
  EXPECT_EQ(rig.api->recGetClassAttribute(4, "hole_making.DRILLING", "Package", package), 0);
  EXPECT_EQ(package, "hole_making");
  std::string unit;
  EXPECT_EQ(rig.api->recGetParameterAttribute(4, "hole_making.DRILLING", "DEPTH", "Unit", unit), 0);
  EXPECT_EQ(unit, "Qiv.Length");
}

TEST(RuleOrder, NothingComputedWhenNoRuleMakesASet)
{
  Rig rig;
  ASSERT_EQ(rig.select(HoleMakingRules, "hole_making.rules"), 0);
  rig.hole("H40", 40, 10); // larger than any drill rule
  // A run in which no rule makes a set ends with its own status, yet it counts as finished: the
  // set count can be read and is 0. After a failed run the same call returns RecNothingComputed
  // instead, see ExpectUntouched.
  EXPECT_EQ(rig.api->recComputeOperations(), RecNothingComputed);
  int sets = -1;
  EXPECT_EQ(rig.api->recGetOperationSetCount(sets), 0);
  EXPECT_EQ(sets, 0);
}

TEST(RuleOrder, LengthsInRulesFollowThePartUnits)
{
  Rig rig;
  // The option sets the unit of the part's numbers, not of the rules: 0.25 is compared as 6.35 mm
  // with limits that the rule text gives in millimetres.
  ASSERT_EQ(rig.api->recSetStringOption(OptionUnits, "inch"), 0);
  ASSERT_EQ(rig.select(HoleMakingRules, "hole_making.rules"), 0);
  rig.hole("H1", 0.25, 1); // 6.35 mm: drilled
  rig.hole("H2", 0.1, 1);  // 2.54 mm: below 3 mm
  ASSERT_EQ(rig.api->recComputeOperations(), 0);
  EXPECT_EQ(rig.firings(), std::vector<std::string>{"drill f=H1"});
}

// ---- firing order ------------------------------------------------------------------------------

TEST(RuleOrder, FiringOrder)
{
  // One case is a list of rule texts and the exact trace they must give for two holes, H3 of
  // diameter 3 and H10 of diameter 10, both 5 deep with COUNT 0.
  struct Case
  {
    const char*              what;
    std::vector<std::string> libraries; // selected in this order
    std::vector<std::string> firings;
  };
  // Two cases need tracing. With "largest", H3 is held back while H10 still has COUNT 0; firing
  // for H10 sets that to 1, nothing larger is left and H3 follows. With "bump", raising the depth
  // of H3 brings "watch" back for H3 alone, since its pattern reads DEPTH. "bump" itself does not
  // return, because its pattern reads COUNT and DIAMETER_1, which it left alone. In the same way
  // "low" fires once per hole although it changes COUNT.
  const std::vector<Case> cases = {
      {"priority first, then text order",
       {"rule low when f: feature.STEP1HOLE() then f.COUNT += 1 end\n"
        "rule high priority 5 when f: feature.STEP1HOLE(DIAMETER_1 > 5) then f.NAME = \"big\" end\n"
        "rule second when f: feature.STEP1HOLE(DIAMETER_1 > 5) then f.NAME = \"x\" end\n"},
       {"high f=H10", "low f=H3", "low f=H10", "second f=H10"}},
      {"selection order of libraries before text order",
       {"rule b when f: feature.STEP1HOLE(DIAMETER_1 < 5) then f.NAME = \"b\" end\n",
        "rule a when f: feature.STEP1HOLE(DIAMETER_1 < 5) then f.NAME = \"a\" end\n"},
       {"b f=H3", "a f=H3"}},
      {"older objects first, pairs in creation order",
       {"rule pair when f: feature.STEP1HOLE() g: feature.STEP1HOLE(DIAMETER_1 > f.DIAMETER_1) "
        "then end\n"},
       {"pair f=H3 g=H10"}},
      {"a negated pattern keeps out what it finds, and lets in once it finds nothing",
       {"rule largest when f: feature.STEP1HOLE(COUNT == 0) "
        "not feature.STEP1HOLE(COUNT == 0, DIAMETER_1 > f.DIAMETER_1) then f.COUNT = 1 end\n"},
       {"largest f=H10", "largest f=H3"}},
      {"a change lets a rule that fired fire again for the changed object",
       {"rule mark when f: feature.STEP1HOLE(COUNT < 1) then f.COUNT = 1 end\n"
        "rule watch priority -1 when f: feature.STEP1HOLE(DEPTH > 0) then end\n"
        "rule bump priority -2 when f: feature.STEP1HOLE(COUNT == 1, DIAMETER_1 < 5) "
        "then f.DEPTH += 1 end\n"},
       {"mark f=H3", "mark f=H10", "watch f=H3", "watch f=H10", "bump f=H3", "watch f=H3"}},
      {"an activation whose object no longer matches when its turn comes does not fire",
       {"rule shrink priority 2 when f: feature.STEP1HOLE(DIAMETER_1 > 5) then f.DIAMETER_1 = 1 "
        "end\n"
        "rule later when f: feature.STEP1HOLE(DIAMETER_1 > 5) then end\n"
        "rule small priority -1 when f: feature.STEP1HOLE(DIAMETER_1 < 2) then end\n"},
       {"shrink f=H10", "small f=H10"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 2; ++round) // two runs of one engine agree
    {
      // A new rig per round starts from a fresh engine, so the rounds compare engine with engine,
      // while the second compute further down compares two runs inside one engine.
      Rig                 rig;
      IRecAPI::StringList names;
      for (const std::string& text : c.libraries)
      {
        // The name is built before push_back adds it, so the texts become lib1, lib2 and so on.
        // The order of this list is the selection order that the second case depends on.
        names.push_back("lib" + std::to_string(names.size() + 1));
        rig.library.add(names.back(), text, names.back() + ".rules");
      }
      ASSERT_EQ(rig.api->recSelectRules(names), 0) << rig.api->recGetErrorText(RecRuleFault);
      rig.hole("H3", 3, 5);
      rig.hole("H10", 10, 5);
      // The status is not checked: none of these rules makes an operation set, so a good run does
      // not return 0 here. The trace is what counts.
      rig.api->recComputeOperations();
      EXPECT_EQ(rig.firings(), c.firings);
      // Without this the second run's lines would follow the first's and the lists could not be
      // equal. Equal lists also show that the run undid its changes: had COUNT stayed 1, "mark"
      // and "largest" would not fire again.
      Messages().clear();
      rig.api->recComputeOperations();
      EXPECT_EQ(rig.firings(), c.firings) << "second run";
    }
  }
}

TEST(RuleOrder, ComparisonsWithConstantsHoldUpToTheirBounds)
{
  struct Case
  {
    const char*              conditions;
    std::vector<std::string> firings;
  };
  // The bounds are tried from both sides and at equality. 5.000000000000001 and 4.999999999999999
  // are read as the doubles next to 5, so a depth of exactly 5 must still count as below the one
  // and above the other. HU has a depth and a count but no diameter, so it shows up under DEPTH
  // and COUNT and under no diameter condition, not even "!= 5". Bounds that exclude each other, >=
  // 5 with <= 3, are accepted and match nothing.
  const std::vector<Case> cases = {
      {"DIAMETER_1 < 5", {"r f=H3"}},
      {"DIAMETER_1 <= 5", {"r f=H3", "r f=H5"}},
      {"DIAMETER_1 > 5", {"r f=H7"}},
      {"DIAMETER_1 >= 5", {"r f=H5", "r f=H7"}},
      {"DIAMETER_1 == 5", {"r f=H5"}},
      {"DIAMETER_1 != 5", {"r f=H3", "r f=H7"}}, // a parameter without value meets nothing
      {"DIAMETER_1 in [3, 5]", {"r f=H3", "r f=H5"}},
      {"DIAMETER_1 > 3, DIAMETER_1 < 7", {"r f=H5"}},
      {"DIAMETER_1 >= 5, DIAMETER_1 <= 3", {}},
      {"DIAMETER_1 != 3, DIAMETER_1 != 7", {"r f=H5"}},
      {"DIAMETER_1 > 3, DEPTH < 9", {"r f=H5"}},
      {"DEPTH < 5.000000000000001", {"r f=H3", "r f=H5", "r f=HU"}},
      {"DEPTH > 4.999999999999999", {"r f=H3", "r f=H5", "r f=H7", "r f=HU"}},
      {"DEPTH > 5", {"r f=H7"}},
      {"COUNT > -1, COUNT < 1", {"r f=H3", "r f=H5", "r f=H7", "r f=HU"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.conditions);
    Rig rig;
    // The condition is pasted into one fixed rule without actions, so the trace lists the matching
    // objects in the order they were added.
    ASSERT_EQ(rig.select(std::string("rule r when f: feature.STEP1HOLE(") + c.conditions +
                         ") then end\n"),
              0)
        << rig.api->recGetErrorText(RecRuleFault);
    rig.hole("H3", 3, 5);
    rig.hole("H5", 5, 5);
    rig.hole("H7", 7, 9);
    // Added by hand and not through rig.hole, because that would give it a DIAMETER_1, and this
    // object is here to have none.
    ASSERT_EQ(rig.api->recAddObject("HU", 2, "STEP1HOLE", "HU"), 0);
    ASSERT_EQ(rig.api->recSetDoubleParameter("HU", 2, "DEPTH", 5), 0);
    ASSERT_EQ(rig.api->recSetIntegerParameter("HU", 2, "COUNT", 0), 0);
    // Nothing changes between the two runs, so what the first one leaves behind in the engine must
    // not alter the matches of the second.
    for (int run = 0; run < 2; ++run)
    {
      Messages().clear();
      rig.api->recComputeOperations();
      EXPECT_EQ(rig.firings(), c.firings) << "run " << run + 1;
    }
  }
}

TEST(RuleOrder, WhatTheCallerChangesBetweenRunsIsMatchedByTheNextRun)
{
  Rig rig;
  ASSERT_EQ(rig.select("rule small when f: feature.STEP1HOLE(DIAMETER_1 < 5 mm) then\n"
                       "  new set S for f; new hole_making.DRILLING D in S end\n"),
            0);
  rig.hole("H3", 3, 5);
  rig.hole("H10", 10, 5);
  // Clears the trace first, so the returned list holds this run's firings alone. The status is
  // dropped because the run in inches below matches nothing and so makes no set.
  const auto run = [&]()
  {
    Messages().clear();
    rig.api->recComputeOperations();
    return rig.firings();
  };
  EXPECT_EQ(run(), (std::vector<std::string>{"small f=H3"}));
  // H10 goes from 10 to 4 and thereby below the 5 mm limit. It was not matched in the run before,
  // so the engine has to notice the new value.
  ASSERT_EQ(rig.api->recSetDoubleParameter("H10", 2, "DIAMETER_1", 4), 0);
  EXPECT_EQ(run(), (std::vector<std::string>{"small f=H3", "small f=H10"}));
  rig.hole("H2", 2, 5);
  // H2 comes last although it is the smallest hole: the order follows when the holes were added,
  // not their size.
  EXPECT_EQ(run(), (std::vector<std::string>{"small f=H3", "small f=H10", "small f=H2"}));
  // In inches 5 mm is about 0.2: no hole is that small, until one is.
  ASSERT_EQ(rig.api->recSetStringOption(OptionUnits, "inch"), 0);
  // The holes keep their numbers 3, 4 and 2, which now count as inches, against a limit of 5 /
  // 25.4, about 0.197. The unit change thus reaches rules that were selected before it.
  EXPECT_EQ(run(), std::vector<std::string>{});
  // 0.1 inch is below 0.197, so H3 matches again while the other two stay out.
  ASSERT_EQ(rig.api->recSetDoubleParameter("H3", 2, "DIAMETER_1", 0.1), 0);
  EXPECT_EQ(run(), (std::vector<std::string>{"small f=H3"}));
}

TEST(RuleOrder, MadeObjectsAreNamedAfterClassAndCountAndNeverTakeACallersName)
{
  Rig rig;
  // "drill" makes one set and one operation per hole. "mark" has the lower priority, so it fires
  // after both, and its condition picks the operation by the name of the set it lies in.
  ASSERT_EQ(
      rig.select("rule drill when f: feature.STEP1HOLE() then new set S for f;\n"
                 "  new hole_making.DRILLING D in S end\n"
                 "rule mark priority -1 when d: operation.hole_making.DRILLING(set == \"SET_2\")"
                 " then d.DEPTH = 5 end\n"),
      0)
      << rig.api->recGetErrorText(RecRuleFault);
  // Takes the very name that the first made operation would get. The numbers given by the engine
  // then start at 2, so H3 gets hole_making_DRILLING_2 and H10 gets hole_making_DRILLING_3.
  ASSERT_EQ(rig.api->recAddObject("hole_making_DRILLING_1", 4, "hole_making.DRILLING", "mine"), 0);
  ASSERT_EQ(rig.api->recSetDoubleParameter("hole_making_DRILLING_1", 4, "DEPTH", 1), 0);
  rig.hole("H3", 3, 5);
  rig.hole("H10", 10, 5);
  // The second run must give the same names again. If operations of the first run were still
  // there, numbering would go on at 4.
  for (int run = 0; run < 2; ++run)
  {
    Messages().clear();
    ASSERT_EQ(rig.api->recComputeOperations(), 0);
    EXPECT_EQ(rig.firings(), (std::vector<std::string>{"drill f=H3", "drill f=H10",
                                                       "mark d=hole_making_DRILLING_3"}));
    std::string set, op;
    int         type = 0;
    // Sets and their operations are indexed from 0, so index 1 is the set of H10, while the check
    // after it reads the set of H3.
    ASSERT_EQ(rig.api->recGetOperationSetName(1, set), 0);
    EXPECT_EQ(set, "SET_2");
    ASSERT_EQ(rig.api->recGetOperationSetOperation(0, 0, op, type), 0);
    EXPECT_EQ(op, "hole_making_DRILLING_2");
    double depth = 0;
    bool   isSet = false;
    ASSERT_EQ(rig.api->recGetDoubleParameter("hole_making_DRILLING_3", 4, "DEPTH", depth, isSet),
              0);
    EXPECT_EQ(depth, 5);
    ASSERT_EQ(rig.api->recGetDoubleParameter("hole_making_DRILLING_1", 4, "DEPTH", depth, isSet),
              0);
    EXPECT_EQ(depth, 1) << "the caller's operation is not the one the rule marked";
  }
}

TEST(RuleOrder, TraceNamesRulePlaceAndObjects)
{
  Rig rig;
  // The last argument is the line number of the text's first line. With 40, a rule reported at 43
  // stands on the fourth line of the text and one at 55 on the sixteenth.
  ASSERT_EQ(rig.select(HoleMakingRules, "hole_making.rules", 40), 0);
  rig.hole("H16", 16, 20);
  ASSERT_EQ(rig.api->recComputeOperations(), 0);
  // An assertion and not an expectation, as the two reads after it index the list directly.
  ASSERT_GE(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0], "fire 1: rule drill (hole_making.rules:43) f=H16");
  EXPECT_EQ(Messages()[1], "fire 2: rule predrill (hole_making.rules:55) d=hole_making_DRILLING_1");
}

TEST(RuleOrder, TwoEnginesInOneProcessAgree)
{
  // The message list is shared by both rigs, so the test compares result(), which is read from
  // each engine, and not the trace.
  Rig one, two;
  ASSERT_EQ(one.select(HoleMakingRules, "hole_making.rules"), 0);
  ASSERT_EQ(two.select(HoleMakingRules, "hole_making.rules"), 0);
  // Twenty holes with diameters 3 to 22, the same for both engines and added in the same order,
  // since that order decides the firing order.
  for (Rig* rig : {&one, &two})
    for (int i = 0; i < 20; ++i)
      rig->hole("H" + std::to_string(i), 3 + i, 10);
  // Interleaved runs: neither engine sees the other's objects or state.
  ASSERT_EQ(one.api->recComputeOperations(), 0);
  const std::string first = one.result();
  ASSERT_EQ(two.api->recComputeOperations(), 0);
  EXPECT_EQ(two.result(), first);
  // Engine one runs again after two has run; its result has to match the one it gave before.
  ASSERT_EQ(one.api->recComputeOperations(), 0);
  EXPECT_EQ(one.result(), first);
}

// ---- limits, interruption, failed runs -------------------------------------------------------

namespace
{
// Each firing changes the depth its own pattern reads, so the rule comes up again until 100 is
// reached. From 7 that would take 93 firings, far more than the limits and interruptions below let
// through. It also makes a set each time, so a stopped run has both a value and sets to take back.
const char* const Raise = "rule raise when f: feature.STEP1HOLE(DEPTH < 100) then\n"
                          "  f.DEPTH += 1\n"
                          "  new set S for f\n"
                          "end\n";

// Checks that a failed run has left no trace: the caller's depth is back, no results can be read,
// and no operation made by a rule remains. The caller must have added H5 with depth 7. The content
// of sets is not looked at, because the status alone says that there is no result.
void ExpectUntouched(Rig& rig)
{
  double depth = 0;
  bool   isSet = false;
  ASSERT_EQ(rig.api->recGetDoubleParameter("H5", 2, "DEPTH", depth, isSet), 0);
  EXPECT_EQ(depth, 7);
  int sets = -1;
  EXPECT_EQ(rig.api->recGetOperationSetCount(sets), RecNothingComputed);
  std::string cls;
  EXPECT_EQ(rig.api->recGetObjectClass("hole_making_DRILLING_1", 4, cls), RecUnknownObject);
}
} // namespace

TEST(RuleLimit, RuleRaisingWhatItReadsStopsAtTheLimit)
{
  Rig rig(2);
  // The option is a factor, not the limit itself: it is multiplied by the count given to the rig,
  // here 3 * 2 = 6 firings.
  ASSERT_EQ(rig.api->recSetIntegerOption(OptionFiringLimit, 3), 0);
  ASSERT_EQ(rig.select(Raise, "limit.rules", 7), 0);
  rig.hole("H5", 5, 7);
  EXPECT_EQ(rig.api->recComputeOperations(), RecFiringLimit);
  // Six firings are traced and take the depth from 7 to 13. The rule still matches then, and the
  // attempt at a seventh is what ends the run.
  EXPECT_EQ(rig.firings().size(), 6u);
  EXPECT_EQ(rig.api->recGetErrorText(RecFiringLimit),
            "limit.rules:7:1: rule raise: run stopped at the limit of 6 firings (option 5 = 3 "
            "times 2) as the rule would fire again");
  ExpectUntouched(rig);
}

// A rule of 500 patterns on 5 holes has 5^500 activations: the run stops at its limit of objects
// bound, naming the rule, in memory the host counts, and gives the memory back. (Its other limit,
// of objects tried against patterns, takes longer to reach than a test may run.)
TEST(RuleLimit, RulesOfManyPatternsStopAtTheLimitsOfMatching)
{
  // The condition of the last pattern decides which limit the matching meets first, and the second
  // field is the end of the message that names this limit.
  struct Case
  {
    const char* last;
    const char* limit;
  };
  for (const Case& c : {Case{"DEPTH > 0", "4194304 objects bound by activations"}})
  {
    SCOPED_TRACE(c.limit);
    // Builds f1 to f499 without conditions and adds f500 apart, with the condition of the case. As
    // the five holes all satisfy DEPTH > 0, no pattern cuts down the number of combinations.
    std::string rule = "rule wide when\n";
    for (int i = 1; i < 500; ++i)
      rule += "  f" + std::to_string(i) + ": feature.STEP1HOLE()\n";
    rule += std::string("  f500: feature.STEP1HOLE(") + c.last + ")\nthen new set S for f1 end\n";
    Rig rig;
    ASSERT_EQ(rig.select(rule, "wide.rules", 3), 0);
    for (int i = 1; i <= 5; ++i)
      rig.hole("H" + std::to_string(i), 5, 7);
    EXPECT_EQ(rig.api->recComputeOperations(), RecFiringLimit);
    EXPECT_EQ(rig.api->recGetErrorText(RecFiringLimit),
              std::string("wide.rules:3:1: rule wide: run stopped at the limit of ") + c.limit);
    // The rig is still alive here and its engine may keep some memory, so the check is for a small
    // rest and not for 0.
    EXPECT_LT(rig.memory.live, 1000) << "what the run held went back to the host";
    ExpectUntouched(rig);
  }
}

TEST(RuleLimit, InterruptionAndFaultsLeaveObjectsAsTheyWere)
{
  // A case with interruptAt 0 is one that ends through a fault in its own rules.
  struct Case
  {
    const char* what;
    const char* rules;
    int         interruptAt;
    int         status;
  };
  // In the second case "a" sets the depth to 50, changes the name and makes a set and an
  // operation. That lets "b" match, which divides by 50 - 50 = 0. By then there is something of
  // each kind to undo.
  const std::vector<Case> cases = {
      {"interrupted by the user", Raise, 3, RecInterrupted},
      {"a rule fails after others changed objects",
       "rule a priority 2 when f: feature.STEP1HOLE() then f.DEPTH = 50; f.NAME = \"changed\";\n"
       "  new set S for f;\n"
       "  new hole_making.DRILLING D in S end\n"
       "rule b when f: feature.STEP1HOLE(DEPTH == 50) then f.DEPTH = 1 / (f.DEPTH - 50) end\n",
       0, RecRunFault},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.system.interruptAt = c.interruptAt;
    ASSERT_EQ(rig.select(c.rules), 0);
    rig.hole("H5", 5, 7);
    // rig.hole leaves NAME without a value, so one is given here. The check at the end then covers
    // a text put back as well as the number that ExpectUntouched reads.
    ASSERT_EQ(rig.api->recSetStringParameter("H5", 2, "NAME", "mine"), 0);
    EXPECT_EQ(rig.api->recComputeOperations(), c.status);
    ExpectUntouched(rig);
    std::string name;
    ASSERT_EQ(rig.api->recGetStringParameter("H5", 2, "NAME", name), 0);
    EXPECT_EQ(name, "mine");
  }
}

TEST(RuleLimit, WhatTheCallerSetsBetweenRunsHoldsForTheNextRun)
{
  // A run puts back what it changed before the next one starts; lists and values the caller set
  // in between are the caller's and stay.
  Rig rig;
  // Adds two list parameters to the hole class, a string list (5) and an integer list (4), in the
  // numbering used by Model::HoleMaking.
  for (Class& c : rig.model.classes)
    if (c.name == "feature.STEP1HOLE")
    {
      c.parameters.push_back({"TAGS", 5, 0, {}});
      c.parameters.push_back({"FACES", 4, 0, {}});
    }
  // The rig has handed this model over already; it is set again after the change, before rules and
  // objects make use of the class.
  ASSERT_EQ(rig.api->recSetObjectModel(&rig.model), 0);
  // From 7 the depth becomes 57, which no longer meets DEPTH < 50, so the rule fires once per run.
  // Were 57 still there at the second run, nothing would fire, no set would be made and the status
  // would not be 0.
  ASSERT_EQ(rig.select("rule deepen when f: feature.STEP1HOLE(DEPTH < 50) then f.DEPTH += 50;\n"
                       "  new set S for f end\n"),
            0);
  rig.hole("H5", 5, 7);
  ASSERT_EQ(rig.api->recSetStringListParameter("H5", 2, "TAGS", {"a", "b"}), 0);
  ASSERT_EQ(rig.api->recSetIntegerListParameter("H5", 2, "FACES", {3, 4}), 0);
  ASSERT_EQ(rig.api->recComputeOperations(), 0);
  // The new list is shorter than the old one, so a leftover second element would show in the last
  // check below.
  ASSERT_EQ(rig.api->recSetStringListParameter("H5", 2, "TAGS", {"c"}), 0);
  ASSERT_EQ(rig.api->recSetDoubleParameter("H5", 2, "DIAMETER_1", 9), 0);
  ASSERT_EQ(rig.api->recComputeOperations(), 0);

  double depth = 0, diameter = 0;
  bool   isSet = false;
  ASSERT_EQ(rig.api->recGetDoubleParameter("H5", 2, "DEPTH", depth, isSet), 0);
  EXPECT_EQ(depth, 57) << "the second run starts from the caller's depth again";
  ASSERT_EQ(rig.api->recGetDoubleParameter("H5", 2, "DIAMETER_1", diameter, isSet), 0);
  EXPECT_EQ(diameter, 9);
  IRecAPI::StringList tags;
  ASSERT_EQ(rig.api->recGetStringListParameter("H5", 2, "TAGS", tags), 0);
  EXPECT_EQ(tags, IRecAPI::StringList{"c"});
  int size = 0, face = 0;
  ASSERT_EQ(rig.api->recGetArraySize("H5", 2, "FACES", size), 0);
  EXPECT_EQ(size, 2);
  // Array elements are counted from 1, unlike sets and operations: element 2 of {3, 4} is 4, and
  // element 2 of the one-element TAGS is out of range.
  ASSERT_EQ(rig.api->recGetIntegerArrayElement("H5", 2, "FACES", 2, face, isSet), 0);
  EXPECT_EQ(face, 4);
  std::string tag;
  EXPECT_EQ(rig.api->recGetStringArrayElement("H5", 2, "TAGS", 2, tag), RecBadIndex);
}

// ---- faults in rules and wrong calls ----------------------------------------------------------

TEST(RuleErrors, FaultsInRuleTextsAreToldWithFileLineAndColumn)
{
  struct Case
  {
    const char* rules;
    const char* message;
  };
  // Lines count on from 20, the first line given to select, and columns start at 1: the '@' of the
  // first case is the 49th character. A missing 'end' is told where something else was found, but
  // under the rule that lacks it, so the third case names b at the line where c begins. Before a
  // rule has a name, the message goes without one.
  const std::vector<Case> cases = {
      {"rule a when f: feature.STEP1HOLE(DIAMETER_1 > 3 @) then end",
       "e.rules:20:49: rule a: unexpected character '@'"},
      {"rule a when f: feature.STEP1HOLE() then\n  f.DEPTH = 1\n",
       "e.rules:22:1: rule a: expected 'end', found end of text"},
      {"rule a when f: feature.STEP1HOLE() then end\nrule b when f: feature.STEP1HOLE() then\n"
       "rule c when f: feature.STEP1HOLE() then end",
       "e.rules:22:1: rule b: expected 'end', found 'rule'"},
      {"rule a when\n  f: feature.NOPE() then end",
       "e.rules:21:14: rule a: unknown feature class \"NOPE\""},
      {"rule a when f: feature.STEP1HOLE(WIDTH > 1) then end",
       "e.rules:20:34: rule a: class \"feature.STEP1HOLE\" has no parameter \"WIDTH\""},
      {"rule a when f: feature.STEP1HOLE(NAME == 3) then end",
       "e.rules:20:39: rule a: text against number"},
      {"rule a when f: feature.STEP1HOLE() then f.NAME = f.DEPTH end",
       "e.rules:20:50: rule a: text against number"},
      {"rule a when f: feature.STEP1HOLE() then g.DEPTH = 1 end",
       "e.rules:20:41: rule a: expected an action, found 'g'"},
      {"rule a when f: feature.STEP1HOLE() then tool f STD_DRILL end",
       "e.rules:20:46: rule a: f is no operation"},
      {"rule a when f: feature.STEP1HOLE() then new set S for f; tool S STD_DRILL end",
       "e.rules:20:63: rule a: S is an operation set, not an object"},
      {"rule a when f: feature.STEP1HOLE(DEPTH > 1 mm + \"x\") then end",
       "e.rules:20:47: rule a: text against number"},
      {"rule a when f: feature.STEP1HOLE() then new set S for f; new hole_making.DRILLING D in S; "
       "new base.NOPE I for D.DEPTH end",
       "e.rules:20:95: rule a: unknown geometry class \"base.NOPE\""},
      {"rule 5 when", "e.rules:20:6: expected a rule name, found '5'"},
      // The scanner's fault right after the name is the rule's too.
      {"rule a @ when", "e.rules:20:8: rule a: unexpected character '@'"},
      {"drill when", "e.rules:20:1: expected 'rule', found 'drill'"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rules);
    Rig rig;
    // Selected first so that there is something to lose: the faulty selection that follows must
    // leave this rule in force.
    ASSERT_EQ(rig.select("rule keep when f: feature.STEP1HOLE() then new set S for f end"), 0);
    EXPECT_EQ(rig.select(c.rules, "e.rules", 20), RecRuleFault);
    EXPECT_EQ(rig.api->recGetErrorText(RecRuleFault), c.message);
    // The rules selected before still hold.
    rig.hole("H5", 5, 7);
    EXPECT_EQ(rig.api->recComputeOperations(), 0);
    EXPECT_EQ(rig.firings(), std::vector<std::string>{"keep f=H5"});
  }
}

// Expressions the engine would evaluate recursively past its stack: parentheses, signs and sums
// 100,000 deep are refused where they pass 1000 levels, before any rule runs.
TEST(RuleErrors, ExpressionsNestedTooDeepAreRefusedWhereTheyStand)
{
  // In a sum each " + 1" adds one level, so a long flat text is as deep as nested parentheses.
  std::string sum = "1";
  for (int i = 0; i < 100000; ++i)
    sum += " + 1";
  const std::string parentheses = std::string(100000, '(') + "1" + std::string(100000, ')');
  const std::string signs       = std::string(100000, '-') + "1";
  struct Case
  {
    std::string value;
    std::string at;
  };
  // The value starts at column 42. The parentheses are refused at the 1001st, 42 + 1000 = 1042,
  // and the signs at the 1000th, 42 + 999 = 1041. In the sum the first plus is at column 44 and
  // the others follow four apart, so the 1000th is at 44 + 999 * 4 = 4040.
  for (const Case& c : {Case{parentheses, "e.rules:20:1042: "}, Case{signs, "e.rules:20:1041: "},
                        Case{sum, "e.rules:20:4040: "}})
  {
    // Traces the position and not the value, which would print some hundred thousand characters.
    SCOPED_TRACE(c.at);
    Rig rig;
    EXPECT_EQ(rig.select("rule a when f: feature.STEP1HOLE(DEPTH > " + c.value + ") then end",
                         "e.rules", 20),
              RecRuleFault);
    EXPECT_EQ(rig.api->recGetErrorText(RecRuleFault),
              c.at + "rule a: expression nested deeper than 1000 levels");
  }
}

TEST(RuleErrors, FaultsWhileRunningAreToldWhereTheyStand)
{
  struct Case
  {
    const char* rules;
    const char* message;
  };
  // The position is that of the part that fails: the action itself for the refused class, the '/'
  // for the division, the start of the call for a procedure. COUNT is 0 from rig.hole, which makes
  // COUNT * 2 the zero divisor, and NAME has no value there, which the last case needs.
  const std::vector<Case> cases = {
      {"rule a when f: feature.STEP1HOLE() then new set S for f\n"
       "  new hole_making.PRE_DRILLING D in S end",
       "r.rules:2:3: rule a: operation class \"hole_making.PRE_DRILLING\" is not among the "
       "operation "
       "classes of this run"},
      {"rule a when f: feature.STEP1HOLE() then\n  f.DEPTH = f.DEPTH / (f.COUNT * 2) end",
       "r.rules:2:21: rule a: division by zero"},
      {"rule a when f: feature.STEP1HOLE() then f.DEPTH = tcl(\"nope\", D = f.DEPTH) end",
       "r.rules:1:51: rule a: procedure \"nope\" failed: there is no such procedure"},
      {"rule a when f: feature.STEP1HOLE() then f.DEPTH = tcl(\"refuse\", D = f.DEPTH) end",
       "r.rules:1:51: rule a: procedure \"refuse\" failed"},
      {"rule a when f: feature.STEP1HOLE() then f.NAME = f.NAME end",
       "r.rules:1:50: rule a: the value given reads a parameter without value"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rules);
    Rig rig;
    // Returning false reports failure without a reason, so the message ends after "failed". A
    // procedure that is not registered gets a reason appended.
    rig.system.procedures["refuse"] = [](const std::map<std::string, double>&, double&)
    { return false; };
    // The selection has to succeed, as these faults depend on values, procedures or operation
    // classes that are met during the run.
    ASSERT_EQ(rig.select(c.rules, "r.rules"), 0) << rig.api->recGetErrorText(RecRuleFault);
    rig.hole("H5", 5, 7);
    ASSERT_EQ(rig.api->recSetOperationClasses({"hole_making.DRILLING"}), 0);
    EXPECT_EQ(rig.api->recComputeOperations(), RecRunFault);
    EXPECT_EQ(rig.api->recGetErrorText(RecRunFault), c.message);
  }
}

TEST(RuleErrors, ProceduresGetTheirArgumentsAndGiveTheirResult)
{
  Rig rig;
  rig.system.procedures["tool_length"] =
      [](const std::map<std::string, double>& args, double& result)
  {
    // The arguments arrive under the names written in the rule, and at() throws if one is missing.
    // For H5 this gives 5 * 10 + 7 = 57.
    result = args.at("DIAMETER") * 10 + args.at("DEPTH");
    return true;
  };
  // Setting COUNT to 1 takes the hole out of the rule's own pattern, so the depth is computed once
  // and not from its own result again.
  ASSERT_EQ(
      rig.select("rule a when f: feature.STEP1HOLE(COUNT == 0) then f.COUNT = 1\n"
                 "  f.DEPTH = tcl(\"tool_length\", DIAMETER = f.DIAMETER_1, DEPTH = f.DEPTH)\n"
                 "  new set S for f end"),
      0);
  rig.hole("H5", 5, 7);
  ASSERT_EQ(rig.api->recComputeOperations(), 0);
  double depth = 0;
  bool   isSet = false;
  rig.api->recGetDoubleParameter("H5", 2, "DEPTH", depth, isSet);
  EXPECT_EQ(depth, 57);
}

TEST(RuleErrors, WrongCallsHaveTheirOwnStatus)
{
  // Before recInitialize.
  IRecAPI*            fresh = REC_API_get_interface();
  IRecAPI::StringList names;
  EXPECT_EQ(fresh->recSelectRules({"x"}), RecNotInitialized);
  EXPECT_EQ(fresh->recAddObject("H1", 2, "STEP1HOLE", ""), RecNotInitialized);
  EXPECT_EQ(fresh->recGetClassNames(2, names), RecNotInitialized);
  // This call returns a plain bool and has no way to report a status, so without initialization
  // the answer is false.
  EXPECT_FALSE(fresh->recIsOperationAllocated("x"));
  fresh->recRelease();

  Rig rig;
  ASSERT_EQ(rig.select(HoleMakingRules), 0);
  rig.hole("H5", 5, 7);
  std::string text;
  double      value = 0;
  bool        isSet = false;
  int         index = 0;
  // The status is the value already returned by the call, because the calls are made in order
  // while the list below is built.
  struct Case
  {
    const char* what;
    int         status;
    int         expected;
  };
  // These calls come before the first run, which the "results before a run" case requires. The
  // failed selection of "nowhere" must not drop the hole-making rules, since the run after the
  // loop still needs them.
  const std::vector<Case> cases = {
      {"unknown object", rig.api->recGetObjectClass("H9", 2, text), RecUnknownObject},
      {"object of another type", rig.api->recGetObjectClass("H5", 4, text), RecWrongType},
      {"unknown class", rig.api->recAddObject("P1", 2, "NOPE", ""), RecUnknownName},
      {"object twice", rig.api->recAddObject("H5", 2, "STEP1HOLE", ""), RecObjectExists},
      {"unknown parameter", rig.api->recSetDoubleParameter("H5", 2, "WIDTH", 1), RecUnknownName},
      {"text into a number", rig.api->recSetStringParameter("H5", 2, "DEPTH", "x"), RecWrongType},
      {"number out of a text", rig.api->recGetDoubleParameter("H5", 2, "NAME", value, isSet),
       RecWrongType},
      {"unset text", rig.api->recGetStringParameter("H5", 2, "NAME", text), RecNoValue},
      {"no array", rig.api->recGetArraySize("H5", 2, "DEPTH", index), RecWrongType},
      {"unknown library", rig.api->recSelectRules({"nowhere"}), RecUnknownLibrary},
      {"results before a run", rig.api->recGetOperationSetName(0, text), RecNothingComputed},
      {"unknown option", rig.api->recSetIntegerOption(99, 1), RecBadArgument},
      {"unknown unit", rig.api->recSetStringOption(OptionUnits, "cubit"), RecBadArgument},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.status, c.expected) << c.what;

  ASSERT_EQ(rig.api->recComputeOperations(), 0);
  std::string first, second;
  // One hole gives one set with index 0, so index 1 is the first that is out of range. The
  // operation's reference to the hole likewise has index 0.
  EXPECT_EQ(rig.api->recGetOperationSetName(1, text), RecBadIndex);
  EXPECT_EQ(rig.api->recGetOperationSetOperation(0, 3, text, index), RecBadIndex);
  EXPECT_EQ(
      rig.api->recGetReference("hole_making_DRILLING_1", 4, "ZQGeometryFeature", 1, first, second),
      RecBadIndex);
  EXPECT_EQ(rig.api->recGetErrorText(RecUnknownObject), "unknown object");
}

// ---- memory ------------------------------------------------------------------------------------

TEST(RuleMemory, EveryBlockComesFromTheHostAndGoesBackOnRelease)
{
  // A whole session with the host refusing the n-th block: every refusal fails the call that met
  // it with the engine's status, and after recRelease no block is left, whatever n was.
  const auto session = [](long refuseAfter, long& total)
  {
    // The rig lends its model, library and system only. The engine under test is a second one with
    // its own CountingMemory, so blocks taken by the rig's engine do not enter the counts.
    Rig            rig;
    CountingMemory memory;
    memory.refuseAfter = refuseAfter;
    IRecAPI*   api     = REC_API_get_interface();
    int        status  = api->recInitialize(nullptr, 1, &CollectMessage, &rig.system, &memory);
    // Keeps the first failure. Its argument is evaluated before the status is looked at, so the
    // calls after a refusal are still made and the engine has to bear them.
    const auto step    = [&](int s)
    {
      if (status == 0)
        status = s;
    };
    if (status == 0)
    {
      step(api->recSetObjectModel(&rig.model));
      rig.library.add("holes", HoleMakingRules, "hole_making.rules");
      step(api->recSetRuleLibrary(&rig.library));
      step(api->recSelectRules({"holes"}));
      for (int i = 0; i < 6; ++i)
      {
        const std::string name = "H" + std::to_string(i);
        step(api->recAddObject(name.c_str(), 2, "STEP1HOLE", ""));
        step(api->recSetDoubleParameter(name.c_str(), 2, "DIAMETER_1", 4 + 3 * i));
        step(api->recSetDoubleParameter(name.c_str(), 2, "DEPTH", 10));
      }
      step(api->recAddObject("T7", 5, "STD_DRILL", ""));
      step(api->recSetDoubleParameter("T7", 5, "Dia", 7));
      step(api->recSetOperationClasses({"hole_making.DRILLING", "hole_making.PRE_DRILLING"}));
      // Two runs, so that putting back the first run's changes and starting anew also take place
      // under a refusal.
      step(api->recComputeOperations());
      step(api->recComputeOperations());
    }
    // Called even if recInitialize failed, and before live is read, as the engine may hold blocks
    // until then.
    api->recRelease();
    total = memory.total;
    EXPECT_EQ(memory.live, 0) << "refusing block " << refuseAfter;
    return status;
  };
  long total = 0;
  // With -1 nothing is refused. This session must succeed, and it tells how many blocks the loop
  // below has to go through.
  ASSERT_EQ(session(-1, total), 0);
  // The engine pools small blocks and carves what a run makes from blocks it keeps, so the host
  // sees few and large requests; still enough that refusing each in turn reaches every kind of
  // step above.
  ASSERT_GT(total, 10);
  for (long n = 0; n < total; ++n)
  {
    // The count of a refused session is not used; total keeps the value of the complete one, which
    // bounds the loop.
    long used = 0;
    EXPECT_EQ(session(n, used), RecOutOfMemory) << "refusing block " << n;
  }
}

TEST(RuleOrder, LongMessagesAreCutAtACharacterBoundary)
{
  // A trace naming an object of 600 bytes of two-byte characters.
  Rig         rig;
  std::string name;
  for (int i = 0; i < 300; ++i)
    name += "\xc3\xa9";
  ASSERT_EQ(rig.select("rule a when f: feature.STEP1HOLE() then end"), 0);
  rig.hole(name, 5, 5);
  rig.api->recComputeOperations();
  // The rule makes no set, so the single firing is the only message.
  ASSERT_EQ(Messages().size(), 1u);
  const std::string& line = Messages()[0];
  EXPECT_LT(line.size(), 512u);
  EXPECT_EQ(line.substr(line.size() - 3), "...");
  const std::string kept = line.substr(0, line.size() - 3);
  // The last two bytes must be one whole character. A cut in the middle of one would leave the
  // second byte of a character followed by the first byte of the next.
  EXPECT_EQ(kept.substr(kept.size() - 2), "\xc3\xa9") << "no character is split";
}
