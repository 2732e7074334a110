// Manual moves of a real operation as sub-operation add-ons of its engine operation and back:
// containers with their moves and custom parameters, machine controls with their events; and the
// object exchanger carrying an operation's add-ons by its flag word.
#include "engine/Cam_FbmSubOpExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamTestSession.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "cam/Post.h"
#include "cam/StepOverParams.h"
#include "cam/Subop.h"
#include "fbm/FbmClassExchanger.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "part/PartFile.h"
#include "sys/Assert.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vorn;
using Cam::FbmSubOpExchanger;
using Cam::ManualMove;
using Cam::ManualMoveFactory;

namespace
{
constexpr int kFeed          = 6102; // a value of the move data, for these tests
// The type numbers join the two sides of the exchange: SetUp gives them to the engine classes with
// setZqType, and move() stores the same numbers in parameter 6100 of the move data. Two further
// numbers appear in the tests: 999, which no class has, and 600, a composite class without an end
// class.
constexpr int kMotionType    = 200;
constexpr int kContainerType = 300;
constexpr int kControlType   = 500;

// The fixture builds its sub-operation classes by hand on top of the loaded knowledge, so the
// tests do not depend on which moves a knowledge file defines. build() and expectBuilt() are a
// pair: whatever one puts on an operation the other looks for, and a change to one needs the same
// change in the other.
class SubOpExchanger : public Test::ThreeOperationSession
{
protected:
  void SetUp() override
  {
    ThreeOperationSession::SetUp();
    // The feed has to be a defined parameter of the move data before move() writes it, because
    // move() expects the write to succeed.
    CamHost::ParamDescriptor feed;
    feed.index = kFeed;
    feed.name  = "Feed Rate";
    feed.type  = CamHost::kParamDouble;
    PARAM_define_class_params(Cam::ManualMoveData::ThisClassId, {feed});
    CAM_session_start();
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    model     = engine->getObjectModel();
    exchanger = std::make_unique<FbmSubOpExchanger>(engine.get());
    classes   = std::make_unique<Mfg::Core::FbmClassExchanger>(engine.get());
    // The events of the current post become engine classes in the package "ude". The add-ons
    // Coolant_On and Dwell expected under a machine control are objects of these classes.
    Cam::FbmUdeExchanger(engine.get())
        .importUdeClasses(MOM_POST_ask_current(), UString("ude"), model->getUdeType());
    const QivClass* subOp  = model->getSubOpType();
    QivFbmClass*    motion = classes->importClass("Motion", "subop", subOp);
    motion->setZqType(0, kMotionType);
    // The member repeats the name "Feed Rate" given to the parameter above; through it a feed of
    // 5.5 on a move arrives as Feed_Rate = 5.5 on the engine object.
    classes->importClassMember(motion, "Feed_Rate", "Feed Rate", QivDoubleClass::getInstance());
    // Both composites get a partner class whose name is their own plus "End", so Container is
    // closed by ContainerEnd. The end class has no type number, since no CAM move stands behind
    // it.
    for (const auto& [name, type] : {std::pair<const char*, int>{"Container", kContainerType},
                                     {FbmSubOpExchanger::fbmMachineControlTypeName, kControlType}})
    {
      QivFbmClass* composite = classes->importClass(name, "subop", subOp);
      composite->setZqType(0, type);
      composite->setClassValue("IsComposite", new QivBoolean(true));
      classes->importClass(std::string(name) + "End", "subop", subOp);
    }
    // The checking level is global and one test changes it, so it is kept here and put back in
    // TearDown for the tests that follow.
    savedLevel = MACH__checking_level;
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    MACH__checking_level = savedLevel;
    System::Assert::ClearReports();
    // Engine objects go before the exchangers, and the engine goes last: both exchangers were
    // built with a plain pointer to it.
    held.clear();
    classes.reset();
    exchanger.reset();
    engine.reset();
    ThreeOperationSession::TearDown();
  }

