#pragma once
// A CAM session whose work part's recogniser has started its knowledge engine over a knowledge
// library, so that a ProcessGeneration finds the engine's classes and rule libraries as the
// generator's does; the wrapper's output lines are kept for the test.

#include "process/Cam_ProcessGeneration.h"

#include "cam/CamSession.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/Cam_SubFeature.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Vorn::ProcessTest
{
inline const std::string kBundled = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";
inline const std::string kTestKnowledge =
    std::string(MF_TEST_DATA_DIR) + "/process/process_knowledge.xml";

inline std::vector<std::string>& Lines()
{
  static std::vector<std::string> lines;
  return lines;
}
inline void Collect(const char* line)
{
  Lines().emplace_back(line ? line : "");
}

class SessionFixture : public ::testing::Test
{
protected:
  // The knowledge library the session names; the recogniser's engine is started over it.
  virtual std::string Knowledge() const { return kTestKnowledge; }

  void SetUp() override
  {
    ::setenv("TELV_CAM_FEATURE_DATA_DIR", (kBundled + "/").c_str(), 1);
    System::EnvironmentVariable::ResetForTests();
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    Cam::RegisterSubFeatureSchema();
    OM::ResetSessionForTesting();
    Cam::RegisterFeatureRecognizerFactory();
    CAM_session_end();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(UString(Knowledge()));
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    Recognizer()->Initialize();
    Lines().clear();
  }
  void TearDown() override
  {
    m_generation.Terminate();
    CAM_session_end();
    OM::ResetSessionForTesting();
    ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
    System::EnvironmentVariable::ResetForTests();
  }

  static Cam::FeatureRecognizer* Recognizer()
  {
    return dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
  }

  // Loaded, started over the session's knowledge, verbosity 1 and the rule library selected.
  void Start(const char* rules, int count = 1)
  {
    ASSERT_TRUE(m_generation.LoadInterface());
    ASSERT_TRUE(m_generation.Init(Knowledge().c_str(), count, &Collect));
    m_generation.SetVerbosity(1);
    ASSERT_TRUE(m_generation.SelectRules({UString(rules)}));
    Lines().clear();
  }

  // A hole of the test knowledge, put in as the generator puts a feature in.
  void Hole(const char* name, double diameter, double depth, const char* label = "",
            Math::Vector3 direction = {0, 0, 1}, double top = 0)
  {
    ASSERT_TRUE(m_generation.CreateObject(2, name, UString("feature.PLAIN_HOLE")));
    ASSERT_TRUE(m_generation.LinkObjects(name, name));
    ASSERT_TRUE(m_generation.SetDoubleParameter(2, name, "DIAMETER", diameter));
    ASSERT_TRUE(m_generation.SetDoubleParameter(2, name, "DEPTH", depth));
    ASSERT_TRUE(m_generation.SetStringParameter(2, name, "LABEL", label));
    ASSERT_TRUE(m_generation.SetPosition(2, name, {0, 0, top}));
    ASSERT_TRUE(m_generation.SetOrientationD(2, name, direction));
  }

  // The drilling template of the test rules registered, then the run.
  void Compute()
  {
    ASSERT_TRUE(m_generation.RegisterOperationTemplate("hole_making/3", "DRILLING"));
    ASSERT_TRUE(m_generation.ComputeOperations()) << (Lines().empty() ? "" : Lines().back());
  }

  Cam::ProcessGeneration m_generation;
  tag_t                  m_part = NULL_TAG;
};
} // namespace Vorn::ProcessTest
