// Operation generation over a scripted rule engine: the rule engine's feature groups filed under
// the geometry group that reaches them (fewest children first, ties in candidate order) and
// written back as feature process geometry groups with their operations; one feature at a time;
// nothing computed; groups no geometry group can reach reported and dropped; the generator's
// setup and settings gone after every return. Also teaching operations into a rule library.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/MachiningKnowledge.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "cam/ToolRetrieval.h"
#include "engine/EngineTestGroups.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/FbmRecObjectExchanger.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "fbm/ScriptedRecEngine.h"
#include "foundation/Cam_AttributeValues.h"
#include "ncfeat/NCFEAT_mfgftr.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"
#include "support/CamFixture.h"
#include "sys/Cfi.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Vorn;

namespace
{
// Drives Cam::FbmEngine from manufacturing feature records to the process geometry groups and
// operations it writes, and checks both the part and what the engine leaves behind. Most tests put
// a scripted rule engine underneath: the fixture sets a script, the engine hands it the run's
// features, the script fills result sets, and the engine reads those back through the query
// methods. Other tests rebuild the engine over the host's own rule engine, with rule text added to
// a temporary knowledge file. The fixture owns that file, the session and the engine. A test has
// to build the setup before it makes feature records, because records go into the setup's part.
const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";

// A rule engine whose computation is a script over the features of the run: the script gives the
// status and fills the result groups, each operation of a class with its parameters, its input
// features and a library tool.
class GenerationRules : public ScriptedRecEngine
{
public:
  // One result operation. Its name is also its key: it is stored in the object table and looked up
  // again by name, so names must differ across the sets of a run. With a repeated name, the later
  // object replaces the earlier one while operation() still answers with the first.
  struct Operation
  {
    std::string              className = "hole_making.DRILLING";
    std::string              name;
    std::vector<std::string> features; // ids of the run's features
  };
  // One result group, with its operations in the order the script lists them. The engine reads it
  // by index, so the order of sets and of operations within a set is what the tests see.
  struct Set
  {
    std::string            name;
    std::vector<Operation> operations;
  };
  // features: the ids the run was given, in order.
  std::function<int(GenerationRules& rules, const std::vector<std::string>& features)> script;
  std::vector<Set>                                                                     sets;
  std::vector<std::string>                                                             runFeatures;
  std::vector<std::vector<std::string>>                                                selected;
  int                                                                                  runs = 0;
  int selectStatus = 0; // what rule selection answers

