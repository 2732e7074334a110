// The session's classes in the engine: machines and materials of the libraries, the classes of
// the tool library, operation and geometry-group templates with their rule-language companions,
// the machine-tool and drilling classes defined in code and the library tools linked to them, and
// the data-source enumeration and stepped features of the base class exchanger, and the rule and
// function libraries of the base object exchanger with the sources it reads.
#include "engine/Cam_FbmClassExchanger.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/LibraryDatabase.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "engine/Cam_FbmEngineXchr.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "support/LibraryXml.h"
#include "sys/Assert.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";

// Wraps class elements in a complete library document, so a test writes just the classes and
// records it needs. The kind goes into the root element and into the name given to the text.
std::unique_ptr<DBC> library(const std::string& kind, const std::string& classes)
{
  return DBC::LoadFromText("<?xml version=\"1.0\"?>\n<Library kind=\"" + kind +
                               "\" version=\"1\" libref=\"libref\" refPrefix=\"DB(\" "
                               "refSuffix=\")\">\n" +
                               classes + "</Library>\n",
                           kind + "_test.xml");
}

// Runs a CAM session with the bundled libraries and templates and an engine started on top of it.
// Tests change the session or the knowledge and then look at the classes in the model.
class SessionClasses : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    // Clears what an earlier test may have left, the current setup and the session, before the
    // part and the new session are made.
    SETUP_set_current_setup(nullptr);
    CAM_session_end();
    PART_create_part("classes", PART_millimetres);
    session = CAM_session_start();
    // Libraries and templates have to be loaded before restart(), because the engine reads them
    // while it starts.
    session->LoadLibraries(kData + "/cam");
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    restart();
  }
  // A new engine imports the session's classes as it starts.
  void restart()
  {
    // The old engine goes before the log is cleared, so the log afterwards holds nothing from its
    // shutdown. The model and class exchanger pointers are fetched anew, and class pointers a test
    // took from the previous engine must not be used any more.
    engine.reset();
    System::Log::ClearAll();
    engine  = Cam::FbmEngine::create();
    model   = engine->getObjectModel();
    classes = engine->getClassExchanger();
  }
  void TearDown() override
  {
    // The engine worked on the session's data, so it is released before the session ends.
    engine.reset();
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  // Knowledge over the templates' host type: an operation class that the hole-making
  // templates name by their type and subtype, below a root of that name.
  void loadOperationKnowledge(const std::string& root)
  {
    const PARAM* drilling = session->AskOptions()->FindTemplate(
        UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
    // In a helper a failed ASSERT leaves just the helper; the calling test goes on and reports its
    // own failures as well.
    ASSERT_NE(drilling, nullptr);
    const int type    = Cam::FbmExchanger::getZqEntityType(drilling->Tag());
    const int subtype = Cam::FbmExchanger::getZqEntitySubtype(drilling->Tag());
    engine->getObjectRepository()->loadFromStr(
        "<?xml version=\"1.0\"?>\n<KnowledgeLibrary format=\"1\">\n"
        "  <Package name=\"operation\" revision=\"1\">\n"
        "    <Class name=\"" +
            root +
            "\" super=\"Fbm.Operation\" abstract=\"true\" />\n"
            "    <Class name=\"HOLE_MAKING\" super=\"operation." +
            root + "\" nice=\"Hole making\" zqType=\"" + std::to_string(type) + "\" zqSubtype=\"" +
            std::to_string(subtype) +
            "\" />\n"
            "  </Package>\n</KnowledgeLibrary>\n",
        "operations.xml");
  }

  // Takes in classes at any depth below the base, leaves out the base itself and keeps the model's
  // order, so comparing with a list also checks the order of creation.
  std::vector<std::string> namesBelow(const char* base) const
  {
    std::vector<std::string> names;
    const QivClass*          top = model->getClass(base);
    for (const QivClass* cls : model->getClasses())
      if (cls != top && cls->inherits(top))
        names.push_back(cls->getName());
    return names;
  }

  // The session is ended through CAM_session_end and not deleted here. The model and the class
  // exchanger are obtained from the engine and are replaced by restart().
  CAM_session*                    session = nullptr;
  std::unique_ptr<Cam::FbmEngine> engine;
  Cam::FbmObjectModel*            model   = nullptr;
  Cam::FbmClassExchanger*         classes = nullptr;
};

TEST_F(SessionClasses, MachinesAndMaterialsAreTheDistinctNamesOfTheirLibraries)
{
  // A, A and B give A then B; two texts of one database name give one class, named by the first.
  session->SetLibrary(CAM_library_machine,
                      library("machine", "<Class name=\"MACHINE\" label=\"Machines\">\n"
                                         "<Attribute name=\"libref\" type=\"s\"/>\n"
                                         "<Attribute name=\"Description\" type=\"s\"/>\n"
                                         "<Record libref=\"M1\" Description=\"A\"/>\n"
                                         "<Record libref=\"M2\" Description=\"A\"/>\n"
                                         "<Record libref=\"M3\" Description=\"B\"/>\n"
                                         "<Record libref=\"M4\" Description=\"5-axis mill\"/>\n"
                                         "<Record libref=\"M5\" Description=\"5 axis mill\"/>\n"
                                         "</Class>\n"));
  // Replacing the library doesn't change the classes already made; a new engine has to import
  // them.
  restart();
  // Five records give three classes: the second "A" is a repeat, and "5-axis mill" and "5 axis
  // mill" both map to 5_axis_mill. The nice name below keeps the first spelling, hyphen included.
  EXPECT_EQ(namesBelow(QivFbmObjectModel::MachineTypeName),
            (std::vector<std::string>{"machine.A", "machine.B", "machine.5_axis_mill"}));
  EXPECT_EQ(model->getClass("machine.5_axis_mill")->getNiceName(), "5-axis mill");
  EXPECT_EQ(System::Log::SystemLogText().find("already defined"), std::string::npos)
      << "the later text of one class name is not reported";

  // The bundled material library: one class per material name.
  const Vorn::Test::LibraryXml file(kData + "/cam/material_library.xml");
  // The expected names are built from the library's own records, in file order, so the test
  // follows changes to the bundled data. The comparison holds as long as no two records map to the
  // same name.
  std::vector<std::string>     expected;
  for (pugi::xml_node record : Vorn::Test::LibraryXml::records(file.classNode("PART_MATERIAL")))
    expected.push_back("material." +
                       Cam::FbmObjectModel::mapName2DbName(record.attribute("matname").value()));
  // Without this check an unreadable file would compare two empty lists.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(namesBelow(QivFbmObjectModel::MaterialTypeName), expected);

  // A second import reports the classes it finds and adds nothing.
  classes->importMachines();
  EXPECT_NE(System::Log::SystemLogText().find("'machine.A' is already defined"), std::string::npos);
  // Still the three classes from the small library: the repeated import made no duplicates under
  // other names.
  EXPECT_EQ(namesBelow(QivFbmObjectModel::MachineTypeName).size(), 3u);

  // A library without its class: an error for machines, the import goes on without classes.
  session->SetLibrary(CAM_library_machine,
                      library("machine", "<Class name=\"MACHINES\" label=\"Machines\">\n"
                                         "<Attribute name=\"Description\" type=\"s\"/>\n"
                                         "</Class>\n"));
  // Clearing the log makes sure the message looked for below was written by this import.
  System::Log::ClearAll();
  classes->importMachines();
  EXPECT_NE(System::Log::SystemLogText().find("MACHINE"), std::string::npos);
  // The classes of the earlier library stay, since an import that finds nothing to read doesn't
  // remove what is there.
  EXPECT_EQ(namesBelow(QivFbmObjectModel::MachineTypeName).size(), 3u);
}

TEST_F(SessionClasses, ToolLibraryClassesComeOnlyFromALibraryOfOneRoot)
{
  // The tool base may have descendants from other packages, so the list is narrowed to names that
  // begin with "tool.".
  const auto libraryTools = [&]
  {
    std::vector<std::string> names;
    for (const std::string& name : namesBelow(QivFbmObjectModel::ToolTypeName))
      if (name.rfind("tool.", 0) == 0)
        names.push_back(name);
    return names;
  };
  // Every class below the bundled library's root, with its subclasses, in the tool package.
  const Vorn::Test::LibraryXml              file(kData + "/cam/tool_library.xml");
  std::vector<std::string>                  expected;
  // Goes depth first and adds a class before its subclasses, which is the order the comparison
  // with the model expects. It is a std::function because the lambda has to call itself.
  const std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node node)
  {
    for (pugi::xml_node c : node.children("Class"))
    {
      expected.push_back(std::string("tool.") + c.attribute("name").value());
      walk(c);
    }
  };
  walk(file.classNode("TOOL"));
  EXPECT_EQ(libraryTools(), expected);

  // MILLS and DRILLS stand side by side with no common class above them. The import then makes no
  // tool classes at all, rather than taking one of the two branches.
  session->SetLibrary(CAM_library_tool,
                      library("tool", "<Class name=\"MILLS\" label=\"M\" cutterType=\"1\">\n"
                                      "<Class name=\"END_MILL\" cutterSubtype=\"1\"/></Class>\n"
                                      "<Class name=\"DRILLS\" label=\"D\" cutterType=\"2\">\n"
                                      "<Class name=\"STD_DRILL\" cutterSubtype=\"0\"/></Class>\n"));
  restart();
  EXPECT_TRUE(libraryTools().empty()) << "two roots";
}

