// User-defined events and drilling cycles: engine classes from the bundled post and cycle
// tables, and the events and cycle of real operations both ways.
#include "engine/Cam_FbmUdeExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamTestSession.h"
#include "cam/CycleTable.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "cam/Post.h"
#include "fbm/FbmClassExchanger.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "part/PartFile.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Vorn;
using Cam::FbmUdeExchanger;

namespace
{
void setDouble(Cam::Attribute* attr, double v)
{
  ASSERT_NE(attr, nullptr);
  dynamic_cast<Cam::IValueDouble*>(attr->GetValue())->SetValue(v);
}
double doubleOf(const Cam::Attribute* attr)
{
  const auto* v = attr ? dynamic_cast<const Cam::IValueDouble*>(attr->GetValue()) : nullptr;
  return v && v->IsSet() ? v->GetValue() : -1.0;
}

class UdeExchanger : public Test::ThreeOperationSession
{
protected:
  void SetUp() override
  {
    ThreeOperationSession::SetUp();
    System::Debug::ResetForTests();
    CAM_session_start();
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    model      = engine->getObjectModel();
    exchanger  = std::make_unique<FbmUdeExchanger>(engine.get());
    classes    = std::make_unique<Mfg::Core::FbmClassExchanger>(engine.get());
    savedLevel = MACH__checking_level;
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    MACH__checking_level = savedLevel;
    System::Assert::ClearReports();
    System::Debug::ResetForTests();
    held.clear();
    classes.reset();
    exchanger.reset();
    engine.reset();
    ThreeOperationSession::TearDown();
  }

  static const Cam::IDrillingTable* table(int type)
  {
    return Cam::CycleTableFactory::GetCycleTable(Cam::HoleDrilling::ThisClassId, type);
  }
  // The engine defined the classes in the session's packages when it started; a suffix makes
  // packages of their own for a first import.
  void importAllClasses(const std::string& suffix = "")
  {
    const MOM_POST* post = MOM_POST_ask_current();
    exchanger->importUdeClasses(post, UString("ude" + suffix), model->getUdeType());
    exchanger->importCycleClasses(post, UString("cycle" + suffix), model->getHoleMakingCycleType());
    exchanger->importDrillingCycleClasses(table(0), UString("canned" + suffix),
                                          model->getHoleDrillingCycleType());
    exchanger->importDrillingCycleClasses(table(1), UString("expand" + suffix),
                                          model->getHoleDrillingCycleType());
  }
  // An engine operation holding the event lists and the cycle member.
  QivFbmOperation* engineOperation()
  {
    QivFbmClass* cls =
        classes->importClass("EventOp" + std::to_string(++made), "test", model->getOperationType());
    const QivClass* events = QivObjListClass::getInstance(model->getUdeType());
    classes->importClassMember(cls, FbmUdeExchanger::fbmUdeStartPathMemberName, "", events);
    classes->importClassMember(cls, FbmUdeExchanger::fbmUdeEndPathMemberName, "", events);
    classes->importClassMember(
        cls, "Cycle_Event", "",
        QivFbmObjectModel::getBaseClass(QivFbmObjectModel::OperationAddOnTypeName));
    auto* op = dynamic_cast<QivFbmOperation*>(exchanger->createObject(cls));
    held.append(op);
    return op;
  }
  // A holder of events of the bundled post in parameter index of the operation.
  PATH_entity* holder(OPR* op, int index)
  {
    PATH_entity* h = PATH_ud_entityFactory::object(NULL_TAG, 1, false);
    EXPECT_TRUE(op->set_eid_value(index, h->Tag()));
    return h;
  }
  static PATH_entity* holderOf(const OPR* op, int index)
  {
    tag_t t = NULL_TAG;
    op->ask_eid_value(index, &t);
    return OM::TagToTypedPointer<PATH_entity>(t);
  }
  const QivObjListValue* list(const QivObject* op, const char* member) const
  {
    return dynamic_cast<const QivObjListValue*>(exchanger->getObjectMemberValue(op, member));
  }
  template <class V> auto value(const QivObject* o, const std::string& member) const
  {
    const auto* v = dynamic_cast<const V*>(exchanger->getObjectMemberValue(o, member));
    EXPECT_NE(v, nullptr) << member;
    return v ? v->getValue() : decltype(v->getValue()){};
  }
  std::string enumName(const QivObject* o, const std::string& member) const
  {
    const auto* v = dynamic_cast<const QivEnumObject*>(exchanger->getObjectMemberValue(o, member));
    return v ? v->getName() : "<none>";
  }
  OPR* drilling() const { return dynamic_cast<OPR*>(cam.Find("SPOT_DRILLING")); }

