// Step-over settings between real CAM operations and engine operations whose classes hold
// step-over list members, both ways.
#include "engine/Cam_FbmStepOverExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/StepOverParams.h"
#include "fbm/FbmClassExchanger.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// Sets up real CAM operations on one side and an engine model on the other. The tests add their
// own classes to that model, and because each test gets a new engine, those classes do not carry
// over to the next.
class StepOverExchanger : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    CAM_session_end();
    // Debug flags are global and one test sets a flag that stops the import, so they are reset
    // both here and in TearDown.
    System::Debug::ResetForTests();
    part = PART_create_part("stepovers", PART_inches);
    CAM_session_start();
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    exchanger  = std::make_unique<Cam::FbmStepOverExchanger>(engine.get());
    classes    = std::make_unique<Mfg::Core::FbmClassExchanger>(engine.get());
    savedLevel = MACH__checking_level;
  }
  void TearDown() override
  {
    MACH__checking_level = savedLevel;
    System::Debug::ResetForTests();
    // The class exchanger and the step-over exchanger were built on a raw pointer to the engine,
    // so both go before it.
    classes.reset();
    exchanger.reset();
    engine.reset();
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  // A new engine operation of a class whose member holds a list of the family.
  QivObject* engineOperation(const std::string& family, const std::string& member = "Stepover",
                             const char* super = nullptr)
  {
    // Each call imports a class of its own, named Op1, Op2 and so on by the counter, so families
    // tried one after another in a test do not meet in one class. The list member is declared but
    // not filled: until an import or a test sets it, list() returns null.
    Cam::FbmObjectModel* model = engine->getObjectModel();
    const QivClass*      base  = super ? model->getFbmClass(super) : model->getOperationType();
    const std::string    name  = "Op" + std::to_string(++made);
    QivFbmClass*         cls   = classes->importClass(name, "test", base);
    classes->importClassMember(cls, member, member,
                               QivObjListClass::getInstance(model->getFbmClass(family)));
    return exchanger->createObject(cls);
  }
  // Rows of a multiple method: one integer member carried by the list attribute of that name.
  void rowMember(const char* cls, const char* member)
  {
    // This changes the class in the engine's model, so it has to be called before the import that
    // is to fill the rows.
    classes->importClassMember(engine->getObjectModel()->getFbmClass(cls), member, member,
                               QivIntegerClass::getInstance());
  }
  const QivObjListValue* list(const QivObject* op, const std::string& member = "Stepover") const
  {
    // Null both when the member has no value and when its value is not a list.
    return dynamic_cast<const QivObjListValue*>(exchanger->getObjectMemberValue(op, member));
  }
  std::string firstClass(const QivObject* op) const
  {
    const QivObjListValue* l = list(op);
    // A missing list and an empty one both give "none", so a failed import shows up as a readable
    // difference in the comparison instead of a crash.
    return l && !l->items().empty() ? l->items().getFirst()->getClass()->getSimpleName() : "none";
  }

  tag_t                                         part = NULL_TAG;
  std::unique_ptr<Cam::FbmEngine>               engine;
  std::unique_ptr<Cam::FbmStepOverExchanger>    exchanger;
  std::unique_ptr<Mfg::Core::FbmClassExchanger> classes;
  int                                           made       = 0;
  int                                           savedLevel = 0;
};

// A turning operation has its rough cut depths set, as the user's dialog leaves them (an unset
// one, status 2, keeps the exchange off the operation).
OPR* operation(int classId)
{
  OPR* op = dynamic_cast<OPR*>(PARAM_create(classId, UString("OP")));
  // The cast also fails for a null pointer, so an operation that could not be created is returned
  // as null for the caller to check.
  if (dynamic_cast<TROPR*>(op))
  {
    op->set_int_value(2810, 0);
    op->set_double_value(2812, 0.1);
    op->set_double_value(2813, 0.5);
  }
  return op;
}