  QivFbmOperation* engineOperation()
  {
    // The counter gives each call a class of its own, MoveOp1, MoveOp2 and so on, so two
    // operations in one test do not share a class or its members.
    QivFbmClass* cls =
        classes->importClass("MoveOp" + std::to_string(++made), "test", model->getOperationType());
    // importSubOps stores its list in this member and subOps() reads it from there.
    classes->importClassMember(cls, FbmSubOpExchanger::fbmOperationSubOpMemberName, "",
                               QivObjListClass::getInstance(model->getSubOpType()));
    auto* op = dynamic_cast<QivFbmOperation*>(exchanger->createObject(cls));
    held.append(op);
    return op;
  }
  static ManualMove* move(const char* name, int kind, int type, double feed)
  {
    // Parameter 6100 decides the engine class of the move, while kind decides whether it is a
    // plain move, a container or a machine control. The checks are EXPECT because gtest allows
    // ASSERT only in functions that return void.
    ManualMove* m = ManualMoveFactory::Create(NULL_TAG, kind);
    m->SetName(name);
    EXPECT_TRUE(m->GetManualMoveData()->set_int_value(6100, type));
    EXPECT_TRUE(m->GetManualMoveData()->set_double_value(kFeed, feed));
    return m;
  }
  // [move, container{move, custom parameter}, machine control{two events}] on the operation.
  static void build(OPR* op)
  {
    // A failed ASSERT in this helper leaves the helper but not the calling test, which then goes
    // on with a partly built operation; read the first failure in the output first.
    ASSERT_TRUE(Cam::append_to_subop_list(op, move("APPROACH", 1, kMotionType, 5.5)));
    ManualMove* group = move("GROUP", Cam::kManualMoveContainer, kContainerType, 0.0);
    ASSERT_TRUE(group->append_to_subop_list(move("INNER", 1, kMotionType, 7.0)));
    // The custom parameter is created for the container's own move data and then added to that
    // same data, so it belongs to the group and not to the inner move.
    auto* count = Cam::CustomParameterData::Create(group->GetManualMoveData(), "count", "Count",
                                                   Cam::CustomParameterData::Integer);
    count->SetDefaultValue("12");
    count->SetValue(12);
    ASSERT_TRUE(group->GetManualMoveData()->AddCustomParameter(count));
    ASSERT_TRUE(Cam::append_to_subop_list(op, group));
    ManualMove*  control = move("CONTROL", Cam::kManualMoveControl, kControlType, 0.0);
    // The events sit in a separate holder entity. The control move refers to it by tag in
    // kParamMoveEvents, so reading them back takes two steps: the tag from the move data, then the
    // entity from the store.
    PATH_entity* events  = PATH_ud_entityFactory::object(NULL_TAG, 3, false);
    PATH_ude*    cool    = PATH_udeFactory::from_def_file(events, "Coolant On");
    cool->set_text(0, "Mist");
    ASSERT_TRUE(events->add_event(cool));
    PATH_ude* dwell = PATH_udeFactory::from_def_file(events, "Dwell");
    dwell->set_double(1, 4.0);
    ASSERT_TRUE(events->add_event(dwell));
    ASSERT_TRUE(control->GetManualMoveData()->set_eid_value(Cam::kParamMoveEvents, events->Tag()));
    ASSERT_TRUE(Cam::append_to_subop_list(op, control));
  }
  static double feedOf(const Cam::Subop* s)
  {
    // If the read leaves the variable alone, -1.0 comes back, which is not the feed of a move made
    // in these tests, so a lost feed fails the comparison with 5.5 or 7.0.
    double v = -1.0;
    s->GetManualMoveData()->ask_double_value(kFeed, &v);
    return v;
  }
  // The moves as a CAM user compares them: kind, type, name, feed, contents.
  static void expectBuilt(const OPR* op)
  {
    const std::vector<Cam::Subop*> moves = Cam::ask_subop_list(op);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0]->GetName(), UString("APPROACH"));
    EXPECT_EQ(moves[0]->GetManualMoveData()->ask_int_value(6100), kMotionType);
    EXPECT_DOUBLE_EQ(feedOf(moves[0]), 5.5);
    ASSERT_TRUE(moves[1]->IsContainer());
    EXPECT_EQ(moves[1]->GetManualMoveData()->ask_int_value(6100), kContainerType);
    const std::vector<Cam::Subop*> inner = moves[1]->ask_subop_list();
    // In the engine the container has three add-ons: the move, the custom parameter and the end.
    // On the way back just the first becomes a move; the second returns to the move data, checked
    // below, and the end is dropped.
    ASSERT_EQ(inner.size(), 1u) << "custom parameters and the end make no move";
    EXPECT_EQ(inner[0]->GetName(), UString("INNER"));
    EXPECT_DOUBLE_EQ(feedOf(inner[0]), 7.0);
    const auto custom = moves[1]->GetManualMoveData()->GetCustomParameters();
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0]->GetName(), UString("count"));
    EXPECT_EQ(custom[0]->GetType(), Cam::CustomParameterData::Integer);
    EXPECT_EQ(custom[0]->GetIntValue(), 12);
    ASSERT_TRUE(moves[2]->IsMachineControl());
    tag_t events = NULL_TAG;
    moves[2]->GetManualMoveData()->ask_eid_value(Cam::kParamMoveEvents, &events);
    // The holder is looked up by tag again instead of being passed in, which lets the same check
    // serve for an operation loaded from a file.
    const auto* holder = OM::TagToTypedPointer<PATH_entity>(events);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->ask_num_events(), 2);
    const auto* cool  = dynamic_cast<const PATH_ude*>(holder->ask_event(0));
    const auto* dwell = dynamic_cast<const PATH_ude*>(holder->ask_event(1));
    ASSERT_TRUE(cool && dwell);
    EXPECT_EQ(cool->ask_text(0), UString("Mist"));
    EXPECT_DOUBLE_EQ(dwell->ask_double(1), 4.0);
  }
  const QivObjListValue* subOps(const QivObject* op) const
  {
    // Null means that the member holds no list, which differs from an empty list: exportSubOps
    // leaves the moves alone in the first case and removes them in the second.
    return dynamic_cast<const QivObjListValue*>(
        exchanger->getObjectMemberValue(op, FbmSubOpExchanger::fbmOperationSubOpMemberName));
  }
  static std::vector<std::string> childNames(const QivObject* o)
  {
    // Gives the direct add-ons as "Class:Name" in their order and checks on the way that each
    // points back to its parent. The argument has to be an operation add-on, as the cast result is
    // used at once.
    std::vector<std::string> names;
    for (const QivFbmOperationAddOn* child :
         dynamic_cast<const QivFbmOperationAddOn*>(o)->getAddOns())
    {
      EXPECT_EQ(child->getParentMemberName(), "GenericMotionControl") << child->getName();
      EXPECT_EQ(child->getParentAddOn(), o);
      names.push_back(child->getClass()->getSimpleName() + ":" + child->getName());
    }
    return names;
  }
  OPR* op(const char* name) const { return dynamic_cast<OPR*>(cam.Find(name)); }

  std::unique_ptr<Cam::FbmEngine>               engine;
  Cam::FbmObjectModel*                          model = nullptr;
  std::unique_ptr<FbmSubOpExchanger>            exchanger;
  std::unique_ptr<Mfg::Core::FbmClassExchanger> classes;
  QivObjList<QivObject*>                        held;
  int                                           made       = 0;
  int                                           savedLevel = 0;
};
} // namespace

