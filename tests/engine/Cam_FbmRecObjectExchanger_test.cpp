// The rule-engine object exchanger: tools handed to the rule engine, and the rule engine's result
// groups turned into engine feature groups with operations, input features, tools and tool
// queries that select, in the bundled tool library, what the rule engine's conditions select.
// The rule engine is scripted; the engine, its knowledge and the tool library are the bundled ones.
#include "engine/Cam_FbmRecObjectExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"

#include "cam/CamSession.h"
#include "cam/LibraryDatabase.h"
#include "cam/MachiningKnowledge.h"
#include "fbm/QivFbm.h"
#include "fbm/QivValues.h"
#include "fbm/ScriptedRecEngine.h"
#include "om/ObjectStore.h"
#include "support/LibraryXml.h"
#include "sys/Assert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace Vorn;
using Xml = Vorn::Test::LibraryXml;

namespace
{
// Root of the bundled data, reached from the test data directory by going two levels up. The tool
// library is read from here twice: by the session in SetUp, and as plain XML where a test works
// out its own expected records.
const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";

// A rule engine whose result is a script: operation sets, each operation's input features, tool
// and tool-query terms. Terms are formed as the rule engine forms them: the pattern with the
// parameter in place of "%s" (its "]" doubled), then the comparison and the value; a term
// without parameter is handed over as written.
class ResultRuleEngine : public ScriptedRecEngine
{
public:
  // One condition of a tool query. With the pattern "[DB(%s)]", the term {"Dia", ">= [5]"} is
  // handed over as "[DB(Dia)] >= [5]". With an empty parameter, rest must already be the whole
  // condition, references included.
  struct Term
  {
    std::string parameter;
    std::string rest;
  };
  // What the script answers for one operation id. A default-constructed value describes an
  // operation without input features, tool or conditions, so a test only fills in the parts it is
  // about.
  struct Operation
  {
    std::vector<std::string> features;
    // Any value but 0 is returned by recGetOperationTool as its status, and the tool fields are
    // then not handed over. A test that scripts a tool therefore has to set this to 0 as well.
    int                      toolStatus = 30006;
    std::string              tool, toolClass;
    bool                     toolIsNew  = false;
    // Returned by recGetToolQueryTerms after the terms have been appended, so a status other than
    // 0 does not hold the terms back.
    int                      termStatus = 0;
    std::vector<Term>        terms;
  };
  // One result group. The operations are ids that must be keys of the operations map below, and
  // their order here is the order in which they are handed out by index.
  struct Set
  {
    std::string              name;
    std::vector<std::string> operations;
  };
  // Indexed from 0 by the recGetOperationSet calls, unlike the engine's object lists, which the
  // tests read from position 1.
  std::vector<Set>                 sets;
  std::map<std::string, Operation> operations;
  // From here on the members record what the exchanger called, for the tests to check. The usage
  // map keeps the last count per tool, linked keeps each call in order, and the two strings keep
  // the last query request.
  std::map<std::string, int>       usage;
  std::vector<std::string>         linked;
  std::string                      patternSeen, separatorSeen;

  // The operation as a rule-engine object of the class with its parameters.
  void addOperation(const std::string& id, const std::string& cls,
                    std::map<std::string, Value> parameters, Operation operation)
  {
    // The same id goes into both maps: objects belongs to the scripted base class and carries
    // class and parameters, while operations answers the calls overridden here. The type number 4
    // is the one recGetOperationSetOperation reports for these ids.
    objects[id]    = Object{4, cls, id, std::move(parameters)};
    operations[id] = std::move(operation);
  }