  // Clears what belongs to one run: the object table, the result sets and the feature ids. The run
  // counter, the recorded selections, the machine and the material stay, so they add up or persist
  // over several runs in one test. The one-feature-at-a-time test needs this to recognise its
  // second run.
  int recInitialize(void*, int, RecMessageCallback, IRecOperationSystem*, IRecMemory*) override
  {
    objects.clear();
    sets.clear();
    runFeatures.clear();
    return 0;
  }
  int recSelectRules(const StringList& libraries) override
  {

    // The request is recorded even when selection is about to be refused, so a test can check
    // which libraries were asked for whatever status is answered.
    selected.push_back(libraries);
    return selectStatus;
  }
  int recGetClassNames(int, StringList& names) override
  {
    names.clear();
    return 0;
  }
  int         recSetOperationClasses(const StringList&) override { return 0; }
  int         recSetObjectModel(const IQivRecCustomization*) override { return 0; }
  int         recSetRuleLibrary(const IQivRecRuleLibrary*) override { return 0; }
  std::string machine, material; // the classes the run was told of
  int         recSetMachine(const char* className) override
  {
    machine = className;
    return 0;
  }
  int recSetMaterial(const char* className) override
  {
    material = className;
    return 0;
  }
  // Lets the base class store the object, then notes the id if it is a feature, which is type 2
  // here. A refused object is not noted, so the script sees just the ids that selectObject can
  // find, in the order they were added.
  int recAddObject(const char* name, int type, const char* className,
                   const char* description) override
  {
    const int status = ScriptedRecEngine::recAddObject(name, type, className, description);
    if (status == 0 && type == 2)
      runFeatures.push_back(name);
    return status;
  }
  // Runs the script, then publishes its operations as objects of type 4 and one drill as type 5,
  // so that later queries by name find them. Publishing happens whatever the status is. With no
  // script set, the answer is 30007, the status for a run that computed nothing.
  int recComputeOperations() override
  {
    ++runs;
    const int status = script ? script(*this, runFeatures) : 30007;
    for (const Set& set : sets)
      for (const Operation& operation : set.operations)
        objects[operation.name] =
            Object{4, operation.className, operation.name, {{"Name", std::string(operation.name)}}};
    // The tool that recGetOperationTool names for its callers must exist as an object too. Its
    // Libref is what the test of the written operation finds again on the cutter.
    objects["DR_HSS_05.0"] =
        Object{5, "mactool.STD_DRILL", "DR_HSS_05.0", {{"Libref", std::string("DR_HSS_05.0")}}};
    return status;
  }
  // Searches the sets in order for the operation of that name. The reference queries below depend
  // on it; an unknown name throws, so a wrong lookup fails the test instead of reading as an
  // operation without features.
  const Operation& operation(const char* name) const
  {
    for (const Set& set : sets)
      for (const Operation& operation : set.operations)
        if (operation.name == name)
          return operation;
    throw std::runtime_error(std::string("no operation ") + name);
  }
  int recGetOperationSetCount(int& count) override
  {
    count = static_cast<int>(sets.size());
    return 0;
  }
  // The at() calls here and in the queries below throw on an index outside the script's sets,
  // including a negative one, which the cast turns into a very large number.
  int recGetOperationSetName(int set, std::string& name) override
  {
    name = sets.at(static_cast<std::size_t>(set)).name;
    return 0;
  }
  int recGetOperationSetOperationCount(int set, int& count) override
  {
    count = static_cast<int>(sets.at(static_cast<std::size_t>(set)).operations.size());
    return 0;
  }
  int recGetOperationSetOperation(int set, int index, std::string& name, int& type) override
  {
    name =
        sets.at(static_cast<std::size_t>(set)).operations.at(static_cast<std::size_t>(index)).name;
    type = 4;
    return 0;
  }
  // The object type and the reference name are ignored: whatever reference is asked for, the
  // answer is the operation's input features. recGetReference uses the same list, so count and
  // index agree.
  int recGetReferenceCount(const char* object, int, const char*, int& count) override
  {
    count = static_cast<int>(operation(object).features.size());
    return 0;
  }
  int recGetReference(const char* object, int, const char*, int index, std::string& first,
                      std::string& second) override
  {
    first  = operation(object).features.at(static_cast<std::size_t>(index));
    // The class is fixed, so a script's features are reported as STEP1HOLE whatever class they
    // were added with.
    second = "feature.STEP1HOLE";
    return 0;
  }
  // Gives the same library drill to whichever operation asks. The name must stay equal to the key
  // of the type 5 object stored by recComputeOperations.
  int recGetOperationTool(const char*, std::string& tool, std::string& toolClass,
                          bool& isNew) override
  {
    tool      = "DR_HSS_05.0";
    toolClass = "mactool.STD_DRILL";
    isNew     = true;
    return 0;
  }
  int recGetToolQueryTerms(const char*, const char*, const char*, StringList& terms) override
  {
    terms.clear();
    return 0;
  }
};

// The program's engine over the host's own rule engine, opened as start-up opens it.
class EngineOverLibrary : public Cam::FbmEngine
{
public:
  // Overrides nothing, so _init() opens the rule engine through the base class.
  EngineOverLibrary() { _init(); }
};

// The program's engine over the test's rule engine.
class EngineOverRules : public Cam::FbmEngine
{
public:
  // _init() is called from this constructor's body because only then is m_rules set and the
  // override of _openRecEngine in effect. A virtual call made while the base class is being
  // constructed would not reach it.
  explicit EngineOverRules(IRecAPI* rules) : m_rules(rules) { _init(); }

protected:
  IRecAPI* _openRecEngine() override { return m_rules; }

private:
  // Not owned: the fixture's rules object must outlive the engine.
  IRecAPI* m_rules;
};

// Gives each test a fresh session, knowledge file and engine over the scripted rules. The helpers
// go together: buildSetup() makes the part and setup, record() adds features to that part,
// generate() runs the engine into out, and expectGeneratorGone() checks the state afterwards.
class OperationGeneration : public ::testing::Test
{
protected:
  // Registers the classes, clears session state left by earlier tests, and then builds up in
  // dependency order: knowledge file, session pointing at it, libraries and templates, engine. The
  // file has to be written before startEngine() because loadKnowledge() reads it there.
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    RegisterNCFEATSchema();
    EngineTest::RegisterProcessGroups();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    CAM_session_end();
    // The process id in the name keeps test processes that run at the same time from writing each
    // other's knowledge file.
    knowledgeFile = (std::filesystem::path(MF_BINARY_DIR) /
                     ("generation_knowledge_" + std::to_string(::getpid()) + ".xml"))
                        .string();
    writeKnowledge();
    session = CAM_session_start();
    session->AskMachiningKnowledge()->SetSourceFilePath(UString(knowledgeFile));
    session->LoadLibraries(kData + "/cam");
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    startEngine();
    // Drops what start-up logged, so a test that searches the log finds only the text of its own
    // run.
    System::Log::ClearAll();
  }
  // The log flag is cleared here because the test that sets it may leave early on a failed
  // assertion. The engine goes before the session is ended, since it was built on that session.
  void TearDown() override
  {
    System::Debug::SetFlag("FBM_ENGINE_LOG", 0);
    engine.reset();
    Cam::FeatureProcessGeometryFactory::Reset();
    CAM_session_end();
    OM::ResetSessionForTesting();
    std::filesystem::remove(knowledgeFile);
  }

