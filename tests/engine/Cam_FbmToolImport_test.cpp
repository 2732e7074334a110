// Tools and groups into the engine: tools of the bundled tool library as engine tools of the tool
// package, by reference or all, bare tools under setting 3, the tool cache and its report, a
// mounted tool's own parameters over its library record, the setup's machine tools, and the
// groups of the four views with their chains of parents.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/Cam_FbmParamExchanger.h"
#include "engine/EngineTestGroups.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/LibraryDatabase.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/ToolQuery.h"
#include "cam/ToolRetrieval.h"
#include "fbm/QivFbm.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_InProcessFeature.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "part/Xform.h"
#include "support/CamFixture.h"
#include "support/LibraryXml.h"
#include "sys/Debug.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Vorn;
using Xml = Vorn::Test::LibraryXml;

namespace
{
// The tool and machine libraries are the bundled ones, two levels above the test data, while the
// knowledge file in SetUp comes from the test data itself.
const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";

// How often the system log names the kind of a missing class ("Tool Type", "Operation Type").
std::size_t logged(const std::string& kind)
{
  // The search goes on one character after the last hit until nothing is found. The count lets a
  // test tell one report from a repeated one, provided that the log was cleared just before the
  // step under test.
  const std::string text = System::Log::SystemLogText();
  std::size_t       n    = 0;
  for (std::size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1))
    ++n;
  return n;
}

// Each test gets a fresh CAM session, a millimetre part and an engine whose knowledge has few
// classes: of the tool classes in the library the drill is the one it knows. Tests that need
// mounted tools without a library reference add their own class with importMountedDrillClass().
class ToolAndGroupImport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Objects, parameters, the current setup and the session are global, so what an earlier test
    // left is removed before the new part and session are made.
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    CAM_session_end();
    PART_create_part("tools", PART_millimetres);
    CAM_session* session = CAM_session_start();
    // The source path has to be set before loadKnowledge below, which reads the knowledge through
    // this session.
    session->AskMachiningKnowledge()->SetSourceFilePath(
        UString(std::string(MF_TEST_DATA_DIR) + "/engine/hole_making_operations.xml"));
    session->LoadLibraries(kData + "/cam");
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    exchanger = engine->getObjectExchanger();
    // The class is fetched once as the measure for library tools. If it is missing, gtest skips
    // the test body but still runs TearDown, which needs the exchanger set just above.
    drill     = engine->getObjectModel()->getClass("mactool.STD_DRILL");
    ASSERT_NE(drill, nullptr);
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    // The debug flag lives outside the engine and would make later tests write the cache report.
    System::Debug::SetFlag("cam_fbm_cfp_dumpolcache", 0);
    // The cache is reached through the engine's exchanger, so it has to be emptied before the
    // engine goes.
    exchanger->getToolCache().clear();
    engine.reset();
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  // A machine drill class: tools of type 2, subtype 0 are its tools.
  auto* importMountedDrillClass()
  {
    // The result may be null, and the callers assert on it. The pair (2, 0) is what ties a CAM
    // tool to the class: a tool created with type 2, subtype 0 matches, a mill with 1, 0 does not.
    auto* mounted = engine->getClassExchanger()->importClass(
        "MOUNTED_DRILL", "mactool",
        engine->getObjectModel()->getClass(QivFbmObjectModel::MacToolTypeName));
    if (mounted)
      mounted->setZqType(2, 0);
    return mounted;
  }
  static std::vector<std::string> librefs(const QivObjList<QivFbmTool*>& tools)
  {
    // The order of the tools is kept, so comparing the result with a vector also checks the order.
    std::vector<std::string> out;
    for (const QivFbmTool* tool : tools)
      out.push_back(tool->getLibref());
    return out;
  }
  // The drills of the library file whose records are of those units.
  std::vector<std::string> drillsOfUnits(const std::string& units) const
  {
    // The expectation is read from the library file by a separate XML reader, in file order.
    // Adding a drill to the library therefore needs no change in the tests that use this list.
    std::vector<std::string> out;
    for (pugi::xml_node record : Xml::records(xml.classNode("STD_DRILL")))
      if (units == record.attribute("Units").value())
        out.emplace_back(record.attribute("libref").value());
    return out;
  }
  static double dia(const QivObject* tool)
  {
    // A member that is absent or has no number gives -1.0, which cannot be taken for a real
    // diameter.
    const auto* value = dynamic_cast<const QivDouble*>(tool->getMemberValue("Dia"));
    return value ? value->getValue() : -1.0;
  }

  std::unique_ptr<Cam::FbmEngine> engine;
  // The exchanger and the drill class belong to the engine and are valid until TearDown resets it.
  Cam::FbmObjectExchanger*        exchanger = nullptr;
  const QivClass*                 drill     = nullptr;
  Xml                             xml{kData + "/cam/tool_library.xml"};
};

TEST_F(ToolAndGroupImport, ReadsTheToolsOfEveryClassTheKnowledgeHasOrOfOneReference)
{
  // A null filter accepts the classes the engine knows, and the part's units still narrow the
  // result.
  const QivObjList<QivFbmTool*> all = exchanger->importLibTools(nullptr, UString());
  EXPECT_EQ(librefs(all), drillsOfUnits("Metric"))
      << "only the drills have an engine class in this knowledge; a millimetre part sees the "
         "metric ones";
  for (const QivFbmTool* tool : all)
    EXPECT_EQ(tool->getClass(), drill);
  char missing[200];
  std::snprintf(missing, sizeof missing, Mfg::Core::E_UndefinedClassType, "mactool.END_MILL",
                "Tool Type");
  EXPECT_NE(System::Log::SystemLogText().find(missing), std::string::npos)
      << "a library class without engine class is reported and skipped";

  // A reference picks one tool out of the library, and its diameter shows that the values of its
  // record came along: DR_HSS_08.5 has Dia 8.5.
  const QivObjList<QivFbmTool*> one = exchanger->importLibTools(nullptr, UString("DR_HSS_08.5"));
  ASSERT_EQ(librefs(one), std::vector<std::string>{"DR_HSS_08.5"});
  EXPECT_DOUBLE_EQ(dia(one.getFirst()), 8.5);
  // A filter that refuses each class and a reference the library does not have both give an empty
  // list, not an error.
  EXPECT_TRUE(exchanger->importLibTools([](const QivClass*) { return false; }, UString()).empty());
  EXPECT_TRUE(exchanger->importLibTools(nullptr, UString("NO_SUCH_TOOL")).empty());
}

TEST_F(ToolAndGroupImport, ALibrarySearchSeesTheToolsOfTheWorkPartsUnitsAndLeavesNoVariables)
{
  DBC* library = CAM_session_ask_current()->AskToolLibrary();
  ASSERT_NE(library, nullptr);
  const tag_t part = CONTEXT_ask_work_part();
  // Without an inch drill in the library the inch case below would compare two empty lists and
  // prove nothing.
  ASSERT_FALSE(drillsOfUnits("Inch").empty());
  struct Case
  {
    PART_units_t             units;
    const char*              libref;
    std::vector<std::string> expected;
  };
  // The units of the part hold even when a tool is named: DR_HSS_0250IN is found in an inch part
  // and not in a millimetre part, and DR_HSS_08.5 is not found in an inch part.
  const std::vector<Case> cases = {
      {PART_millimetres, "", drillsOfUnits("Metric")},
      {PART_inches, "", drillsOfUnits("Inch")},
      {PART_millimetres, "DR_HSS_0250IN", {}},
      {PART_inches, "DR_HSS_0250IN", {"DR_HSS_0250IN"}},
      {PART_inches, "DR_HSS_08.5", {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.units == PART_inches ? "inch " : "mm ") + c.libref);
    // The same part changes its units from case to case, so each search has to ask for the units
    // anew.
    PART_set_units(part, c.units);
    // A search left over from elsewhere neither restricts this one nor survives it.
    library->SetVariable("search_units", UString(c.units == PART_inches ? "0" : "1"));
    library->SetVariable("machine_description", UString("HMC 500"));
    EXPECT_EQ(librefs(exchanger->importLibTools(nullptr, UString(c.libref))), c.expected);
    // The third variable is not set in this test; it is checked as well because a search must not
    // leave variables of its own behind.
    for (const char* variable : {"search_units", "machine_description", "part_material_name"})
      EXPECT_TRUE(library->AskVariable(variable).empty()) << variable;
    EXPECT_EQ(CUTTER_assm_lib_ask_dbc(), library) << "tool retrieval works with the tool library";
  }

  // Searches that read nothing from the library end the same way.
  library->SetVariable("search_units", UString("1"));
  // The filter refuses the classes, so no record is read, yet the variable set before has to be
  // cleared. The bare tool under setting 3 below is the second such path.
  EXPECT_TRUE(exchanger->importLibTools([](const QivClass*) { return false; }, UString()).empty());
  EXPECT_TRUE(library->AskVariable("search_units").empty());
  exchanger->getSettings().set(3, true);
  library->SetVariable("search_units", UString("1"));
  EXPECT_EQ(exchanger->importLibTools(nullptr, UString("DR_HSS_08.5")).size(), 1u);
  EXPECT_TRUE(library->AskVariable("search_units").empty());
  exchanger->getSettings().set(3, false);
}