  int recGetOperationSetCount(int& count) override
  {
    count = static_cast<int>(sets.size());
    return 0;
  }
  int recGetOperationSetName(int set, std::string& name) override
  {
    // The at() calls here and below throw on an index or id that the script does not hold, so a
    // wrong request ends the test with an exception instead of returning a status.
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
    name = sets.at(static_cast<std::size_t>(set)).operations.at(static_cast<std::size_t>(index));
    type = 4;
    return 0;
  }
  int recGetReferenceCount(const char* object, int, const char* parameter, int& count) override
  {
    // Only the geometry feature parameter of a scripted operation has references. The check is
    // made here alone: recGetReference ignores the parameter name and relies on the caller having
    // asked for the count first.
    if (std::string(parameter) != "ZQGeometryFeature" || !operations.count(object))
      return 30005;
    count = static_cast<int>(operations.at(object).features.size());
    return 0;
  }
  int recGetReference(const char* object, int, const char*, int index, std::string& first,
                      std::string& second) override
  {
    first  = operations.at(object).features.at(static_cast<std::size_t>(index));
    // The class is the same for each reference because hole() creates its features from this class
    // alone.
    second = "feature.STEP1HOLE";
    return 0;
  }
  int recGetOperationTool(const char* operation, std::string& tool, std::string& toolClass,
                          bool& isNew) override
  {
    const Operation& o = operations.at(operation);
    // The output arguments stay as the caller passed them when the operation has no tool.
    if (o.toolStatus != 0)
      return o.toolStatus;
    tool      = o.tool;
    toolClass = o.toolClass;
    isNew     = o.toolIsNew;
    return 0;
  }
  int recGetToolQueryTerms(const char* operation, const char* pattern, const char* separator,
                           StringList& terms) override
  {
    // Kept so that a test can check the exact pattern and separator the exchanger asks with. The
    // separator is recorded only; the terms are returned one by one and not joined here.
    patternSeen          = pattern;
    separatorSeen        = separator;
    const Operation&  o  = operations.at(operation);
    const std::string at = pattern;
    for (const Term& t : o.terms)
    {
      if (t.parameter.empty())
      {
        terms.push_back(t.rest);
        continue;
      }
      std::string name;
      // A "]" would end the bracketed reference early, so a parameter "A]B" goes into the pattern
      // as "A]]B".
      for (char c : t.parameter)
        name += c == ']' ? std::string("]]") : std::string(1, c);
      // The pattern must contain "%s". In "[DB(%s)]" it is found at position 4, so the text before
      // it is "[DB(" and the text two characters further on is ")]", which gives "[DB(Dia)]" for
      // Dia.
      const std::size_t pos = at.find("%s");
      terms.push_back(at.substr(0, pos) + name + at.substr(pos + 2) + " " + t.rest);
    }
    return o.termStatus;
  }
  int recSetToolUsageCount(const char* tool, int count) override
  {
    usage[tool] = count;
    return 0;
  }
  int recLinkObjects(const char* first, const char* second) override
  {
    linked.push_back(std::string(first) + "=" + second);
    return 0;
  }
};

// The program's engine started over a rule engine of the test's.
class EngineOverRules : public Cam::FbmEngine
{
public:
  // _init() is called here, after m_rules is set, so that _openRecEngine() already has the test's
  // rule engine to return and the override below is the one a virtual call reaches. The pointer is
  // only stored, so the rule engine has to outlive this object.
  explicit EngineOverRules(IRecAPI* rules) : m_rules(rules) { _init(); }

protected:
  IRecAPI* _openRecEngine() override { return m_rules; }

private:
  IRecAPI* m_rules;
};

// Gives each test a fresh session, the bundled libraries and an engine with its knowledge loaded.
// The exchanger is not made in SetUp: a test calls startExchanger() itself, and has to do so
// before make() or hole(), which create their objects through it.
class RecObjectExchanger : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // What an earlier test left in the object store and the session is dropped before the new
    // session starts. The knowledge path and the libraries are then set on that session before the
    // engine is created and loads its knowledge.
    OM::ResetSessionForTesting();
    CAM_session_end();
    session = CAM_session_start();
    session->AskMachiningKnowledge()->SetSourceFilePath(
        UString(std::string(MF_TEST_DATA_DIR) + "/engine/hole_making_operations.xml"));
    session->LoadLibraries(kData + "/cam");
    engine = Cam::FbmEngine::create();
    engine->loadKnowledge(false);
    model      = engine->getObjectModel();
    // The checking level is global and one test changes it, so TearDown puts this value back even
    // when that test stops early at a failed ASSERT.
    savedLevel = MACH__checking_level;
    // Reports from the set-up itself are dropped, so a test sees only its own.
    System::Assert::ClearReports();
  }
  void TearDown() override
  {
    MACH__checking_level = savedLevel;
    System::Assert::ClearReports();
    // The exchanger was given raw pointers to the engine and the rules, so it goes first, then the
    // list of created objects, then the engine, and the session it worked in last.
    exchanger.reset();
    owned.clear();
    engine.reset();
    CAM_session_end();
  }

  void startExchanger()
  {
    // Calling this again replaces the exchanger: the new one is built first and the old one is
    // destroyed on assignment. Both point at the same rules member.
    exchanger = std::make_unique<Cam::FbmRecObjectExchanger>(engine.get(), &rules);
  }
  template <class T> T* make(const std::string& className)
  {
    // The cast gives null when the class is unknown to the model or the object is of another type.
    // As the function returns a value it can only use EXPECT, so the failure is recorded and the
    // test goes on with a null pointer.
    auto* object = dynamic_cast<T*>(exchanger->createObject(model->getClass(className)));
    EXPECT_NE(object, nullptr) << className;
    owned.append(object);
    return object;
  }
  // Two calls with the same diameter and depth give holes that differ in name only, which is how
  // the tests get features the exchanger treats as the same hole.
  QivFbmFeature* hole(const std::string& name, double diameter, double depth)
  {
    auto* feature = make<QivFbmFeature>("feature.STEP1HOLE");
    feature->setName(name);
    // Stepped holes are the engine's own classes: their sizes are length tolerances.
    const QivClass* size = QivToleranceClass::getInstance(QivLengthClass::getInstance());
    feature->setMemberValue("DIAMETER_1", new QivDouble(diameter, size));
    feature->setMemberValue("DEPTH", new QivDouble(depth, size));
    return feature;
  }
  // The library references of the records that the query text selects in the session's tool
  // library.
  std::vector<std::string> selected(const QivUcString& query) const
  {
    // The query runs from the first root class of the library, so the query text itself has to
    // narrow the result to a tool class. The keys come back in record order, and the callers
    // compare that order too.
    Vorn::DBC* library = session->AskToolLibrary();
    auto       rset =
        library->Execute(Vorn::QRY(UString(query.utf8())), library->AskRootClasses().front());
    std::vector<std::string> out;
    for (int r = 0; r < rset->AskNumRecords(); ++r)
      out.push_back(rset->AskKey(r).str());
    return out;
  }
  static std::vector<std::string> reportTexts()
  {
    std::vector<std::string> texts;
    for (const auto& report : System::Assert::Reports())
      texts.push_back(report.text);
    return texts;
  }

  CAM_session*                                session = nullptr;
  std::unique_ptr<Cam::FbmEngine>             engine;
  Cam::FbmObjectModel*                        model = nullptr;
  // Declared before the exchanger, which keeps the address of this member, so the rules are also
  // destroyed after it.
  ResultRuleEngine                            rules;
  std::unique_ptr<Cam::FbmRecObjectExchanger> exchanger;
  QivObjList<QivObject*>                      owned;
  int                                         savedLevel = 0;
};