  // The hole-making operations with an empty operation-set library to teach into.
  void writeKnowledge() const
  {
    std::ifstream     in(std::string(MF_TEST_DATA_DIR) + "/engine/hole_making_operations.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    // Puts the new section just before the last closing tag, which keeps the document well formed.
    // If the tag were missing, rfind() would give npos and replace() would throw instead of
    // writing a broken file.
    xml.replace(xml.rfind("</KnowledgeLibrary>"), std::string("</KnowledgeLibrary>").size(),
                "  <OperationSets name=\"drilling\">\n  </OperationSets>\n</KnowledgeLibrary>\n");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next reader opens the file.
    std::ofstream(knowledgeFile) << xml;
  }
  // The host's rule engine over the knowledge with one rule library of the rule engine's own.
  void startLibraryEngine(const std::string& ruleText)
  {
    // The scripted engine that SetUp() started is destroyed before its knowledge file is rewritten
    // and the next engine is made.
    engine.reset();
    std::ifstream     in(knowledgeFile);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    // The CDATA section lets rule text use < and > unescaped, but the text must not contain the
    // sequence that ends such a section. The library is added to the file as it stands, so a
    // second call without writeKnowledge() in between leaves two libraries of the same name.
    xml.replace(xml.rfind("</KnowledgeLibrary>"), std::string("</KnowledgeLibrary>").size(),
                "  <RuleLibrary name=\"hole_making\"><![CDATA[" + ruleText +
                    "]]></RuleLibrary>\n</KnowledgeLibrary>\n");
    std::ofstream(knowledgeFile) << xml;
    engine = std::make_unique<EngineOverLibrary>();
    engine->importStepFeatures();
    engine->loadKnowledge(false);
    exchanger = engine->getObjectExchanger();
  }
  void startEngine()
  {
    // Builds the new engine before the assignment drops the old one. A caller that restarts should
    // reset engine first, or two engines share the one rules object for a moment.
    engine = std::make_unique<EngineOverRules>(&rules);
    engine->importStepFeatures();
    // A tool class of the session: made as the engine starts, so that taught sets naming it
    // read back, and again over the knowledge loaded.
    const auto mount = [&]
    {
      // The assertion inside this lambda returns from the lambda only. A failed import is reported
      // as a test failure, but startEngine() carries on.
      QivFbmClass* mounted = engine->getClassExchanger()->importClass(
          "MOUNTED_DRILL", "mactool",
          engine->getObjectModel()->getClass(QivFbmObjectModel::MacToolTypeName));
      ASSERT_NE(mounted, nullptr);
      mounted->setZqType(2, 0);
    };
    mount();
    engine->loadKnowledge(false);
    exchanger = engine->getObjectExchanger();
    mount();
  }
  // The common setup, with its drilling operations of the knowledge's drilling class; extra
  // geometry groups go in after the fixture's.
  void buildSetup(const std::vector<Vorn::Test::CamGroupSpec>& extra = {})
  {
    Vorn::Test::CamSetupSpec              spec = Vorn::Test::ThreeOperationSetup();
    std::vector<Vorn::Test::CamGroupSpec> groups;
    for (const auto& group : spec.groups)
    {
      groups.push_back(group);
      // Extra groups follow WORKPIECE directly, so WORKPIECE stays the earlier candidate. The tie
      // test depends on that order.
      if (group.name == "WORKPIECE")
        groups.insert(groups.end(), extra.begin(), extra.end());
    }
    spec.groups = groups;
    cam         = Vorn::Test::BuildCamContext(spec);
    // The two strings together name hole_making.DRILLING, and the spot drilling operation gets the
    // same class as the drilling.
    for (const char* name : {"SPOT_DRILLING", "DRILLING"})
    {
      ASSERT_TRUE(cam.Operation(name)->set_string_value(105, UString("hole_making")));
      ASSERT_TRUE(cam.Operation(name)->set_string_value(106, UString("DRILLING")));
    }
  }
  // Adds one STEP1HOLE record to the current part, so buildSetup() must have run. On failure it
  // reports and returns NULL_TAG, because an ASSERT cannot be used in a function that returns a
  // value.
  tag_t record()
  {
    NCFEAT_mfgftr* made =
        NCFEAT_mfgftrFactory::object(cam.part, UString("STEP1HOLE"), {}, NULL_TAG, 1);
    EXPECT_NE(made, nullptr);
    return made ? made->Tag() : NULL_TAG;
  }
  // One group of one drilling of all the run's features.
  static int oneGroup(GenerationRules& r, const std::vector<std::string>& features)
  {
    r.sets = {{"HOLES", {{"hole_making.DRILLING", "drill_a", features}}}};
    return 0;
  }
  // Clears out first, so one test can generate several times and see just the last result. Tests
  // that call engine->generateOperations() directly have to clear it themselves if they run more
  // than once.
  Cam::FbmEngine::GenerateOperationResults generate(const std::vector<tag_t>& features,
                                                    const QivProperties&      options  = {},
                                                    NCGEOM*                   geometry = nullptr)
  {
    out.clear();
    return engine->generateOperations(features, {UString("DRILLING")}, options, geometry, out);
  }
  // Called after successful, empty, refused and throwing runs alike: neither the generator's
  // setup, its entry in the exchanger's settings nor the exchanger's current setup may survive the
  // call.
  void expectGeneratorGone() const
  {
    EXPECT_EQ(engine->getOperationGeneratorSetup(), nullptr);
    EXPECT_FALSE(exchanger->getSettings().has(4));
    EXPECT_EQ(exchanger->getCurrentSetup(), nullptr);
  }
  // A null object gives a printable name, so a missing parent shows up as a failed comparison
  // rather than a crash.
  static std::string nameOf(const PARAM* object)
  {
    return object ? object->GetUserObjectName().str() : std::string("<none>");
  }
  // Throws if there is no such result and returns null if the tag is not a feature geometry group.
  // Callers check the size of out first.
  Cam::FeatureGeometry* hostGroup(std::size_t index) const
  {
    return dynamic_cast<Cam::FeatureGeometry*>(TAG_ask_pointer_of_tag(out.at(index)));
  }

  // Declared before engine so that it is destroyed after it; the engine keeps a plain pointer to
  // this object.
  GenerationRules                 rules;
  std::unique_ptr<Cam::FbmEngine> engine;
  Cam::FbmObjectExchanger*        exchanger = nullptr;
  CAM_session*                    session   = nullptr;
  Vorn::Test::CamContext          cam;
  std::vector<tag_t>              out;
  std::string                     knowledgeFile;
};

// Follows one scripted set all the way back into the part: two records in, one group under
// WORKPIECE holding both, and one drilling that machines both and carries the scripted library
// tool.
TEST_F(OperationGeneration, GroupsComeBackAsFeatureGroupsWithTheirOperationsUnderTheWorkpiece)
{
  buildSetup();
  const tag_t first = record(), second = record();
  rules.script = oneGroup;
  EXPECT_EQ(generate({first, second}), Cam::FbmEngine::AllOperationsCreated);
  expectGeneratorGone();
  ASSERT_EQ(rules.selected.size(), 1u);
  EXPECT_EQ(rules.selected[0], IRecAPI::StringList{"DRILLING"}) << "the rules of the types";
  ASSERT_EQ(out.size(), 1u);
  Cam::FeatureGeometry* group = hostGroup(0);
  ASSERT_NE(group, nullptr);
  EXPECT_NE(dynamic_cast<EngineTest::ProcessGroup*>(group), nullptr);
  EXPECT_EQ(nameOf(group->ask_parent()), "WORKPIECE") << "the setup's first workpiece";
  std::vector<tag_t> features, operations;
  group->GetFeatures(features);
  EXPECT_EQ(features, (std::vector<tag_t>{first, second}));
  group->GetOperations(operations);
  ASSERT_EQ(operations.size(), 1u);
  auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(operations[0]));
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->ClassId(), Cam::HoleDrilling::ThisClassId);
  // The script called it drill_a; the written operation carries the name in upper case.
  EXPECT_EQ(nameOf(operation), "DRILL_A");
  EXPECT_EQ(operation->GetMachiningFeatures(), (std::vector<tag_t>{first, second}));
  ASSERT_NE(operation->ask_cutter(), nullptr);
  UString libref;
  EXPECT_TRUE(LIB_ask_libref_of_object(operation->ask_cutter(), &libref));
  EXPECT_EQ(libref.str(), "DR_HSS_05.0");
  // The fixture's own groups and operations stay.
  for (const char* name : {"WORKPIECE", "MCS_MAIN"})
    EXPECT_FALSE(UPDATE_is_object_logged_to_delete(cam.Find(name))) << name;
}