TEST_F(ToolAndGroupImport, BareToolsAndTheToolCacheReadNothingFromTheLibrary)
{
  // The exchanger makes its two tool-cache flags known to the host.
  const std::vector<std::string> tokens = System::Debug::RegisteredTokens();
  // A flag that is not registered under exactly this name would fail here, before the report
  // further down comes out empty for a less clear reason.
  for (const char* flag : {"cam_fbm_cfp_dumpolcache", "cam_fbm_cfp_cleartoolcache"})
    EXPECT_NE(std::find(tokens.begin(), tokens.end(), flag), tokens.end()) << flag;
  exchanger->getSettings().set(3, true);
  // With setting 3 on, the tool gets its class and its reference but no values, which dia() shows
  // as -1.0.
  const QivObjList<QivFbmTool*> bare = exchanger->importLibTools(nullptr, UString("DR_HSS_08.5"));
  ASSERT_EQ(librefs(bare), std::vector<std::string>{"DR_HSS_08.5"});
  EXPECT_EQ(dia(bare.getFirst()), -1.0) << "a bare tool has no library values";
  exchanger->getSettings().set(3, false);

  // Cached tools of the class: with a reference only those of the reference remain.
  auto* cachedA = dynamic_cast<QivFbmTool*>(exchanger->createObject(drill));
  auto* cachedB = dynamic_cast<QivFbmTool*>(exchanger->createObject(drill));
  cachedA->setLibref("DR_HSS_05.0");
  cachedB->setLibref("DR_HSS_06.0");
  exchanger->getToolCache()[drill].append(cachedA);
  exchanger->getToolCache()[drill].append(cachedB);
  // The report is written to the log when this flag is on, and the log is cleared so that it holds
  // this one search.
  System::Debug::SetFlag("cam_fbm_cfp_dumpolcache", 1);
  System::Log::ClearAll();
  const QivObjList<QivFbmTool*> fromCache =
      exchanger->importLibTools(nullptr, UString("DR_HSS_06.0"));
  ASSERT_EQ(fromCache.size(), 1u);
  EXPECT_EQ(fromCache.getFirst(), cachedB);
  const std::string log = System::Log::SystemLogText();
  // The figures count what the cache offers and not what the search returns: one class with two
  // tools, although the reference leaves one tool. The database line with 0 ( 0 ) shows that the
  // library was not read.
  EXPECT_NE(log.find("FbmEngine::ToolCache> Number of tool classes (# tools) loaded from the "
                     "cache - 1 ( 2 )"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("FbmEngine::ToolCache> Number of tool classes (# tools) loaded from the "
                     "database - 0 ( 0 )"),
            std::string::npos);
}

TEST_F(ToolAndGroupImport, AMountedToolWithAReferenceIsALibraryToolWithItsOwnParameters)
{
  auto* mounted = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString("MY_DRILL")));
  // What makes a mounted tool a library tool is its reference. The new cutter has none until the
  // next step gives it one.
  EXPECT_FALSE(exchanger->isLibTool(mounted));
  LIB_set_libref_of_object(mounted, UString("DR_HSS_10.2"));
  ASSERT_TRUE(exchanger->isLibTool(mounted));
  EXPECT_EQ(exchanger->getFbmLibToolTypeName(mounted).str(), "mactool.STD_DRILL");

  QivFbmTool* tool = exchanger->importLibTool(mounted);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->getLibref(), "DR_HSS_10.2");
  // Two sources meet in one engine tool: the diameter 10.2 comes from the library record, the name
  // from the mounted tool.
  EXPECT_DOUBLE_EQ(dia(tool), 10.2);
  EXPECT_EQ(tool->getName(), "MY_DRILL") << "the mounted tool's own values lie over the record's";
  EXPECT_EQ(tool->getExtTag(), static_cast<long>(mounted->Tag()));
  // The imported tool comes with a link for the caller, which is given back here, since no current
  // setup takes care of it.
  tool->purge();

  // A reference given as the tool's parameter serves where the tool holds none of its own.
  auto* typed = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString("TYPED_DRILL")));
  ASSERT_TRUE(typed->set_string_value(1085, UString()));
  EXPECT_TRUE(Cam::FbmObjectExchanger::_getZqToolLibref(typed).empty());
  EXPECT_FALSE(exchanger->isLibTool(typed));
  // Parameter 1085 is the second place for a reference. With it set, the tool passes isLibTool and
  // is filled from the record, here with Dia 8.5.
  ASSERT_TRUE(typed->set_string_value(1085, UString("DR_HSS_08.5")));
  ASSERT_TRUE(exchanger->isLibTool(typed));
  QivFbmTool* fromParameter = exchanger->importLibTool(typed);
  ASSERT_NE(fromParameter, nullptr);
  EXPECT_EQ(fromParameter->getLibref(), "DR_HSS_08.5");
  EXPECT_DOUBLE_EQ(dia(fromParameter), 8.5);
  fromParameter->purge();
  // Now both places hold a reference, 10.2 on the object and 8.5 in the parameter, so the answer
  // shows which one is asked first.
  LIB_set_libref_of_object(typed, UString("DR_HSS_10.2"));
  EXPECT_EQ(Cam::FbmObjectExchanger::_getZqToolLibref(typed).str(), "DR_HSS_10.2")
      << "the tool's own reference comes first";
}

TEST_F(ToolAndGroupImport, MachineToolsOfTheSetupBecomeEngineToolsOnceInTheCurrentSetup)
{
  auto* mounted = importMountedDrillClass();
  ASSERT_NE(mounted, nullptr);
  // The member takes parameter 1000 of the tool, so DRILL_6 with 1000 = 6.0 has to arrive with
  // Diameter 6.0.
  engine->getClassExchanger()->importClassMember(mounted, "Diameter", "",
                                                 QivLengthClass::getInstance());
  Vorn::Test::CamSetupSpec spec;
  // One tool matches the class made above and the other does not, which gives the import one tool
  // to bring and one to report.
  spec.tools                       = {{"DRILL_6", 2, 0, "", {{}, {{1000, 6.0}}, {}}},
                                      {"MILL_8", 1, 0, "", {{}, {{1000, 8.0}}, {}}}};
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec);

  QivFbmSetup* fbmSetup = exchanger->setCurrentZqSetup(cam.setup);
  ASSERT_NE(fbmSetup, nullptr);
  EXPECT_EQ(fbmSetup->getExtTag(), static_cast<long>(cam.setup->Tag()));
  EXPECT_EQ(exchanger->getCurrentZqSetup(), cam.setup);
  // Without a reference the class name comes from type and subtype, (2, 0), and not from the
  // library.
  EXPECT_FALSE(exchanger->isLibTool(cam.Tool("DRILL_6")));
  EXPECT_EQ(exchanger->getFbmToolTypeName(cam.Tool("DRILL_6")).str(), "mactool.MOUNTED_DRILL");

  // Clearing the log here limits the count below to the messages of importMacTools.
  System::Log::ClearAll();
  const QivObjList<QivFbmTool*> tools = exchanger->importMacTools(nullptr);
  ASSERT_EQ(tools.size(), 1u) << "the mill has no engine class";
  QivFbmTool* drill6 = tools.getFirst();
  EXPECT_EQ(drill6->getClass(), mounted);
  EXPECT_EQ(drill6->getName(), "DRILL_6");
  const auto* diameter = dynamic_cast<const QivDouble*>(drill6->getMemberValue("Diameter"));
  ASSERT_NE(diameter, nullptr);
  EXPECT_DOUBLE_EQ(diameter->getValue(), 6.0);
  EXPECT_TRUE(fbmSetup->getTools().contains(drill6));
  EXPECT_EQ(logged("Tool Type"), 1u) << "the mill's missing class is reported once";

  // A tool met again is the engine tool of the current setup.
  QivFbmTool* again = exchanger->importTool(cam.Tool("DRILL_6"));
  EXPECT_EQ(again, drill6);
  again->purge();
  exchanger->setCurrentSetup(nullptr);
}