TEST_F(RecObjectExchanger, TheEngineDriverMakesThisExchangerForItsRuleEngine)
{
  // A second engine beside the fixture's. Its exchanger is returned through a base type, so the
  // cast shows that the concrete class was made, and the two getters show that it was wired to
  // this rule engine and this driver.
  EngineOverRules withRules(&rules);
  auto* made = dynamic_cast<Cam::FbmRecObjectExchanger*>(withRules.getRecObjectExchanger());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getRecEngine(), &rules);
  EXPECT_EQ(made->getCamEngine(), &withRules);
}

TEST_F(RecObjectExchanger, HandsLibraryToolsOverWithTheirUsageAndMachineToolsByIdOnly)
{
  startExchanger();
  auto* library = make<QivFbmTool>("mactool.STD_DRILL");
  // The library reference is what sets the two tools apart: this one has it, while the machine
  // tool below has only a name.
  library->setLibref("DR_HSS_05.0");
  auto* machine = make<QivFbmTool>("mactool.STD_DRILL");
  machine->setName("spindle drill");
  auto* setup = make<QivFbmSetup>(QivFbmObjectModel::SetupTypeName);
  // Two operations of the same setup use the library tool, which is where the usage count of 2
  // expected below comes from.
  for (int i = 0; i < 2; ++i)
  {
    auto* operation = make<QivFbmOperation>("hole_making.DRILLING");
    operation->setTool(library);
    operation->setSetup(setup);
  }
  library->setSetup(setup);

  QivObjList<QivFbmTool*> tools;
  tools.append(library);
  tools.append(machine);
  std::vector<std::string> ids;
  exchanger->importTools(tools, ids);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], "DR_HSS_05.0");
  EXPECT_EQ(rules.objects.at("DR_HSS_05.0").description, "DR_HSS_05.0") << "named as its id";
  EXPECT_EQ(rules.objects.at(ids[0]).className, "mactool.STD_DRILL");
  // The whole map is compared, so this also shows that no usage was passed for the machine tool.
  EXPECT_EQ(rules.usage, (std::map<std::string, int>{{"DR_HSS_05.0", 2}}));
  // The exchanger picks the id of the machine tool, so the test does not expect a certain text but
  // checks that the id leads back to the same object.
  EXPECT_EQ(exchanger->selectObject(ids[1]), machine);
  // The machine tool is linked to itself under its id, and it is the only link made. The library
  // tool gets none.
  EXPECT_EQ(rules.linked, std::vector<std::string>{ids[1] + "=" + ids[1]});
}

