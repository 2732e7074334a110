// Drilling cycle tables and the cycle attribute sets drilling operations keep: the bundled
// tables' cycles and attributes, the expanded table chosen by the output mode, sets made with
// defaults that take over an old set's values, kept through save, reload and undo, and damaged
// table files.
#include "CamTestSession.h"
#include "cam/CamErrors.h"
#include "cam/CycleTable.h"
#include "cam/Opr.h"
#include "om/Undo.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <filesystem>
#include <fstream>

using namespace Vorn;
using Cam::CycleAttributeSet;
using Cam::CycleAttributeSetFactory;
using Cam::CycleTableFactory;
using Cam::IDrillingTable;

namespace
{
// Gives -1.0 when the attribute is missing, isn't a double or has no value, so an expected value
// must differ from -1.0. The toggle isn't looked at: a value that is switched off is still
// returned.
double doubleOf(const CycleAttributeSet* set, const char* name)
{
  const Cam::Attribute* a = set->GetAttributeByName(name);
  const auto*           v = a ? dynamic_cast<const Cam::IValueDouble*>(a->GetValue()) : nullptr;
  return v && v->IsSet() ? v->GetValue() : -1.0;
}
// The name must be that of a double attribute the set holds, since the result of the lookup and
// the cast is used directly.
void setDouble(CycleAttributeSet* set, const char* name, double value)
{
  dynamic_cast<Cam::IValueDouble*>(set->GetAttributeByName(name)->GetValue())->SetValue(value);
}

// Runs on the base session's operations and keeps the one called DRILLING, which the tests below
// use as the owner of their cycle tables and attribute sets.
class CycleTableTest : public Test::ThreeOperationSession
{
protected:
  void SetUp() override
  {
    ThreeOperationSession::SetUp();
    drill = cam.Operation("DRILLING");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use drill
    // without checking it again.
    ASSERT_NE(drill, nullptr);
    ASSERT_TRUE(drill->IsOfClass(Cam::HoleDrilling::ThisClassId));
  }
  OPR* drill = nullptr;
};
} // namespace

TEST_F(CycleTableTest, TheBundledTablesListTheirCyclesInFileOrder)
{
  const IDrillingTable* canned   = CycleTableFactory::GetCycleTable(drill->ClassId(), 0);
  const IDrillingTable* expanded = CycleTableFactory::GetCycleTable(drill->ClassId(), 1);
  ASSERT_TRUE(canned && expanded);
  // An operation class that has no cycle table gives null, not an exception.
  EXPECT_EQ(CycleTableFactory::GetCycleTable(PMOP::ThisClassId, 0), nullptr);
  EXPECT_EQ(canned->AskType(), 0);
  // Vectors compare element by element, so this pins the order of the cycles as well as their
  // names.
  EXPECT_EQ(canned->AskCycleNames(), (std::vector<UString>{"Drill", "Drill Deep", "Tap", "Bore"}));
  EXPECT_EQ(expanded->AskCycleNames(),
            (std::vector<UString>{"Drill", "Drill Deep", "Drill Break Chip"}));

  // "Drill Deep" is in both tables with different figures: 1 increment and degression 1.0 in the
  // canned table, 4 and 0.8 in the expanded one. The answer therefore has to come from the table
  // asked, not from the cycle name alone.
  const struct
  {
    const IDrillingTable* table;
    const char*           cycle;
    int                   increments;
    double                degression;
  } pecks[] = {
      {canned, "Drill", 0, 1.0}, {canned, "Drill Deep", 1, 1.0}, {expanded, "Drill Deep", 4, 0.8}};
  for (const auto& p : pecks)
  {
    SCOPED_TRACE(p.cycle);
    // Both start at values no row expects, so a query that returns true without writing its result
    // is noticed.
    int    count      = -1;
    double degression = 0.0;
    ASSERT_TRUE(p.table->AskDepthIncrementCount(p.cycle, &count));
    ASSERT_TRUE(p.table->AskDegression(p.cycle, &degression));
    EXPECT_EQ(count, p.increments);
    EXPECT_DOUBLE_EQ(degression, p.degression);
  }
  int count = -1;
  // For an unknown cycle the query returns false and leaves the caller's variable alone: count is
  // still -1 afterwards.
  EXPECT_FALSE(canned->AskDepthIncrementCount("Ream", &count));
  EXPECT_EQ(count, -1);

  EXPECT_EQ(canned->AskAcceptedFeatureTypes("Drill"),
            (std::vector<UString>{"ZQHOLE", "ZQSIMPLE_HOLE"}));
  // The name shown to the user is separate from the cycle name, and lookups go by the cycle name.
  EXPECT_EQ(canned->AskCycleUiName("Drill Deep"), UString("Peck Drill"));
  int                  type = -1, flags = -1;
  UString              value;
  std::vector<UString> options;
  ASSERT_TRUE(canned->AskAttributeType("Bore", "retract", &type));
  ASSERT_TRUE(canned->AskAttributeFlags("Bore", "retract", &flags));
  ASSERT_TRUE(canned->AskAttributeDefault("Bore", "retract", &value));
  ASSERT_TRUE(canned->AskAttributeOptions("Bore", "retract", &options));
  EXPECT_EQ(type, 2);
  // Both flags are set because "retract" has a default and a list of options; the default "Feed"
  // is one of the three options.
  EXPECT_EQ(flags, Cam::kCycleFlagDefault | Cam::kCycleFlagOptions);
  EXPECT_EQ(value, UString("Feed"));
  EXPECT_EQ(options, (std::vector<UString>{"Feed", "Rapid", "Spindle Stop"}));
  // Attributes belong to a cycle, not to the table: "retract" is known for "Bore" but not for
  // "Drill".
  EXPECT_FALSE(canned->AskAttributeType("Drill", "retract", &type));
}