TEST_F(SubOpExchanger, MovesImportWithTheirContentsAndComeBackEqualAfterSaveAndReload)
{
  OPR* mill = op("FACE_MILLING");
  build(mill);
  QivFbmOperation* fbmOp = engineOperation();
  exchanger->importSubOps(mill, fbmOp);
  const QivObjListValue* list = subOps(fbmOp);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items().size(), 3u);
  // Positions in the list start at 1, so get(1) is APPROACH, get(2) the container and get(3) the
  // machine control.
  const QivObject* approach = list->items().get(1);
  EXPECT_EQ(approach->getClass()->getName(), "subop.Motion");
  const auto* feed =
      dynamic_cast<const QivDouble*>(exchanger->getObjectMemberValue(approach, "Feed_Rate"));
  ASSERT_NE(feed, nullptr);
  EXPECT_DOUBLE_EQ(feed->getValue(), 5.5);
  // A move keeps its CAM name, a custom parameter is named by its class and a number, and the end
  // takes the container's name plus "_End". The number is not the place among the add-ons:
  // CustomParameter_1 comes second, after INNER.
  EXPECT_EQ(childNames(list->items().get(2)),
            (std::vector<std::string>{"Motion:INNER", "CustomParameter:CustomParameter_1",
                                      "ContainerEnd:GROUP_End"}));
  // Events have no name of their own here, so they are numbered in holder order: Coolant_On_1,
  // then Dwell_2.
  EXPECT_EQ(childNames(list->items().get(3)),
            (std::vector<std::string>{"Coolant_On:Coolant_On_1", "Dwell:Dwell_2",
                                      "MachineControlEnd:CONTROL_End"}));

  // Back into an operation that has a move of its own: the moves are replaced by equal ones.
  OPR* drilling = op("DRILLING");
  // With OLD left in place the operation would have four moves, and expectBuilt requires exactly
  // three.
  ASSERT_TRUE(Cam::append_to_subop_list(drilling, move("OLD", 1, kMotionType, 1.0)));
  exchanger->exportSubOps(fbmOp, drilling);
  expectBuilt(drilling);
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "subops.prt";
  PartFile::Save(m_part, path.string());
  // The reset drops the objects of the session, so the operation pointers from before must not be
  // used any more; the loaded operation is searched by class and name.
  OM::ResetSessionForTesting();
  const tag_t part   = PartFile::Load(path.string());
  OPR*        loaded = nullptr;
  for (const tag_t t : PART_cycle_objects(part, OPR::ThisClassId))
    if (auto* o = OM::TagToTypedPointer<OPR>(t); o->GetName() == "DRILLING")
      loaded = o;
  ASSERT_NE(loaded, nullptr);
  expectBuilt(loaded);
}

