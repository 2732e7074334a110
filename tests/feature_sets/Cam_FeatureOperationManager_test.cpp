// The assembly navigator driven as the host runs it (the navigator job on a saved assembly, save
// and reload, undo): a cell with a fixture sub-assembly holding two brackets and a clamp without
// setup, and a third bracket shown through a reference set of its bodies only. The bracket's
// setup drills three holes (features) and face-mills its workpiece (no features).
#include "cam/CamSchema.h"
#include "cam/Setup.h"
#include "feature_sets/Cam_FeatureOperationManager.h"
#include "feature_sets/Cam_MPInstanceManager.h"
#include "feature_sets/Cam_NavigatorJob.h"
#include "feature_sets/schema/Cam_Navigator_Schema.h"
#include "kernel/KernelBodies.h"
#include "ncfeat/NCFEAT_realized.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "part/Assembly.h"
#include "part/Occurrence.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Zor.h"
#include "support/CamFixture.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Vorn::Cam
{
namespace
{
namespace fs = std::filesystem;

// Tags of the assembly that build makes and the tests pass to the navigator. The cell holds the
// fixture and the third bracket, and the fixture holds two more brackets, so the one bracket part
// appears three times. The tags are valid until the session is reset; after that a test goes on
// with the cell tag that the load returns.
struct Cell
{
  tag_t cell = NULL_TAG, bracket = NULL_TAG, fixture = NULL_TAG;
  tag_t third = NULL_TAG; // the bracket placed in the cell directly
};

// Sets the X translation and leaves the rest of the transform at its defaults, so occurrences
// differ just by their place along X.
OCC_transform_t movedBy(double x)
{
  OCC_transform_t t;
  t.translation[0] = x;
  return t;
}

std::vector<std::string> linesStarting(const NavigatorResult& result, const std::string& prefix)
{
  std::vector<std::string> out;
  // The search is tied to position 0, so a line that has the prefix further on does not match.
  // Entry lines below a group are indented and are therefore not found with the prefix "entry ".
  for (const std::string& line : result.lines)
    if (line.rfind(prefix, 0) == 0)
      out.push_back(line);
  return out;
}

int countIn(const NavigatorResult& result, const std::string& text)
{
  // Counts lines and not hits, so a line that has the text twice counts once.
  return static_cast<int>(std::count_if(result.lines.begin(), result.lines.end(),
                                        [&](const std::string& line)
                                        { return line.find(text) != std::string::npos; }));
}

// Builds the bracket assembly on disk and in memory and supplies the option sets with which the
// tests run the navigator. The part files go to a directory of the test's own, which the reload
// tests depend on, since the cell finds its components there.
class NavigatorSession : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    RegisterNavigatorSchemas();
    // The setup in build names its groups and operations by class, such as MILL_geom and OPR, so
    // the classes have to be registered before a test calls it.
    CamHost::RegisterCamClasses();
    // Named after the running test, so tests do not share part files. It is emptied first because
    // an earlier run may have left files there.
    m_dir = fs::path(::testing::TempDir()) /
            ("navigator-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  void TearDown() override
  {
    // The switches that make copies or reference-set changes fail live outside the fixture. They
    // are turned off here so that a test which set them does not affect the next one.
    ZOR_fail_reference_set_switches_for_testing(0, 0);
    PARAM_fail_copies_for_testing(0, 0);
    NcfeatTest::Session::TearDown();
  }

  std::string file(const char* name) const { return (m_dir / name).string(); }

  // Components saved beside the cell; the cell is the work part, unsaved.
  Cell build(bool hideFaceMilling = false)
  {
    Cell c;
    c.bracket = PART_create_part("BRACKET", PART_millimetres);
    // The work part follows the part being built: the bracket while its body and setup are made,
    // later the cell before its occurrences are placed.
    Part::Context::SetWorkPart(c.bracket);
    const tag_t body =
        Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(c.bracket)).body;
    Vorn::Test::Check(Kernel::SetBodyPart(body, c.bracket), "body ownership");
    Vorn::Test::CamSetupSpec spec;
    // The coordinate system MCS_MILL is the parent of WORKPIECE, and both operations hang below
    // WORKPIECE. Linking therefore has a chain of two geometry groups to copy, besides the
    // program.
    spec.groups                          = {{"PROGRAM", "NCTASK", "", {}},
                                            {"MCS_MILL", "NCGEOM_orient", "", {}},
                                            {"WORKPIECE", "MILL_geom", "MCS_MILL", {}}};
    spec.operations                      = {{"DRILLING", "OPR", "PROGRAM", "", "WORKPIECE", "", {}},
                                            {"FACE_MILLING", "OPR", "PROGRAM", "", "WORKPIECE", "", {}}};
    const Vorn::Test::CamContext context = Vorn::Test::BuildCamContext(spec, c.bracket);
    EXPECT_TRUE(context.Group("WORKPIECE")->set_tag_vla(3000, {body}));
    for (const char* name : {"HOLE_1", "HOLE_2", "HOLE_3"})
    {
      NcfeatTest::TestRecord* hole =
          NcfeatTest::TestRecord::Create(c.bracket, {smartObject()}, body);
      hole->set_user_defined_name(UString(name));
      // All three holes go to DRILLING and none to FACE_MILLING. A bracket thus gives four
      // entries, one for each hole and one for face milling as a whole, and three brackets give
      // the 12 that the tests expect.
      context.Operation("DRILLING")->AddMachiningFeature(hole->Tag());
    }
    if (hideFaceMilling)
      context.Operation("FACE_MILLING")->set_visible(false);
    // The set holds the body and leaves the setup out. An occurrence shown through it hides the
    // operations, so a search has to switch to the entire part to find them.
    PART_create_reference_set(c.bracket, UString("BODIES"), {body});
    PartFile::Save(c.bracket, file("BRACKET.prt"));

    const tag_t clamp = PART_create_part("CLAMP", PART_millimetres);
    PartFile::Save(clamp, file("CLAMP.prt"));

    c.fixture = PART_create_part("FIXTURE", PART_millimetres);
    // The same bracket part is placed twice, so the two occurrences share one setup but must still
    // be listed apart.
    OCC_create_part_occurrence(c.fixture, c.bracket, movedBy(0));
    OCC_create_part_occurrence(c.fixture, c.bracket, movedBy(100));
    OCC_create_part_occurrence(c.fixture, clamp, movedBy(50));
    PartFile::Save(c.fixture, file("FIXTURE.prt"));

    c.cell = PART_create_part("CELL", PART_millimetres);
    Part::Context::SetWorkPart(c.cell);
    OCC_create_part_occurrence(c.cell, c.fixture, movedBy(0));
    c.third = OCC_create_part_occurrence(c.cell, c.bracket, movedBy(500));
    // Done after the bracket has its BODIES set, and for this occurrence alone. The two brackets
    // in the fixture keep the reference set they were placed with.
    EXPECT_TRUE(ZOR_ComponentAssembly_ReplaceReferenceSet(
        ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.Assemblies.ComponentAssembly"),
        c.cell, c.third, UString("BODIES")));
    return c;
  }

  // Saves the cell and loads it back in a fresh session.
  tag_t saveAndReload(tag_t cell)
  {
    PartFile::Save(cell, file("CELL.prt"));
    // All tags and pointers from before are void from here on. Callers have to use the returned
    // cell tag and look up the other objects from it.
    OM::ResetSessionForTesting();
    return PartFile::Load(file("CELL.prt"));
  }

  static NavigatorOptions grouped(std::vector<int> columns)
  {
    NavigatorOptions options;
    // The flag says that the grouping is to be applied. Without it the navigator keeps the
    // grouping it has, which the reload test relies on.
    options.setGrouping = true;
    options.grouping    = std::move(columns);
    return options;
  }
  // Groups by the operation name in column 3 and adds one filter. Operator 0 hides the entries
  // that match the pattern, while 1 hides those that do not.
  static NavigatorOptions filtered(int column, int op, const char* pattern, bool link)
  {
    NavigatorOptions options = grouped({3});
    options.setFilter        = true;
    options.filterColumn     = column;
    options.filterOperator   = op;
    options.filterPattern    = UString(pattern);
    options.link             = link;
    return options;
  }

  fs::path m_dir;
};

class FeatureOperationNavigator : public NavigatorSession
{
};
class MultiPartInstances : public NavigatorSession
{
};

TEST_F(FeatureOperationNavigator, ListsEveryMachinedOccurrenceGroupedAndFiltered)
{
  const Cell                     c         = build();
  const NavigatorResult          result    = RunNavigator(c.cell, {});
  const std::vector<std::string> instances = linesStarting(result, "instance ");
  ASSERT_EQ(instances.size(), 3u);
  // Three occurrences with four entries each, from three holes and one face-milling operation.
  EXPECT_EQ(result.entries, 12);
  EXPECT_EQ(countIn(result, "| BODIES"), 0) << "the reference set is no column";
  EXPECT_NE(std::find(instances.begin(), instances.end(), instances.back()), instances.end());
  EXPECT_TRUE(instances.back().find(" BODIES") != std::string::npos) << instances.back();
  // Face milling has no feature, so the workpiece stands in the column where a drilling entry
  // shows its hole.
  EXPECT_EQ(countIn(result, "| MCS_MILL | WORKPIECE | FACE_MILLING | PROGRAM"), 3);
  EXPECT_EQ(countIn(result, "| MCS_MILL | HOLE_2 | DRILLING | PROGRAM"), 3);

  const NavigatorResult byOperation = RunNavigator(c.cell, grouped({3}));
  EXPECT_EQ(linesStarting(byOperation, "group "),
            (std::vector<std::string>{"group DRILLING (9)", "group FACE_MILLING (3)"}));
  EXPECT_EQ(countIn(byOperation, "  entry "), 12) << "entries one level down";

  struct Case
  {
    const char* name;
    // Judging by the rows, column 1 is the coordinate system, 2 the feature or geometry, and 3 the
    // operation.
    int         column, op;
    const char* pattern;
    // FACE* matches 3 of the 12 entries, so operator 0 hides 3 and operator 1 hides the other 9.
    // No_MCS matches nothing here, since all entries lie below MCS_MILL.
    int         hidden;
  };
  const Case cases[] = {
      {"operator 0 hides the matches", 3, 0, "FACE*", 3},
      {"other operators keep only the matches", 3, 1, "FACE*", 9},
      {"no coordinate system groups none out", 1, 0, "No_MCS", 0},
      {"a feature name", 2, 0, "HOLE_?", 9},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.name);
    // The cases run on one cell, so a new filter has to replace the last one. If the first two
    // added up, all 12 entries would be hidden instead of 9.
    EXPECT_EQ(countIn(RunNavigator(c.cell, filtered(k.column, k.op, k.pattern, false)), " hidden"),
              k.hidden);
  }
}

