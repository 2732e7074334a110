/*
 * Drives FbmEngine through its public calls: start-up and release, loading and saving knowledge,
 * logging, progress, feature mapping, filtering, comparison, teaching and the views made for the
 * rule engine. The two life tests create their engines themselves, while the others take engine,
 * model and the feature helper from the EngineTest fixture. Failed loads and saves are thrown as
 * std::string, so the tests catch that type. Some tests install a factory, a listener or host
 * objects, and those that reach beyond the engine are undone at the end of the test.
 */
#include "fbm/FbmEngine.h"

#include "TestEngine.h"
#include "TestFilters.h"
#include "fbm/FbmEngineOsUtils.h"
#include "fbm/FbmExchanger.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/FbmRecObjectExchanger.h"
#include "fbm/IQivRecCustomization.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "sys/Debug.h"
#include "sys/Log.h"
#include "sys/ProgressMeter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace Vorn;
using namespace Vorn::Mfg::Core;
using namespace Vorn::FbmTest;

namespace
{

// Writes each progress call down as text, in order of arrival. A trailing "%" tells a percentage
// from a count of steps, so start(100, true) becomes "start 100%" and start(3, false) becomes
// "start 3".
struct Listener : IFbmEngineProgressListener
{
  std::vector<std::string> calls;
  void                     fbmEngineProgressStart(std::uint64_t steps, bool percentage) override
  {
    calls.push_back("start " + std::to_string(steps) + (percentage ? "%" : ""));
  }
  void fbmEngineProgressFinish() override { calls.push_back("finish"); }
  void fbmEngineProgressUpdate(std::uint64_t value, bool percentage) override
  {
    calls.push_back("update " + std::to_string(value) + (percentage ? "%" : ""));
  }
  void fbmEngineProgressStatus(const std::string& text) override
  {
    calls.push_back("status " + text);
  }
};

} // namespace

TEST(FbmEngineLifeTest, StartUpRunsTheHooksInOrderAndTheEngineFreesEachObjectOnce)
{
  ScriptedRecEngine rec;
  int               deaths = 0;
  // The engine is handed a rule engine and a counter that goes up as its exchangers are deleted.
  // Both are declared before the engine, so they outlive it and can be read after its reset.
  auto              engine = TestEngine::create(&rec, &deaths);
  // The rule engine's turn comes before that of its exchanger, which refers to it, as getRecEngine
  // shows below.
  EXPECT_EQ(engine->order,
            (std::vector<std::string>{"stores", "exchangers", "user attributes", "open rule engine",
                                      "rule-engine exchanger", "os utils"}));
  EXPECT_NE(engine->getObjectModel(), nullptr);
  EXPECT_EQ(engine->getObjectRepository()->getModel(), engine->getObjectModel());
  // A set drops equal pointers, so a size of five proves that no two getters share an exchanger.
  const std::set<FbmExchanger*> distinct{
      engine->getClassExchanger(), engine->getObjectExchanger(), engine->getBaseClassExchanger(),
      engine->getBaseObjectExchanger(), engine->getUserAttrExchanger()};
  EXPECT_EQ(distinct.size(), 5u);
  for (FbmExchanger* exchanger : distinct)
    EXPECT_EQ(exchanger->getEngine(), engine.get());
  ASSERT_NE(engine->getRecObjectExchanger(), nullptr);
  EXPECT_EQ(engine->getRecObjectExchanger()->getRecEngine(), &rec);
  EXPECT_EQ(engine->getOsUtils()->getEngine(), engine.get());

  // Absent booleans, and values of another kind, read false.
  engine->getSettings().set(1, 1);
  engine->getSettings().set(4, true);
  EXPECT_TRUE(engine->getSettings().getBool(4));
  // Setting 1 holds the integer 1, which is not turned into true; setting 5 was never set.
  EXPECT_FALSE(engine->getSettings().getBool(1));
  EXPECT_FALSE(engine->getSettings().getBool(5));

  // Destroying the engine runs the deletions; the counts below mean nothing before this.
  engine.reset();
  EXPECT_EQ(deaths, 5) << "each exchanger deleted exactly once";
  EXPECT_EQ(rec.released, 0) << "a rule engine the engine did not open is not released by it";
}