TEST_F(ToolAndGroupImport, GroupsOfTheFourViewsComeWithTheirParentsOnceEach)
{
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  QivFbmSetup*                 fbmSetup = exchanger->setCurrentZqSetup(cam.setup);
  ASSERT_NE(fbmSetup, nullptr);

  struct Case
  {
    const char* group;
    const char* className; // of the engine group
    const char* type;      // geometry type
    const char* parent;    // engine name of the parent
  };
  // The names of the roots are asked from the setup instead of being written out. They are kept in
  // strings that live to the end of the test, because the cases below store plain pointers into
  // them.
  const std::string geometryRoot =
      cam.setup->ask_root(SETUP_geometry_view)->GetUserObjectName().str();
  const std::string programRoot =
      cam.setup->ask_root(SETUP_program_view)->GetUserObjectName().str();
  const std::string machineRoot =
      cam.setup->ask_root(SETUP_machine_view)->GetUserObjectName().str();
  const std::string methodRoot = cam.setup->ask_root(SETUP_method_view)->GetUserObjectName().str();
  for (const Case& c :
       {Case{"WORKPIECE", QivFbmObjectModel::GeometryGroupTypeName, "1", "MCS_MAIN"},
        Case{"MCS_MAIN", QivFbmObjectModel::GeometryGroupTypeName, "2", geometryRoot.c_str()},
        Case{"PROGRAM_1", QivFbmObjectModel::ProgramGroupTypeName, "", programRoot.c_str()},
        Case{"DRILL_METHOD", QivFbmObjectModel::MethodGroupTypeName, "", methodRoot.c_str()},
        Case{"TOOL_GROUP", QivFbmObjectModel::ToolGroupTypeName, "", machineRoot.c_str()}})
  {
    SCOPED_TRACE(c.group);
    QivFbmGroup* group = exchanger->importGroup(cam.Find(c.group));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getName(), c.group);
    EXPECT_EQ(group->getClass()->getName(), c.className);
    // A type is checked for geometry groups alone; the empty type in the other rows is not
    // compared.
    if (auto* geometry = dynamic_cast<QivFbmGeometryGroup*>(group))
    {
      EXPECT_EQ(geometry->getType(), c.type);
    }
    ASSERT_NE(group->getParent(), nullptr);
    EXPECT_EQ(group->getParent()->getName(), c.parent);
    EXPECT_FALSE(group->isUnused());
    EXPECT_EQ(exchanger->importGroup(cam.Find(c.group)), group) << "found again by name";
  }
  // Each group once in the setup, parents included.
  EXPECT_EQ(fbmSetup->getGeometryGroups().size(), 3u);
  EXPECT_EQ(fbmSetup->getProgramGroups().size(), 2u);

  // The group for unused operations is imported after the counts above, so it does not enter them.
  // The engine group is marked as unused instead of being known by its name.
  QivFbmGroup* unused = exchanger->importGroup(cam.setup->ask_task_null());
  ASSERT_NE(unused, nullptr);
  EXPECT_TRUE(unused->isUnused());
  exchanger->setCurrentSetup(nullptr);
}

// A machine coordinate system gives its engine group a fixed tool axis (its frame's Z or its
// direction object) or, on a machine with rotary axes, its frame with the tilt and rotation
// limits; a workpiece has no tool axis of its own and takes its parent's.
TEST_F(ToolAndGroupImport, GeometryGroupsTakeTheToolAxisTheirTypeGives)
{
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  PARAM*                       mcs = cam.Find("MCS_MAIN");
  // X along x, Y along z: Z = X x Y = (0, -1, 0).
  const tag_t xform = XFORM_create_doubles(NULL_TAG, 1, Math::Point3(5, 0, 0),
                                           Math::Vector3(1, 0, 0), Math::Vector3(0, 0, 1), 1.0);
  // Parameter 59 holds the frame and 1202 the direction object. Both are present throughout, so
  // the type in parameter 280 alone decides which of them is used.
  ASSERT_TRUE(mcs->set_eid_value(59, CSYSTEM_xform_create(NULL_TAG, 1, xform)));
  // The direction (0, 3, 4) has length 5, so a fixed axis taken from it has to be the unit vector
  // (0, 0.6, 0.8).
  ASSERT_TRUE(mcs->set_eid_value(
      1202, DIRR_create_doubles(NULL_TAG, 1, Math::Point3(0, 0, 0), Math::Vector3(0, 3, 4))));
  // Parameter 7492 is the tilt limit of 30 degrees and 7494 the rotation limit of 90 degrees,
  // which the directions below stay within or go beyond.
  ASSERT_TRUE(mcs->set_double_value(7492, 30.0));
  ASSERT_TRUE(mcs->set_double_value(7494, 90.0));

  // The test directions are built in the frame itself: its Z is (0, -1, 0) and its X is (1, 0, 0),
  // so tilting by t towards X gives (sin t, -cos t, 0). With 20 degrees the tilt is within 30, and
  // the sign of the X part chooses rotation 0 or 180.
  constexpr double kTilt = 20.0 * 3.14159265358979323846 / 180.0;
  const QivXYZ     alongZ{0.0, -1.0, 0.0};
  const QivXYZ     towardsX{std::sin(kTilt), -std::cos(kTilt), 0.0};   // rotation 0
  const QivXYZ     awayFromX{-std::sin(kTilt), -std::cos(kTilt), 0.0}; // rotation 180
  const QivXYZ     steep{std::sin(0.8), -std::cos(0.8), 0.0};          // tilt about 46 degrees
  struct Case
  {
    int         type, rotary;
    const char* axis; // "fixed x,y,z", "frame" or "none"
    QivXYZ      fixed;
  };
  // Type 0 takes the Z of the frame and type 1 the direction object. Type 29 gives the frame with
  // limits if parameter 7490 says that there are rotary axes, and nothing otherwise. Type 2 gives
  // no axis even with rotary axes.
  for (const Case& c : {Case{0, 0, "fixed", alongZ}, Case{1, 0, "fixed", {0.0, 0.6, 0.8}},
                        Case{29, 1, "frame", {}}, Case{29, 0, "none", {}}, Case{2, 1, "none", {}}})
  {
    SCOPED_TRACE(std::to_string(c.type) + " rotary " + std::to_string(c.rotary));
    ASSERT_TRUE(mcs->set_int_value(280, c.type));
    ASSERT_TRUE(mcs->set_int_value(7490, c.rotary));
    // The whole setup is imported again for each case and purged at the end of the round, so the
    // groups take the changed parameters and are not found again from the round before.
    QivFbmSetup* fbmSetup = exchanger->importSetup(cam.setup, 0);
    ASSERT_NE(fbmSetup, nullptr);
    const QivFbmGeometryGroup *orient = nullptr, *workpiece = nullptr;
    for (const QivFbmGeometryGroup* group : fbmSetup->getGeometryGroups())
    {
      if (group->getName() == "MCS_MAIN")
        orient = group;
      else if (group->getName() == "WORKPIECE")
        workpiece = group;
    }
    ASSERT_NE(orient, nullptr);
    ASSERT_NE(workpiece, nullptr);
    EXPECT_EQ(workpiece->getToolAxis(), nullptr);
    // The workpiece has no axis of its own, so findToolAxis goes up to MCS_MAIN. The comparison
    // also holds in the cases without an axis, where both sides are null.
    EXPECT_EQ(workpiece->findToolAxis(), orient->getToolAxis());
    const QivDirection* axis = orient->getToolAxis();
    if (std::string(c.axis) == "none")
      EXPECT_EQ(axis, nullptr);
    else if (std::string(c.axis) == "fixed")
    {
      const auto* fixed = dynamic_cast<const QivVecDirection*>(axis);
      ASSERT_NE(fixed, nullptr);
      EXPECT_NEAR(fixed->getAxis().x, c.fixed.x, 1e-12);
      EXPECT_NEAR(fixed->getAxis().y, c.fixed.y, 1e-12);
      EXPECT_NEAR(fixed->getAxis().z, c.fixed.z, 1e-12);
    }
    else
    {
      const auto* frame = dynamic_cast<const QivCSysDirection*>(axis);
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->getCSys().getOrigin(), (QivXYZ{5, 0, 0}));
      // The Z of the frame has no tilt and towardsX has 20 degrees at rotation 0, so both limits
      // hold. The two refused directions break one limit each, which tests the limits separately.
      EXPECT_TRUE(frame->admits(alongZ));
      EXPECT_TRUE(frame->admits(towardsX));
      EXPECT_FALSE(frame->admits(awayFromX)) << "rotation beyond 90 degrees";
      EXPECT_FALSE(frame->admits(steep)) << "tilt beyond 30 degrees";
    }
    fbmSetup->purge();
  }
}