// Follows a template from its host type to its class, its OperationParameter member and its
// companion. The knowledge has to be loaded first, since the template classes are placed below the
// knowledge class that has their type and subtype.
TEST_F(SessionClasses, OperationTemplatesGetTheirParameterMemberAndRuleLanguageCompanions)
{
  loadOperationKnowledge("CuttingOperationPrototype");
  classes->importOperations();
  classes->importGeometryGroups();

  const QivClass* holeMaking = model->getClass("operation.HOLE_MAKING");
  const QivClass* drilling   = model->getClass("hole_making.DRILLING");
  ASSERT_NE(drilling, nullptr) << "the template type below the class of its host type";
  // DRILLING ends up below HOLE_MAKING because loadOperationKnowledge gave that class the type and
  // subtype of this very template.
  EXPECT_EQ(drilling->getSuper(), holeMaking);
  EXPECT_EQ(drilling->getNiceName(), "DRILLING");
  for (const char* name : {"SPOT_DRILLING", "TAPPING"})
    EXPECT_NE(model->getClass(std::string("hole_making.") + name), nullptr) << name;

  // Every operation class reaches the member of its own class; the root has its own.
  const QivClassMember* parameter = holeMaking->getMember("OperationParameter");
  ASSERT_NE(parameter, nullptr);
  // HOLE_MAKING is asked, but the member's type is the root, so the member was found by
  // inheritance and not declared a second time further down.
  EXPECT_EQ(parameter->getType(), model->getClass("operation.CuttingOperationPrototype"))
      << "the member is declared once, on the highest class that lacked it";
  EXPECT_EQ(parameter->getNiceName(), "CuttingOperationPrototypeOperationParameter");

  // The companions: below the root's companion, each below its super's, concrete.
  const QivClass* dqHoleMaking = model->getClass("operation.DQ_HOLE_MAKING");
  const QivClass* dqDrilling   = model->getClass("hole_making.DQ_DRILLING");
  ASSERT_NE(dqHoleMaking, nullptr);
  ASSERT_NE(dqDrilling, nullptr);
  // The companions repeat the tree of the operation classes. HOLE_MAKING stands directly below the
  // root, so its companion stands directly below the DQ type, and DRILLING's companion stands
  // below that one.
  EXPECT_EQ(dqHoleMaking->getSuper(), model->getDqType());
  EXPECT_EQ(dqDrilling->getSuper(), dqHoleMaking);
  EXPECT_FALSE(dqDrilling->isAbstract());
  EXPECT_EQ(dqDrilling->getNiceName(), "DQ_DRILLING");
  const QivClassMember* dq = holeMaking->getMember("DQ");
  ASSERT_NE(dq, nullptr);
  // Unlike OperationParameter, whose type is the root, DQ has the companion of the class itself as
  // its type.
  EXPECT_EQ(dq->getType(), dqHoleMaking);
  EXPECT_EQ(dq->getNiceName(), "Operation");

  // Geometry-group templates below the operation add-on base.
  const QivClass* geometry = model->getClass("hole_making.HOLE_GEOMETRY");
  if (geometry != nullptr)
  {
    EXPECT_TRUE(geometry->inherits(model->getClass(QivFbmObjectModel::OperationAddOnTypeName)));
  }

  // A second run adds nothing.
  classes->importClasses();
  // Counted after one full import, which may still add classes the two single imports above didn't
  // cover. The next run must then leave the number unchanged.
  const std::size_t count = model->getClasses().size();
  classes->importClasses();
  EXPECT_EQ(model->getClasses().size(), count);
}