TEST(FbmEngineLifeTest, StartUpOpensTheRuleEngineOfTheHostsLibraryDirectory)
{
  System::Debug::ResetForTests();
  // No rule engine is given and the last argument is true, which makes the engine open one itself.
  auto engine = TestEngine::create(nullptr, nullptr, true);
  ASSERT_NE(engine->getRecEngine(), nullptr);
  EXPECT_NE(engine->getRecObjectExchanger(), nullptr);
  EXPECT_EQ(engine->order.back(), "os utils");
  // Index 4 is the fifth hook, right after the one that opens the rule engine.
  EXPECT_EQ(engine->order[4], "rule-engine exchanger");
  // The engine it opened is its own: a second engine gets an independent one.
  auto second = TestEngine::create(nullptr, nullptr, true);
  // Both engines are alive here, so different addresses really mean different rule engines.
  EXPECT_NE(second->getRecEngine(), engine->getRecEngine());
}

TEST_F(EngineTest, StoresReadTheBundledFilesAndKeepTheirContentWhenALoadFails)
{
  EXPECT_EQ(engine->getRepositoryBaseFilePath(), kData + "/customization_base.xml");
  EXPECT_NE(model->getClass("base.CutLevel"), nullptr);
  EXPECT_NE(model->getClass("feature.HOLE_ROUND_STRAIGHT"), nullptr);
  // Reference text of the loaded knowledge: every failed call below must leave the engine able to
  // write exactly this again.
  const std::string saved = engine->saveRepositoryToStr(StorageFormats::Xml);

  const fs::path dir = fs::temp_directory_path() / "engine_stores";
  fs::create_directories(dir);
  const std::string damaged = (dir / "damaged.xml").string();
  // Both elements are left open, so the file can be read but is not well-formed XML.
  std::ofstream(damaged) << "<KnowledgeLibrary format=\"1\">\n  <Package name=\"feature\">\n";
  // Each case must throw, for different causes: damaged text, a file that does not exist, a merge,
  // and a target folder that was never made. The merge names an undamaged bundled file, so its
  // failure comes from the merge flag and not from the file.
  struct Case
  {
    const char*                       what;
    std::function<void(FbmEngine& e)> load;
  } cases[] = {
      {"base file", [&](FbmEngine& e) { e.setRepositoryBaseFilePath(damaged); }},
      {"repository", [&](FbmEngine& e) { e.loadRepository(damaged, StorageFormats::Xml, false); }},
      {"missing repository", [&](FbmEngine& e)
       { e.loadRepository((dir / "none.xml").string(), StorageFormats::Xml, false); }},
      {"merge", [&](FbmEngine& e)
       { e.loadRepository(kData + "/machining_knowledge.xml", StorageFormats::Xml, true); }},
      {"tolerances", [&](FbmEngine& e) { e.loadToleranceDefaults(damaged, QivUnits::English); }},
      {"save", [&](FbmEngine& e)
       { e.saveRepository((dir / "no" / "k.xml").string(), StorageFormats::Xml, false); }},
  };
  // All cases run on the same engine in turn. Checking the content after each one also shows that
  // the next starts from an intact state.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    try
    {
      c.load(*engine);
      // Reached when the load returns normally; it marks the failure but lets the checks below
      // run.
      ADD_FAILURE() << "no failure thrown";
    }
    catch (const std::string& reason)
    {
      EXPECT_FALSE(reason.empty());
    }
    EXPECT_EQ(engine->saveRepositoryToStr(StorageFormats::Xml), saved);
    EXPECT_EQ(engine->getRepositoryBaseFilePath(), kData + "/customization_base.xml");
    EXPECT_NE(model->getClass("base.CutLevel"), nullptr);
  }
  // The first case above already requires this call to throw, so here the text alone is examined:
  // it must name the file, followed by a colon.
  try
  {
    engine->setRepositoryBaseFilePath(damaged);
  }
  catch (const std::string& reason)
  {
    EXPECT_NE(reason.find("damaged.xml:"), std::string::npos) << reason;
  }
  // A save writes the file whole; the saved file reads back to the same text.
  const std::string path = (dir / "k.xml").string();
  engine->saveRepository(path, StorageFormats::Xml, false);
  // Loading without merging replaces the content by what was saved, so equal text shows that
  // nothing was lost on the way.
  engine->loadRepository(path, StorageFormats::Xml, false);
  EXPECT_EQ(engine->saveRepositoryToStr(StorageFormats::Xml), saved);
  fs::remove_all(dir);
}