TEST_F(OperationGeneration, TheRulesAreToldTheSetupsMachineAndTheWorkpiecesMaterial)
{
  buildSetup();
  const tag_t feature = record();
  rules.script        = oneGroup;
  EXPECT_EQ(generate({feature}), Cam::FbmEngine::AllOperationsCreated);
  EXPECT_EQ(rules.machine, "")
      << "no machine class of the fixture machine's name, no material: nothing to tell";
  EXPECT_EQ(rules.material, "");

  // The second run differs from the first only in what the rules can be told: machine and material
  // classes now exist, the setup's machine has a library reference, and the workpiece has a
  // material. The expected strings are the names of the knowledge's classes, not the library
  // references MILL_3AX_VMC and MAT_AL6061.
  engine->getClassExchanger()->importMachines();
  engine->getClassExchanger()->importMaterials();
  LIB_set_libref_of_object(cam.setup->ask_root(SETUP_machine_view), UString("MILL_3AX_VMC"));
  ASSERT_NE(CAMMAT_retrieve_and_assign(UString("MAT_AL6061"), session->AskMaterialLibrary(),
                                       dynamic_cast<MILL_geom*>(cam.Find("WORKPIECE"))),
            nullptr);
  EXPECT_EQ(generate({feature}), Cam::FbmEngine::AllOperationsCreated);
  EXPECT_EQ(rules.machine, "machine.3_axis_vertical_machining_centre");
  EXPECT_EQ(rules.material, "material.ALUMINUM_6061_T6");
  expectGeneratorGone();
}

// Starts below MCS_MAIN with two workpieces. In the first case neither has an added child and
// WORKPIECE, the earlier one, wins. In the second case INNER gives WORKPIECE a child, so
// WORKPIECE_2 wins although it comes later.
TEST_F(OperationGeneration, TheCandidateWithFewestChildrenWinsAndTiesGoToTheEarlierOne)
{
  struct Case
  {
    const char*                           name;
    std::vector<Vorn::Test::CamGroupSpec> extra;
    const char*                           parent;
  };
  for (const Case& c :
       {Case{"tie", {{"WORKPIECE_2", "MILL_geom", "MCS_MAIN", {}}}, "WORKPIECE"},
        Case{"the first has a child",
             {{"WORKPIECE_2", "MILL_geom", "MCS_MAIN", {}}, {"INNER", "NCGEOM", "WORKPIECE", {}}},
             "WORKPIECE_2"}})
  {
    SCOPED_TRACE(c.name);
    // Each case needs its own part and session, so the fixture is taken down and set up again by
    // hand. The test framework's final TearDown() then pairs with the last SetUp() of the loop.
    TearDown();
    SetUp();
    buildSetup(c.extra);
    rules.script = oneGroup;
    EXPECT_EQ(generate({record()}, {}, dynamic_cast<NCGEOM*>(cam.Group("MCS_MAIN"))),
              Cam::FbmEngine::AllOperationsCreated);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(nameOf(hostGroup(0)->ask_parent()), c.parent);
  }
}

TEST_F(OperationGeneration, OneFeatureAtATimeStopsAtTheFirstThatYieldsAndGivesItAllFeatures)
{
  buildSetup();
  const std::vector<tag_t> features{record(), record(), record()};
  // Only the second feature's run yields a group.
  rules.script = [](GenerationRules& r, const std::vector<std::string>& run)
  {
    if (r.runs != 2)
      return 30007;
    return oneGroup(r, run);
  };
  QivProperties options;
  // Option 4 asks for one feature at a time. Three records could give three runs: the first
  // answers 30007, which moves on to the next feature, the second yields drill_a, and the search
  // ends there with a count of 2.
  options.set(4, true);
  EXPECT_EQ(generate(features, options), Cam::FbmEngine::AllOperationsCreated);
  EXPECT_EQ(rules.runs, 2) << "the third feature is never tried";
  ASSERT_EQ(out.size(), 1u);
  std::vector<tag_t> held;
  hostGroup(0)->GetFeatures(held);
  // Sorted because the group's order is not what is tested. The comparison with features in
  // creation order holds only while record() hands out ascending tags.
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, features) << "the group of the second feature holds all three";
  std::vector<tag_t> operations;
  hostGroup(0)->GetOperations(operations);
  ASSERT_EQ(operations.size(), 1u);
  std::vector<tag_t> machined =
      dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(operations.front()))->GetMachiningFeatures();
  std::sort(machined.begin(), machined.end());
  EXPECT_EQ(machined, features) << "and its drilling machines all three";
  expectGeneratorGone();
}