TEST_F(FeatureOperationNavigator, LinksShownEntriesThroughSaveAndReload)
{
  Cell                  c      = build();
  // The filter hides the three face-milling entries, and linking takes the rest: 9 holes become 9
  // realised features on 3 drilling operations, one operation for each occurrence.
  const NavigatorResult linked = RunNavigator(c.cell, filtered(3, 0, "FACE*", true));
  EXPECT_EQ(linked.linkedOperations, 3);
  EXPECT_EQ(linked.realisedFeatures, 9);
  EXPECT_EQ(countIn(linked, " linked"), 9);
  EXPECT_EQ(countIn(linked, " hidden"), 3);
  for (tag_t t : PART_cycle_objects(c.cell, OPR::ThisClassId))
  {
    const auto* operation = OM::TagToTypedPointer<OPR>(t);
    SCOPED_TRACE(operation->GetName().str());
    EXPECT_EQ(operation->GetMachiningFeatures().size(), 3u) << "three in each";
    EXPECT_EQ(operation->ask_nth_parent(1)->GetName().str(), "PROGRAM");
    // Index 120 may be absent, but where it is present it has to be true.
    EXPECT_TRUE(operation->ask_logical_value(120) || !operation->HasIndex(120));
  }
  // One program group for all occurrences, one workpiece (and coordinate system) for each.
  int programs = 0, workpieces = 0;
  for (tag_t t : PART_cycle_objects(c.cell, PARAM::ThisClassId))
  {
    const std::string name = OM::TagToTypedPointer<PARAM>(t)->GetName().str();
    // Compared by prefix, so copies whose names carry a suffix are counted as well. The comparison
    // gives 0 or 1, which is added to the count.
    programs += name.rfind("PROGRAM", 0) == 0;
    workpieces += name.rfind("WORKPIECE", 0) == 0;
  }
  EXPECT_EQ(programs, 1);
  EXPECT_EQ(workpieces, 3);

  const tag_t      cell = saveAndReload(c.cell);
  // Neither grouping nor filter is set here, so what the run shows of them has to come from the
  // saved file.
  NavigatorOptions linking;
  linking.link                = true;
  const NavigatorResult again = RunNavigator(cell, linking);
  EXPECT_EQ(linesStarting(again, "instance "), linesStarting(linked, "instance "))
      << "no new instance, the same names";
  EXPECT_EQ(countIn(again, " linked"), 9);
  EXPECT_EQ(countIn(again, " hidden"), 3) << "the filter comes from the file";
  EXPECT_EQ(linesStarting(again, "group "), linesStarting(linked, "group "));
  // The nine entries are linked already according to the file, so linking again must make no
  // operation and no feature.
  EXPECT_EQ(again.linkedOperations, 0);

  EXPECT_EQ(again.realisedFeatures, 0);
}