// The same knowledge with a root of another name. The template classes and the OperationParameter
// member are still made, but no DQ_ companions, so the companions hang on the root's name while
// the member doesn't.
TEST_F(SessionClasses, WithoutTheRootCompanionOperationsGetNoCompanions)
{
  loadOperationKnowledge("PlainOperationPrototype");
  classes->importOperations();
  ASSERT_NE(model->getClass("hole_making.DRILLING"), nullptr);
  EXPECT_NE(model->getClass("operation.HOLE_MAKING")->getMember("OperationParameter"), nullptr);
  // The model's own DQ type is left out of the check because it exists without any import.
  for (const QivClass* cls : model->getClasses())
    EXPECT_FALSE(cls->getSimpleName().rfind("DQ_", 0) == 0 && cls != model->getDqType())
        << cls->getName();
}

TEST_F(SessionClasses, EventsAndCyclesOfThePostAndTheCycleTables)
{
  // The engine started in the session: one class per event and cycle of the bundled post and per
  // cycle of each drilling cycle table, in its package below its base.
  pugi::xml_document post, tables;
  // The expected classes are read from the same bundled files the session uses, so new events or
  // cycles there are covered without changing the test.
  ASSERT_TRUE(post.load_file((kData + "/cam/post/mill_3axis.xml").c_str()));
  ASSERT_TRUE(tables.load_file((kData + "/cam/cycle_tables.xml").c_str()));
  std::vector<std::pair<std::string, const QivClass*>> expected;
  const auto                                           name = [](pugi::xml_node node)
  { return Cam::FbmObjectModel::mapName2DbName(node.attribute("name").value()); };
  for (pugi::xml_node event : post.child("Post").children("Event"))
    expected.emplace_back("ude." + name(event), model->getUdeType());
  for (pugi::xml_node cycle : post.child("Post").children("Cycle"))
    expected.emplace_back("cycle." + name(cycle), model->getHoleMakingCycleType());
  // The package follows the table's type: 0 gives "canned.", anything else "expand.". Both kinds
  // of cycle have the hole drilling cycle as their base, not the hole making cycle used for those
  // of the post.
  for (pugi::xml_node table : tables.child("CycleTables").children("Table"))
    for (pugi::xml_node cycle : table.children("Cycle"))
      expected.emplace_back((table.attribute("type").as_int() == 0 ? "canned." : "expand.") +
                                name(cycle),
                            model->getHoleDrillingCycleType());
  // Guards the loop below, which would pass without checking anything if the files had no entries
  // where they are looked for.
  ASSERT_GT(expected.size(), 10u);
  for (const auto& [className, base] : expected)
  {
    const QivClass* cls = model->getClass(className);
    ASSERT_NE(cls, nullptr) << className;
    EXPECT_TRUE(cls->inherits(base)) << className;
  }
}