TEST_F(StepOverExchanger, EveryFamilyImportsItsKindAndExportsItBack)
{
  // The index is the integer parameter that holds the kind, and expected is the engine class that
  // stands for it. The family matters as well as the number: kind 8 of parameter 270 is
  // PercentageRemainingStepover for thread milling, while kind 8 of 7236 is ExactAxialCylinderMill
  // for cylinder milling.
  struct Row
  {
    int         classId;
    std::string family;
    int         index, kind;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {Cam::CylinderMilling::ThisClassId, "AxialStepoverCylinderMill", 7236, 8,
       "ExactAxialCylinderMill"},
      {Cam::FeatureOperation::ThisClassId, "AxialStepoverGrooveMill", 7236, 3,
       "PercentageAxialStepoverGrooveMill"},
      {Cam::ThreadMilling::ThisClassId, "AxialStepoverThreadMill", 7236, 4,
       "PercentageThreadLength"},
      {Cam::HoleDrilling::ThisClassId, "DepthIncrementDrilling", 7462, 6, "ConstantIncrDrilling"},
      {Cam::FeatureOperation::ThisClassId, "RadialStepoverCavityMill", 270, 7,
       "VariableAverageCavityMill"},
      {Cam::FeatureOperation::ThisClassId, "RadialStepoverCylinderMill", 270, 1,
       "ConstantStepoverCylinderMill"},
      {Cam::FeatureOperation::ThisClassId, "RadialStepoverGrooveMill", 270, 5,
       "PassesStepoverGrooveMill"},
      {Cam::FeatureOperation::ThisClassId, "RadialStepoverPlanarMill", 270, 2,
       "ScallopStepoverPlanarMill"},
      {Cam::ThreadMilling::ThisClassId, "RadialStepoverThreadMill", 270, 8,
       "PercentageRemainingStepover"},
      {SCOPR::ThisClassId, "StepoverSurfaceContour", 270, 4, "PercentageToolSurfaceContour"},
      {TROPR_finish::ThisClassId, "StepoverTurningFinish", 2931, 0, "ConstantDepthTurningFinish"},
      {TROPR_rough::ThisClassId, "StepoverTurningRough", 2810, 1, "VariableMaximumTurningRough"},
      {TROPR_thread::ThisClassId, "CutDepthTurningThread", 3334, 2,
       "PercentageRemainingTurningThread"},
      {WEOP::ThisClassId, "StepoverWireEDM", 270, 4, "PercentageStepoverWireEDM"},
  };
  // Each row goes round once. For the cavity mill, 270 is set to 7, the import must leave a
  // VariableAverageCavityMill in the list, and the export from that object must write 7 to a
  // second operation.
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.family);
    OPR* from = operation(row.classId);
    ASSERT_NE(from, nullptr);
    ASSERT_TRUE(from->set_int_value(row.index, row.kind));
    QivObject* op = engineOperation(row.family);
    exchanger->importStepOvers(from, op);
    EXPECT_EQ(firstClass(op), row.expected);
    // Checked only when there is exactly one object, so that a failed import is reported by the
    // class comparison above and not by a null access here.
    if (list(op) && list(op)->items().size() == 1)
    {
      EXPECT_EQ(dynamic_cast<QivFbmObject*>(list(op)->items().getFirst())->getName(), "Stepover");
    }

    // A new operation, on which the test has not set the row's kind, so the value is not simply
    // left over from the source operation.
    OPR* to = operation(row.classId);
    exchanger->exportStepOvers(op, to);
    EXPECT_EQ(to->ask_int_value(row.index), row.kind);
    op->purge();
  }
}