TEST_F(ToolAndGroupImport, OperationsComeWithTheirGroupsToolAndToolQuery)
{
  auto* mounted = importMountedDrillClass();
  ASSERT_NE(mounted, nullptr);
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  OPR*                         spot = cam.Operation("SPOT_DRILLING");
  // Parameters 105 and 106 form the class name, package first: "hole_making" and "DRILLING" lead
  // to hole_making.DRILLING. FACE_MILLING gets neither and serves as the operation without a
  // class.
  ASSERT_TRUE(spot->set_string_value(105, UString("hole_making")));
  ASSERT_TRUE(spot->set_string_value(106, UString("DRILLING")));
  QRY_query* query = QRYFactory::query(UString("[DB(Dia)] == [10]"), spot);
  ASSERT_NE(query, nullptr);
  // Parameter 5600 refers to the query by tag; the engine operation is expected to carry its text.
  ASSERT_TRUE(spot->set_eid_value(5600, query->Tag()));
  QivFbmSetup* fbmSetup = exchanger->setCurrentZqSetup(cam.setup);

  QivObjList<QivFbmOperation*> operations;
  System::Log::ClearAll();
  // An operation without an engine class is logged and left out, and the rest of the list is still
  // imported.
  exchanger->importOperations({spot->Tag(), cam.Operation("FACE_MILLING")->Tag()}, operations);
  ASSERT_EQ(operations.size(), 1u) << "FACE_MILLING names no class of this knowledge";
  EXPECT_EQ(logged("Operation Type"), 1u);
  QivFbmOperation* operation = operations.getFirst();
  EXPECT_EQ(operation->getClass()->getName(), "hole_making.DRILLING");
  EXPECT_EQ(operation->getName(), "SPOT_DRILLING");
  // The groups and the tool were not imported beforehand; they come with the operation. DRILL_10
  // gets its class from importMountedDrillClass, so without that call the operation would have no
  // tool to check.
  ASSERT_NE(operation->getMethodGroup(), nullptr);
  EXPECT_EQ(operation->getMethodGroup()->getName(), "DRILL_METHOD");
  ASSERT_NE(operation->getProgramGroup(), nullptr);
  EXPECT_EQ(operation->getProgramGroup()->getName(), "PROGRAM_1");
  ASSERT_NE(operation->getGeometryGroup(), nullptr);
  EXPECT_EQ(operation->getGeometryGroup()->getName(), "WORKPIECE");
  ASSERT_NE(operation->getTool(), nullptr);
  EXPECT_EQ(operation->getTool()->getName(), "DRILL_10");
  EXPECT_EQ(std::string(operation->getToolQuery().utf8()), "[DB(Dia)] == [10]");
  EXPECT_TRUE(fbmSetup->getOperations().contains(operation));
  // The second call finds the operation in the current setup, so the setup set above has to stay
  // current until here.
  EXPECT_EQ(exchanger->importOperation(spot), operation) << "found again by name";
  exchanger->setCurrentSetup(nullptr);
}

TEST_F(ToolAndGroupImport, AnOperationTakesItsGeometryGroupAsAnAddOnOfTheGroupsTemplateClass)
{
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  OPR*                         spot = cam.Operation("SPOT_DRILLING");
  ASSERT_TRUE(spot->set_string_value(105, UString("hole_making")));
  ASSERT_TRUE(spot->set_string_value(106, UString("DRILLING")));
  const QivClass* addOnBase =
      engine->getObjectModel()->getClass(QivFbmObjectModel::OperationAddOnTypeName);
  auto*           classes  = engine->getClassExchanger();
  const QivClass* drilling = engine->getObjectModel()->getClass("hole_making.DRILLING");
  ASSERT_NE(drilling, nullptr);
  // The operation class needs a member for the geometry add-on, with the add-on base class as its
  // type. The knowledge class is extended here for this test.
  classes->importClassMember(drilling, QivFbmOperation::M_GeometryParentName, "", addOnBase);
  // Parent 2 of the operation is its geometry group, here the WORKPIECE that gets the template
  // names mill_planar and WORKPIECE.
  PARAM* workpiece = spot->ask_nth_parent(2);
  ASSERT_NE(workpiece, nullptr);
  ASSERT_TRUE(workpiece->set_string_value(105, UString("mill_planar")));
  ASSERT_TRUE(workpiece->set_string_value(106, UString("WORKPIECE")));
  // These three checks hold the conditions under which an add-on is expected. If one of them
  // fails, the results below would say "none" for another reason than the one tested.
  ASSERT_NE(workpiece->ask_param_status(3008), 1) << "no cut-area faces of its own";
  ASSERT_NE(drilling->getMember(QivFbmOperation::M_GeometryParentName), nullptr);
  ASSERT_EQ(exchanger->getParamExchanger().getFbmParamClassName(workpiece).str(),
            "mill_planar.WORKPIECE");

  const auto errors  = [] { return logged("Geometry Add-on Type"); };
  // Imports the operation anew and answers with the class name of its add-on, or "none". No setup
  // is current in this test, so a call does not get the operation of the call before, and changes
  // to the knowledge or the workpiece take effect.
  const auto addOnOf = [&]
  {
    QivFbmOperation* operation = exchanger->importOperation(spot);
    EXPECT_NE(operation, nullptr);
    const QivObject* addOn =
        operation ? operation->getMemberValue(QivFbmOperation::M_GeometryParentName) : nullptr;
    return addOn ? addOn->getClass()->getName() : std::string("none");
  };
  // The group's template class is not in the knowledge: reported once, no add-on; with base
  // types for stubs not reported.
  System::Log::ClearAll();
  EXPECT_EQ(addOnOf(), "none");
  EXPECT_EQ(errors(), 1u) << System::Log::SystemLogText();
  // The result stays "none" with setting 4 on; what changes is that the missing class is no longer
  // logged.
  exchanger->getSettings().set(4, true);
  System::Log::ClearAll();
  EXPECT_EQ(addOnOf(), "none");
  EXPECT_EQ(errors(), 0u);
  exchanger->getSettings().set(4, false);

  // The class defined: the add-on is an object of it.
  ASSERT_NE(classes->importClass("WORKPIECE", "mill_planar", addOnBase), nullptr);
  System::Log::ClearAll();
  EXPECT_EQ(addOnOf(), "mill_planar.WORKPIECE");
  EXPECT_EQ(errors(), 0u);
  // A group with cut-area faces of its own brings none.
  ASSERT_TRUE(workpiece->set_tag_vla(3008, {}));
  ASSERT_EQ(workpiece->ask_param_status(3008), 1);
  EXPECT_EQ(addOnOf(), "none");
}