TEST_F(EngineTest, MessagesReachTheHostLogAndTraceFollowsTheDebugFlag)
{
  // The message number selects the wording and the strings fill it in: "feature" and "DRILL_HOLE"
  // become 'feature.DRILL_HOLE'.
  engine->logWarning(E_AlreadyDefinedClass, "feature", "DRILL_HOLE");
  engine->logError(E_UndefinedClassType, "Ncm", "NCM Type");
  // Sent before the flag is set, so this line must be missing from the text compared at the end.
  engine->logTrace("hidden %d", 1);
  EXPECT_FALSE(engine->log(1));
  // With the flag at 1, level 1 is on and level 2 stays off.
  System::Debug::SetFlag("FBM_ENGINE_LOG", 1);
  EXPECT_TRUE(engine->log(1));
  EXPECT_FALSE(engine->log(2));
  engine->logTrace("shown %d", 2);
  // The warning and the error appear although they were logged before the flag was set: the flag
  // governs the trace alone.
  EXPECT_EQ(System::Log::SystemLogText(),
            "FBM warning: Class 'feature.DRILL_HOLE' is already defined\n"
            "FBM error: Undefined class 'Ncm' of kind NCM Type\n"
            "FBM trace: shown 2\n");
}

TEST_F(EngineTest, ProgressGoesToTheListenerOrElseToTheHostMeter)
{
  Cam::ProgressMeter meter(UString("Find"));
  // No listener is registered yet, so these calls go to the meter.
  engine->progressStart(3, false);
  engine->progressUpdate(1, false);
  engine->progressFinish();
  EXPECT_EQ(meter.Events(), (std::vector<std::string>{"start 3 steps", "advance 1", "end"}));

  Listener listener;
  // The engine gets the address of a local object, so the listener must live for as long as
  // progress is reported to it.
  engine->registerProgressListener(&listener);
  engine->progressStart(100, true);
  engine->progressUpdate(40, true);
  engine->progressStatus("faces");
  engine->progressFinish();
  EXPECT_EQ(listener.calls,
            (std::vector<std::string>{"start 100%", "update 40%", "status faces", "finish"}));
  // Three is the number of events from before the listener came; its four calls added none.
  EXPECT_EQ(meter.Events().size(), 3u) << "the listener takes the place of the meter";
}

TEST_F(EngineTest, TheGeometryExchangerIsKeptForItsBodyAndReplacedForAnother)
{
  struct Geom : FbmGeomExchanger
  {
    explicit Geom(tag_t body) : m_body(body) {}
    tag_t getBody() const override { return m_body; }
    bool  holds(tag_t entity) const override { return entity / 100 == m_body / 100; }
    tag_t m_body;
  };
  // The factory is shared by all engines, so the check below holds only while no other test has
  // left one behind.
  EXPECT_FALSE(FbmGeomExchanger::GetFactory());
  engine->setGeomExchanger(101);
  EXPECT_EQ(engine->getGeomExchanger(), nullptr) << "no factory: none bound";

  // Counts the factory calls, which tells a kept exchanger from one made anew.
  int made = 0;
  FbmGeomExchanger::SetFactory(
      [&made](FbmEngine*, tag_t entity)
      {
        ++made;
        return std::make_unique<Geom>(entity / 100 * 100);
      });
  engine->setGeomExchanger(101);
  FbmGeomExchanger* first = engine->getGeomExchanger();
  ASSERT_NE(first, nullptr);
  // 102 lies in body 100, which the present exchanger holds, so the factory is not asked again.
  engine->setGeomExchanger(102);
  EXPECT_EQ(engine->getGeomExchanger(), first);
  // 201 / 100 is 2 and the body held gives 1, so a new exchanger is made for 201 / 100 * 100 =
  // 200.
  engine->setGeomExchanger(201);
  EXPECT_EQ(engine->getGeomExchanger()->getBody(), 200u);
  EXPECT_EQ(made, 2);
  // The factory refers to the local counter, so it must be taken out before that variable is gone.
  FbmGeomExchanger::SetFactory(nullptr);
}

