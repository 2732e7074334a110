#include "fbm/FbmEngine.h"

#include "ScriptedRecEngine.h"
#include "TestFilters.h"
#include "fbm/FbmEngineOsUtils.h"
#include "fbm/FbmExchanger.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/FbmRecObjectExchanger.h"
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

namespace
{
const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";


// An exchanger that counts how often one is destroyed.
struct CountingExchanger : FbmExchanger
{
  CountingExchanger(FbmEngine* engine, int& deaths) : FbmExchanger(engine), m_deaths(deaths) {}
  ~CountingExchanger() override { ++m_deaths; }
  int& m_deaths;
};

// An engine as the program derives it: its own hooks around the core's, a rule engine of the
// test's choice.
class TestEngine : public FbmEngine
{
public:
  static std::unique_ptr<TestEngine> create(IRecAPI* rec, int* deaths = nullptr,
                                            bool useRecEngineLibrary = false)
  {
    std::unique_ptr<TestEngine> engine(new TestEngine(rec, deaths, useRecEngineLibrary));
    engine->_init();
    return engine;
  }
  std::vector<std::string> order;

protected:
  TestEngine(IRecAPI* rec, int* deathCount, bool useLibrary)
      : deaths(deathCount ? *deathCount : m_ownDeaths), m_rec(rec), m_useLibrary(useLibrary)
  {
  }
  int& deaths;
  void _initObjectStores() override
  {
    order.push_back("stores");
    FbmEngine::_initObjectStores();
  }
  void _initObjectExchangers() override
  {
    order.push_back("exchangers");
    setClassExchanger(new CountingExchanger(this, deaths));
    setObjectExchanger(new CountingExchanger(this, deaths));
    setBaseClassExchanger(new CountingExchanger(this, deaths));
    setBaseObjectExchanger(new CountingExchanger(this, deaths));
  }
  void _initUserAttrExchanger() override
  {
    order.push_back("user attributes");
    setUserAttrExchanger(new CountingExchanger(this, deaths));
  }
  IRecAPI* _openRecEngine() override
  {
    order.push_back("open rule engine");
    return m_useLibrary ? FbmEngine::_openRecEngine() : m_rec;
  }
  void _initRecObjectExchanger() override
  {
    order.push_back(std::string("rule-engine exchanger") + (_recEngine ? "" : " (none)"));
    FbmEngine::_initRecObjectExchanger();
  }
  void _initOsUtils() override
  {
    order.push_back("os utils");
    FbmEngine::_initOsUtils();
  }

private:
  int      m_ownDeaths = 0;
  IRecAPI* m_rec;
  bool     m_useLibrary;
};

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

class FbmEngineTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    System::Log::ClearAll();
    System::Debug::ResetForTests();
    engine = TestEngine::create(&rec);
    engine->setRepositoryBaseFilePath(kData + "/customization_base.xml");
    engine->loadRepository(kData + "/machining_knowledge.xml", StorageFormats::Xml, false);
    engine->loadToleranceDefaults(kData + "/feature_tolerances.xml", QivUnits::Metric);
    model = engine->getObjectModel();
  }

  // A feature of the bundled type with the member values given.
  QivFbmFeature* feature(const std::string& type, std::map<std::string, double> values)
  {
    const QivFbmFeatureType* cls = model->getDynModel().getFeatureType(type);
    EXPECT_NE(cls, nullptr) << type;
    auto* f = static_cast<QivFbmFeature*>(cls->createObject());
    f->setMemberDefaultValues();
    for (const auto& [name, value] : values)
      f->setMemberValue(name, new QivDouble(value, cls->getMember(name)->getType()));
    return f;
  }

  ScriptedRecEngine           rec;
  std::unique_ptr<TestEngine> engine;
  FbmObjectModel*             model = nullptr;
};
} // namespace

TEST(FbmEngineLifeTest, StartUpRunsTheHooksInOrderAndTheEngineFreesEachObjectOnce)
{
  ScriptedRecEngine rec;
  int               deaths = 0;
  auto              engine = TestEngine::create(&rec, &deaths);
  EXPECT_EQ(engine->order,
            (std::vector<std::string>{"stores", "exchangers", "user attributes", "open rule engine",
                                      "rule-engine exchanger", "os utils"}));
  EXPECT_NE(engine->getObjectModel(), nullptr);
  EXPECT_EQ(engine->getObjectRepository()->getModel(), engine->getObjectModel());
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
  EXPECT_FALSE(engine->getSettings().getBool(1));
  EXPECT_FALSE(engine->getSettings().getBool(5));

  engine.reset();
  EXPECT_EQ(deaths, 5) << "each exchanger deleted exactly once";
  EXPECT_EQ(rec.released, 0) << "a rule engine the engine did not open is not released by it";
}