TEST_F(ToolAndGroupImport, ASetupComesWholeOrByTheFlagWordsParts)
{
  auto* mounted = importMountedDrillClass();
  ASSERT_NE(mounted, nullptr);
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  // Two of the three operations get a class name. FACE_MILLING stays without one, so it is missing
  // from the expected operations even when the whole setup is imported.
  for (const char* name : {"SPOT_DRILLING", "DRILLING"})
  {
    ASSERT_TRUE(cam.Operation(name)->set_string_value(105, UString("hole_making")));
    ASSERT_TRUE(cam.Operation(name)->set_string_value(106, UString("DRILLING")));
  }
  // The names are sorted because the order within the setup is not part of what this test fixes.
  const auto names = [](const auto& list)
  {
    std::vector<std::string> out;
    for (const QivFbmObject* object : list)
      out.push_back(object->getName());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::string methodRoot = cam.setup->ask_root(SETUP_method_view)->GetUserObjectName().str();
  struct Case
  {
    int                      flags;
    std::vector<std::string> operations, methods, tools;
  };
  // Flag 0 brings everything. Flag 1 brings the operations with what they use, so MILL_METHOD,
  // which just the skipped FACE_MILLING would need, is absent. Flag 8 brings the method groups
  // without operations or tools. The method root is in each row, being the parent of the groups.
  for (const Case& c :
       {Case{0,
             {"DRILLING", "SPOT_DRILLING"},
             {"DRILL_METHOD", "MILL_METHOD", methodRoot},
             {"DRILL_10"}},
        Case{1, {"DRILLING", "SPOT_DRILLING"}, {"DRILL_METHOD", methodRoot}, {"DRILL_10"}},
        Case{8, {}, {"DRILL_METHOD", "MILL_METHOD", methodRoot}, {}}})
  {
    SCOPED_TRACE(c.flags);
    QivFbmSetup* fbmSetup = exchanger->importSetup(cam.setup, c.flags);
    ASSERT_NE(fbmSetup, nullptr);
    EXPECT_EQ(fbmSetup->getExtTag(), static_cast<long>(cam.setup->Tag()));
    EXPECT_EQ(names(fbmSetup->getOperations()), c.operations);
    std::vector<std::string> methods = c.methods;
    // The name of the root is known only at run time, so the expected list is sorted here instead
    // of being written in order.
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(names(fbmSetup->getMethodGroups()), methods);
    EXPECT_EQ(names(fbmSetup->getTools()), c.tools);
    EXPECT_EQ(exchanger->getCurrentSetup(), nullptr) << "no current setup after the import";
    fbmSetup->purge();
  }
}
} // namespace

namespace
{
std::unique_ptr<DBC> machineLibrary(const std::string& classes)
{
  // Wraps the given classes in the head of a machine library. The caller decides how many root
  // classes there are, which is what the machine lookup depends on.
  return DBC::LoadFromText("<?xml version=\"1.0\"?>\n<Library kind=\"machine\" version=\"1\" "
                           "libref=\"libref\" refPrefix=\"DB(\" refSuffix=\")\">\n" +
                               classes + "</Library>\n",
                           "machine_test.xml");
}

TEST_F(ToolAndGroupImport, TheMachineAndTheMaterialAreTheKnowledgesClassesOfTheirNames)
{
  // The session's machines and materials as the knowledge's classes.
  engine->getClassExchanger()->importMachines();
  engine->getClassExchanger()->importMaterials();
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  auto* machine                    = dynamic_cast<NCMCT*>(cam.setup->ask_root(SETUP_machine_view));
  ASSERT_NE(machine, nullptr);
  const auto name = [](const QivClass* cls) { return cls ? cls->getName() : std::string("null"); };
  // The bundled library has one root class: the record's "Description" names the machine.
  LIB_set_libref_of_object(machine, UString("MILL_5AX_TRUNNION"));
  ASSERT_TRUE(machine->set_string_value(2027, UString("3-axis vertical machining centre")));
  EXPECT_EQ(name(exchanger->getMachine(cam.setup)),
            "machine.5_axis_trunnion_table_machining_centre");

  // A library of two roots names nothing: the description parameter, else the machine's name.
  CAM_session_ask_current()->SetLibrary(
      CAM_library_machine,
      machineLibrary("<Class name=\"A\"><Attribute name=\"libref\" type=\"s\"/>"
                     "<Attribute name=\"Description\" type=\"s\"/>"
                     "<Record libref=\"MILL_5AX_TRUNNION\" Description=\"X\"/></Class>\n"
                     "<Class name=\"B\"><Attribute name=\"libref\" type=\"s\"/></Class>\n"));
  EXPECT_EQ(name(exchanger->getMachine(cam.setup)), "machine.3_axis_vertical_machining_centre");
  ASSERT_TRUE(machine->set_string_value(2027, UString()));
  const UString rootName = machine->GetName();
  // With the parameter emptied, the name of the machine is the last source. It is written without
  // the hyphen and leads to the same class name as before.
  machine->SetName(UString("3 axis vertical machining centre"));
  EXPECT_EQ(name(exchanger->getMachine(cam.setup)), "machine.3_axis_vertical_machining_centre");
  // A name without a class gives null, as does a machine without a name; the latter is also
  // checked for leaving the log empty.
  machine->SetName(UString("LATHE"));
  EXPECT_EQ(exchanger->getMachine(cam.setup), nullptr) << "no class of that name";
  machine->SetName(UString());
  System::Log::ClearAll();
  EXPECT_EQ(exchanger->getMachine(cam.setup), nullptr);
  EXPECT_EQ(System::Log::SystemLogText(), "") << "an unnamed machine gives no message";
  // The name and the parameter are put back because the setup import further down looks up the
  // machine once more.
  machine->SetName(rootName);
  ASSERT_TRUE(machine->set_string_value(2027, UString("3-axis vertical machining centre")));

  // The workpiece's material: the library record's "matname", else the material's own name.
  auto* workpiece = dynamic_cast<MILL_geom*>(cam.Find("WORKPIECE"));
  ASSERT_NE(workpiece, nullptr);
  EXPECT_EQ(exchanger->getMaterial(workpiece), nullptr) << "no material";
  CAMMAT* material = CAMMAT_retrieve_and_assign(
      UString("MAT_C45"), CAM_session_ask_current()->AskMaterialLibrary(), workpiece);
  ASSERT_NE(material, nullptr);
  // The material's own name is changed so that it differs from the record. STEEL_C45 can then come
  // from the record alone.
  material->SetName(UString("OTHER"));
  EXPECT_EQ(name(exchanger->getMaterial(workpiece)), "material.STEEL_C45");
  // Without a reference the own name counts. Space and full stop both become underscores, so
  // "STAINLESS 1.4301" leads to STAINLESS_1_4301.
  LIB_set_libref_of_object(material, UString());
  material->SetName(UString("STAINLESS 1.4301"));
  EXPECT_EQ(name(exchanger->getMaterial(workpiece)), "material.STAINLESS_1_4301");

  // The setup import gives the engine setup its machine; the engine groups find their material.
  QivFbmSetup* fbmSetup = exchanger->importSetup(cam.setup, 0);
  ASSERT_NE(fbmSetup, nullptr);
  EXPECT_EQ(name(fbmSetup->getMachine()), "machine.3_axis_vertical_machining_centre");
  // The second form of getMachine takes the engine setup and must agree with what the import
  // stored there. getMaterial has the same pair of forms, for the CAM workpiece and for its engine
  // group.
  EXPECT_EQ(exchanger->getMachine(fbmSetup), fbmSetup->getMachine());
  const QivFbmGeometryGroup* fbmWorkpiece = nullptr;
  for (const QivFbmGeometryGroup* group : fbmSetup->getGeometryGroups())
    if (group->getName() == "WORKPIECE")
      fbmWorkpiece = group;
  ASSERT_NE(fbmWorkpiece, nullptr);
  EXPECT_EQ(name(exchanger->getMaterial(fbmWorkpiece)), "material.STAINLESS_1_4301");
  fbmSetup->purge();
}
} // namespace

namespace
{
TEST_F(ToolAndGroupImport, InProcessFeaturesAreOutputsTiedToTheirFeatureAndGiveThePosition)
{
  engine->importStepFeatures();
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  OPR*                         spot = cam.Operation("SPOT_DRILLING");
  ASSERT_TRUE(spot->set_string_value(105, UString("hole_making")));
  ASSERT_TRUE(spot->set_string_value(106, UString("DRILLING")));
  // The knowledge has no in-process feature class: they come in as base features.
  exchanger->getSettings().set(4, true);
  // Keep the engine setup current from here on, since the features and operations imported below
  // are entered into it.
  QivFbmSetup* fbmSetup = exchanger->setCurrentZqSetup(cam.setup);

  // Without in-process features the operation keeps its default position and has no outputs.
  QivFbmOperation* plain = exchanger->importOperation(spot);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getPositionFrame(), nullptr);
  EXPECT_TRUE(plain->getOutputFeatures().empty());
  // Setting the CAM setup again starts a new engine setup. Otherwise the second import would find
  // the plain operation by name and return it without its outputs.
  fbmSetup = exchanger->setCurrentZqSetup(cam.setup);