TEST_F(EngineTest, MappingRulesTurnSmallRoundHolesIntoDrilledHolesWithTheirValues)
{
  // Diameters 1.0 and 12.0 still give an operation, while 0.5 and 20.0 fall outside the rule and
  // give none.
  struct Case
  {
    double      diameter;
    std::size_t operations;
  } cases[] = {{8.0, 1}, {12.0, 1}, {1.0, 1}, {20.0, 0}, {0.5, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.diameter);
    QivObjList<QivFbmFeature*> features;
    features.append(feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", c.diameter}, {"DEPTH", 20.0}}));
    QivObjList<QivFbmOperation*> operations;
    // The type of the second list chooses the overload: this one collects operations, the one
    // further down collects the resulting features.
    engine->mapFeatures(features, operations);
    ASSERT_EQ(operations.size(), c.operations);
    // Without an operation there is no first element for the checks below to read.
    if (c.operations == 0)
      continue;
    // These lists count from 1, so get(1) is the first element.
    const QivFbmOperation* operation = operations.get(1);
    EXPECT_EQ(operation->getName(), "small round hole is drilled");
    ASSERT_EQ(operation->getInputFeatures().size(), 1u);
    EXPECT_EQ(operation->getInputFeatures().get(1), features.get(1));
    ASSERT_EQ(operation->getOutputFeatures().size(), 1u);
    const QivFbmFeature* drilled = operation->getOutputFeatures().get(1);
    EXPECT_EQ(drilled->getClass()->getName(), "feature.DRILL_HOLE");
    // The cast is unchecked, so this helper is meant for members that hold a double.
    auto number = [&](const char* member)
    { return static_cast<const QivDouble*>(drilled->getMemberValue(member))->getValue(); };
    // Exact comparison is right here because the value is carried over unchanged. DIAMETER and
    // DEPTH come from the hole, but TIP_ANGLE was never given to it and is supplied by the
    // mapping.
    EXPECT_EQ(number("DIAMETER"), c.diameter);
    EXPECT_EQ(number("DEPTH"), 20.0);
    EXPECT_EQ(number("TIP_ANGLE"), 118.0);

    QivObjList<QivFbmFeature*> mapped;
    engine->mapFeatures(features, mapped);
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped.get(1)->getClass()->getName(), "feature.DRILL_HOLE");
  }
  // No value, another type: no rule applies.
  QivObjList<QivFbmFeature*> others;
  // The hole has the right type but no diameter; the boss has a diameter of 8.0, which would fit,
  // but the wrong type.
  others.append(feature("HOLE_ROUND_STRAIGHT"));
  others.append(feature("BOSS_ROUND_STRAIGHT", {{"DIAMETER", 8.0}}));
  QivObjList<QivFbmOperation*> none;
  engine->mapFeatures(others, none);
  EXPECT_TRUE(none.empty());
}