  std::unique_ptr<Cam::FbmEngine>               engine;
  Cam::FbmObjectModel*                          model = nullptr;
  std::unique_ptr<FbmUdeExchanger>              exchanger;
  std::unique_ptr<Mfg::Core::FbmClassExchanger> classes;
  QivObjList<QivObject*>                        held; // the engine operations made here
  int                                           made       = 0;
  int                                           savedLevel = 0;
};
} // namespace

TEST_F(UdeExchanger, PostEventsAndCycleTablesBecomeClassesWithTheirMembers)
{
  // The engine's start defined the session's option enumerations: asked for again, one is
  // answered as it stands.
  const QivEnumType* started =
      classes->importEnumType("coolant_mode_Options", "ude", {{"Flood", 0}});
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->getNames(), (std::vector<std::string>{"Flood", "Mist", "Through Spindle"}));
  EXPECT_EQ(classes->importEnumType("Coolant_On", "ude", {{"Flood", 0}}), nullptr)
      << "a class of another kind";

  // An option enumeration that exists already is used as it stands.
  const QivEnumType* coolant =
      classes->importEnumType("coolant_mode_Options", "udeT", {{"Flood", 0}});
  System::Debug::SetFlag("FBM_ENGINE_LOG", 1);
  importAllClasses("T");

  struct Row
  {
    const char* cls;
    const char* member;
    const char* type; // "" no such member
  };
  const Row rows[] = {
      {"udeT.Coolant_On", "coolant_mode", "udeT.coolant_mode_Options"},
      {"udeT.Coolant_On", "coolant_mode__Toggle", "base.Option"},
      {"udeT.Optional_Stop", "stop_note", ""}, // a label holds no value
      {"udeT.Operator_Message", "operator_message", "Qiv.String"},
      {"udeT.Operator_Message", "operator_message__Toggle", ""}, // always output
      {"udeT.Dwell", "dwell_mode", "udeT.dwell_mode_Options"},
      {"udeT.Dwell", "dwell_value", "Qiv.Double"},
      {"cycleT.Drill_Deep", "cycle_dwell__Toggle", "base.Option"},
      {"cycleT.Drill_Deep", "step", "Qiv.Double"},
      {"cycleT.Drill_Deep", "step__Toggle", ""},
      {"cycleT.Tap", "rigid", "base.Option"},
      {"cycleT.Bore", "retract", "cycleT.retract_Options"},
      {"cannedT.Drill", "depth", "Qiv.Double"},
      {"cannedT.Drill", "depth__Toggle", ""},
      {"cannedT.Drill", "dwell__Toggle", "base.Option"},    // flag 8
      {"cannedT.Drill", "rapid_to__Toggle", "base.Option"}, // flags 2 and 8
      {"cannedT.Drill", "cycle_code", ""},                  // flags 16 and 32: not offered
      {"cannedT.Bore", "retract", "cannedT.Bore_retract_Options"},
      {"cannedT.Tap", "rigid", "base.Option"},
      {"expandT.Drill_Break_Chip", "step", "Qiv.Double"},
      {"expandT.Drill_Deep", "retract_distance", "Qiv.Double"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(std::string(row.cls) + "::" + row.member);
    const QivClass* cls = model->getClass(row.cls);
    ASSERT_NE(cls, nullptr);
    const QivClassMember* member = cls->getMember(row.member);
    if (*row.type == '\0')
      EXPECT_EQ(member, nullptr);
    else
    {
      ASSERT_NE(member, nullptr);
      EXPECT_EQ(member->getType()->getName(), row.type);
    }
  }
  EXPECT_EQ(model->getClass("cycleT.Drill_Deep")->getNiceName(), "Peck Drill");
  EXPECT_EQ(model->getClass("udeT.Coolant_On")->getNiceName(), "Coolant On");
  EXPECT_EQ(model->getClass("cannedT.Drill_Deep")->getNiceName(), "Peck Drill");
  EXPECT_TRUE(model->getClass("cannedT.Drill")->inherits(model->getHoleDrillingCycleType()));
  EXPECT_EQ(model->getClass("udeT.Coolant_On")->getMember("coolant_mode__Toggle")->getNiceName(),
            "Coolant__Toggle");
  EXPECT_EQ(coolant->getNames(), std::vector<std::string>{"Flood"}) << "reused, nothing added";
  EXPECT_EQ(
      dynamic_cast<const QivEnumType*>(model->getClass("udeT.dwell_mode_Options"))->getValues(),
      (std::vector<std::pair<std::string, int>>{{"Seconds", 0}, {"Revolutions", 1}}));
  const std::string log = System::Log::SystemLogText();
  EXPECT_NE(log.find("Imported ude class: 'Coolant_On[Coolant On]' -> 'base.UDEBase'"),
            std::string::npos)
      << log;
  EXPECT_NE(
      log.find(
          "Imported drilling cycle class attribute: 'cannedT.Drill::dwell__Toggle[Dwell__Toggle]'"),
      std::string::npos);

  // A second import keeps every class and says so.
  System::Log::ClearAll();
  importAllClasses("T");
  char warning[200];
  std::snprintf(warning, sizeof warning, Mfg::Core::E_AlreadyDefinedClass, "udeT", "Coolant_On");
  const std::string again = System::Log::SystemLogText();
  EXPECT_NE(again.find(warning), std::string::npos) << again;
  std::snprintf(warning, sizeof warning, Mfg::Core::E_AlreadyDefinedClass, "expandT", "Drill_Deep");
  EXPECT_NE(again.find(warning), std::string::npos);
  EXPECT_EQ(again.find("Imported"), std::string::npos);
}