  // A hole at (10, 20, 30) whose record frame has X = (0, 0, 1), Y = (0, 1, 0), so Z = X x Y =
  // (-1, 0, 0); the engine's frame points its Z against the record's.
  NCFEAT_mfgftr* hole =
      NCFEAT_mfgftrFactory::object(cam.part, UString("STEP1HOLE"), {}, NULL_TAG, 1);
  ASSERT_NE(hole, nullptr);
  const tag_t xform =
      XFORM_create_doubles(cam.part, 1, Math::Point3(10.0, 20.0, 30.0),
                           Math::Vector3(0.0, 0.0, 1.0), Math::Vector3(0.0, 1.0, 0.0), 1.0);
  hole->SetCsystem(CSYSTEM_xform_create(cam.part, 1, xform));
  auto* machining = dynamic_cast<Cam::IMachiningFeature*>(hole);
  ASSERT_NE(machining, nullptr);
  Cam::InProcessFeature* inProcess = Cam::InProcessFeatureFactory::Create(machining, spot);
  ASSERT_NE(inProcess, nullptr);
  spot->AddInProcessFeature(inProcess);

  QivFbmOperation* operation = exchanger->importOperation(spot);
  ASSERT_NE(operation, nullptr);
  ASSERT_EQ(operation->getOutputFeatures().size(), 1u);
  const QivFbmFeature* output = operation->getOutputFeatures().getFirst();
  ASSERT_NE(output->getMachiningFeature(), nullptr);
  EXPECT_EQ(output->getMachiningFeature()->getExtTag(), static_cast<long>(hole->Tag()));
  // The output and the machining feature are two engine objects: the output stands for the state
  // the operation leaves, and the tag of the hole is found on the feature it is tied to.
  EXPECT_NE(output->getMachiningFeature(), output);
  const QivCSys* frame = operation->getPositionFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getOrigin(), (QivXYZ{10.0, 20.0, 30.0}));
  // X stays (0, 0, 1) as in the record, while Z is turned from (-1, 0, 0) to (1, 0, 0). Checking
  // both tells a reversed Z from a frame that was turned as a whole.
  EXPECT_NEAR(frame->getXDirection().z, 1.0, 1e-12);
  EXPECT_NEAR(frame->getZDirection().x, 1.0, 1e-12);
  EXPECT_TRUE(fbmSetup->getFeatures().contains(output));
  exchanger->setCurrentSetup(nullptr);
}
} // namespace

namespace
{
TEST_F(ToolAndGroupImport, FeatureGroupsComeWithTheirFeaturesAndOperations)
{
  // The process groups are a class of the tests, which has to be registered before the first one
  // is created.
  EngineTest::RegisterProcessGroups();
  engine->importStepFeatures();
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  SETUP_set_current_setup(cam.setup);
  OPR* spot     = cam.Operation("SPOT_DRILLING");
  OPR* drilling = cam.Operation("DRILLING");
  for (OPR* operation : {spot, drilling})
  {
    ASSERT_TRUE(operation->set_string_value(105, UString("hole_making")));
    ASSERT_TRUE(operation->set_string_value(106, UString("DRILLING")));
  }
  const auto hole = [&]
  {
    NCFEAT_mfgftr* made =
        NCFEAT_mfgftrFactory::object(cam.part, UString("STEP1HOLE"), {}, NULL_TAG, 1);
    EXPECT_NE(made, nullptr);
    return made;
  };
  NCFEAT_mfgftr *a = hole(), *b = hole();
  // HOLES_A: hole a, drilled then spotted in its own order; HOLES_B: hole b, no operations.
  EngineTest::ProcessGroup* first  = EngineTest::ProcessGroup::Create(cam.part);
  EngineTest::ProcessGroup* second = EngineTest::ProcessGroup::Create(cam.part);
  first->SetName(UString("HOLES_A"));
  second->SetName(UString("HOLES_B"));
  ASSERT_TRUE(first->InsertFeature(a));
  ASSERT_TRUE(second->InsertFeature(b));
  // The operations go in as drilling, then spotting, against their order in the setup. The check
  // of the order below makes sure that the group keeps its own.
  ASSERT_TRUE(first->insert(nullptr, drilling));
  ASSERT_TRUE(first->insert(nullptr, spot));
  std::vector<tag_t> order;
  first->GetOperations(order);
  ASSERT_EQ(order, (std::vector<tag_t>{drilling->Tag(), spot->Tag()}));

  // Outside a setup an operation under a feature geometry group gets an empty feature group.
  QivFbmOperation* alone = exchanger->importOperation(spot);
  ASSERT_NE(alone, nullptr);
  const auto* emptyGroup = dynamic_cast<const QivFbmFeatureGroup*>(alone->getGeometryGroup());
  ASSERT_NE(emptyGroup, nullptr);
  EXPECT_EQ(emptyGroup->getName(), "HOLES_A");
  EXPECT_TRUE(emptyGroup->getFeatures().empty());
  EXPECT_TRUE(emptyGroup->getOperations().empty());

  QivObjList<QivFbmFeatureGroup*> groups;
  // The list holds an operation between two groups. It is passed over without ending the import,
  // so HOLES_B still arrives.
  exchanger->importFeatureGroups({first->Tag(), spot->Tag(), second->Tag()}, groups);
  EXPECT_EQ(exchanger->getCurrentSetup(), nullptr);
  ASSERT_EQ(groups.size(), 2u) << "the operation's tag is no group";
  const QivFbmFeatureGroup* holesA = groups.getFirst();
  const QivFbmFeatureGroup* holesB = groups.getLast();
  EXPECT_EQ(holesA->getName(), "HOLES_A");
  EXPECT_EQ(holesB->getName(), "HOLES_B");
  ASSERT_EQ(holesA->getFeatures().size(), 1u);
  EXPECT_EQ(holesA->getFeatures().getFirst()->getExtTag(), static_cast<long>(a->Tag()));
  ASSERT_EQ(holesB->getFeatures().size(), 1u);
  EXPECT_EQ(holesB->getFeatures().getFirst()->getExtTag(), static_cast<long>(b->Tag()));
  EXPECT_TRUE(holesB->getOperations().empty());
  std::vector<std::string> names;
  for (const QivFbmOperation* operation : holesA->getOperations())
  {
    names.push_back(operation->getName());
    // The link goes both ways: the group lists the operation, and the operation names the same
    // group object.
    EXPECT_EQ(operation->getFeatureGroup(), holesA);
    // The group's features are its operations' inputs.
    ASSERT_EQ(operation->getInputFeatures().size(), 1u);
    EXPECT_EQ(operation->getInputFeatures().getFirst(), holesA->getFeatures().getFirst());
    // The knowledge's operation class may carry the group's name.
    if (operation->getClass()->getMember(QivFbmOperation::M_FeatureGroupName))
    {
      const auto* named = dynamic_cast<const QivString*>(
          operation->getMemberValue(QivFbmOperation::M_FeatureGroupName));
      ASSERT_NE(named, nullptr);
      EXPECT_EQ(std::string(named->getValue().utf8()), "HOLES_A");
    }
  }
  // Sorted for comparison, so this test does not fix the order of operations in the engine group.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DRILLING", "SPOT_DRILLING"}));
  // Both groups were imported in one call and share one engine setup. It stays reachable through
  // them although the exchanger has no current setup any more.
  QivFbmSetup* setup = holesA->getSetup();
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(holesB->getSetup(), setup);
  EXPECT_EQ(setup->getExtTag(), static_cast<long>(cam.setup->Tag()));

  // A group found again in the current setup is refilled only when content is asked for.
  exchanger->setCurrentSetup(setup);
  // The CAM group now has two holes and the engine group still one. Asking without content must
  // leave it at one; asking with content brings the second and returns the same object.
  ASSERT_TRUE(second->InsertFeature(a));
  EXPECT_EQ(exchanger->importFeatureGroup(second, false), holesB);
  EXPECT_EQ(holesB->getFeatures().size(), 1u);
  EXPECT_EQ(exchanger->importFeatureGroup(second, true), holesB);
  EXPECT_EQ(holesB->getFeatures().size(), 2u);
  exchanger->setCurrentSetup(nullptr);
}
} // namespace