TEST_F(SessionClasses, MachineToolsAreDefinedOnceAndLibraryToolsKeepTheFirstMatch)
{
  // A library class of drilling tools of no subtype matches every drilling class.
  session->SetLibrary(CAM_library_tool,
                      library("tool", "<Class name=\"TOOL\" label=\"Tools\">\n"
                                      "<Class name=\"DRILLS\" cutterType=\"2\">\n"
                                      "<Class name=\"ANY_DRILL\"/>\n"
                                      "<Class name=\"TAP\" cutterSubtype=\"8\"/>\n"
                                      "</Class></Class>\n"));
  restart();
  // The library tools are already in the model from the engine's start, so this call has to link
  // existing tool classes as well as make the machine-tool classes.
  classes->importMacTools();

  const std::vector<std::string> expected = {"mactool.DRILL",
                                             "mactool.STD_DRILL",
                                             "mactool.CENTERDRILL",
                                             "mactool.COUNTER_SINK",
                                             "mactool.SPOT_FACING",
                                             "mactool.SPOT_DRILL",
                                             "mactool.BORE",
                                             "mactool.REAMER",
                                             "mactool.COUNTER_BORE",
                                             "mactool.TAP",
                                             "mactool.THREAD_MILL",
                                             "mactool.CORE_DRILL",
                                             "mactool.BACK_COUNTERSINK",
                                             "mactool.BORING_BAR_STD",
                                             "mactool.BORING_BAR_CHAMFER",
                                             "mactool.STEP_DRILL"};
  EXPECT_EQ(namesBelow(QivFbmObjectModel::MacToolTypeName), expected);
  // Runs parallel to the list above: entry i is the subtype of class i, so DRILL has -1, TAP has 8
  // and STEP_DRILL, the last, has 12. A change to one list needs the same change in the other.
  const int subtypes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 14, 15, 16, 12};
  for (std::size_t i = 0; i < expected.size(); ++i)
  {
    const QivClass* cls = model->getClass(expected[i]);
    EXPECT_EQ(cls->getZqType(), 2) << expected[i];
    EXPECT_EQ(cls->getZqSubtype(), subtypes[i]) << expected[i];
    EXPECT_TRUE(cls->isAbstract()) << expected[i];
  }
  const QivClass* drill = model->getClass("mactool.DRILL");
  for (const char* member : {"POINT_LENGTH", "POINT_ANGLE", "FLUTE_LENGTH", "NUMBER_OF_FLUTES",
                             "TIP_LENGTH", "TIP_DIAMETER"})
    EXPECT_NE(drill->getMember(member, false), nullptr) << member;
  // A count is an integer. In the same way STEP_COUNT below is a single integer, while the step
  // sizes are lists of doubles.
  EXPECT_EQ(drill->getMember("NUMBER_OF_FLUTES")->getType(), QivIntegerClass::getInstance());
  const QivClass* step = model->getClass("mactool.STEP_DRILL");
  EXPECT_EQ(step->getMember("STEP_COUNT", false)->getType(), QivIntegerClass::getInstance());
  for (const char* member : {"STEP_LENGTH", "STEP_DIAMETER", "STEP_ANGLE", "STEP_RADIUS"})
    EXPECT_EQ(step->getMember(member, false)->getType(), QivDoubleClass::getListInstance())
        << member;
  // Classes are defined in code for drilling tools alone, so milling and turning have none here.
  EXPECT_EQ(model->getClass("mactool.MILL"), nullptr);
  EXPECT_EQ(model->getClass("mactool.TURN"), nullptr);

  // Library tools: the first machine-tool class in tree order of their type and subtype.
  const auto macToolOf = [&](const char* name)
  {
    const auto* type = dynamic_cast<const QivFbmToolType*>(model->getClass(name));
    return type && type->getMacToolType() ? type->getMacToolType()->getName() : std::string();
  };
  // The classes are tried in tree order and the first match is kept. ANY_DRILL would fit all
  // sixteen and gets DRILL, the first. TAP isn't caught by DRILL although that comes earlier,
  // because its subtype 8 leads to mactool.TAP.
  EXPECT_EQ(macToolOf("tool.ANY_DRILL"), "mactool.DRILL") << "of every drilling subtype";
  EXPECT_EQ(macToolOf("tool.TAP"), "mactool.TAP");
  // DRILLS has subclasses in the library, and a link is given just to tool classes without any.
  EXPECT_EQ(macToolOf("tool.DRILLS"), "") << "not a leaf of the library";

  // A second call finds the classes and does nothing.
  const std::size_t count = model->getClasses().size();
  classes->importMacTools();
  EXPECT_EQ(model->getClasses().size(), count);
}

