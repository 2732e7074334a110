#pragma once
// An engine as the program derives it, for tests: its own hooks around the core's, a rule engine
// of the test's choice, and the bundled knowledge loaded.

#include "ScriptedRecEngine.h"
#include "fbm/FbmEngine.h"
#include "fbm/FbmExchanger.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "sys/Debug.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vorn::FbmTest
{
using namespace Vorn::Mfg::Core;

inline const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";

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

class EngineTest : public ::testing::Test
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

  // A new feature of the bundled type with the member values given (not linked).
  QivFbmFeature* feature(const std::string& type, const std::map<std::string, double>& values = {})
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
} // namespace Vorn::FbmTest