TEST_F(StepOverExchanger, SurfaceContourWithVariableValuesIsMultipleBothWays)
{
  // Gives the row class a member for parameter 275. Without it the pass counts would have no place
  // in the engine objects to travel through.
  rowMember("MultipleSurfaceContour", "Stepover_Passes");
  auto* from = dynamic_cast<SCOPR*>(operation(SCOPR::ThisClassId));
  // The whole test rests on this operation class having parameter 1690, so that is checked before
  // anything else.
  ASSERT_TRUE(from->HasIndex(1690));
  ASSERT_TRUE(from->set_int_value(270, 3));
  // Two values mean two rows: the import makes one object with 2 passes and one with 3, and the
  // export has to put them back into one array in the same order.
  ASSERT_TRUE(from->set_int_vla(275, {2, 3}));
  QivObject* op = engineOperation("StepoverSurfaceContour");
  exchanger->importStepOvers(from, op);
  // The class has 1690, so kind 3 is the multiple form, one object per row.
  ASSERT_EQ(firstClass(op), "MultipleSurfaceContour");
  EXPECT_EQ(list(op)->items().size(), 2u);

  // The multiple form exchanges 275 and 1690 as well.
  Cam::FbmParamExchanger::AttrNames names;
  // Asks which parameter each attribute name is exchanged with, for this operation.
  exchanger->getParamAttrNames(from, names);
  EXPECT_EQ(names.at("Stepover_Passes"), 275);
  EXPECT_EQ(names.at("Stepover_Variable_Values"), 1690);

  auto* to = dynamic_cast<SCOPR*>(operation(SCOPR::ThisClassId));
  exchanger->exportStepOvers(op, to);
  EXPECT_EQ(to->ask_int_value(270), 3);
  std::vector<int> passes;
  ASSERT_TRUE(to->ask_int_vla(275, &passes));
  EXPECT_EQ(passes, (std::vector<int>{2, 3}));
  op->purge();
}

TEST_F(StepOverExchanger, NoneTurningFinishExportsKindZero)
{
  QivObject* op = engineOperation("StepoverTurningFinish");
  // The list is built by hand, because this kind is tested on the export only. Its class is taken
  // from the member's present value if there is one, and otherwise made from the family.
  auto*      l  = new QivObjListValue(
            list(op) ? list(op)->getClass()
                     : QivObjListClass::getInstance(
                           engine->getObjectModel()->getFbmClass("StepoverTurningFinish")));
  l->items().append(
      exchanger->createObject(engine->getObjectModel()->getFbmClass("NoneTurningFinish")));
  ASSERT_TRUE(exchanger->setObjectMemberValue(op, "Stepover", l));
  OPR* to = operation(TROPR_finish::ThisClassId);
  // Starts from 2, so the 0 expected below can only have been written by the export.
  ASSERT_TRUE(to->set_int_value(2931, 2));
  exchanger->exportStepOvers(op, to);
  EXPECT_EQ(to->ask_int_value(2931), 0);
  op->purge();
}

TEST_F(StepOverExchanger, ChangedTurningSettingsBlockExportAndTheDebugFlagBlocksImport)
{
  rowMember("MultipleStepoverTurningRough", "Rough_Cut_Depth_Passes");
  OPR* from = operation(TROPR_rough::ThisClassId);
  ASSERT_TRUE(from->set_int_value(2810, 4));
  // One value gives one row, which is enough to have a multiple method in the list for the export
  // to try.
  ASSERT_TRUE(from->set_int_vla(2816, {4}));
  QivObject* op = engineOperation("StepoverTurningRough");
  exchanger->importStepOvers(from, op);
  ASSERT_EQ(firstClass(op), "MultipleStepoverTurningRough");

  OPR* to = operation(TROPR_rough::ThisClassId);
  ASSERT_TRUE(to->set_int_value(2810, 1));
  // Status 2 on one of the rough cut depths is the condition that holds the export back. The
  // target therefore keeps its kind 1 and does not receive the 4 of the source.
  ASSERT_TRUE(to->set_param_status(2813, 2));
  exchanger->exportStepOvers(op, to);
  EXPECT_EQ(to->ask_int_value(2810), 1);

  // With the flag set to 0, the import leaves the new operation's list unset, although the same
  // source filled a list a few lines above. TearDown resets the flag.
  System::Debug::SetFlag("Cam_RefactorCreateFeatureProcessStepCL", 0);
  QivObject* untouched = engineOperation("StepoverTurningRough");
  exchanger->importStepOvers(from, untouched);
  EXPECT_EQ(list(untouched), nullptr);
  op->purge();
  untouched->purge();
}