TEST_F(SubOpExchanger, AnEmptyListRemovesEveryMoveAndAMoveOfNoClassIsSkipped)
{
  OPR* mill = op("FACE_MILLING");
  build(mill);
  // Type 999 belongs to no class, so of the four moves three arrive.
  ASSERT_TRUE(Cam::append_to_subop_list(mill, move("ODD", 1, 999, 0.0)));
  QivFbmOperation* fbmOp = engineOperation();
  exchanger->importSubOps(mill, fbmOp);
  ASSERT_NE(subOps(fbmOp), nullptr);
  EXPECT_EQ(subOps(fbmOp)->items().size(), 3u) << "the others go on";
  char error[200];
  // The expected message is put together from the exchanger's own format, so a new wording of the
  // format does not break the test.
  std::snprintf(error, sizeof error, Mfg::Core::E_UndefinedClassType, "999", "SubOp Type");
  EXPECT_NE(System::Log::SystemLogText().find(error), std::string::npos)
      << System::Log::SystemLogText();

  QivFbmOperation* empty = engineOperation();
  // The list is set explicitly although it has no items, because a member without a value would
  // not clear the operation.
  exchanger->setObjectMemberValue(
      empty, FbmSubOpExchanger::fbmOperationSubOpMemberName,
      new QivObjListValue(QivObjListClass::getInstance(model->getSubOpType())));
  exchanger->exportSubOps(empty, mill);
  EXPECT_TRUE(Cam::ask_subop_list(mill).empty());
  // A machine control without an event holder still ends.
  ASSERT_TRUE(
      Cam::append_to_subop_list(mill, move("SILENT", Cam::kManualMoveControl, kControlType, 0.0)));
  QivFbmOperation* silent = engineOperation();
  exchanger->importSubOps(mill, silent);
  ASSERT_EQ(subOps(silent)->items().size(), 1u);
  // The end is added even though the control has no events to close, so one add-on is expected and
  // not an empty list.
  EXPECT_EQ(childNames(subOps(silent)->items().get(1)),
            std::vector<std::string>{"MachineControlEnd:SILENT_End"});
  // Removes SILENT first, so that the three moves counted at the end are those of build() alone.
  exchanger->exportSubOps(empty, mill);
  // A member without a list leaves the moves as they are.
  build(mill);
  exchanger->exportSubOps(engineOperation(), mill);
  EXPECT_EQ(Cam::ask_subop_list(mill).size(), 3u);
}