TEST_F(CycleTableTest, TheOutputModeChoosesTheTable)
{
  // Attribute 7458 holds the output mode. It starts at 0, and the table's type follows it, so
  // setting it to 1 is enough to get the other table at the next lookup.
  EXPECT_EQ(drill->ask_int_value(7458), 0);
  EXPECT_EQ(Cam::HoleDrillingGetCycleTable(drill)->AskType(), 0);
  ASSERT_TRUE(drill->set_int_value(7458, 1));
  EXPECT_EQ(Cam::HoleDrillingGetCycleTable(drill)->AskType(), 1);
  // The canned table ends with "Bore", so the last name tells the two tables apart by content and
  // not just by type.
  EXPECT_EQ(Cam::HoleDrillingGetCycleTable(drill)->AskCycleNames().back(),
            UString("Drill Break Chip"));
}

TEST_F(CycleTableTest, ANewSetHasItsDefaultsAndTakesOverTheOldSetsValues)
{
  const IDrillingTable* canned = Cam::HoleDrillingGetCycleTable(drill);
  CycleAttributeSet*    old =
      CycleAttributeSetFactory::CreateCycleAttributeSet(canned, drill, "Drill");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->AskCycleName(), UString("Drill"));
  EXPECT_DOUBLE_EQ(doubleOf(old, "depth"), 10.0);
  const Cam::Attribute* dwell = old->GetAttributeByName("dwell");
  ASSERT_NE(dwell, nullptr);
  EXPECT_TRUE(old->HasToggle(dwell));
  EXPECT_FALSE(old->IsToggleOn(dwell)) << "no default: off";
  EXPECT_TRUE(old->IsToggleOn(old->GetAttributeByName("rapid_to"))) << "a default: on";
  EXPECT_FALSE(old->SetToggle(old->GetAttributeByName("depth"), false)) << "cannot be switched";
  // 25.0 differs from the default depth of 10.0, and dwell starts without a default and switched
  // off. If these values turn up in the next set, they must have come from this one.
  setDouble(old, "depth", 25.0);
  setDouble(old, "dwell", 1.5);
  ASSERT_TRUE(old->SetToggle(dwell, true));
  // Storing the set's tag in attribute 7460 makes the operation a user of the set, which raises
  // its usage count to 1.
  ASSERT_TRUE(drill->set_eid_value(7460, old->Tag()));
  EXPECT_EQ(old->AskUsage(), 1);

  CycleAttributeSet* deep =
      CycleAttributeSetFactory::CreateCycleAttributeSet(canned, drill, "Drill Deep");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->AskCycleName(), UString("Drill Deep"));
  EXPECT_DOUBLE_EQ(doubleOf(deep, "step"), 2.0);
  // Four attributes are common to both cycles and are counted, including rapid_to and cycle_code,
  // which the test left as they were. "step" exists only in the new set, so it isn't counted and
  // keeps its default of 2.0.
  EXPECT_EQ(deep->TakeOverValues(old), 4) << "depth, dwell, rapid_to, cycle_code";
  EXPECT_EQ(deep->AskCycleName(), UString("Drill Deep")) << "its own cycle";
  EXPECT_DOUBLE_EQ(doubleOf(deep, "depth"), 25.0);
  EXPECT_DOUBLE_EQ(doubleOf(deep, "dwell"), 1.5);
  EXPECT_TRUE(deep->IsToggleOn(deep->GetAttributeByName("dwell")));
  EXPECT_DOUBLE_EQ(doubleOf(deep, "step"), 2.0) << "the old set has none";

  // Replacing the tag releases the old set, whose usage falls from 1 to 0, and the lookup through
  // the operation now gives the new one.
  ASSERT_TRUE(drill->set_eid_value(7460, deep->Tag()));
  EXPECT_EQ(old->AskUsage(), 0);
  EXPECT_EQ(Cam::HoleDrillingGetCycleAttributes(drill), deep);
  // An unknown cycle name and a missing table both give null, so callers have to check the result.
  EXPECT_EQ(CycleAttributeSetFactory::CreateCycleAttributeSet(canned, drill, "Ream"), nullptr);
  EXPECT_EQ(CycleAttributeSetFactory::CreateCycleAttributeSet(nullptr, drill, "Drill"), nullptr);

  // Through undo and through save and reload.
  UNDO_mark_t mark = 0;
  // The mark is set after the takeover, so undo goes back to the values taken over and not to the
  // defaults: step returns from 3.0 to 2.0 and dwell is switched on again. The same set pointer is
  // read afterwards.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "deeper", &mark), 0);
  setDouble(deep, "step", 3.0);
  deep->SetToggle(deep->GetAttributeByName("dwell"), false);
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_DOUBLE_EQ(doubleOf(deep, "step"), 2.0);
  EXPECT_TRUE(deep->IsToggleOn(deep->GetAttributeByName("dwell")));

  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "cycle.prt";
  PartFile::Save(m_part, path.string());
  // The session is emptied before loading, so what is read below comes from the file. The
  // operation is then looked up by name in the loaded part instead of through drill.
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path.string());
  OPR*        loaded = nullptr;
  for (const tag_t tag : PART_cycle_objects(part, OPR::ThisClassId))
    if (auto* op = OM::TagToTypedPointer<OPR>(tag); op->GetName() == "DRILLING")
      loaded = op;
  ASSERT_NE(loaded, nullptr);
  const CycleAttributeSet* reloaded = Cam::HoleDrillingGetCycleAttributes(loaded);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->AskCycleName(), UString("Drill Deep"));
  EXPECT_DOUBLE_EQ(doubleOf(reloaded, "depth"), 25.0);
  EXPECT_TRUE(reloaded->IsToggleOn(reloaded->GetAttributeByName("dwell")));
}