TEST_F(RecObjectExchanger, ResultGroupsBecomeFeatureGroupsWithOperationsToolsAndToolQueries)
{
  startExchanger();
  QivFbmFeature*             h1 = hole("h1", 5, 10);
  // The script names only h1 as input of O1. That h2 still turns up among the inputs of that
  // operation is what this equal hole is here to show.
  QivFbmFeature*             h2 = hole("h2", 5, 10); // the same hole as h1 elsewhere
  QivFbmFeature*             h3 = hole("h3", 8, 20);
  QivObjList<QivFbmFeature*> features;
  for (QivFbmFeature* f : {h1, h2, h3})
    features.append(f);
  const std::vector<std::string> featureIds = exchanger->importFeatures(features);
  ASSERT_EQ(featureIds.size(), 3u);

  auto* existing = make<QivFbmTool>("mactool.STD_DRILL");
  // The reference, not the name "my drill", becomes the id of the tool in the rule engine, and the
  // script refers to the tool by that id.
  existing->setLibref("DR_HSS_05.0");
  existing->setName("my drill");
  existing->setComment("kept from last time");
  existing->setMemberValue("Dia", new QivDouble(5.0, QivLengthClass::getInstance()));
  QivObjList<QivFbmTool*> tools;
  tools.append(existing);
  std::vector<std::string> toolIds;
  exchanger->importTools(tools, toolIds);
  ASSERT_EQ(toolIds, std::vector<std::string>{"DR_HSS_05.0"});
  // The rule engine changed the tool it chose, and proposes a new one.
  rules.objects.at("DR_HSS_05.0").parameters["Dia"] = 5.5;
  // The reference is in lower case on purpose: the new tool is expected to be named "DR_HSS_08.0".
  rules.objects["NEW1"] = {5, "mactool.STD_DRILL", "", {{"Libref", std::string("dr_hss_08.0")}}};

  ResultRuleEngine::Operation drill;
  drill.features   = {featureIds[0]};
  drill.toolStatus = 0;
  drill.tool       = "DR_HSS_05.0";
  drill.toolClass  = "mactool.STD_DRILL";
  // These three conditions select drills from 5 to 8 in diameter, ends included, made of HSS. The
  // expected records further down are worked out from the same limits.
  drill.terms      = {{"Dia", ">= [5]"}, {"Dia", "<= [8]"}, {"Material", "== [HSS]"}};
  rules.addOperation("O1", "hole_making.DRILLING",
                     {{"Name", std::string("drill_a")},
                      {"Comment", std::string("from the rules")},
                      {"DEPTH", 12.5}},
                     drill);
  ResultRuleEngine::Operation orphan;
  // An id that none of the imported features has. The operation is still expected, with no input
  // features.
  orphan.features = {"F99"};
  rules.addOperation("O2", "hole_making.PRE_DRILLING", {{"Name", std::string("pre_b")}}, orphan);
  ResultRuleEngine::Operation second;
  second.features   = {featureIds[2]};
  second.toolStatus = 0;
  second.tool       = "NEW1";
  second.toolClass  = "mactool.STD_DRILL";
  second.toolIsNew  = true;
  rules.addOperation("O3", "hole_making.DRILLING", {{"Name", std::string("Drill_c")}}, second);
  // The second set has no operations but must still become a group, under the plain name
  // "FEATURE_GROUP" because there is no feature to name it after.
  rules.sets = {{"S1", {"O1", "O2", "O3"}}, {"S2", {}}};

  QivObjList<QivFbmFeatureGroup*> groups;
  auto* before = make<QivFbmFeatureGroup>(QivFbmObjectModel::FeatureGroupTypeName);
  groups.append(before);
  exchanger->exportFeatureGroups(groups);
  ASSERT_EQ(groups.size(), 3u);
  // List positions count from 1: the group that was there before stays first, and the two results
  // follow in the order of the sets.
  EXPECT_EQ(groups.get(1), before) << "groups are appended";
  const QivFbmFeatureGroup* first = groups.get(2);
  const QivFbmFeatureGroup* empty = groups.get(3);
  EXPECT_EQ(first->getName(), "STEP1HOLE_h1");
  EXPECT_EQ(empty->getName(), "FEATURE_GROUP");
  EXPECT_TRUE(empty->getOperations().empty());
  EXPECT_TRUE(empty->getFeatures().empty());
  // The group holds the inputs of its operations taken together: h1 and h2 from O1, nothing from
  // O2, and h3 from O3. Its name is built from the first of them, h1.
  EXPECT_EQ(std::vector<QivFbmFeature*>(first->getFeatures().begin(), first->getFeatures().end()),
            (std::vector<QivFbmFeature*>{h1, h2, h3}));

  ASSERT_EQ(first->getOperations().size(), 3u);
  const QivFbmOperation* o1 = first->getOperations().get(1);
  const QivFbmOperation* o2 = first->getOperations().get(2);
  const QivFbmOperation* o3 = first->getOperations().get(3);
  struct Expect
  {
    const QivFbmOperation*      operation;
    const char*                 className;
    const char*                 name;
    std::vector<QivFbmFeature*> inputs;
  };
  for (const Expect& e : {Expect{o1, "hole_making.DRILLING", "DRILL_A", {h1, h2}},
                          Expect{o2, "hole_making.PRE_DRILLING", "PRE_B", {}},
                          Expect{o3, "hole_making.DRILLING", "DRILL_C", {h3}}})
  {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.operation->getClass()->getName(), e.className);
    EXPECT_EQ(e.operation->getName(), e.name);
    // O1 was scripted with the comment "from the rules", so an empty text here shows that the
    // comment is not taken over, while the name is, in upper case.
    EXPECT_EQ(e.operation->getComment(), "");
    EXPECT_EQ(std::vector<QivFbmFeature*>(e.operation->getInputFeatures().begin(),
                                          e.operation->getInputFeatures().end()),
              e.inputs);
  }
  const auto* depth = dynamic_cast<const QivDouble*>(o1->getMemberValue("DEPTH"));
  ASSERT_NE(depth, nullptr);
  EXPECT_DOUBLE_EQ(depth->getValue(), 12.5);

  // The existing tool, refreshed from the rule engine; a new tool named by its reference.
  EXPECT_EQ(o1->getTool(), existing);
  // The tool began as "my drill" with a comment and a Dia of 5.0. After the export it is still the
  // same object, but with its id as name, no comment and the rule engine's 5.5.
  EXPECT_EQ(existing->getName(), "DR_HSS_05.0");
  EXPECT_EQ(existing->getComment(), "");
  const auto* dia = dynamic_cast<const QivDouble*>(existing->getMemberValue("Dia"));
  ASSERT_NE(dia, nullptr);
  EXPECT_DOUBLE_EQ(dia->getValue(), 5.5);
  ASSERT_NE(o3->getTool(), nullptr);
  EXPECT_NE(o3->getTool(), existing);
  EXPECT_EQ(o3->getTool()->getClass()->getName(), "mactool.STD_DRILL");
  EXPECT_EQ(o3->getTool()->getName(), "DR_HSS_08.0");
  EXPECT_EQ(o2->getTool(), nullptr);
  // O2 kept the default tool status of 30006, so it gets neither a tool nor a query. O3 has a tool
  // but no terms, and its query is empty as well.
  EXPECT_EQ(o2->getToolQuery().utf8(), std::string());
  EXPECT_EQ(o3->getToolQuery().utf8(), std::string()) << "no condition, no query";

  // The query: the three conditions joined by the AND text alone, inside the class's query.
  EXPECT_EQ(rules.patternSeen, "[DB(%s)]");
  EXPECT_EQ(rules.separatorSeen, "AND");
  Vorn::DBC*        library = session->AskToolLibrary();
  const std::string classText =
      library->AskClassQueryText(library->AskClassOfName("STD_DRILL")).str();
  // The class's own query keeps the conditions within STD_DRILL, and the brackets around both
  // halves keep any operators inside one half from binding to the other.
  EXPECT_EQ(std::string(o1->getToolQuery().utf8()),
            "(" + classText +
                ") AND ([DB(Dia)] >= [5]AND[DB(Dia)] <= [8]AND[DB(Material)] == [HSS])");
  Xml                      xml(kData + "/cam/tool_library.xml");
  std::vector<std::string> expected;
  // The expected keys are read straight from the library's XML, without the query code under test.
  // A record without a Dia attribute reads as 0 and so falls below the lower limit.
  for (pugi::xml_node record : Xml::records(xml.classNode("STD_DRILL")))
    if (record.attribute("Dia").as_double() >= 5 && record.attribute("Dia").as_double() <= 8 &&
        std::string(record.attribute("Material").value()) == "HSS")
      expected.emplace_back(record.attribute("libref").value());
  // Without this check, a query that selects nothing would agree with an empty expectation.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(selected(o1->getToolQuery()), expected);
}

