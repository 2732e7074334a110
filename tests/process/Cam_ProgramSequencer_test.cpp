// Filing created operations into program groups: the sequences of the rule engine's operation sets
// into groups of the names the rules give, in rule order, each operation once, missing groups made
// from the program template, saved with the part; and the re-ordering of given operations.
#include "AddOnFixture.h"

#include "process/Cam_ProgramSequencer.h"
#include "process/Cam_ReOrderProgramSequencer.h"

#include "cam/Ncgrp.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "sys/Assert.h"

#include <filesystem>

namespace Vorn::ProcessTest
{
namespace
{
// The program view below the group: "program NAME" and "operation NAME", two blanks a level.
void listProgram(const NCGRP* group, int depth, std::vector<std::string>& lines)
{
  for (const PARAM* member : group->ask_member_list())
  {
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    if (const auto* sub = dynamic_cast<const NCGRP*>(member))
    {
      lines.push_back(indent + "program " + sub->GetName().str());
      listProgram(sub, depth + 1, lines);
    }
    else
      lines.push_back(indent + "operation " + member->GetName().str());
  }
}
std::vector<std::string> programView(const NCGRP* group)
{
  std::vector<std::string> lines;
  if (group)
    listProgram(group, 0, lines);
  return lines;
}
} // namespace

// The setup's program root holds its null group and PROGRAM, with a group whose name starts with
// the spot drilling's group name in another case.
class ProgramSequencer : public AddOnFixture
{
protected:
  std::vector<::Vorn::Test::CamGroupSpec> Programs() const override
  {
    return {{"PROGRAM", "NCTASK", "", {}}, {"Spot_Drill_Main", "NCTASK", "PROGRAM", {}}};
  }
  NCGRP* Program() const { return m_cam.Group("PROGRAM"); }
};

TEST_F(ProgramSequencer, OperationSetsAreFiledIntoTheirGroupsInRuleOrder)
{
  Compute({"sequence", "sequence"});
  // Both holes' sets: spot drilling, then drilling; the operations start in no program.
  Cam::ProcessGeneration::StringList sets, operations;
  ASSERT_TRUE(Rules().GetOperationSets(sets));
  ASSERT_EQ(sets.size(), 2u);
  std::vector<OPR*> made;
  for (const std::string& set : sets)
  {
    ASSERT_TRUE(Rules().GetOperationSetOperations(set, operations));
    for (const std::string& id : operations)
      made.push_back(MakeOperation(id));
  }
  ASSERT_EQ(made.size(), 4u);
  const std::string spot1 = made[0]->GetName().str(), drill1 = made[1]->GetName().str();
  const std::string spot2 = made[2]->GetName().str(), drill2 = made[3]->GetName().str();

  std::unique_ptr<Cam::ProgramSequencer> sequencer(
      Cam::ProgramSequencer::Create(m_generator.get(), &Rules()));
  EXPECT_EQ(sequencer->SequenceRoot(), Program())
      << "the null group and one program under the root: that program";
  EXPECT_TRUE(sequencer->Generate());
  // "SPOT_DRILL" finds the group that begins with it; "drill" has no group after the spot
  // drilling and gets one from the program template, after it.
  const std::vector<std::string> expected = {"program Spot_Drill_Main", "  operation " + spot1,
                                             "  operation " + spot2,    "program drill",
                                             "  operation " + drill1,   "  operation " + drill2};
  EXPECT_EQ(programView(Program()), expected);
  auto* made1 = dynamic_cast<NCTASK*>(Cam::ProgramSequencer::CurrentProgramGroup(made[1]));
  ASSERT_NE(made1, nullptr);
  UString subtype;
  made1->ask_string_value(106, &subtype);
  EXPECT_EQ(subtype.str(), "PROGRAM") << "made from the program template";

  // Saved with the part.
  m_generator->Engine().Terminate();
  m_generator.reset();
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "program_sequencer.prt";
  PartFile::Save(m_part, path.string());
  OM::ResetSessionForTesting();
  const tag_t part    = PartFile::Load(path.string());
  NCTASK*     program = nullptr;
  for (const tag_t tag : PART_cycle_objects(part, NCTASK::ThisClassId))
    if (auto* task = OM::TagToTypedPointer<NCTASK>(tag); task && task->GetName().str() == "PROGRAM")
      program = task;
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(programView(program), expected);
}

TEST_F(ProgramSequencer, GroupNamesComeFromTheRuleTheCurrentGroupOrTheClass)
{
  Compute({"sequence", "plain"});
  std::unique_ptr<Cam::ProgramSequencer> sequencer(
      Cam::ProgramSequencer::Create(m_generator.get(), &Rules()));
  auto* sequencing = dynamic_cast<Cam::ProcessGenerationSequencer*>(sequencer.get());
  ASSERT_NE(sequencing, nullptr);
  std::string id;
  OPR*        spot = Operation("sequence", id);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(sequencing->GetProgramGroupName(spot, id), "SPOT_DRILL");
  OPR* drilling = Operation("plain", id);
  ASSERT_NE(drilling, nullptr);
  EXPECT_EQ(sequencing->GetProgramGroupName(drilling, id), "DRILLING")
      << "outside any group: the class after its package";
  ASSERT_TRUE(Program()->insert(nullptr, drilling));
  EXPECT_EQ(sequencing->GetProgramGroupName(drilling, id), "PROGRAM");
}

// Re-filing DRILLING before SPOT_DRILLING: the spot drilling moves into a copy of its group after
// the drilling's group; an operation listed twice is filed once.
TEST_F(ProgramSequencer, ReorderingMakesACopyOfAGroupAfterTheOneBefore)
{
  Compute({"sequence"});
  const std::vector<std::string> operations = RuleOperations("sequence");
  ASSERT_EQ(operations.size(), 2u);
  OPR* spot  = MakeOperation(operations[0]);
  OPR* drill = MakeOperation(operations[1]);
  ASSERT_TRUE(spot && drill);
  auto* spotGroup = dynamic_cast<NCTASK*>(PARAM_create(NCTASK::ThisClassId, UString("SPOT_DRILL")));
  auto* drillGroup = dynamic_cast<NCTASK*>(PARAM_create(NCTASK::ThisClassId, UString("DRILL")));
  ASSERT_TRUE(Program()->insert(nullptr, spotGroup));
  ASSERT_TRUE(Program()->insert(nullptr, drillGroup));
  ASSERT_TRUE(spotGroup->insert(nullptr, spot));
  ASSERT_TRUE(drillGroup->insert(nullptr, drill));

  std::unique_ptr<Cam::ProgramSequencer> sequencer(
      Cam::ProgramSequencer::Create(std::vector<OPR*>{drill, drill, spot}));
  EXPECT_TRUE(sequencer->Generate());
  const std::vector<std::string> view = programView(Program());
  ASSERT_EQ(view.size(), 6u) << ::testing::PrintToString(view);
  EXPECT_EQ(view[0], "program Spot_Drill_Main");
  EXPECT_EQ(view[1], "program SPOT_DRILL");
  EXPECT_EQ(view[2], "program DRILL");
  EXPECT_EQ(view[3], "  operation " + drill->GetName().str());
  EXPECT_EQ(view[4].rfind("program SPOT_DRILL", 0), 0u) << view[4];
  EXPECT_NE(view[4], "program SPOT_DRILL") << "a copy of its own name";
  EXPECT_EQ(view[5], "  operation " + spot->GetName().str());
}
} // namespace Vorn::ProcessTest

namespace Vorn::ProcessTest
{
// An operation in no program group has no group name to keep: the search reports it with the
// host's text at every checking level, and the operation is filed under the root.
TEST_F(ProgramSequencer, AnOperationOfNoProgramIsReportedAndFiledUnderTheRoot)
{
  Compute({"plain"});
  std::string id;
  OPR*        drilling = Operation("plain", id);
  ASSERT_NE(drilling, nullptr);
  ASSERT_EQ(Cam::ProgramSequencer::CurrentProgramGroup(drilling), nullptr);
  System::Assert::ClearReports();
  std::unique_ptr<Cam::ProgramSequencer> sequencer(
      Cam::ProgramSequencer::Create(std::vector<OPR*>{drilling}));
  EXPECT_TRUE(sequencer->Generate());
  bool reported = false;
  for (const auto& report : System::Assert::Reports())
    reported = reported || report.text == "Always condition false: pTask != nullptr && "
                                          "!strProgramGroupName.empty( )";
  EXPECT_TRUE(reported);
  EXPECT_EQ(Cam::ProgramSequencer::CurrentProgramGroup(drilling), Program());
}
} // namespace Vorn::ProcessTest