TEST_F(SubOpExchanger, TheObjectExchangerCarriesTheAddOnsItsFlagWordSelects)
{
  OPR* mill = op("FACE_MILLING");
  build(mill);
  // The start event gives the flag word a second kind of add-on to choose. Parameter 114 holds the
  // tag of its holder, and the export below is checked through the same parameter.
  PATH_entity* start = PATH_ud_entityFactory::object(NULL_TAG, 1, false);
  ASSERT_TRUE(start->add_event(PATH_udeFactory::from_def_file(start, "Operator Message")));
  ASSERT_TRUE(mill->set_eid_value(114, start->Tag()));
  QivFbmClass* cls = classes->importClass("AddOnOp", "test", model->getOperationType());
  classes->importClassMember(cls, FbmSubOpExchanger::fbmOperationSubOpMemberName, "",
                             QivObjListClass::getInstance(model->getSubOpType()));
  classes->importClassMember(cls, Cam::FbmUdeExchanger::fbmUdeStartPathMemberName, "",
                             QivObjListClass::getInstance(model->getUdeType()));
  Cam::FbmObjectExchanger* objects = engine->getObjectExchanger();
  struct Row
  {
    int  flags;
    bool subOps, udes;
  };
  // Bit 16 selects the sub-operations and bit 2 the start events. A word of 0 brings both, 8 has
  // neither bit and brings nothing of the two, and 24 is 16 + 8, so it brings the sub-operations
  // alone.
  for (const Row& row : {Row{16, true, false}, Row{2, false, true}, Row{8, false, false},
                         Row{0, true, true}, Row{24, true, false}})
  {
    SCOPED_TRACE(row.flags);
    auto* fbmOp = dynamic_cast<QivFbmOperation*>(exchanger->createObject(cls));
    held.append(fbmOp);
    objects->importOperationAddOns(mill, fbmOp, row.flags);
    EXPECT_EQ(subOps(fbmOp) != nullptr, row.subOps);
    EXPECT_EQ(exchanger->getObjectMemberValue(fbmOp, "UDE_Start_of_Path") != nullptr, row.udes);
  }
  // Export by the same word: 2 writes the events only.
  auto* fbmOp = dynamic_cast<QivFbmOperation*>(exchanger->createObject(cls));
  held.append(fbmOp);
  objects->importOperationAddOns(mill, fbmOp, 0);
  OPR* drilling = op("DRILLING");
  objects->exportOperationAddOns(fbmOp, drilling, 2);
  tag_t events = NULL_TAG;
  drilling->ask_eid_value(114, &events);
  ASSERT_NE(OM::TagToTypedPointer<PATH_entity>(events), nullptr);
  EXPECT_EQ(OM::TagToTypedPointer<PATH_entity>(events)->ask_num_events(), 1);
  EXPECT_TRUE(Cam::ask_subop_list(drilling).empty());
  // The second export adds what the first left out, from the same engine operation, which shows
  // that the missing moves were a matter of the flag and not of the import.
  objects->exportOperationAddOns(fbmOp, drilling, 16);
  expectBuilt(drilling);
}

TEST_F(SubOpExchanger, ContractsReportOnlyWithCheckingOnAndAMissingEndClassSkipsOnlyTheEnd)
{
  // The null call has to return quietly at level 0. At level 1 both preconditions are reported in
  // order, so the first violation does not keep the second from being checked.
  for (const int level : {0, 1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    System::Assert::ClearReports();
    exchanger->importSubOps(nullptr, nullptr);
    std::vector<std::string> texts;
    for (const auto& report : System::Assert::Reports())
      texts.push_back(report.text);
    if (level == 0)
      EXPECT_TRUE(texts.empty());
    else
      EXPECT_EQ(texts,
                (std::vector<std::string>{"Precondition violation(zqOperation != nullptr): ",
                                          "Precondition violation(fbmOperation != nullptr): "}));
  }
  MACH__checking_level = 0;
  // A composite whose end class the model lacks imports its contents without an end.
  QivFbmClass* bare = classes->importClass("Bare", "subop", model->getSubOpType());
  bare->setZqType(0, 600);
  bare->setClassValue("IsComposite", new QivBoolean(true));
  OPR*        mill = op("FACE_MILLING");
  ManualMove* box  = move("BOX", Cam::kManualMoveContainer, 600, 0.0);
  ASSERT_TRUE(box->append_to_subop_list(move("IN", 1, kMotionType, 1.0)));
  ASSERT_TRUE(Cam::append_to_subop_list(mill, box));
  QivFbmOperation* fbmOp = engineOperation();
  exchanger->importSubOps(mill, fbmOp);
  ASSERT_NE(subOps(fbmOp), nullptr);
  ASSERT_EQ(subOps(fbmOp)->items().size(), 1u);
  EXPECT_EQ(childNames(subOps(fbmOp)->items().get(1)), std::vector<std::string>{"Motion:IN"});
}