TEST_F(EngineTest, FilteringKeepsObjectsOfTheTypeOrBelowThatTheNamedFilterPasses)
{
  QivLinked hole(feature("HOLE_ROUND_STRAIGHT")), boss(feature("BOSS_ROUND_STRAIGHT")),
      drilled(feature("DRILL_HOLE"));
  const std::vector<QivObject*> all{hole.get(), boss.get(), drilled.get()};
  // An empty type name stands for a null class, which sets no limit on the type. Class ancestry
  // decides, not the name: HOLE_ROUND_STRAIGHT is not kept for feature.ZQHOLE, while DRILL_HOLE
  // is. The results keep the order of the input.
  struct Case
  {
    const char*             type;
    std::vector<QivObject*> expected;
  } cases[] = {
      {"", all},
      {"feature.ZQFEATURE", all},
      {"feature.ZQHOLE", {drilled.get()}},
      {"feature.DRILL_HOLE", {drilled.get()}},
      {"operation.DRILLING", {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.type);
    const QivClass* type = *c.type ? model->getClass(c.type) : nullptr;
    EXPECT_EQ(engine->filterObjects(all, type, ""), c.expected);
  }

  // A named filter judges the host object an engine object stands for.
  OmTest::RegisterTestFamily();
  // Starts from a fresh session, so that the items below are the ones this test made.
  OM::ResetSessionForTesting();
  std::vector<OmTest::Item*> items;
  // With the filter's limit of 4, the item with 5 passes and the one with 1 fails.
  for (int count : {5, 1})
  {
    items.push_back(static_cast<OmTest::Item*>(
        OM::ObjectFactory::CreateObject(OmTest::Item::ThisClassId, 0, nullptr)));
    items.back()->m_count = count;
  }
  // The tag ties the engine object to its host item. The drilled hole gets none, so the filter has
  // nothing to judge for it and it is dropped.
  static_cast<QivFbmObject*>(hole.get())->setExtTag(items[0]->Tag());
  static_cast<QivFbmObject*>(boss.get())->setExtTag(items[1]->Tag());
  engine->addFilter(Memory::SharedPtr<IFilter>(new CountAtLeast(4)));
  EXPECT_EQ(engine->filterObjects(all, nullptr, "CountAtLeast"),
            (std::vector<QivObject*>{hole.get()}))
      << "the boss's item fails, the drilled hole stands for no host object";
  // An unknown filter name lets nothing through, rather than everything, and is reported in the
  // log.
  EXPECT_TRUE(engine->filterObjects(all, nullptr, "NoSuchFilter").empty());
  EXPECT_NE(System::Log::SystemLogText().find("No filter named 'NoSuchFilter'"), std::string::npos);
  // Drops the items made here, so that they do not reach later tests.
  OM::ResetSessionForTesting();
}

TEST_F(EngineTest, FeaturesDifferByTypeOrByValuesBeyondTheToleranceDefaults)
{
  // The kind of the parameter chooses the tolerance. A diameter of 8.0009 is off by 0.0009, within
  // 0.001, and 8.002 is beyond it. An angle of 118.009 is off by 0.009, which would be too much
  // for a length but lies within 0.01.
  struct Case
  {
    const char*                   what;
    const char*                   otherType;
    std::map<std::string, double> other;
    bool                          differ;
  } cases[] = {
      {"same", "HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"TIP_ANGLE", 118.0}}, false},
      {"length within 0.001",
       "HOLE_ROUND_STRAIGHT",
       {{"DIAMETER", 8.0009}, {"TIP_ANGLE", 118}},
       false},
      {"length beyond", "HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.002}, {"TIP_ANGLE", 118.0}}, true},
      {"angle within 0.01",
       "HOLE_ROUND_STRAIGHT",
       {{"DIAMETER", 8.0}, {"TIP_ANGLE", 118.009}},
       false},
      {"angle beyond", "HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"TIP_ANGLE", 118.02}}, true},
      {"another type", "POCKET_ROUND_STRAIGHT", {{"DIAMETER", 8.0}}, true},
  };
  QivLinked a(feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"TIP_ANGLE", 118.0}}));
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    QivLinked b(feature(c.otherType, c.other));
    EXPECT_EQ(engine->differ(*a.get(), *b.get()), c.differ);
  }
  // The tip angles agree, so the missing diameter alone makes the difference.
  QivLinked unset(feature("HOLE_ROUND_STRAIGHT", {{"TIP_ANGLE", 118.0}}));
  EXPECT_TRUE(engine->differ(*a.get(), *unset.get())) << "a value against none";
  QivLinked named(feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}, {"TIP_ANGLE", 118.0}}));
  static_cast<QivFbmObject*>(named.get())->setName("record 7");
  EXPECT_FALSE(engine->differ(*a.get(), *named.get())) << "names do not count";
}