// Result groups of identical operations, one per feature, become one group whose operations
// machine every feature of it; groups of other operations stay apart with their own features.
TEST_F(OperationGeneration, GroupsOfIdenticalOperationsBecomeOneWhoseOperationsMachineAllItsFeatures)
{
  buildSetup();
  const std::vector<tag_t> features{record(), record(), record()};
  // Holes entered from above at three places: no feature is the same as another.
  rules.script = [this](GenerationRules& r, const std::vector<std::string>& run)
  {
    for (std::size_t i = 0; i < run.size(); ++i)
      dynamic_cast<QivFbmFeature*>(engine->getRecObjectExchanger()->selectObject(run[i]))
          ->setPosition(
              QivCSys({10.0 * static_cast<double>(i), 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}));
    // FIRST and SECOND list two drillings each and THIRD lists one. The names differ between the
    // first two sets, so being alike does not depend on names: three sets become two groups.
    r.sets = {{"FIRST",
               {{"hole_making.DRILLING", "rough_a", {run.at(0)}},
                {"hole_making.DRILLING", "drill_a", {run.at(0)}}}},
              {"SECOND",
               {{"hole_making.DRILLING", "rough_b", {run.at(1)}},
                {"hole_making.DRILLING", "drill_b", {run.at(1)}}}},
              {"THIRD", {{"hole_making.DRILLING", "drill_c", {run.at(2)}}}}};
    return 0;
  };
  EXPECT_EQ(generate(features), Cam::FbmEngine::AllOperationsCreated);
  ASSERT_EQ(out.size(), 2u);
  // Returns one feature list per operation of a group, so the expected value fixes both the number
  // of operations and what each machines.
  const auto machined = [this](std::size_t group)
  {
    std::vector<tag_t> operations;
    hostGroup(group)->GetOperations(operations);
    std::vector<std::vector<tag_t>> byOperation;
    for (const tag_t tag : operations)
      byOperation.push_back(
          dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tag))->GetMachiningFeatures());
    return byOperation;
  };
  const std::vector<tag_t> firstTwo{features[0], features[1]};
  // Both operations of the merged group machine features 0 and 1. The group from THIRD keeps one
  // operation with feature 2 alone.
  EXPECT_EQ(machined(0), (std::vector<std::vector<tag_t>>{firstTwo, firstTwo}));
  EXPECT_EQ(machined(1), (std::vector<std::vector<tag_t>>{{features[2]}}));
  expectGeneratorGone();
}

// Status 30007 is not an error: the call reports that all operations were created, with an empty
// result. Compare the refusals further down, where other statuses throw.
TEST_F(OperationGeneration, NothingComputedGivesNoGroupAndAllCreated)
{
  buildSetup();
  rules.script = [](GenerationRules&, const std::vector<std::string>&) { return 30007; };
  EXPECT_EQ(generate({record()}), Cam::FbmEngine::AllOperationsCreated);
  EXPECT_TRUE(out.empty());
  expectGeneratorGone();
}