TEST_F(FeatureOperationNavigator, LinkingIsUndoneAndDeletionsUnlink)
{
  Cell        c    = build();
  UNDO_mark_t mark = 0;
  // Set before the first run, so the undo takes back the linking and the navigator's own objects
  // together. The run after it starts again without links.
  ASSERT_EQ(UNDO_set_mark(UNDO_visible, "link", &mark), 0);
  RunNavigator(c.cell, filtered(3, 0, "FACE*", true));
  ASSERT_EQ(UNDO_undo_to_mark(mark), 0);
  EXPECT_TRUE(PART_cycle_objects(c.cell, OPR::ThisClassId).empty());
  EXPECT_EQ(countIn(RunNavigator(c.cell, {}), " linked"), 0);

  // Linking must work once more after the undo. The three operations it makes are the ones the
  // following steps delete and rename.
  RunNavigator(c.cell, filtered(3, 0, "FACE*", true));
  // A linked operation deleted unlinks its entries; one renamed for display only is never taken.
  std::vector<tag_t> operations = PART_cycle_objects(c.cell, OPR::ThisClassId);
  ASSERT_EQ(operations.size(), 3u);
  FeatureOperationManager* navigator = nullptr;
  for (tag_t t : PART_cycle_objects(c.cell, FeatureOperationManager::ThisClassId))
    navigator = OM::TagToTypedPointer<FeatureOperationManager>(t);
  ASSERT_NE(navigator, nullptr);
  std::vector<NavUtils::ILeafEntry*> entries;
  navigator->GetAllEntries(entries);
  std::vector<FeatureOperationEntry*> onFirst;
  for (NavUtils::ILeafEntry* leaf : entries)
    if (auto* entry = dynamic_cast<FeatureOperationEntry*>(leaf);
        entry->GetLinkedOperation() == operations[0])
      onFirst.push_back(entry);
  // The three holes of one occurrence share an operation, so three entries are affected when it
  // goes.
  ASSERT_EQ(onFirst.size(), 3u);
  // The deletion is only noted here and takes effect in the update that follows, which is when the
  // entries must drop their link.
  UPDATE_log_object_to_delete(TAG_ask_pointer_of_tag(operations[0]));
  UPDATE_do_update();
  for (const FeatureOperationEntry* entry : onFirst)
  {
    EXPECT_FALSE(entry->IsLinked()) << "the live entry hears of the deletion";
    EXPECT_EQ(entry->GetLinkedOperation(), NULL_TAG);
  }
  OM::TagToTypedPointer<OPR>(operations[1])->SetName(UString("FORDISPLAYONLY"));
  // Of the 9 linked entries, 3 went with the deleted operation and 3 no longer count since the
  // rename, which leaves 3. The run does not link, so nothing is repaired on the way.
  EXPECT_EQ(countIn(RunNavigator(c.cell, {}), " linked"), 3);

  // An occurrence deleted takes its entries.
  UPDATE_log_object_to_delete(TAG_ask_pointer_of_tag(c.third));
  UPDATE_do_update();
  const NavigatorResult fewer = RunNavigator(c.cell, {});
  EXPECT_EQ(linesStarting(fewer, "instance ").size(), 2u);
  // The third bracket takes its four entries with it: 12 - 4 = 8.
  EXPECT_EQ(fewer.entries, 8);
}

