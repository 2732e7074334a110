// Reaching the recogniser from the object model: no recogniser, the engine's type tree through a
// registered recogniser, and the errors that mean "no recogniser in this session".
#include "foundation/Cam_FeatureRecognizerAccess.h"

#include "foundation/support/FakeFeatureRecognizer.h"
#include "sys/Error.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Vorn;
using namespace Vorn::Cam;
using CamTest::FakeFeatureRecognizer;

TEST(FeatureRecognizerAccessTest, WithoutRecognizerEveryTypeQueryAnswersNothing)
{
  ASSERT_EQ(GetFeatureRecognizer(), nullptr);
  EXPECT_EQ(GetFbmClassSimpleName("STEP1HOLE"), UString());
  EXPECT_FALSE(IsFbmFeatureTypeDerived("STEP1HOLE", "STEP1HOLE"));
  ExportFeatureSubGeometry(nullptr, {"STEP"}); // nothing to do, nothing raised
}

TEST(FeatureRecognizerAccessTest, TypeTreeQueriesGoThroughTheRegisteredRecognizer)
{
  FakeFeatureRecognizer fake;
  fake.Install();
  ASSERT_EQ(GetFeatureRecognizer(), &fake);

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

TEST(FeatureRecognizerAccessTest, FeatureNumbersContinueAfterTheSessionsLargest)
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

TEST(FeatureRecognizerAccessTest, SessionErrorsMeanNoRecognizerOthersPassOn)
{
  FakeFeatureRecognizer fake;
  fake.Install();
  for (int code : {3935001, 3935002, 3935013})
  {
    SCOPED_TRACE(code);
    FakeFeatureRecognizer::RaiseOnAccess(code);
    const int reported = Error::ReportedCount();
    EXPECT_EQ(GetFeatureRecognizer(), nullptr);
    EXPECT_EQ(Error::ReportedCount(), reported + 1);
  }
  FakeFeatureRecognizer::RaiseOnAccess(3935050);
  try
  {
    GetFeatureRecognizer();
    ADD_FAILURE() << "not raised";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), 3935050);
  }
  FakeFeatureRecognizer::RaiseOnAccess(0);
  EXPECT_EQ(GetFeatureRecognizer(), &fake);

  // A foreign exception reaches the caller as a host error.
  auto previous = FeatureRecognizerAccess::SetProvider(
      [](bool) -> IFeatureRecognizer* { throw std::runtime_error("engine start failed"); });
  try
  {
    GetFeatureRecognizer();
    ADD_FAILURE() << "not raised";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Error::kSevereErrorCode);
    EXPECT_NE(e.message().find("engine start failed"), std::string::npos);
  }
  FeatureRecognizerAccess::SetProvider(previous);
}