namespace
{
// The whole setup: four roots; a workpiece with a machine coordinate system below it; two drilling
// operations with tools, tool queries and in-process features, and a third named as the first.
// Each object comes in once, with its parents; same-named operations are one engine operation (a
// setup finds its operations again by name).
TEST_F(ToolAndGroupImport, AWholeSetupComesInOnceWithItsOperationsToolsAndGeometry)
{
  engine->importStepFeatures();
  exchanger->getSettings().set(4, true); // in-process features come in as base features
  auto* mounted = importMountedDrillClass();
  ASSERT_NE(mounted, nullptr);
  Vorn::Test::CamSetupSpec spec;
  // Here the machine coordinate system lies below the workpiece, the reverse of the setup used in
  // the other tests. Its type is 29, with a tilt limit of 40 degrees and a rotation limit of 360.
  spec.groups         = {{"PROGRAM_1", "NCTASK", "", {}},
                         {"DRILL_METHOD", "NCMTHD", "", {}},
                         {"WORKPIECE", "MILL_geom", "", {}},
                         {"MCS_TILTED",
                          "NCGEOM_orient",
                          "WORKPIECE",
                          {{{280, 29}}, {{7492, 40.0}, {7494, 360.0}}, {}}},
                         {"TOOL_GROUP", "NCMCT", "", {}}};
  spec.tools          = {{"DRILL_10", 2, 0, "TOOL_GROUP", {{}, {{1000, 10.0}}, {}}},
                         {"DRILL_8", 2, 0, "TOOL_GROUP", {{}, {{1000, 8.0}}, {}}}};
  // The operations differ in name, geometry and tool. Parameters 105 and 106 give both the engine
  // class hole_making.DRILLING.
  const auto drilling = [](const char* name, const char* geometry, const char* tool)
  {
    return Vorn::Test::CamOperationSpec{name,
                                        "Vorn::Cam::HoleDrilling",
                                        "PROGRAM_1",
                                        "DRILL_METHOD",
                                        geometry,
                                        tool,
                                        {{}, {}, {{105, {"hole_making"}}, {106, {"DRILLING"}}}}};
  };
  spec.operations                  = {drilling("DRILL_A", "MCS_TILTED", "DRILL_10"),
                                      drilling("DRILL_B", "WORKPIECE", "DRILL_8")};
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(spec);
  // The third operation, named as the first.
  PARAM* tmpl   = Cam::FbmParamExchanger::getTemplate(OPR::ThisClassId, UString("hole_making"),
                                                      UString("DRILLING"));
  OPR*   drillA = cam.Operation("DRILL_A");
  OPR*   drillB = cam.Operation("DRILL_B");
  OPR*   again  = tmpl ? dynamic_cast<OPR*>(tmpl->create_dup("DRILL_A")) : nullptr;
  // The fallback depends on whether a template is loaded. In both cases the name has to come out
  // as DRILL_A exactly, which is checked next, because a name made unique would turn it into a
  // third engine operation.
  if (!again) // without templates: a copy of the first
    again = dynamic_cast<OPR*>(drillA->create_dup_and_name("DRILL_A"));
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->GetUserObjectName().str(), "DRILL_A");
  // The operation of the same name gets WORKPIECE and DRILL_8, while the first DRILL_A has
  // MCS_TILTED and DRILL_10. The checks of geometry and tool below therefore show whose data the
  // engine operation holds.
  cam.setup->AddOperation(again, cam.Group("PROGRAM_1"), cam.Group("DRILL_METHOD"),
                          cam.Group("WORKPIECE"), cam.Tool("DRILL_8"));
  // The tilted frame of the machine coordinate system.
  PARAM*      tilted = cam.Find("MCS_TILTED");
  const tag_t xform  = XFORM_create_doubles(cam.part, 1, Math::Point3(0, 0, 50),
                                            Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
  ASSERT_TRUE(tilted->set_eid_value(59, CSYSTEM_xform_create(cam.part, 1, xform)));
  // Queries and in-process features of the two drilling operations, one hole each.
  std::vector<tag_t> holes;
  for (OPR* operation : {drillA, drillB})
  {
    // The number of holes made so far serves as a running index: DRILL_A gets the query for 8,
    // HOLE_0 and the origin x = 0, DRILL_B the query for 9, HOLE_1 and x = 10. The hole is added
    // to the list at the end of the round, after these uses.
    const std::string query = "[DB(Dia)] == [" + std::to_string(holes.size() + 8) + "]";
    QRY_query*        q     = QRYFactory::query(UString(query), operation);
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(operation->set_eid_value(5600, q->Tag()));
    NCFEAT_mfgftr* hole = NCFEAT_mfgftrFactory::object(
        cam.part, UString("HOLE_" + std::to_string(holes.size())), {}, NULL_TAG, 1);
    ASSERT_NE(hole, nullptr);
    const tag_t frame = XFORM_create_doubles(cam.part, 1, Math::Point3(10.0 * holes.size(), 0, 0),
                                             Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    hole->SetCsystem(CSYSTEM_xform_create(cam.part, 1, frame));
    auto* machining = dynamic_cast<Cam::IMachiningFeature*>(hole);
    ASSERT_NE(machining, nullptr);
    operation->AddInProcessFeature(Cam::InProcessFeatureFactory::Create(machining, operation));
    holes.push_back(hole->Tag());
  }
  const auto named = [](const auto& list, const std::string& name)
  {
    int                                     count = 0;
    // The type of the result follows the list, so the same helper works for groups, tools and
    // operations. Null stands for a missing name as well as for a repeated one, so a non-null
    // result proves that the object came in once.
    std::decay_t<decltype(list.getFirst())> found = nullptr;
    for (auto* object : list)
      if (object->getName() == name)
      {
        ++count;
        found = object;
      }
    return count == 1 ? found : nullptr; // once, or not at all
  };

  // The setup is imported twice from the same CAM data, first with rotary axes and then without.
  // Purging at the end of a round keeps the second import from meeting objects of the first.
  for (int rotary : {1, 0})
  {
    SCOPED_TRACE(rotary);
    ASSERT_TRUE(tilted->set_int_value(7490, rotary));
    QivFbmSetup* fbmSetup = exchanger->importSetup(cam.setup, 0);
    ASSERT_NE(fbmSetup, nullptr);
    EXPECT_EQ(exchanger->getCurrentSetup(), nullptr);
    // Four roots and the groups, each once; the workpiece is type 1, its child type 2.
    for (int view = 0; view < SETUP_view_count; ++view)
    {
      const std::string root = cam.setup->ask_root(view)->GetUserObjectName().str();
      // The geometry root is a geometry group and is looked for in that list, the other roots in
      // the general one, so either hit is enough.
      const bool        once = named(fbmSetup->getGroups(), root) != nullptr ||
                        named(fbmSetup->getGeometryGroups(), root) != nullptr;
      EXPECT_TRUE(once) << root;
    }
    const QivFbmGeometryGroup* workpiece = named(fbmSetup->getGeometryGroups(), "WORKPIECE");
    const QivFbmGeometryGroup* mcs       = named(fbmSetup->getGeometryGroups(), "MCS_TILTED");
    ASSERT_NE(workpiece, nullptr);
    ASSERT_NE(mcs, nullptr);
    EXPECT_EQ(workpiece->getType(), "1");
    EXPECT_EQ(mcs->getType(), "2");
    EXPECT_EQ(mcs->getParent(), workpiece);
    // Rotary axes: the tilted frame with its limits; without them no tool axis.
    const auto* axis = dynamic_cast<const QivCSysDirection*>(mcs->getToolAxis());
    if (rotary)
    {
      ASSERT_NE(axis, nullptr);
      EXPECT_EQ(axis->getCSys().getOrigin(), (QivXYZ{0, 0, 50}));
      // The frame's Z is (0, 0, 1), so (0, sin t, cos t) is tilted by t. 0.6 rad is about 34
      // degrees and within the limit of 40, 0.8 rad is about 46 and beyond it. The rotation limit
      // of 360 does not matter here.
      EXPECT_TRUE(axis->admits({0.0, std::sin(0.6), std::cos(0.6)})) << "34 degrees";
      EXPECT_FALSE(axis->admits({0.0, std::sin(0.8), std::cos(0.8)})) << "46 degrees";
    }
    else
      EXPECT_EQ(mcs->getToolAxis(), nullptr);
    EXPECT_NE(named(fbmSetup->getMethodGroups(), "DRILL_METHOD"), nullptr);
    EXPECT_NE(named(fbmSetup->getProgramGroups(), "PROGRAM_1"), nullptr);
    EXPECT_NE(named(fbmSetup->getTools(), "DRILL_10"), nullptr);
    EXPECT_NE(named(fbmSetup->getTools(), "DRILL_8"), nullptr);

    // Two engine operations: the third is the first by name.
    ASSERT_EQ(fbmSetup->getOperations().size(), 2u);
    const QivFbmOperation* a = named(fbmSetup->getOperations(), "DRILL_A");
    const QivFbmOperation* b = named(fbmSetup->getOperations(), "DRILL_B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The tag is that of the operation imported first, so the later one of the same name did not
    // overwrite it.
    EXPECT_EQ(a->getExtTag(), static_cast<long>(drillA->Tag()));
    EXPECT_EQ(a->getGeometryGroup(), mcs);
    EXPECT_EQ(b->getGeometryGroup(), workpiece);
    ASSERT_NE(a->getTool(), nullptr);
    EXPECT_EQ(a->getTool()->getName(), "DRILL_10");
    ASSERT_NE(b->getTool(), nullptr);
    EXPECT_EQ(b->getTool()->getName(), "DRILL_8");
    EXPECT_EQ(std::string(a->getToolQuery().utf8()), "[DB(Dia)] == [8]");
    EXPECT_EQ(std::string(b->getToolQuery().utf8()), "[DB(Dia)] == [9]");
    for (const QivFbmOperation* operation : {a, b})
    {
      ASSERT_EQ(operation->getOutputFeatures().size(), 1u) << operation->getName();
      ASSERT_NE(operation->getPositionFrame(), nullptr);
    }
    // The features are matched with the operations one by one, by tag for DRILL_A and by the
    // origin (10, 0, 0) for DRILL_B. A mix-up of the two holes would show in both.
    EXPECT_EQ(a->getOutputFeatures().getFirst()->getMachiningFeature()->getExtTag(),
              static_cast<long>(holes[0]));
    EXPECT_EQ(b->getPositionFrame()->getOrigin(), (QivXYZ{10, 0, 0}));
    fbmSetup->purge();
  }

  // Flags 1: the operations and what they bring; flags 4: only the part's feature records.
  QivFbmSetup* operations = exchanger->importSetup(cam.setup, 1);
  ASSERT_NE(operations, nullptr);
  EXPECT_EQ(operations->getOperations().size(), 2u);
  // The tool in the setup and the tool of the first operation are the same object, so the tool
  // came in with its operation and was entered once.
  EXPECT_EQ(named(operations->getTools(), "DRILL_10"),
            operations->getOperations().getFirst()->getTool());
  operations->purge();
  QivFbmSetup* features = exchanger->importSetup(cam.setup, 4);
  ASSERT_NE(features, nullptr);
  EXPECT_TRUE(features->getOperations().empty());
  EXPECT_TRUE(features->getTools().empty());
  std::vector<long> featureTags;
  for (const QivFbmFeature* feature : features->getFeatures())
    featureTags.push_back(feature->getExtTag());
  // The found tags are sorted, while the expected ones stand in the order the holes were made, so
  // the comparison relies on tags that grow with creation.
  std::sort(featureTags.begin(), featureTags.end());
  EXPECT_EQ(featureTags,
            (std::vector<long>{static_cast<long>(holes[0]), static_cast<long>(holes[1])}));
  features->purge();
}
} // namespace

namespace
{
// Operations, tools, features, workpieces and setups each choose their own import; a program
// group is of no kind; an engine setup's export makes no host object.
TEST_F(ToolAndGroupImport, ObjectsOfEachKindChooseTheirImportAndExport)
{
  // The hole below and setting 4 are needed for the feature case; the drill class is needed for
  // the tool and for the operation that uses it.
  engine->importStepFeatures();
  exchanger->getSettings().set(4, true);
  auto* mounted = importMountedDrillClass();
  ASSERT_NE(mounted, nullptr);
  const Vorn::Test::CamContext cam = Vorn::Test::BuildCamContext(Vorn::Test::ThreeOperationSetup());
  OPR*                         spot = cam.Operation("SPOT_DRILLING");
  ASSERT_TRUE(spot->set_string_value(105, UString("hole_making")));
  ASSERT_TRUE(spot->set_string_value(106, UString("DRILLING")));
  NCFEAT_mfgftr* hole =
      NCFEAT_mfgftrFactory::object(cam.part, UString("STEP1HOLE"), {}, NULL_TAG, 1);
  ASSERT_NE(hole, nullptr);

  struct Case
  {
    const char* what;
    tag_t       tag;
    bool (*isKind)(const QivFbmObject*);
  };
  // Each row has a CAM object and a test for the engine kind it must become. The workpiece row
  // also asks for type "1", as a geometry group alone could be a machine coordinate system. The
  // lambdas capture nothing, which lets them convert to plain function pointers.
  const Case cases[] = {
      {"operation", spot->Tag(),
       [](const QivFbmObject* o) { return dynamic_cast<const QivFbmOperation*>(o) != nullptr; }},
      {"tool", cam.Tool("DRILL_10")->Tag(),
       [](const QivFbmObject* o) { return dynamic_cast<const QivFbmTool*>(o) != nullptr; }},
      {"feature", hole->Tag(),
       [](const QivFbmObject* o) { return dynamic_cast<const QivFbmFeature*>(o) != nullptr; }},
      {"workpiece", cam.Find("WORKPIECE")->Tag(),
       [](const QivFbmObject* o)
       {
         const auto* group = dynamic_cast<const QivFbmGeometryGroup*>(o);
         return group != nullptr && group->getType() == "1";
       }},
      {"setup", cam.setup->Tag(),
       [](const QivFbmObject* o) { return dynamic_cast<const QivFbmSetup*>(o) != nullptr; }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // isObject and importObject must agree: a tag that is accepted has to give an object, and the
    // object carries the tag as its external one.
    ASSERT_TRUE(exchanger->isObject(c.tag));
    QivFbmObject* object = exchanger->importObject(c.tag);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(c.isKind(object));
    EXPECT_EQ(object->getExtTag(), static_cast<long>(c.tag));
    if (std::string(c.what) == "setup")
    {
      EXPECT_EQ(exchanger->exportObject(object), NULL_TAG) << "no host object of its own";
    }
    // A new tool, feature or setup comes with a link for the caller.
    if (std::string(c.what) == "setup" || std::string(c.what) == "feature" ||
        std::string(c.what) == "tool")
      object->purge();
  }
  // A program group can be imported with importGroup, but the general entry does not take it.
  EXPECT_FALSE(exchanger->isObject(cam.Find("PROGRAM_1")->Tag()));

  // Two-argument forms act only where both sides are of one kind.
  auto* group = dynamic_cast<QivFbmGeometryGroup*>(
      exchanger->createObject(engine->getObjectModel()->getGeometryGroupType()));
  ASSERT_NE(group, nullptr);
  // The group starts empty with external tag 0. The operation must leave it untouched, and the
  // workpiece then fills the same object, so the refusal was due to the kind and not to the group.
  exchanger->importObject(spot->Tag(), group);
  EXPECT_EQ(group->getExtTag(), 0) << "an operation does not fill a geometry group";
  exchanger->importObject(cam.Find("WORKPIECE")->Tag(), group);
  EXPECT_EQ(group->getName(), "WORKPIECE");
  EXPECT_EQ(group->getType(), "1");
  EXPECT_EQ(exchanger->exportObject(group), NULL_TAG) << "geometry groups are not exported";
  // The test created this group itself outside a setup, so it also has to let it go.
  group->purge();
}
} // namespace