TEST_F(UdeExchanger, EventsOfAnOperationImportAndComeBackAsNewEvents)
{
  importAllClasses();
  OPR*         op    = dynamic_cast<OPR*>(cam.Find("FACE_MILLING"));
  PATH_entity* start = holder(op, 114);
  PATH_ude*    cool  = PATH_udeFactory::from_def_file(start, "Coolant On");
  cool->set_text(0, "Mist");
  cool->set_on(0, true);
  PATH_ude* dwell = PATH_udeFactory::from_def_file(start, "Dwell");
  dwell->set_double(1, 2.5);
  ASSERT_TRUE(start->add_event(cool));
  ASSERT_TRUE(start->add_event(dwell));
  PATH_entity* end = holder(op, 115);
  ASSERT_TRUE(end->add_event(PATH_udeFactory::from_def_file(end, "Operator Message")));
  PATH_entity* cycle = holder(op, 5208);
  ASSERT_TRUE(cycle->add_event(PATH_udcFactory::cycle_from_def_file(cycle, "Drill Deep")));

  QivFbmOperation* fbmOp = engineOperation();
  exchanger->importUdes(op, fbmOp);
  const QivObjListValue* starts = list(fbmOp, "UDE_Start_of_Path");
  ASSERT_NE(starts, nullptr);
  ASSERT_EQ(starts->items().size(), 2u);
  const QivObject* fbmCool = starts->items().get(1);
  EXPECT_EQ(fbmCool->getClass()->getName(), "ude.Coolant_On");
  EXPECT_EQ(enumName(fbmCool, "coolant_mode"), "Mist");
  EXPECT_EQ(enumName(fbmCool, "coolant_mode__Toggle"), "Yes");
  EXPECT_DOUBLE_EQ(value<QivDouble>(starts->items().get(2), "dwell_value"), 2.5);
  EXPECT_EQ(enumName(starts->items().get(2), "dwell_mode"), "Seconds");
  ASSERT_NE(list(fbmOp, "UDE_End_of_Path"), nullptr);
  EXPECT_EQ(list(fbmOp, "UDE_End_of_Path")->items().size(), 1u);
  const QivObject* cycleEvent = exchanger->getObjectMemberValue(fbmOp, "Cycle_Event");
  ASSERT_NE(cycleEvent, nullptr) << "the cycle event is one object";
  EXPECT_EQ(cycleEvent->getClass()->getName(), "cycle.Drill_Deep");
  EXPECT_DOUBLE_EQ(value<QivDouble>(cycleEvent, "step"), 2.0);

  // Back into a fresh operation: new events made from the post's definitions, the cycle event
  // not written.
  OPR* other = dynamic_cast<OPR*>(cam.Find("DRILLING"));
  exchanger->exportUdes(fbmOp, other);
  const PATH_entity* out = holderOf(other, 114);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->ask_num_events(), 2);
  const auto* outCool = dynamic_cast<const PATH_ude*>(out->ask_event(0));
  ASSERT_NE(outCool, nullptr);
  EXPECT_EQ(outCool->ask_event_name(), UString("Coolant On"));
  EXPECT_EQ(outCool->ask_text(0), UString("Mist"));
  EXPECT_TRUE(outCool->is_on(0));
  EXPECT_DOUBLE_EQ(dynamic_cast<const PATH_ude*>(out->ask_event(1))->ask_double(1), 2.5);
  ASSERT_NE(holderOf(other, 115), nullptr);
  EXPECT_EQ(holderOf(other, 115)->ask_num_events(), 1);
  EXPECT_EQ(holderOf(other, 5208), nullptr);

  // The events are the part's: they come back from the saved file.
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "udes.prt";
  PartFile::Save(m_part, path.string());
  OM::ResetSessionForTesting();
  const tag_t part = PartFile::Load(path.string());
  for (const tag_t t : PART_cycle_objects(part, OPR::ThisClassId))
    if (auto* loaded = OM::TagToTypedPointer<OPR>(t); loaded->GetName() == "DRILLING")
    {
      const PATH_entity* kept = holderOf(loaded, 114);
      ASSERT_NE(kept, nullptr);
      ASSERT_EQ(kept->ask_num_events(), 2);
      EXPECT_EQ(dynamic_cast<const PATH_ude*>(kept->ask_event(0))->ask_text(0), UString("Mist"));
    }
}