TEST_F(OperationGeneration, GroupsNoGeometryGroupCanReachAreReportedAndDropped)
{
  buildSetup();
  System::Debug::SetFlag("FBM_ENGINE_LOG", 1);
  const tag_t feature = record();
  dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(feature))->SetUserObjectName(UString("HOLE_7"));
  // Every geometry group is reached along X only; the feature is entered along Z.
  rules.script = [this](GenerationRules& r, const std::vector<std::string>& run)
  {
    // Done inside the script because the generator's setup exists only while generateOperations()
    // is running. The features are also reached here through the engine's exchanger by their run
    // ids.
    for (QivFbmGeometryGroup* group : engine->getOperationGeneratorSetup()->getGeometryGroups())
      group->setToolAxis(new QivVecDirection(QivUVector3({1.0, 0.0, 0.0})));
    auto* fbmFeature =
        dynamic_cast<QivFbmFeature*>(engine->getRecObjectExchanger()->selectObject(run.front()));
    fbmFeature->setPosition(QivCSys());
    return oneGroup(r, run);
  };
  EXPECT_EQ(generate({feature}), Cam::FbmEngine::InaccessibleOperations);
  EXPECT_TRUE(out.empty());
  expectGeneratorGone();
  const std::string log = System::Log::SystemLogText();
  EXPECT_NE(log.find("Check MCS directions. The following inaccessible operations have not been "
                     "created"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\tOperation: DRILL_A (HOLE_7)"), std::string::npos) << log;
  // Empty output alone would not show that nothing was left in the part, so the part itself is
  // searched for process groups.
  EXPECT_EQ(PART_cycle_objects(cam.part, EngineTest::ProcessGroup::ThisClassId).size(), 0u);
}

TEST_F(OperationGeneration, WithoutAParentGeometryGroupNothingIsGenerated)
{
  buildSetup();
  // A workpiece outside the setup: no geometry group of the setup stands for it.
  auto* loose  = dynamic_cast<NCGEOM*>(PARAM_create(MILL_geom::ThisClassId, UString("LOOSE")));
  // The script would yield a group if it were run, so the empty result and the count of 0 come
  // from the missing parent and not from the rules.
  rules.script = oneGroup;
  EXPECT_EQ(generate({record()}, {}, loose), Cam::FbmEngine::InaccessibleOperations);
  EXPECT_EQ(rules.runs, 0) << "the rule engine is not run";
  EXPECT_TRUE(out.empty());
  expectGeneratorGone();
}

TEST_F(OperationGeneration, AnErrorOfTheRuleEngineLeavesNoGeneratorBehind)
{
  buildSetup();
  // The return type must be spelled out: a lambda that only throws would be deduced as returning
  // void, which does not convert to the script's type.
  rules.script = [](GenerationRules&, const std::vector<std::string>&) -> int
  { throw std::runtime_error("rule engine failed"); };
  EXPECT_THROW(generate({record()}), std::runtime_error);
  expectGeneratorGone();
  EXPECT_EQ(PART_cycle_objects(cam.part, EngineTest::ProcessGroup::ThisClassId).size(), 0u);
}

// Two refusals at different stages must end alike, with code 3935011, a message that names the
// status, and nothing written. In the selection case the script answers 0, so the error can only
// come from selection.
TEST_F(OperationGeneration, ARefusalOfTheRuleEngineIsItsReasonAndWritesNothing)
{
  // A rule library that does not parse is refused at selection; a run can be stopped.
  struct Refusal
  {
    bool selection;
    int  status;
  };
  buildSetup();
  for (const Refusal refusal : {Refusal{true, 30009}, Refusal{false, 30011}})
  {
    rules.selectStatus = refusal.selection ? refusal.status : 0;
    // Captures refusal by reference, so the script is valid for this pass of the loop only; the
    // next pass replaces it before generating again.
    rules.script       = [&](GenerationRules&, const std::vector<std::string>&)
    { return refusal.selection ? 0 : refusal.status; };
    // Starts at 0 so that a call which wrongly succeeds fails the comparison with the error code
    // below.
    int         code = 0;
    std::string message;
    try
    {
      generate({record()});
    }
    catch (const Error::Exception& e)
    {
      code    = e.code();
      message = e.message();
    }
    EXPECT_EQ(code, 3935011) << refusal.status;
    EXPECT_NE(message.find("status " + std::to_string(refusal.status)), std::string::npos)
        << message;
    expectGeneratorGone();
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(PART_cycle_objects(cam.part, EngineTest::ProcessGroup::ThisClassId).size(), 0u);
  }
}

TEST_F(OperationGeneration, TheHostsRuleEngineRunsTheKnowledgesRuleLibrary)
{
  startLibraryEngine(R"(
rule drill priority 10
when
  f: feature.STEP1HOLE()
then
  new set S for f;
  new hole_making.DRILLING D in S { DEPTH = 20 mm + 5 mm / tan(59) };
end
)");
  buildSetup();
  const tag_t first = record(), second = record();
  // The requested type is the name of the rule library that startLibraryEngine() added. out is
  // still empty here, as SetUp() generates nothing.
  EXPECT_EQ(engine->generateOperations({first, second}, {UString("hole_making")}, QivProperties(),
                                       nullptr, out),
            Cam::FbmEngine::AllOperationsCreated);
  expectGeneratorGone();
  // One set per hole; their operations are alike, so they become one group under the setup's
  // workpiece whose drilling machines both holes.
  ASSERT_EQ(out.size(), 1u);
  Cam::FeatureGeometry* group = hostGroup(0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(nameOf(group->ask_parent()), "WORKPIECE");
  std::vector<tag_t> features, operations;
  group->GetFeatures(features);
  std::sort(features.begin(), features.end());
  EXPECT_EQ(features, (std::vector<tag_t>{std::min(first, second), std::max(first, second)}));
  group->GetOperations(operations);
  ASSERT_EQ(operations.size(), 1u);
  auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(operations[0]));
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->ClassId(), Cam::HoleDrilling::ThisClassId);
  std::vector<tag_t> machined = operation->GetMachiningFeatures();
  std::sort(machined.begin(), machined.end());
  EXPECT_EQ(machined, features);
}

TEST_F(OperationGeneration, AFaultyRuleOfTheKnowledgeIsToldWithItsFileAndLine)
{
  // The fault stands on the fourth line of the rules, which begin on the knowledge's last line.
  startLibraryEngine("\nrule drill\nwhen\n  f: feature.NO_SUCH_HOLE()\nthen\nend\n");
  buildSetup();
  int         code = 0;
  std::string message;
  try
  {
    engine->generateOperations({record()}, {UString("hole_making")}, QivProperties(), nullptr, out);
  }
  catch (const Error::Exception& e)
  {
    code    = e.code();
    message = e.message();
  }
  EXPECT_EQ(code, 3935011);
  std::ifstream     in(knowledgeFile);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  const long line       = 1 + std::count(xml.begin(), xml.begin() + xml.find("<RuleLibrary"), '\n');
  EXPECT_NE(message.find(knowledgeFile + ":" + std::to_string(line + 3)), std::string::npos)
      << message;
  EXPECT_NE(message.find("NO_SUCH_HOLE"), std::string::npos) << message;
  expectGeneratorGone();
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(PART_cycle_objects(cam.part, EngineTest::ProcessGroup::ThisClassId).size(), 0u);
}