TEST_F(FeatureOperationNavigator, ReusesAnOperationWithTheSameParents)
{
  Cell c = build();
  // Run without linking, just to create the navigator and its entries, so that the test can link
  // single entries itself.
  RunNavigator(c.cell, {});
  FeatureOperationManager* navigator = nullptr;
  for (tag_t t : PART_cycle_objects(c.cell, FeatureOperationManager::ThisClassId))
    navigator = OM::TagToTypedPointer<FeatureOperationManager>(t);
  ASSERT_NE(navigator, nullptr);
  std::vector<NavUtils::ILeafEntry*> entries;
  navigator->GetAllEntries(entries);
  ASSERT_EQ(entries.size(), 12u);
  // The first two holes of the first occurrence, one by one.
  navigator->CreateLinkedObjects(entries[0], nullptr, nullptr, nullptr, nullptr);
  // This hole belongs to the same operation in the same occurrence, so the copied parents are the
  // same and the operation from the first call is taken again. That gives one operation but two
  // realised features.
  navigator->CreateLinkedObjects(entries[1], nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(PART_cycle_objects(c.cell, OPR::ThisClassId).size(), 1u);
  EXPECT_EQ(PART_cycle_objects(c.cell, NCFEAT_realized::ThisClassId).size(), 2u);
  auto* first = dynamic_cast<FeatureOperationEntry*>(entries[0]);
  EXPECT_TRUE(first->IsLinked());
  EXPECT_EQ(first->GetDisplayName().str(),
            OM::UserObjectName::Get(TAG_ask_pointer_of_tag(first->GetLinkedOperation())).str());
}

TEST_F(FeatureOperationNavigator, AFailedCopyLeavesNothingHalfLinked)
{
  Cell c = build();
  RunNavigator(c.cell, {});
  FeatureOperationManager* navigator = nullptr;
  for (tag_t t : PART_cycle_objects(c.cell, FeatureOperationManager::ThisClassId))
    navigator = OM::TagToTypedPointer<FeatureOperationManager>(t);
  ASSERT_NE(navigator, nullptr);
  std::vector<NavUtils::ILeafEntry*> entries;
  navigator->GetAllEntries(entries);
  ASSERT_FALSE(entries.empty());
  // Both values are tried, so a failure that reset the switch to a fixed value, instead of the one
  // found, would show in one of the passes.
  for (bool needUpdate : {true, false})
  {
    SCOPED_TRACE(needUpdate);
    PARAM_set_need_update(needUpdate);
    const std::size_t groupsBefore = PART_cycle_objects(c.cell, PARAM::ThisClassId).size();
    // The groups above the operation are copied; the operation's own copy is refused.
    PARAM_fail_copies_for_testing(3, 1);
    EXPECT_THROW(navigator->CreateLinkedObjects(entries[0], nullptr, nullptr, nullptr, nullptr),
                 Error::Exception);
    EXPECT_EQ(PARAM_ask_need_update(), needUpdate);
    EXPECT_FALSE(dynamic_cast<FeatureOperationEntry*>(entries[0])->IsLinked());
    // The three groups copied before the failure must be gone again, otherwise the second pass
    // would start with leftovers.
    EXPECT_EQ(PART_cycle_objects(c.cell, PARAM::ThisClassId).size(), groupsBefore);
    EXPECT_TRUE(PART_cycle_objects(c.cell, NCFEAT_realized::ThisClassId).empty());
  }
  PARAM_set_need_update(true);
}

TEST_F(FeatureOperationNavigator, HiddenOperationsAndUnloadableComponentsGiveNoEntries)
{
  Cell c = build(true);
  // Without face milling a bracket gives three entries, so three brackets give 9.
  EXPECT_EQ(RunNavigator(c.cell, {}).entries, 9) << "face milling is hidden";
  const tag_t saved = c.cell;
  PartFile::Save(saved, file("CELL.prt"));
  for (const char* damage : {"missing", "damaged"})
  {
    SCOPED_TRACE(damage);
    // The reset comes before the file is touched, so the bracket is no longer in memory and the
    // load has to turn to the file.
    OM::ResetSessionForTesting();
    fs::remove(file("BRACKET.prt"));
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the cell is loaded.
    if (std::string(damage) == "damaged")
      std::ofstream(file("BRACKET.prt")) << "not a part file";
    const tag_t           cell   = PartFile::Load(file("CELL.prt"));
    const NavigatorResult result = RunNavigator(cell, {});
    // A component that cannot be opened gives an empty result, and the run itself must go through
    // without an exception.
    EXPECT_EQ(result.entries, 0);
    EXPECT_TRUE(linesStarting(result, "entry ").empty());
  }
}

TEST_F(FeatureOperationNavigator, DescribesGeometryAndMapsMissingGroups)
{
  // One component placed once: operations in the null program group, at the geometry root, with
  // their own geometry or boundary.
  const tag_t part = PART_create_part("PLATE", PART_millimetres);
  Part::Context::SetWorkPart(part);
  const tag_t body = Vorn::Test::MakeBlockWithThroughHole(PART_ask_part_to_kernel_scale(part)).body;
  Vorn::Test::Check(Kernel::SetBodyPart(body, part), "body ownership");
  Vorn::Test::CamSetupSpec spec;
  // The empty parent names leave all three operations without a program or geometry group of their
  // own. They differ only in the parameters set below: one gets its own geometry, one its own
  // boundary, and BARE gets neither.
  spec.operations                      = {{"BARE", "OPR", "", "", "", "", {}},
                                          {"OWN_GEOMETRY", "OPR", "", "", "", "", {}},
                                          {"OWN_BOUNDARY", "OPR", "", "", "", "", {}}};
  const Vorn::Test::CamContext context = Vorn::Test::BuildCamContext(spec, part);
  ASSERT_TRUE(context.Operation("OWN_GEOMETRY")->set_tag_vla(3000, {body}));
  ASSERT_TRUE(context.Operation("OWN_BOUNDARY")->set_tag_vla(3003, {body}));
  PartFile::Save(part, file("PLATE.prt"));
  const tag_t cell = PART_create_part("CELL", PART_millimetres);
  Part::Context::SetWorkPart(cell);
  OCC_create_part_occurrence(cell, part, movedBy(0));

  const NavigatorResult result = RunNavigator(cell, grouped({1}));
  // No coordinate-system group lies above these operations, so all three fall into the group
  // No_MCS.
  EXPECT_EQ(linesStarting(result, "group "), (std::vector<std::string>{"group No_MCS (3)"}));
  EXPECT_EQ(countIn(result, "| No Geometry | BARE | NONE"), 1) << result.lines.back();
  EXPECT_EQ(countIn(result, "| Local Geometry | OWN_GEOMETRY | NONE"), 1);
  EXPECT_EQ(countIn(result, "| Local Boundary | OWN_BOUNDARY | NONE"), 1);

  // Linking maps the null program group and the geometry root to the assembly setup's own.
  NavigatorOptions linking = grouped({});
  linking.link             = true;
  EXPECT_EQ(RunNavigator(cell, linking).linkedOperations, 3);
  // Asked after the linking run, because the setup belongs to the cell and the test has not made
  // one itself.
  SETUP* setup = SETUP_ask_setup_in_part(cell);
  ASSERT_NE(setup, nullptr);
  for (tag_t t : PART_cycle_objects(cell, OPR::ThisClassId))
  {
    const auto* operation = OM::TagToTypedPointer<OPR>(t);
    // Parent 1 is the program side and parent 2 the geometry side. Both must be the groups of the
    // cell's own setup and not copies of the component's.
    EXPECT_EQ(operation->ask_nth_parent(1), setup->ask_task_null());
    EXPECT_EQ(operation->ask_nth_parent(2), setup->ask_root(SETUP_geometry_view));
  }
  EXPECT_EQ(PART_cycle_objects(cell, NCGRP::ThisClassId).size(), 5u) << "no group copied";
}

TEST_F(MultiPartInstances, FindsNestedOccurrencesOnceWithUniqueNames)
{
  Cell c = build();
  // The manager is created for a setup, so the setup is made and set as current first.
  SETUP_set_current_setup(SETUP_create());
  MPInstanceManager* manager = MPInstanceManagerFactory::Create(SETUP_ask_current_setup());
  std::vector<tag_t> found;
  // The cell's direct instances are the fixture and the third bracket. The other two brackets are
  // found by going down into the fixture, which also holds the clamp.
  for (tag_t instance : OCC_ask_instances_of_part(c.cell))
    manager->GetAllMPsFromInstance(instance, found);
  ASSERT_EQ(found.size(), 3u) << "the clamp has no setup";
  ASSERT_EQ(manager->GetMPInstanceCount(), 3);
  std::vector<int> numbers;
  for (tag_t occurrence : found)
  {
    const std::string name = OM::UserObjectName::Get(TAG_ask_pointer_of_tag(occurrence)).str();
    ASSERT_EQ(name.rfind("BRACKET_", 0), 0u) << name;
    // The prefix BRACKET_ has 8 characters, so the rest of the name is the number.
    numbers.push_back(std::stoi(name.substr(8)));
  }
  EXPECT_EQ(numbers[1], numbers[0] + 1);
  EXPECT_EQ(numbers[2], numbers[1] + 1);
  UString shown;
  ASSERT_TRUE(OCC_ask_part_occ_ref_set_name(c.third, &shown));
  EXPECT_EQ(shown.str(), "BODIES") << "the set shown before the search is shown again";

  // A second search adds nothing, also when out still holds what the first one found.
  EXPECT_FALSE(manager->GetAllMPsFromInstance(OCC_ask_instances_of_part(c.cell)[0], found));
  std::vector<tag_t> again = found;
  manager->GetAllMPsFromInstance(c.third, again);
  EXPECT_EQ(manager->GetMPInstanceCount(), 3);

  // A name already given (by a session whose counter started again) is not given twice.
  const UString taken = UString::Format("BRACKET_%d", numbers[2] + 1);
  for (tag_t occurrence : PART_cycle_objects(c.cell, OCC_part_occurrence::ThisClassId))
    if (OCC_ask_part_occ_display_name(occurrence).str() == "CLAMP")
      OM::UserObjectName::Set(TAG_ask_pointer_of_tag(occurrence), taken);
  const tag_t        fourth = OCC_create_part_occurrence(c.cell, c.bracket, movedBy(900));
  std::vector<tag_t> more;
  manager->GetAllMPsFromInstance(fourth, more);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_NE(OM::UserObjectName::Get(TAG_ask_pointer_of_tag(fourth)).str(), taken.str());
  EXPECT_EQ(OM::UserObjectName::Get(TAG_ask_pointer_of_tag(fourth)).str().rfind("BRACKET_", 0), 0u);
}

// The saved cell again, its third bracket asked for first: the bracket is opened through the set
// of its bodies, so only its body is read; showing the entire part reads the rest and keeps the
// body read, and the search and the navigator then find all three brackets.
TEST_F(MultiPartInstances, AComponentOpenedThroughItsBodiesReadsTheRestWhenAsked)
{
  const tag_t cell  = saveAndReload(build().cell);
  // The third bracket was placed in the cell last, so it is the last of the instances.
  const tag_t third = OCC_ask_instances_of_part(cell).back();
  UString     shown;
  ASSERT_TRUE(OCC_ask_part_occ_ref_set_name(third, &shown));
  ASSERT_EQ(shown.str(), "BODIES");
  // Asking for the prototype opens the component, and it does so through the reference set the
  // occurrence shows.
  const tag_t bracket = OCC_ask_prototype_of_occ(third);
  ASSERT_NE(bracket, NULL_TAG);
  const std::vector<tag_t> body = Kernel::AskPartBodies(bracket);
  ASSERT_EQ(body.size(), 1u);
  EXPECT_TRUE(TAG_ask_tag_loaded(body[0]));
  tag_t setup = NULL_TAG;
  ASSERT_EQ(ES_cycle_entities_by_type(bracket, kSetupEntityType, &setup), 0);
  EXPECT_EQ(setup, NULL_TAG) << "the setup stays in the file";
  // The operations are known by tag while their data is still unread. The tags are kept, so the
  // same two can be checked again after the entire part is shown.
  const std::vector<tag_t> operations = PART_cycle_objects(bracket, OPR::ThisClassId);
  ASSERT_EQ(operations.size(), 2u);
  for (tag_t operation : operations)
    EXPECT_FALSE(TAG_ask_tag_loaded(operation));

  // Showing the entire part reads the rest, the body read stays.
  ZOR::Interface* assemblies =
      ZOR::ClassInitializer::GetUnjournalledInterface("ZQOpen.Assemblies.ComponentAssembly");
  ASSERT_TRUE(ZOR_ComponentAssembly_ReplaceReferenceSetWithEntirePart(assemblies, cell, third));
  for (tag_t operation : operations)
    EXPECT_TRUE(TAG_ask_tag_loaded(operation));
  // The same tag is expected, so the body already in memory is kept and no second one appears
  // beside it.
  EXPECT_EQ(Kernel::AskPartBodies(bracket), body) << "the body is not read twice";
  // Puts the narrow set back, so the search below starts from an occurrence that hides its setup.
  ASSERT_TRUE(
      ZOR_ComponentAssembly_ReplaceReferenceSet(assemblies, cell, third, UString("BODIES")));

  SETUP_set_current_setup(SETUP_create());
  MPInstanceManager* manager = MPInstanceManagerFactory::Create(SETUP_ask_current_setup());
  // The answer depends on the setup, which the BODIES set does not show, yet afterwards the
  // occurrence must show BODIES again.
  EXPECT_TRUE(manager->IsMPInstance(third));
  ASSERT_TRUE(OCC_ask_part_occ_ref_set_name(third, &shown));
  EXPECT_EQ(shown.str(), "BODIES");
  const NavigatorResult result = RunNavigator(cell, {});
  EXPECT_EQ(result.entries, 12);
  EXPECT_EQ(countIn(result, "| MCS_MILL | WORKPIECE | FACE_MILLING | PROGRAM"), 3);
}

TEST_F(MultiPartInstances, AFailedRestoreOfTheReferenceSetIsTakenBack)
{
  Cell c = build();
  SETUP_set_current_setup(SETUP_create());
  MPInstanceManager* manager = MPInstanceManagerFactory::Create(SETUP_ask_current_setup());
  // build switches a reference set as well, so its calls are cleared to leave the record with
  // those of the search.
  ZOR::ClearRecordedCalls();
  ZOR_fail_reference_set_switches_for_testing(1, 1); // the switch works, the restore fails
  // The answer is found between the two switches, so the failed restore must not turn it into
  // false.
  EXPECT_TRUE(manager->IsMPInstance(c.third));
  UString shown;
  ASSERT_TRUE(OCC_ask_part_occ_ref_set_name(c.third, &shown));
  EXPECT_EQ(shown.str(), "BODIES");
  std::vector<std::string> operations;
  for (const ZOR::CallRecord& call : ZOR::RecordedCalls())
    if (call.interfaceName == "ZQOpen.Assemblies.ComponentAssembly")
      operations.push_back(call.operation);
  // Exactly two calls: the switch to the entire part and the refused restore, which is recorded
  // too. BODIES is shown again without a further call to this interface.
  EXPECT_EQ(operations,
            (std::vector<std::string>{"ReplaceReferenceSetWithEntirePart", "ReplaceReferenceSet"}));

  // An instance goes with its occurrence.
  std::vector<tag_t> found;
  manager->GetAllMPsFromInstance(c.third, found);
  ASSERT_EQ(manager->GetMPInstanceCount(), 1);
  // The test does not tell the manager about the deletion. The update alone has to bring the count
  // from 1 to 0.
  UPDATE_log_object_to_delete(TAG_ask_pointer_of_tag(c.third));
  UPDATE_do_update();
  EXPECT_EQ(manager->GetMPInstanceCount(), 0);
}
} // namespace
} // namespace Vorn::Cam