TEST_F(UdeExchanger, OnlyValuesThatDifferAreWrittenAndUnknownEventsAreLogged)
{
  importAllClasses();
  PATH_entity* h     = PATH_ud_entityFactory::object(NULL_TAG, 1, false);
  PATH_ude*    dwell = PATH_udeFactory::from_def_file(h, "Dwell");
  dwell->set_double(1, 2.0);
  QivObject* fbmDwell = exchanger->importUde(dwell, false);
  ASSERT_NE(fbmDwell, nullptr);
  fbmDwell->link();
  for (const double v : {2.0 + 1e-11, 2.0 + 1e-9})
  {
    exchanger->setObjectMemberValue(fbmDwell, "dwell_value", new QivDouble(v));
    exchanger->exportUde(fbmDwell, dwell);
  }
  EXPECT_DOUBLE_EQ(dwell->ask_double(1), 2.0 + 1e-9);
  exchanger->setObjectMemberValue(fbmDwell, "dwell_value", new QivDouble(2.0 + 1e-9 + 1e-11));
  exchanger->exportUde(fbmDwell, dwell);
  EXPECT_EQ(dwell->ask_double(1), 2.0 + 1e-9) << "within 1e-10: the event keeps its value";
  fbmDwell->purge();

  // A plain marker of no engine class is logged and left out.
  h->add_event(PATH_markerFactory::object(NULL_TAG, "Spindle Check"));
  QivObjList<QivObject*> out;
  exchanger->importUdes(h, false, out);
  EXPECT_TRUE(out.empty());
  char error[200];
  std::snprintf(error, sizeof error, Mfg::Core::E_UndefinedClassType, "Spindle_Check", "UDE Type");
  EXPECT_NE(System::Log::SystemLogText().find(error), std::string::npos);

  // A marker class directly below "Marker" exports as a plain marker of its name.
  QivFbmClass* marker =
      classes->importClass(FbmUdeExchanger::fbmUdeMarkerBaseClassName, "ude", model->getUdeType());
  classes->importClass("Spindle_Check", "ude", marker);
  out.clear();
  exchanger->importUdes(h, false, out);
  ASSERT_EQ(out.size(), 1u);
  PATH_entity* back = PATH_ud_entityFactory::object(NULL_TAG, 1, false);
  exchanger->exportUdes(out, false, back);
  ASSERT_EQ(back->ask_num_events(), 1);
  EXPECT_EQ(dynamic_cast<PATH_ude*>(back->ask_event(0)), nullptr);
  EXPECT_EQ(back->ask_event(0)->ask_event_name(), UString("Spindle_Check"));
}