// Each table body is wrapped in a root element and written to the same file, and loading it has to
// raise the cycle table error.
TEST(CycleTableFile, DamagedTablesAreRefusedWithTheirLine)
{
  const std::filesystem::path file    = std::filesystem::path(::testing::TempDir()) / "cycles.xml";
  // In order: table type 2, the same class and type twice, a cycle name twice, degression 0, flags
  // 2 without a default, a default that is no number, attribute type 5, a default missing from the
  // options, and an attribute named cycle_type.
  const char* const           cases[] = {
                R"(<Table class="X" type="2"/>)",
                R"(<Table class="X" type="0"/><Table class="X" type="0"/>)",
                R"(<Table class="X" type="0"><Cycle name="D" increments="0" degression="1"/><Cycle name="D" increments="0" degression="1"/></Table>)",
                R"(<Table class="X" type="0"><Cycle name="D" increments="0" degression="0"/></Table>)",
                R"(<Table class="X" type="0"><Cycle name="D" increments="0" degression="1"><Attribute name="a" type="1" flags="2"/></Cycle></Table>)",
                R"(<Table class="X" type="0"><Cycle name="D" increments="0" degression="1"><Attribute name="a" type="1" flags="2" default="deep"/></Cycle></Table>)",
                R"(<Table class="X" type="0"><Cycle name="D" increments="0" degression="1"><Attribute name="a" type="5" flags="0"/></Cycle></Table>)",
                R"(<Table class="X" type="0"><Cycle name="D" increments="0" degression="1"><Attribute name="a" type="2" flags="6" default="Up"><Option>Down</Option></Attribute></Cycle></Table>)",
                R"(<Table class="X" type="0"><Cycle name="D" increments="0" degression="1"><Attribute name="cycle_type" type="2" flags="0"/></Cycle></Table>)",
  };
  for (const char* body : cases)
  {
    SCOPED_TRACE(body);
    std::ofstream(file) << "<CycleTables version=\"1\">\n" << body << "\n</CycleTables>\n";
    try
    {
      CycleTableFactory::LoadTables(file.string(), nullptr);
      // Not fatal, so the remaining cases still run when one table is accepted.
      ADD_FAILURE() << "accepted";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), CamHost::kErrorCycleTable);
      EXPECT_NE(e.message().find(file.string() + ":2:"), std::string::npos) << e.message();
    }
  }
}