TEST_F(SessionClasses, MachineToolsOfTheKnowledgeAreKept)
{
  // This knowledge defines machine-tool classes itself. Importing afterwards must not add those
  // defined in code beside them, so the class count stays the same.
  engine->getObjectRepository()->loadFromFile(kData + "/fbm/machining_knowledge.xml", false);
  const std::size_t count = model->getClasses().size();
  classes->importMacTools();
  EXPECT_EQ(model->getClasses().size(), count);
}

// Takes one set of session classes through an empty knowledge, the bundled one, a save and reload,
// a failed load and a new engine. The steps build on each other, so their order matters.
TEST_F(SessionClasses, SurviveKnowledgeLoadsAndEngineRestartsAndAreNotSavedWithTheKnowledge)
{
  // Both imports run first so that the list taken below holds machine tools too, which the later
  // steps treat differently from the other classes.
  classes->importClasses();
  classes->importMacTools();
  // By name: the templates' classes go below the knowledge's classes of their host type.
  const auto names = [&]
  {
    std::vector<std::string> result;
    for (const QivClass* cls : model->getSessionClasses())
      result.push_back(cls->getName());
    std::sort(result.begin(), result.end());
    return result;
  };
  const auto has = [](const std::vector<std::string>& list, const std::string& prefix)
  {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
  };
  const std::vector<std::string> before = names();
  // Makes sure each package is there to begin with; otherwise its survival below would be tested
  // on nothing.
  for (const char* package : {"machine.", "material.", "tool.", "ude.", "cycle.", "mactool."})
    ASSERT_TRUE(has(before, package)) << package;

  // Over a knowledge without classes every class is made again, the library tools linked to the
  // new machine tools.
  engine->getObjectRepository()->loadFromStr("<KnowledgeLibrary format=\"1\"/>", "empty.xml");
  EXPECT_EQ(names(), before);
  // Set once a linked tool is seen, so that the loop can't pass merely because no tool has a link.
  bool linked = false;
  for (const QivClass* cls : model->getSessionClasses())
    if (const auto* tool = dynamic_cast<const QivFbmToolType*>(cls); tool && tool->getMacToolType())
    {
      linked = true;
      // Looks the machine tool up by name and compares pointers. A link still pointing to the
      // class from before the load would have the right name but another address.
      EXPECT_EQ(model->getClass(tool->getMacToolType()->getName()), tool->getMacToolType())
          << tool->getName();
    }
  EXPECT_TRUE(linked);

  // The bundled knowledge brings machine tools of its own: the session's give way to them, and
  // every other class of the session is made again over the new knowledge.
  const std::string knowledge = kData + "/fbm/machining_knowledge.xml";
  engine->getObjectRepository()->loadFromFile(knowledge, false);
  // The earlier list without the machine tools, which now belong to the knowledge and so are no
  // longer session classes. Leaving entries out keeps the list sorted for the comparison.
  std::vector<std::string> expected;
  for (const std::string& name : before)
    if (name.rfind("mactool.", 0) != 0)
      expected.push_back(name);
  std::vector<std::string> after = names();
  EXPECT_EQ(after, expected);
  const QivClass* drill = model->getClass("mactool.STD_DRILL");
  ASSERT_NE(drill, nullptr);
  // The class the model finds is the knowledge library's own object, which shows that it came from
  // the file and wasn't made by the session.
  EXPECT_EQ(model->getDynModel().getKnowledgeLibrary().findClass("mactool.STD_DRILL"), drill);
  EXPECT_NE(model->getClass("operation.HOLE_MAKING")->getMember("OperationParameter", false),
            nullptr)
      << "the knowledge's operations get their members again";

  // The knowledge written back holds none of the session's classes, nor the members their
  // import gave the knowledge's classes, and reads back with them made again.
  const std::string saved = engine->getObjectRepository()->saveToStr();
  // The quotes are part of the search, so a short class name isn't found inside a longer one.
  for (const std::string& name : after)
    EXPECT_EQ(saved.find("\"" + name + "\""), std::string::npos) << name;
  // These members sit on classes that do belong to the knowledge, so leaving out the session's
  // classes isn't enough to keep them from being saved.
  EXPECT_EQ(saved.find("OperationParameter"), std::string::npos);
  for (const char* package : {"machine", "material", "tool", "ude", "cycle", "canned", "expand"})
    EXPECT_EQ(saved.find("<Package name=\"" + std::string(package) + "\""), std::string::npos)
        << package;
  // The loader throws a std::string. Catching it here puts the loader's reason into the failure
  // message.
  try
  {
    engine->getObjectRepository()->loadFromStr(saved, "saved.xml");
  }
  catch (const std::string& reason)
  {
    FAIL() << reason;
  }
  EXPECT_EQ(names(), expected);

  // A failed load keeps knowledge and session classes as they were.
  EXPECT_THROW(engine->getObjectRepository()->loadFromStr("<KnowledgeLibrary", "bad.xml"),
               std::string);
  // The text above breaks off inside its first tag. The load must fail before it touches the
  // model, or the session's classes would be missing here.
  EXPECT_EQ(names(), expected);

  // A new engine of the same session: its knowledge load brings the session's classes with it.
  restart();
  engine->getObjectRepository()->loadFromFile(knowledge, false);
  after = names();
  // Machine tools aren't in this list, because the bundled knowledge just loaded supplies them
  // itself.
  for (const char* package : {"machine.", "material.", "tool.", "ude.", "cycle."})
    EXPECT_TRUE(has(after, package)) << package;
}