TEST_F(EngineTest, TaughtOperationsAddAnInferenceRuleThatASavedLibraryKeeps)
{
  QivLinked feat(feature("HOLE_ROUND_STRAIGHT", {{"DIAMETER", 8.0}}));
  // Uses the class at once, so the name must be one that the model already knows.
  auto      make = [&](const char* cls) { return model->getClass(cls)->createObject(); };
  QivLinked spot(make("operation.SPOT_DRILLING")), drill(make("operation.DRILLING"));
  // The bundled tool classes stand for host tool types and make no objects: a concrete tool class
  // of each, as a tool library defines them.
  for (const char* name : {"SPOT_DRILL", "STD_DRILL"})
    model->appendClass(std::make_unique<QivFbmToolType>(
        "mactool", std::string("MY_") + name, model->getClass(std::string("mactool.") + name)));
  QivLinked spotTool(make("mactool.MY_SPOT_DRILL")), drillTool(make("mactool.MY_STD_DRILL"));
  // The drilling is left without a tool on purpose, for the last of the refusals below.
  static_cast<QivFbmOperation*>(spot.get())->setTool(static_cast<QivFbmTool*>(spotTool.get()));
  QivObjList<QivFbmOperation*> operations;
  operations.append(static_cast<QivFbmOperation*>(spot.get()));
  operations.append(static_cast<QivFbmOperation*>(drill.get()));
  auto* hole    = static_cast<QivFbmFeature*>(feat.get());
  auto* library = engine->getObjectRepository()->getOperationSetsLibrary("drilling");
  ASSERT_NE(library, nullptr);

  // The refused calls below lack, in turn, operations, a library, a feature and a tool for the
  // drilling. None of them may touch the rule list or the library.
  std::vector<QivFbmInferenceRule> rules;
  EXPECT_FALSE(engine->teachOperations(hole, {}, library, rules));
  EXPECT_FALSE(engine->teachOperations(hole, operations, nullptr, rules));
  EXPECT_FALSE(engine->teachOperations(nullptr, operations, library, rules));
  EXPECT_FALSE(engine->teachOperations(hole, operations, library, rules))
      << "the drilling has no tool yet: a set without its tool could not be stored";
  EXPECT_TRUE(rules.empty());
  // The one rule is the bundled set.
  EXPECT_EQ(library->rules.size(), 1u);
  // Supplies the single thing that was missing, so the same call now succeeds.
  static_cast<QivFbmOperation*>(drill.get())->setTool(static_cast<QivFbmTool*>(drillTool.get()));
  ASSERT_TRUE(engine->teachOperations(hole, operations, library, rules));
  ASSERT_EQ(rules.size(), 1u);
  // A step holds class names, not the objects taught. The steps keep the order in which the
  // operations were listed.
  const std::vector<QivFbmOperationStep> steps{{"operation.SPOT_DRILLING", "mactool.MY_SPOT_DRILL"},
                                               {"operation.DRILLING", "mactool.MY_STD_DRILL"}};
  EXPECT_EQ(rules[0].operations, steps);

  const std::string path = (std::filesystem::temp_directory_path() / "taught.xml").string();
  engine->saveRepository(path, StorageFormats::Xml, false);
  // The saved set names the session's tool classes: they are not saved with the knowledge but
  // made by the session's engine before its knowledge loads, here over the bundled knowledge.
  auto again = TestEngine::create(nullptr);
  again->setRepositoryBaseFilePath(kData + "/customization_base.xml");
  again->loadRepository(kData + "/machining_knowledge.xml", StorageFormats::Xml, false);
  // The new classes take their super class from the model, so it has to be there before they are
  // appended.
  for (const char* name : {"SPOT_DRILL", "STD_DRILL"})
    again->getObjectModel()->appendClass(std::make_unique<QivFbmToolType>(
        "mactool", std::string("MY_") + name,
        again->getObjectModel()->getClass(std::string("mactool.") + name)));
  // Looks for the tool class name directly followed by a "super" attribute, as in a class
  // definition. The bare name may appear, since the taught rule refers to it.
  EXPECT_EQ(engine->saveRepositoryToStr(StorageFormats::Xml).find("MY_STD_DRILL\" super"),
            std::string::npos);
  // The reason is a plain string, which the test framework would not print if it went uncaught.
  try
  {
    again->loadRepository(path, StorageFormats::Xml, false);
  }
  catch (const std::string& reason)
  {
    FAIL() << reason;
  }
  std::filesystem::remove(path);
  const auto inferred = again->getObjectRepository()->getInferRules({"HOLE_ROUND_STRAIGHT"});
  // A load without merging replaces the earlier knowledge, so the bundled set is counted once
  // although it was loaded twice.
  ASSERT_EQ(inferred.size(), 2u) << "the bundled set and the taught one";
  // The taught rule follows the bundled one and is compared by value with what teachOperations
  // returned.
  EXPECT_EQ(*inferred[1], rules[0]);
}