TEST(FbmEngineLifeTest, WithoutTheRuleEngineLibraryTheEngineStartsWithoutRuleEngine)
{
  System::Debug::ResetForTests();
  auto engine = TestEngine::create(nullptr, nullptr, true);
  EXPECT_EQ(engine->getRecEngine(), nullptr);
  EXPECT_EQ(engine->getRecObjectExchanger(), nullptr);
  EXPECT_EQ(engine->order.back(), "os utils");
  EXPECT_EQ(engine->order[4], "rule-engine exchanger (none)");
}

TEST_F(FbmEngineTest, StoresReadTheBundledFilesAndKeepTheirContentWhenALoadFails)
{
  EXPECT_EQ(engine->getRepositoryBaseFilePath(), kData + "/customization_base.xml");
  EXPECT_NE(model->getClass("base.CutLevel"), nullptr);
  EXPECT_NE(model->getClass("feature.HOLE_ROUND_STRAIGHT"), nullptr);
  const std::string saved = engine->saveRepositoryToStr(StorageFormats::Xml);

  const fs::path dir = fs::temp_directory_path() / "engine_stores";
  fs::create_directories(dir);
  const std::string damaged = (dir / "damaged.xml").string();
  std::ofstream(damaged) << "<KnowledgeLibrary format=\"1\">\n  <Package name=\"feature\">\n";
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
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    try
    {
      c.load(*engine);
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
  engine->loadRepository(path, StorageFormats::Xml, false);
  EXPECT_EQ(engine->saveRepositoryToStr(StorageFormats::Xml), saved);
  fs::remove_all(dir);
}

TEST_F(FbmEngineTest, MessagesReachTheHostLogAndTraceFollowsTheDebugFlag)
{
  engine->logWarning(E_AlreadyDefinedClass, "feature", "DRILL_HOLE");
  engine->logError(E_UndefinedClassType, "Ncm", "NCM Type");
  engine->logTrace("hidden %d", 1);
  EXPECT_FALSE(engine->log(1));
  System::Debug::SetFlag("FBM_ENGINE_LOG", 1);
  EXPECT_TRUE(engine->log(1));
  EXPECT_FALSE(engine->log(2));
  engine->logTrace("shown %d", 2);
  EXPECT_EQ(System::Log::SystemLogText(),
            "FBM warning: Class 'feature.DRILL_HOLE' is already defined\n"
            "FBM error: Undefined class 'Ncm' of kind NCM Type\n"
            "FBM trace: shown 2\n");
}

TEST_F(FbmEngineTest, ProgressGoesToTheListenerOrElseToTheHostMeter)
{
  Cam::ProgressMeter meter(UString("Find"));
  engine->progressStart(3, false);
  engine->progressUpdate(1, false);
  engine->progressFinish();
  EXPECT_EQ(meter.Events(), (std::vector<std::string>{"start 3 steps", "advance 1", "end"}));

  Listener listener;
  engine->registerProgressListener(&listener);
  engine->progressStart(100, true);
  engine->progressUpdate(40, true);
  engine->progressStatus("faces");
  engine->progressFinish();
  EXPECT_EQ(listener.calls,
            (std::vector<std::string>{"start 100%", "update 40%", "status faces", "finish"}));
  EXPECT_EQ(meter.Events().size(), 3u) << "the listener takes the place of the meter";
}

TEST_F(FbmEngineTest, TheGeometryExchangerIsKeptForItsBodyAndReplacedForAnother)
{
  struct Geom : FbmGeomExchanger
  {
    explicit Geom(tag_t body) : m_body(body) {}
    tag_t getBody() const override { return m_body; }
    bool  holds(tag_t entity) const override { return entity / 100 == m_body / 100; }
    tag_t m_body;
  };
  EXPECT_FALSE(FbmGeomExchanger::GetFactory());
  engine->setGeomExchanger(101);
  EXPECT_EQ(engine->getGeomExchanger(), nullptr) << "no factory: none bound";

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
  engine->setGeomExchanger(102);
  EXPECT_EQ(engine->getGeomExchanger(), first);
  engine->setGeomExchanger(201);
  EXPECT_EQ(engine->getGeomExchanger()->getBody(), 200u);
  EXPECT_EQ(made, 2);
  FbmGeomExchanger::SetFactory(nullptr);
}