// The knowledge library's procedures: the definition file named after the knowledge library.
struct KnowledgeProcedures
{
  // Writes the definitions to the temporary directory under the knowledge file's stem, so
  // generation_knowledge_123.xml goes with generation_knowledge_123.tcl. The object has to live
  // until the last run that uses the procedures, since its destructor removes the file.
  explicit KnowledgeProcedures(const std::string& knowledgeFile, const std::string& text)
  {
    UString temp;
    CFI_ask_temporary_directory(temp);
    path = std::string(temp.utf8()) + "/" + std::filesystem::path(knowledgeFile).stem().string() +
           ".tcl";
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0600);
  }
  ~KnowledgeProcedures() { std::filesystem::remove(path); }
  std::string path;
};

TEST_F(OperationGeneration, ARuleTakesTheDrillingDepthFromAProcedureOfTheKnowledgeLibrary)
{
  // The rule calls drill_depth while the script defines TZO_drill_depth. Arguments arrive as
  // global variables such as ::tzo_THICKNESS, and the answer is left in ::tzo_double_result.
  // Dividing by 2.0 keeps the expression in floating point.
  const KnowledgeProcedures procedures(
      knowledgeFile, "proc TZO_drill_depth {} {\n"
                     "  set ::tzo_double_result [expr {$::tzo_THICKNESS + $::tzo_DIAMETER / 2.0 /"
                     " tan(59.0 * acos(-1) / 180.0)}]\n}\n");
  // The depth through a 20 mm plate with the point of a 10 mm drill, computed here: the hole is
  // drilled when the procedure's depth is that one, and not when the bounds miss it by a micron.
  const double depth = 20.0 + 5.0 / std::tan(59.0 * M_PI / 180.0);
  for (const double shift : {0.0, 1e-3})
  {
    SCOPED_TRACE(shift);
    char text[512];
    // Nine decimals are printed because the bounds are only 2e-6 apart; a coarser format could
    // round them together. The filled-in text must fit the 512 characters, as snprintf() cuts off
    // anything longer.
    std::snprintf(text, sizeof text, R"(
rule drill priority 10
when
  f: feature.STEP1HOLE(tcl("drill_depth", THICKNESS = 20, DIAMETER = 10) > %.9f,
                       tcl("drill_depth", THICKNESS = 20, DIAMETER = 10) < %.9f)
then
  new set S for f;
  new hole_making.DRILLING D in S {
    DEPTH = tcl("drill_depth", THICKNESS = 20 mm, DIAMETER = 10 mm)
  };
end
)",
                  depth - 1e-6 + shift, depth + 1e-6 + shift);
    startLibraryEngine(text);
    buildSetup();
    out.clear();
    EXPECT_EQ(engine->generateOperations({record()}, {UString("hole_making")}, QivProperties(),
                                         nullptr, out),
              Cam::FbmEngine::AllOperationsCreated);
    // A rule that does not match is no failure: the status is the same in both passes, so only the
    // number of groups tells them apart.
    EXPECT_EQ(out.size(), shift == 0.0 ? 1u : 0u) << "the drilling's depth is " << depth;
    // The library was added to the file itself, so the next pass starts from a newly written one.
    // Otherwise the rule of the first pass would still be there.
    std::filesystem::remove(knowledgeFile);
    writeKnowledge();
  }
}

// The definition file exists and declares another procedure, so the error comes from the
// undeclared name. The message must give the rule, the procedure's name in quotes and a position
// in the knowledge file.
TEST_F(OperationGeneration, AProcedureTheKnowledgeLibraryDoesNotDeclareStopsTheRuleAndMakesNothing)
{
  const KnowledgeProcedures procedures(knowledgeFile,
                                       "proc TZO_drill_depth {} { set ::tzo_double_result 1 }\n");
  startLibraryEngine(R"(
rule drill priority 10
when
  f: feature.STEP1HOLE()
then
  new set S for f;
  new hole_making.DRILLING D in S { DEPTH = tcl("exec_rm", DIAMETER = 10 mm) };
end
)");
  buildSetup();
  std::string message;
  try
  {
    engine->generateOperations({record()}, {UString("hole_making")}, QivProperties(), nullptr, out);
    ADD_FAILURE() << "generated";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), 3935011);
    message = e.message();
  }
  for (const char* part : {"rule drill", "\"exec_rm\"", ".xml:"})
    EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
  expectGeneratorGone();
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(PART_cycle_objects(cam.part, EngineTest::ProcessGroup::ThisClassId).size(), 0u);
}

// A rule may match an operation by a parameter another rule gave it when it made it: holes above
// 12 mm are drilled to half their size first, the smaller hole once.
TEST_F(OperationGeneration, ARuleMatchesAnOperationByAParameterSetWhenItWasMade)
{
  // For the 16 mm hole, drill makes a 16 mm drilling; it exceeds 12, so predrill puts an 8 mm one
  // before it. That one does not exceed 12, so the rule does not match again. The 8 mm hole gets
  // its single drilling.
  startLibraryEngine(R"(
rule drill priority 10
when
  f: feature.STEP1HOLE(DIAMETER_1 in [3 mm, 20 mm])
then
  new set S for f;
  new hole_making.DRILLING D in S { DIAMETER = f.DIAMETER_1; DEPTH = f.DEPTH };
end

rule predrill priority 5
when
  d: operation.hole_making.DRILLING(DIAMETER > 12 mm)
then
  new hole_making.DRILLING P before d { DIAMETER = d.DIAMETER / 2; DEPTH = d.DEPTH };
end
)");
  buildSetup();
  // Makes a record and gives it the two attributes the first rule reads, DIAMETER_1 and DEPTH,
  // since record() itself sets no values. The depth is 20 for both holes, so they differ by
  // diameter alone.
  const auto hole = [&](double diameter)
  {
    const tag_t tag    = record();
    auto*       holder = dynamic_cast<NCFEAT*>(TAG_ask_pointer_of_tag(tag));
    for (const auto& [name, value] :
         {std::pair<const char*, double>{"DIAMETER_1", diameter}, {"DEPTH", 20.0}})
    {
      Cam::Attribute* attribute = Cam::AttributeOverrideFactory::CreateAttribute(
          holder, UString(name), Cam::IValue::VT_DOUBLE);
      holder->AddAttribute(attribute);
      EXPECT_TRUE(Cam::SetDoubleAttributeValue(attribute, value));
    }
    return tag;
  };
  const tag_t large = hole(16.0), small = hole(8.0);
  EXPECT_EQ(engine->generateOperations({large, small}, {UString("hole_making")}, QivProperties(),
                                       nullptr, out),
            Cam::FbmEngine::AllOperationsCreated);
  ASSERT_EQ(out.size(), 2u);
  // Keyed by feature so that the test does not depend on the order in which the two groups come
  // back.
  std::map<tag_t, std::vector<int>> classesByFeature;
  for (std::size_t i = 0; i < out.size(); ++i)
  {
    std::vector<tag_t> features, operations;
    hostGroup(i)->GetFeatures(features);
    hostGroup(i)->GetOperations(operations);
    ASSERT_EQ(features.size(), 1u);
    for (const tag_t operation : operations)
      classesByFeature[features[0]].push_back(
          dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(operation))->ClassId());
  }
  EXPECT_EQ(classesByFeature[large].size(), 2u) << "drilled to half its size, then to its size";
  EXPECT_EQ(classesByFeature[small].size(), 1u) << "drilling alone";
}