TEST_F(EngineTest, RuleEngineViewsNameTheClassesOfEachKindWithPackagesAndUnits)
{
  // Adds a concrete tool class, since the bundled ones are abstract and the view leaves those out.
  model->appendClass(std::make_unique<QivFbmToolType>("mactool", "MY_STD_DRILL",
                                                      model->getClass("mactool.STD_DRILL")));
  const IQivRecCustomization* view = engine->getRecGenObjectModel();
  ASSERT_NE(view, nullptr);
  // Asking again gives the same object, so the view is kept and not built for each call.
  EXPECT_EQ(engine->getRecGenObjectModel(), view);
  auto has = [](const std::vector<std::string>& names, const char* name)
  { return std::find(names.begin(), names.end(), name) != names.end(); };
  // Each kind number selects one group of classes. A null "present" marks a kind that must give an
  // empty list, as kind 7 does.
  struct Case
  {
    int         kind;
    const char* present;
    const char* absent;
  } cases[] = {
      {2, "feature.HOLE_ROUND_STRAIGHT", "feature.ZQFEATURE"}, // abstract classes are left out
      {4, "operation.DRILLING", "operation.HOLE_MAKING"},
      {5, "mactool.MY_STD_DRILL", "mactool.DRILL"},
      {9, "Fbm.FeatureGroup", "feature.HOLE_ROUND_STRAIGHT"},
      {7, nullptr, "feature.HOLE_ROUND_STRAIGHT"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.kind);
    const std::vector<std::string> names = view->getClassNames(c.kind);
    if (c.present)
      EXPECT_TRUE(has(names, c.present));
    else
      EXPECT_TRUE(names.empty());
    EXPECT_FALSE(has(names, c.absent));
  }
  std::string value;
  ASSERT_TRUE(view->getClassAttribute(4, "operation.DRILLING", "Package", value));
  EXPECT_EQ(value, "operation");
  ASSERT_TRUE(view->getClassAttribute(4, "operation.DRILLING", "PackageRevision", value));
  // Attribute values are handed out as text, the revision included.
  EXPECT_EQ(value, "1");
  EXPECT_FALSE(view->getClassAttribute(2, "operation.DRILLING", "Package", value)) << "wrong kind";
  // An attribute that the view does not know is answered with false.
  EXPECT_FALSE(view->getClassAttribute(4, "operation.DRILLING", "Colour", value));
  // A null unit means that the parameter has none: the call must then return false and leave the
  // value empty.
  struct Unit
  {
    const char* parameter;
    const char* unit;
  } units[] = {{"DIAMETER", "Qiv.Length"}, {"TIP_ANGLE", "Qiv.Angle"}, {"NAME", nullptr}};
  for (const Unit& u : units)
  {
    SCOPED_TRACE(u.parameter);
    // The string still holds the previous answer; without clearing, NAME could show the angle's
    // unit.
    value.clear();
    EXPECT_EQ(
        view->getParameterAttribute(2, "feature.HOLE_ROUND_STRAIGHT", u.parameter, "Unit", value),
        u.unit != nullptr);
    EXPECT_EQ(value, u.unit ? u.unit : "");
  }

  // The machining rule library: the operation sets of the features' types, all without features.
  EXPECT_EQ(engine->getRecGenMachiningRuleLibrary()->getRules().size(), 1u);
  QivObjList<QivFbmFeature*> bosses;
  bosses.append(feature("BOSS_ROUND_STRAIGHT"));
  // No operation set is meant for this type, and the answer is an empty library rather than the
  // full one.
  EXPECT_TRUE(engine->getRecGenMachiningRuleLibrary(bosses)->getRules().empty());
  QivObjList<QivFbmFeature*> holes;
  holes.append(feature("HOLE_ROUND_STRAIGHT"));
  const auto rules = engine->getRecGenMachiningRuleLibrary(holes)->getRules();
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0]->name, "spot drill and drill");
}