TEST_F(StepOverExchanger, DrillingCyclesDecideWhichDepthIncrementsExport)
{
  Cam::FbmObjectModel* model  = engine->getObjectModel();
  const QivClass*      cycles = model->getHoleDrillingCycleType();
  // The class is built by the test with both members the decision needs: the cycle, and the list
  // of depth increments that may or may not be exported for it.
  QivFbmClass* drilling = classes->importClass("HoleDrilling", "test", model->getOperationType());
  classes->importClassMember(drilling, "Cycle", "Cycle", cycles);
  classes->importClassMember(
      drilling, "Depth_Increments", "Depth_Increments",
      QivObjListClass::getInstance(model->getFbmClass("DepthIncrementDrilling")));
  // Bundled tables: canned Drill has no increments; expanded Drill Deep degresses (0.8),
  // expanded Drill Break Chip does not (1).
  classes->importClass("Drill", "canned", cycles);
  classes->importClass("Drill_Deep", "expand", cycles);
  classes->importClass("Drill_Break_Chip", "expand", cycles);
  struct Row
  {
    const char* cycle;
    const char* method;
    int         expected; // 7462 after export; -1 untouched
  };
  // The cycle decides first. Drill takes no increments, so 7462 stays at -1. Drill_Deep degresses
  // and accepts the constant kind as 6 and both degressive ones as 10 and 11. Drill_Break_Chip,
  // with its factor of 1, refuses the degressive method but still exports the exact one as 8.
  const std::vector<Row> rows = {
      {"canned.Drill", "ConstantIncrDrilling", -1},
      {"expand.Drill_Deep", "ConstantIncrDrilling", 6},
      {"expand.Drill_Deep", "DegressionIncrDrilling", 10},
      {"expand.Drill_Deep", "PercentDegressionIncrDrilling", 11},
      {"expand.Drill_Break_Chip", "DegressionIncrDrilling", -1},
      {"expand.Drill_Break_Chip", "ExactIncrDrilling", 8},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(std::string(row.cycle) + " " + row.method);
    QivObject* op = exchanger->createObject(drilling);
    ASSERT_TRUE(exchanger->setObjectMemberValue(
        op, "Cycle", exchanger->createObject(model->getClass(row.cycle))));
    // The list class is read from the member declared above, so the value has the type that the
    // member expects.
    auto* l = new QivObjListValue(drilling->getMember("Depth_Increments")->getType());
    l->items().append(exchanger->createObject(model->getFbmClass(row.method)));
    ASSERT_TRUE(exchanger->setObjectMemberValue(op, "Depth_Increments", l));
    OPR* to = operation(Cam::HoleDrilling::ThisClassId);
    // None of the exported kinds in the table is negative, so a -1 left afterwards means that the
    // export did not write the parameter.
    ASSERT_TRUE(to->set_int_value(7462, -1));
    exchanger->exportStepOvers(op, to);
    EXPECT_EQ(to->ask_int_value(7462), row.expected);
    op->purge();
  }
}

TEST_F(StepOverExchanger, ContractsReportOnlyWithCheckingOn)
{
  QivObject* op = engineOperation("StepoverWireEDM");
  // The null operation is passed at both levels, and both calls have to return without effect each
  // time. The level only decides whether the broken precondition is reported.
  for (int level : {0, 1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    System::Assert::ClearReports();
    exchanger->importStepOvers(nullptr, op);
    exchanger->exportStepOvers(op, nullptr);
    std::vector<std::string> texts;
    for (const auto& report : System::Assert::Reports())
      texts.push_back(report.text);
    if (level == 0)
      EXPECT_TRUE(texts.empty());
    else
      EXPECT_EQ(texts,
                (std::vector<std::string>{"Precondition violation(zqOperation != nullptr): ",
                                          "Precondition violation(zqOperation != nullptr): "}));
  }
  // The reports are global and TearDown only restores the level, so the ones provoked here are
  // removed before the next test.
  System::Assert::ClearReports();
  op->purge();
}
} // namespace