// Uses no fixture and ends any CAM session first, so what is checked here has to come from the
// engine itself and not from session libraries.
TEST(BaseClasses, DataSourcesDrillChecksAndStepFeatures)
{
  CamHost::RegisterCamClasses();
  OM::ResetSessionForTesting();
  CAM_session_end();
  auto                        engine = Cam::FbmEngine::create();
  Cam::FbmBaseClassExchanger* base   = engine->getBaseClassExchanger();
  base->importEnumTypes();
  const QivEnumType* sources = engine->getObjectModel()->enumDataSource();
  ASSERT_NE(sources, nullptr);
  // Name and number are checked as pairs, so inserting or moving an entry of the enumeration shows
  // up even if all the names are still there.
  const std::pair<const char*, int> values[] = {{"PartUnits", 0},
                                                {"Dq", 1},
                                                {"Library", 2},
                                                {"Calculated", 3},
                                                {"ToolDiameterPercentage", 4},
                                                {"CutDepthPercentage", 5},
                                                {"Expression", 6},
                                                {"ToolFlutLengthPercentage", 7}};
  for (const auto& [name, number] : values)
    EXPECT_EQ(*sources->name2Value(name), number) << name;

  // The drill's members are checked against the tool parameters they are read from; with
  // checking on, each parameter whose database name differs is reported.
  const int level      = MACH__checking_level;
  MACH__checking_level = 1;
  System::Log::ClearAll();
  // The model hands out its classes as const, while the import needs a class it can change.
  base->importMacTools(const_cast<QivFbmClass*>(dynamic_cast<const QivFbmClass*>(
      engine->getObjectModel()->getClass(QivFbmObjectModel::ToolTypeName))));
  MACH__checking_level      = level;
  const std::string log     = System::Log::SystemLogText();
  int               reports = 0;
  // Counts how often the message occurs, starting each search one character after the last hit.
  for (std::size_t at = log.find("member name == database name"); at != std::string::npos;
       at             = log.find("member name == database name", at + 1))
    ++reports;
  int mismatches = 0;
  // Works out how many reports to expect by repeating the comparison for each drill member and the
  // index of its tool parameter. No fixed number is written down, because it depends on the
  // parameter names in use.
  for (const auto& [member, index] : {std::pair<const char*, int>{"POINT_LENGTH", 1053},
                                      {"POINT_ANGLE", 1016},
                                      {"FLUTE_LENGTH", 1002},
                                      {"NUMBER_OF_FLUTES", 1017},
                                      {"TIP_LENGTH", 1177},
                                      {"TIP_DIAMETER", 1176}})
    mismatches +=
        Cam::FbmObjectModel::mapName2DbName(
            Cam::FbmParamExchanger::getParamNameByIndex(CUTTER::ThisClassId, index).str()) !=
        member;
  EXPECT_EQ(reports, mismatches);
  // Pins one index to its text. The name has a space in it, which is why names are mapped before
  // they are compared with member names.
  EXPECT_EQ(Cam::FbmParamExchanger::getParamNameByIndex(CUTTER::ThisClassId, 1016).str(),
            "Point Angle");

  // The stepped features defined at start-up: 37 classes, pockets with their own depth only.
  const Cam::FbmObjectModel* model = engine->getObjectModel();
  int                        steps = 0;
  const QivClass*            top   = model->getClass("feature.STEP");
  // Adds the bool as 0 or 1, so the sum is the number of classes that inherit from feature.STEP.
  for (const QivClass* cls : model->getClasses())
    steps += cls->inherits(top);
  EXPECT_EQ(steps, 37);
  const QivClass* pocket = model->getClass("feature.STEP3POCKET");
  const QivClass* hole   = model->getClass("feature.STEP3HOLE");
  // The two families number their depths differently. With three steps the pocket has Depth(3) and
  // no Depth(2), while the hole has Depth(2) and no Depth(3).
  EXPECT_NE(pocket->getMember(QivFbmStepHoleFeature::M_Depth(3), false), nullptr);
  EXPECT_EQ(pocket->getMember(QivFbmStepHoleFeature::M_Depth(2), false), nullptr);
  EXPECT_NE(hole->getMember(QivFbmStepHoleFeature::M_Depth(2), false), nullptr);
  EXPECT_EQ(hole->getMember(QivFbmStepHoleFeature::M_Depth(3), false), nullptr);
}
} // namespace