TEST_F(UdeExchanger, DrillingCycleIsCannedOrExpandedByItsOutputModeAndExportsUnderTheToggle)
{
  importAllClasses();
  OPR* op = drilling();
  for (const int mode : {0, 1})
  {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(op->set_int_value(7458, mode));
    Cam::CycleAttributeSet* set =
        Cam::CycleAttributeSetFactory::CreateCycleAttributeSet(table(mode), op, "Drill Deep");
    ASSERT_NE(set, nullptr);
    setDouble(set->GetAttributeByName("step"), 1.25);
    ASSERT_TRUE(op->set_eid_value(7460, set->Tag()));
    QivFbmOperation* fbmOp = engineOperation();
    exchanger->importUdes(op, fbmOp);
    const QivObject* cycle = exchanger->getObjectMemberValue(fbmOp, "Cycle_Event");
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->getClass()->getName(), mode == 0 ? "canned.Drill_Deep" : "expand.Drill_Deep");
    EXPECT_DOUBLE_EQ(value<QivDouble>(cycle, "step"), 1.25);
  }

  // Export makes a new set of the engine cycle's values, only with the toggle on.
  QivFbmOperation* fbmOp = engineOperation();
  QivObject*       cycle = exchanger->createObject(model->getClass("canned.Drill"));
  exchanger->setObjectMemberValue(cycle, "depth", new QivDouble(42.0));
  exchanger->setObjectMemberValue(fbmOp, "Cycle_Event", cycle);
  OPR* other = dynamic_cast<OPR*>(cam.Find("DRILLING"));
  System::Debug::SetFlag(FbmUdeExchanger::OptimizedCreateToggle, 0);
  exchanger->exportUdes(fbmOp, other);
  EXPECT_EQ(Cam::HoleDrillingGetCycleAttributes(other), nullptr);
  System::Debug::SetFlag(FbmUdeExchanger::OptimizedCreateToggle, 1);
  exchanger->exportUdes(fbmOp, other);
  const Cam::CycleAttributeSet* written = Cam::HoleDrillingGetCycleAttributes(other);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->AskCycleName(), UString("Drill"));
  EXPECT_DOUBLE_EQ(doubleOf(written->GetAttributeByName("depth")), 42.0);
  EXPECT_DOUBLE_EQ(doubleOf(written->GetAttributeByName("rapid_to")), 3.0) << "the table's default";

  // An unknown cycle is logged and leaves the member as it was.
  Cam::CycleAttributeSet* set =
      Cam::CycleAttributeSetFactory::CreateCycleAttributeSet(table(1), op, "Drill Break Chip");
  ASSERT_TRUE(op->set_eid_value(7460, set->Tag()));
  ASSERT_TRUE(op->set_int_value(7458, 0));
  QivFbmOperation* again = engineOperation();
  exchanger->importUdes(op, again);
  EXPECT_EQ(exchanger->getObjectMemberValue(again, "Cycle_Event"), nullptr);
  char error[200];
  std::snprintf(error, sizeof error, Mfg::Core::E_UndefinedClassType, "canned.Drill_Break_Chip",
                "Cycle Type");
  EXPECT_NE(System::Log::SystemLogText().find(error), std::string::npos);
}

TEST_F(UdeExchanger, ContractsReportOnlyWithCheckingOn)
{
  for (const int level : {0, 1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    System::Assert::ClearReports();
    exchanger->importUdeClasses(nullptr, UString(), nullptr);
    std::vector<std::string> texts;
    for (const auto& report : System::Assert::Reports())
      texts.push_back(report.text);
    if (level == 0)
      EXPECT_TRUE(texts.empty());
    else
      EXPECT_EQ(texts, (std::vector<std::string>{"Precondition violation(zqUde != nullptr): ",
                                                 "Precondition violation(!zqPackage.empty()): ",
                                                 "Precondition violation(fbmBase != nullptr): "}));
  }
}
