// Reaching the recogniser from the object model: no recogniser, the engine's type tree through a
// registered recogniser, and the errors that mean "no recogniser in this session".
#include "foundation/Cam_FeatureRecognizerAccess.h"

#include "cam/CamModuleRoot.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Vorn;
using namespace Vorn::Cam;
using CamTest::FakeFeatureRecognizer;

namespace
{
class FeatureRecognizerAccessTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    OM::ResetSessionForTesting();
    FakeFeatureRecognizer::MakeWorkPart();
  }
  void TearDown() override
  {
    CAM_module_root::SetRecognizerFactory(nullptr);
    OM::ResetSessionForTesting();
  }
};
} // namespace

TEST_F(FeatureRecognizerAccessTest, WithoutRecognizerEveryTypeQueryAnswersNothing)
{
  // No recogniser module: reported once per look-up, and no recogniser.
  const int reported = Error::ReportedCount();
  ASSERT_EQ(GetFeatureRecognizer(), nullptr);
  EXPECT_EQ(Error::ReportedCount(), reported + 1);
  EXPECT_EQ(GetFbmClassSimpleName("STEP1HOLE"), UString());
  EXPECT_FALSE(IsFbmFeatureTypeDerived("STEP1HOLE", "STEP1HOLE"));
  ExportFeatureSubGeometry(nullptr, {"STEP"}); // nothing to do, nothing raised
}

TEST_F(FeatureRecognizerAccessTest, TypeTreeQueriesGoThroughTheWorkPartsRecognizer)
{
  FakeFeatureRecognizer fake;
  fake.Install();
  IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  ASSERT_EQ(FakeFeatureRecognizer::Behind(recognizer), &fake);
  // The CAM module root of the work part keeps it.
  EXPECT_EQ(PART_ask_cam_module_root()->GetFeatureRecognizer(false), recognizer);
  EXPECT_EQ(GetFeatureRecognizer(), recognizer);

  struct Case
  {
    const char* type;
    const char* base;
    bool        derived;
  };
  const Case cases[] = {
      {"STEP3HOLE1", "STEP", true},
      {"STEP3HOLE1", "STEP1HOLE", true},
      {"STEP1HOLE", "STEP1HOLE", true},
      {"STEP1HOLE", "STEP3HOLE1", false},
      {"feature.STEP3HOLE1", "STEP", true},
      {"ZQHOLE", "STEP", false},
      {"STEP", "ZQHOLE", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.type) + " / " + c.base);
    EXPECT_EQ(IsFbmFeatureTypeDerived(c.type, c.base), c.derived);
  }

  // Walking up from any type ends with the empty string.
  std::vector<std::string> walk;
  for (UString t = "STEP3HOLE1"; !t.empty(); t = GetFbmClassSimpleName(t))
    walk.push_back(t.str());
  EXPECT_EQ(walk, (std::vector<std::string>{"STEP3HOLE1", "STEP1HOLE", "STEP"}));

  // A recogniser without a running engine answers like no recogniser.
  fake.engine = false;
  EXPECT_FALSE(IsFbmFeatureTypeDerived("STEP3HOLE1", "STEP"));
  EXPECT_EQ(GetFbmClassSimpleName("STEP1HOLE"), UString());
}

TEST_F(FeatureRecognizerAccessTest, FeatureNumbersContinueAfterTheSessionsLargest)
{
  FakeFeatureRecognizer fake;
  fake.Install();
  fake.sessionFeatureNames       = std::vector<UString>{"STEP_3", "ZQHOLE_12", "POCKET_A", "BOSS"};
  IFeatureRecognizer* recognizer = GetFeatureRecognizer();
  EXPECT_EQ(recognizer->GetMaxUsedFeatureID(), 13);
  EXPECT_EQ(recognizer->GetMaxUsedFeatureID(), 14);
  recognizer->SetMaxUsedFeatureID(40);
  EXPECT_EQ(recognizer->GetMaxUsedFeatureID(), 41);
}

TEST_F(FeatureRecognizerAccessTest, ModuleErrorsMeanNoRecognizerForeignExceptionsPassOn)
{
  // A recogniser module that fails to start.
  CAM_module_root::SetRecognizerFactory([](CAM_module_root*) -> CAM_module_recognizer*
                                        { ERROR_RAISE(3935050, "engine start failed"); });
  const int reported = Error::ReportedCount();
  EXPECT_EQ(GetFeatureRecognizer(), nullptr);
  EXPECT_EQ(Error::ReportedCount(), reported + 1);

  // Anything else thrown on the way reaches the caller as a host error.
  CAM_module_root::SetRecognizerFactory([](CAM_module_root*) -> CAM_module_recognizer*
                                        { throw std::runtime_error("out of licences"); });
  try
  {
    GetFeatureRecognizer();
    ADD_FAILURE() << "not raised";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Error::kSevereErrorCode);
    EXPECT_NE(e.message().find("out of licences"), std::string::npos);
  }

  // Without a work part there is no recogniser, and nothing to report.
  Part::Context::SetWorkPart(NULL_TAG);
  const int before = Error::ReportedCount();
  EXPECT_EQ(GetFeatureRecognizer(), nullptr);
  EXPECT_EQ(Error::ReportedCount(), before);
}