namespace
{
// The base object exchanger's building blocks, as a derived exchanger of the engine uses them.
struct BaseObjects : Cam::FbmBaseObjectExchanger
{
  using Cam::FbmBaseObjectExchanger::_importExtFunction;
  using Cam::FbmBaseObjectExchanger::_importExtFunctionLibrary;
  using Cam::FbmBaseObjectExchanger::_importExtFunctionParam;
  using Cam::FbmBaseObjectExchanger::_importFDL2RecRule;
  using Cam::FbmBaseObjectExchanger::_importInProcessRecRuleLibrary;
  using Cam::FbmBaseObjectExchanger::_importRecRuleLibrary;
  using Cam::FbmBaseObjectExchanger::_loadExtFunctionBody;
  using Cam::FbmBaseObjectExchanger::_loadFDL2RecRuleCondition;
  using Cam::FbmBaseObjectExchanger::FbmBaseObjectExchanger;
};

// Makes the folders above the file first. The stream is a temporary, so the file is written and
// closed before the function returns and can be read at once.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}
} // namespace

TEST(BaseObjects, RulesAndFunctionsWithTheirSourcesBelowTheDirectory)
{
  CamHost::RegisterCamClasses();
  OM::ResetSessionForTesting();
  CAM_session_end();
  auto engine = Cam::FbmEngine::create();
  // The separator matters because source paths are built from this text. The test adds one in the
  // same way when it sets its own directory below.
  EXPECT_EQ(engine->getBaseObjectExchanger()->getDirectory().back(), '/')
      << "the kit's folder, its separator included";

  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / "base_objects" / "kit";
  // The folder layout the exchanger expects below its directory. Function bodies lie in
  // TclFunctions as name plus "_tcl.txt", rule conditions in InProcessFeatures as name plus
  // "_fdl2.txt".
  const std::filesystem::path sources = root / "src/fbmengine/no/ind";
  writeFile(sources / "TclFunctions/area_tcl.txt", "expr {$w * $h}\n");
  writeFile(sources / "InProcessFeatures/ip_hole_fdl2.txt", "DIAMETER > 0\n");
  // Lies one level above TclFunctions and has the ending of a function body, so the name
  // "../secret" would lead exactly here. If the folder limit failed, the text would come back and
  // the check below would notice.
  writeFile(sources / "secret_tcl.txt", "not a function body\n");
  BaseObjects objects(engine.get());
  objects.setDirectory(root.string() + "/");

  QivFbmExtFunctionLibrary* functions = objects._importExtFunctionLibrary(UString("FUNCTIONS"));
  ASSERT_NE(functions, nullptr);
  QivFbmExtFunction* area = objects._importExtFunction(functions, UString("area"));
  ASSERT_NE(area, nullptr);
  objects._importExtFunctionParam(area, UString("w"), QivLengthClass::getInstance());
  // The parameter keeps the class by its name and not by pointer, so the comparison is between
  // names.
  EXPECT_EQ(area->params.at(0).type, QivLengthClass::getInstance()->getName());
  // The body comes back exactly as written, with its final line break.
  EXPECT_EQ(objects._loadExtFunctionBody(*area).str(), "expr {$w * $h}\n");

  // A name that would reach outside the folder, or no file at all, reads nothing.
  System::Log::ClearAll();
  // The first two names lead to the same file outside the folder, one directly and one by way of
  // "area/". The empty name and "area.txt" name no function that has a body here.
  for (const char* name : {"../secret", "area/../../secret", "", "area.txt"})
  {
    QivFbmExtFunction function;
    function.name = name;
    EXPECT_TRUE(objects._loadExtFunctionBody(function).empty()) << name;
  }
  // A refused name is reported in the log, so an empty body doesn't go by unnoticed.
  EXPECT_NE(System::Log::SystemLogText().find("'../secret' not read"), std::string::npos);
  QivFbmExtFunction missing;
  // A well-formed name without a file also gives an empty body, and no exception.
  missing.name = "volume";
  EXPECT_TRUE(objects._loadExtFunctionBody(missing).empty());

  // A rule gets the rule class asked for, whatever its library's class.
  QivFbmRecRuleLibrary* library = objects._importInProcessRecRuleLibrary(UString("IP_HOLES"));
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->type, QivFbmObjectModel::IpRecRuleLibraryTypeName);
  QivFbmRecognitionRule* rule = objects._importFDL2RecRule(library, UString("ip_hole"));
  ASSERT_NE(rule, nullptr);
  // The library has the in-process type, but the rule has the FDL2 type that goes with the import
  // function called. One doesn't follow from the other.
  EXPECT_EQ(rule->type, QivFbmObjectModel::FDL2RecRuleTypeName);
  EXPECT_EQ(objects._loadFDL2RecRuleCondition(*rule).str(), "DIAMETER > 0\n");
  // The library was added last, so it is at the back of the repository's list, and the rule must
  // have been filed in it exactly once.
  EXPECT_EQ(engine->getObjectRepository()->getRecRuleLibraries().back()->rules.size(), 1u);
  // Removes the base_objects folder above the kit, so nothing written by this test is left in the
  // temporary directory.
  std::filesystem::remove_all(root.parent_path());
}