TEST_F(RecObjectExchanger, ANoResultRuleEngineLeavesTheGroupsAsTheyWere)
{
  // No sets are scripted, so the set count is 0 and the export has nothing to append.
  startExchanger();
  QivObjList<QivFbmFeatureGroup*> groups;
  exchanger->exportFeatureGroups(groups);
  EXPECT_TRUE(groups.empty());
}

TEST_F(RecObjectExchanger, AConditionWithItsOwnBooleanOperatorKeepsItsMeaningInTheQuery)
{
  startExchanger();
  auto* tool = make<QivFbmTool>("mactool.STD_DRILL");
  // The tool is imported so that the rule engine can name it as an existing one; toolIsNew stays
  // false in the script below.
  tool->setLibref("DR_HSS_10.0");
  QivObjList<QivFbmTool*> tools;
  tools.append(tool);
  std::vector<std::string> ids;
  exchanger->importTools(tools, ids);
  ResultRuleEngine::Operation drill;
  drill.toolStatus = 0;
  drill.tool       = "DR_HSS_10.0";
  drill.toolClass  = "mactool.STD_DRILL";
  // Unbracketed, "A OR B AND C" would take every 10 mm drill whatever its material.
  drill.terms = {{"", "[DB(Dia)] == [10] OR [DB(Dia)] == [5]"}, {"Material", "== [HSS]"}};
  rules.addOperation("O1", "hole_making.DRILLING", {}, drill);
  rules.sets = {{"S1", {"O1"}}};
  QivObjList<QivFbmFeatureGroup*> groups;
  exchanger->exportFeatureGroups(groups);
  ASSERT_EQ(groups.size(), 1u);
  const QivFbmOperation* operation = groups.getFirst()->getOperations().getFirst();
  ASSERT_NE(operation, nullptr);
  // Both diameters come back, so the OR condition survived, and only the HSS drills of each, so
  // the material condition applies to both of its sides.
  EXPECT_EQ(selected(operation->getToolQuery()),
            (std::vector<std::string>{"DR_HSS_05.0", "DR_HSS_10.0"}));
}