TEST_F(OperationGeneration, KeepingTheGroupsLeavesInProcessBasedOperationsInThem)
{
  buildSetup();
  // Pre-drilling works on in-process features, which the records are not.
  const_cast<QivClass*>(engine->getObjectModel()->getClass("hole_making.PRE_DRILLING"))
      ->setClassValue("IsInprocessFeatureBased", new QivBoolean(true));
  // The first set mixes an ordinary drilling with one of the in-process class, both on the same
  // record; the second set has a drilling only. What option 2 does is therefore visible as the
  // size of the first group.
  rules.script = [](GenerationRules& r, const std::vector<std::string>& run)
  {
    r.sets = {{"FIRST",
               {{"hole_making.DRILLING", "drill_a", {run.at(0)}},
                {"hole_making.PRE_DRILLING", "pre_a", {run.at(0)}}}},
              {"SECOND", {{"hole_making.DRILLING", "drill_b", {run.at(1)}}}}};
    return 0;
  };
  auto*                      parent = dynamic_cast<QivFbmGeometryGroup*>(exchanger->createObject(
                           engine->getObjectModel()->getClass(QivFbmObjectModel::GeometryGroupTypeName)));
  // Lives to the end of the test, past both runs that use parent.
  QivLinked                  holdParent(parent);
  QivObjList<QivFbmFeature*> features;
  exchanger->importFeatures({record(), record()}, features);
  for (QivFbmFeature* feature : features)
    feature->purge();
  // Runs the engine's own overload, which returns its feature groups instead of writing host
  // objects, and reduces them to operation counts. The groups are counted before the list goes out
  // of scope.
  const auto operationCounts = [&](bool keep)
  {
    QivProperties options;
    options.set(2, keep);
    QivObjList<QivFbmFeatureGroup*> groups;
    engine->generateOperations(features, {UString("DRILLING")}, options, parent, groups);
    std::vector<std::size_t> counts;
    for (const QivFbmFeatureGroup* group : groups)
      counts.push_back(group->getOperations().size());
    return counts;
  };
  EXPECT_EQ(operationCounts(true), (std::vector<std::size_t>{2, 1}));
  // Without option 2, pre_a is dropped and drill_a stays. The two groups are then alike in size
  // but are still returned as two.
  EXPECT_EQ(operationCounts(false), (std::vector<std::size_t>{1, 1}));
}

// Checks teaching in both directions: a record of an unknown type is refused and leaves the
// library unchanged, while a known one with two operations gives a single rule holding both.
// Saving and starting a new engine must read back an equal rule.
TEST_F(OperationGeneration, TaughtOperationsAddOneRuleThatTheSavedKnowledgeKeeps)
{
  buildSetup();
  const tag_t hole    = record();
  auto*       library = engine->getObjectRepository()->getOperationSetsLibrary("drilling");
  ASSERT_NE(library, nullptr);
  std::vector<QivFbmInferenceRule> rulesOut;
  const std::vector<tag_t>         operations{cam.Operation("SPOT_DRILLING")->Tag(),
                                      cam.Operation("DRILLING")->Tag()};
  // A record the knowledge has no class for gives no engine feature.
  NCFEAT_mfgftr* unknown =
      NCFEAT_mfgftrFactory::object(cam.part, UString("NO_SUCH_TYPE"), {}, NULL_TAG, 1);
  ASSERT_NE(unknown, nullptr);
  EXPECT_FALSE(engine->teachOperations(unknown->Tag(), operations, library, rulesOut));
  EXPECT_TRUE(library->rules.empty());

  ASSERT_TRUE(engine->teachOperations(hole, operations, library, rulesOut));
  ASSERT_EQ(rulesOut.size(), 1u);
  ASSERT_EQ(library->rules.size(), 1u);
  EXPECT_EQ(rulesOut[0].operations.size(), 2u);
  engine->saveKnowledge();

  // The old engine goes first, so that what follows can only come from the saved file. library was
  // taken from that engine's repository and is not used after this point, while rulesOut holds its
  // rules by value and can still be compared.
  engine.reset();
  startEngine();
  const auto kept = engine->getObjectRepository()->getInferRules({});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(*kept[0], rulesOut[0]);
}
} // namespace