TEST_F(RecObjectExchanger, UnknownClassesAndMissingLibrariesSkipWithTheirContractReports)
{
  // Each case runs the same three operations against a different tool library. The listed reports
  // are the ones the case is about; others may occur beside them.
  struct Case
  {
    const char*              name;
    int                      library; // 0 bundled, 1 none, 2 a library without drills
    std::vector<std::string> reports; // at checking level 1
    // Only compared with empty: the word "query" stands for any non-empty query text.
    std::string              toolQueryOfGood;
  };
  const std::vector<Case> cases{
      {"bundled library",
       0,
       {"Assertion failed(fbmOperationType != nullptr): ",
        "Assertion failed(fbmToolType != nullptr): "},
       "query"},
      {"no tool library", 1, {"Assertion failed(dbLibrary != nullptr): "}, ""},
      {"no class for the tool", 2, {"Assertion failed(dbClass != nullptr): "}, ""},
  };
  // A valid library that has no STD_DRILL class, so that the class lookup fails although a library
  // is there.
  constexpr const char* kMillsOnly = R"XML(<?xml version="1.0"?>
<Library kind="tool" version="1" libref="libref" refPrefix="DB(" refSuffix=")">
  <Class name="END_MILL" label="End Mill">
    <Attribute name="libref" type="s" label="Library Reference"/>
    <Record libref="EM_1"/>
  </Class>
</Library>)XML";
  // Each case runs with checking off and on. The exported operations and tools must be the same
  // both times; only the reports may differ.
  for (const Case& c : cases)
    for (int level : {0, 1})
    {
      SCOPED_TRACE(std::string(c.name) + ", checking level " + std::to_string(level));
      // Loaded again in each round, because an earlier one may have removed the tool library or
      // put the mills in its place.
      session->LoadLibraries(kData + "/cam");
      if (c.library == 1)
        session->SetLibrary(CAM_library_tool, nullptr);
      if (c.library == 2)
        session->SetLibrary(CAM_library_tool, Vorn::DBC::LoadFromText(kMillsOnly, "mills.xml"));
      // The script is replaced inside the same member, so its address stays valid for the previous
      // exchanger until startExchanger() swaps that one out.
      rules = ResultRuleEngine();
      startExchanger();
      ResultRuleEngine::Operation good;
      good.toolStatus        = 0;
      good.tool              = "T_NEW";
      good.toolClass         = "mactool.STD_DRILL";
      good.toolIsNew         = true;
      // A condition is needed here, since an operation without terms gets no query even when the
      // library has the class.
      good.terms             = {{"Dia", "== [5]"}};
      rules.objects["T_NEW"] = {5, "mactool.STD_DRILL", "", {}};
      rules.addOperation("O1", "hole_making.MILLING", {}, {});
      // Differs from the good operation only in the class named with the tool. The id T_NEW still
      // belongs to an object of a known class, so it is the class name handed over with the tool
      // that decides.
      ResultRuleEngine::Operation strangeTool = good;
      strangeTool.toolClass                   = "mactool.NO_SUCH_TOOL";
      rules.addOperation("O2", "hole_making.DRILLING", {}, strangeTool);
      rules.addOperation("O3", "hole_making.DRILLING", {}, good);
      rules.sets = {{"S1", {"O1", "O2", "O3"}}};

      // Raised only now and followed by a clear, so that the reports looked at below come from the
      // export alone.
      MACH__checking_level = level;
      System::Assert::ClearReports();
      QivObjList<QivFbmFeatureGroup*> groups;
      exchanger->exportFeatureGroups(groups);
      ASSERT_EQ(groups.size(), 1u);
      const QivObjList<QivFbmOperation*>& operations = groups.getFirst()->getOperations();
      ASSERT_EQ(operations.size(), 2u) << "the operation of an unknown class is skipped";
      // O1 was skipped, so position 1 is O2 and position 2 is O3. An operation whose tool cannot
      // be made is kept, without a tool.
      EXPECT_EQ(operations.get(1)->getTool(), nullptr) << "a tool of an unknown class is skipped";
      EXPECT_NE(operations.get(2)->getTool(), nullptr);
      // Compares two yes-or-no answers: is there a query, and was one expected. The tool checked
      // just above is set in all three cases, so a missing library or class costs the operation
      // its query but not its tool.
      EXPECT_EQ(operations.get(2)->getToolQuery().utf8()[0] != '\0', !c.toolQueryOfGood.empty());

      const std::vector<std::string> texts = reportTexts();
      if (level == 0)
        EXPECT_TRUE(texts.empty());
      else
        for (const std::string& expected : c.reports)
          EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
}
} // namespace
