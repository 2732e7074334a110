// The editor commands that ask the work part's knowledge engine, driven as the editor drives them
// (creator, CanExecute, Execute, GetResponse) on a drilling operation made from its template:
// which engine classes describe it or a named class, and its parameter values read, changed and
// found again after the part is saved and reloaded.
#include "editor/Cam_GetObjectDescrCommand.h"
#include "editor/Cam_GetSetObjectParametersCommand.h"
#include "editor/Cam_TzoCommandCreator.h"

#include "cam/CamModuleRoot.h"
#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/QivJSON.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_FeatureRecognizerAccess.h"
#include "foundation/support/FakeFeatureRecognizer.h"
#include "ncfeat/schema/NCFEAT_Schema.h"
#include "om/ObjectStore.h"
#include "part/Attribute.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "support/CamFixture.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Vorn
{
namespace
{
namespace fs = std::filesystem;

const std::string kData    = std::string(MF_TEST_DATA_DIR) + "/../../data";
const std::string kBundled = kData + "/fbm";

// Operation classes of the test's knowledge: the drilling template's class, and below an
// abstract root concrete classes at two depths, in this order.
const char* const kKnowledge = R"(<?xml version="1.0"?>
<KnowledgeLibrary format="1">
  <Package name="operation" revision="1">
    <Class name="EDITOR_ROOT" super="Fbm.Operation" abstract="true" />
    <Class name="REAMING" super="operation.EDITOR_ROOT" />
    <Class name="BORING" super="operation.EDITOR_ROOT" abstract="true" />
    <Class name="FINE_BORING" super="operation.BORING" />
    <Class name="BACK_BORING" super="operation.BORING" />
    <Class name="COUNTERSINKING" super="operation.EDITOR_ROOT" />
  </Package>
  <Package name="hole_making" revision="1">
    <Class name="DRILLING" super="operation.EDITOR_ROOT" nice="Drilling" />
  </Package>
</KnowledgeLibrary>
)";

std::string dbName(const PARAM& object, int index)
{
  return Mfg::Core::FbmObjectModel::mapName2DbName(object.ask_descriptor(index)->name);
}

class EditorEngineCommands : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ::setenv("TELV_CAM_FEATURE_DATA_DIR", (kBundled + "/").c_str(), 1);
    System::EnvironmentVariable::ResetForTests();
    RegisterNCFEATSchema();
    RegisterNCFEAT_LISTSchema();
    Cam::RegisterAttributeClasses();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    Cam::RegisterFeatureRecognizerFactory();
    CAM_session_end();
    m_knowledge = fs::temp_directory_path() / "editor_knowledge.xml";
    std::ofstream(m_knowledge) << kKnowledge;
    CAM_session* session = CAM_session_start();
    session->AskMachiningKnowledge()->SetSourceFilePath(UString(m_knowledge.string()));
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    m_part = CamTest::FakeFeatureRecognizer::MakeWorkPart();
    Vorn::Test::CamSetupSpec spec;
    spec.groups           = {{"PROGRAM", "NCTASK", "", {}}};
    m_cam                 = Vorn::Test::BuildCamContext(spec, m_part);
    const PARAM* drilling = session->AskOptions()->FindTemplate(
        UString("hole_making"), UString("DRILLING"), OPR::ThisClassId);
    ASSERT_NE(drilling, nullptr);
    m_operation = static_cast<OPR*>(drilling->create_dup("DRILLING"));
    m_operation->init_from_template("hole_making", "DRILLING", drilling);
    m_operation->init_template_data(drilling);
    ASSERT_TRUE(
        m_cam.setup->AddOperation(m_operation, m_cam.Group("PROGRAM"), nullptr, nullptr, nullptr));
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    Cam::TzoCommandCreator::ReleaseInstance();
    MACH__checking_level = 0;
    System::Assert::ClearReports();
    CAM_session_end();
    OM::ResetSessionForTesting();
    ::unsetenv("TELV_CAM_FEATURE_DATA_DIR");
    System::EnvironmentVariable::ResetForTests();
    fs::remove(m_knowledge);
  }

  // The work part's recogniser with its engine started, as the host does before the editor asks.
  void startEngine()
  {
    auto* recognizer = dynamic_cast<Cam::FeatureRecognizer*>(Cam::GetFeatureRecognizer());
    ASSERT_NE(recognizer, nullptr);
    recognizer->Initialize();
    ASSERT_TRUE(recognizer->HasEngine());
  }

  struct Run
  {
    bool        canExecute = false;
    bool        executed   = false;
    std::string response;
  };
  // One request as the editor runs it: the command made (once) by name, then asked.
  static Run run(const char* name, const std::string& request)
  {
    Cam::TzoCommandCreator* creator = Cam::TzoCommandCreator::GetInstance();
    if (!creator->GetCommand(UString(name)))
    {
      EXPECT_TRUE(creator->CreateCommand(UString(name), UString()));
    }
    Cam::ITzoCommand* command = creator->GetCommand(UString(name));
    Run               result;
    result.canExecute = command->CanExecute(UString(request));
    if (result.canExecute)
      result.executed = command->Execute();
    result.response = command->GetResponse().str();
    return result;
  }

  fs::path               m_knowledge;
  tag_t                  m_part      = NULL_TAG;
  OPR*                   m_operation = nullptr;
  Vorn::Test::CamContext m_cam;
};

TEST_F(EditorEngineCommands, DescriptionsOfClassesAndOfTheOperation)
{
  startEngine();
  struct Case
  {
    const char* request;
    bool        executed;
    const char* response;
  };
  const Case cases[] = {
      // Concrete classes at every depth below the abstract root, as the engine lists them.
      {R"({"class": "operation.EDITOR_ROOT"})", true,
       R"(["operation.REAMING","operation.FINE_BORING","operation.BACK_BORING",)"
       R"("operation.COUNTERSINKING","hole_making.DRILLING"])"},
      {R"({"class": "operation.BORING"})", true,
       R"(["operation.FINE_BORING","operation.BACK_BORING"])"},
      {R"({"class": "operation.REAMING"})", true, R"(["operation.REAMING"])"},
      {R"({"class": "operation.NO_SUCH_CLASS"})", false, "[]"},
      // The operation's class comes from its template; the name wins over a class given too.
      {R"({"operation": "DRILLING"})", true, R"(["hole_making.DRILLING"])"},
      {R"({"operation": "DRILLING", "class": "operation.REAMING"})", true,
       R"(["hole_making.DRILLING"])"},
      {R"({"type": 100, "subtype": 10, "object": "DRILLING"})", true,
       R"(["hole_making.DRILLING"])"},
  };
  for (const char* name : {"ZQ4TZO.GetOperationDescr", "ZQ4TZO.GetObjectDescr"})
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(name) + " " + c.request);
      const Run r = run(name, c.request);
      EXPECT_TRUE(r.canExecute);
      EXPECT_EQ(r.executed, c.executed);
      EXPECT_EQ(r.response, c.response);
    }
}

TEST_F(EditorEngineCommands, ParametersChangedByTheEditorAreThereAfterSaveAndReload)
{
  startEngine();
  const std::string wallStock = dbName(*m_operation, 1004);
  const std::string mode      = dbName(*m_operation, 264);
  const std::string tracking  = dbName(*m_operation, 7479);
  EXPECT_EQ(wallStock, "Wall_Stock");

  // Get with an empty map: every carried parameter that has a value, in the engine's JSON form.
  const Run all = run("ZQ4TZO.GetOperationParameters", R"({"operation": "DRILLING",
                                                           "parameters": {}})");
  ASSERT_TRUE(all.executed);
  QivLinked   values(QivJSONReader::fromJSON(all.response, QivObjectMapClass::getInstance()));
  const auto* map = static_cast<const QivObjectMap*>(values.get());
  ASSERT_NE(map->getValue(mode), nullptr);
  EXPECT_EQ(static_cast<const QivInteger*>(map->getValue(mode))->getValue(), 1);
  EXPECT_EQ(static_cast<const QivString*>(map->getValue(tracking))->getValue().str(),
            "SYS_CL_SHOULDER");
  EXPECT_EQ(map->getValue(dbName(*m_operation, 1001)), nullptr) << "unset in the template";

  // Set one value back changed, as the editor does; a whole number goes into a double.
  const std::string set = R"({"operation": "DRILLING", "parameters": {")" + wallStock +
                          R"(": 0.25, ")" + mode + R"(": 0}})";
  const Run written = run("ZQ4TZO.SetOperationParameters", set);
  EXPECT_TRUE(written.executed);
  EXPECT_DOUBLE_EQ(m_operation->ask_double_value(1004), 0.25);

  // Refused as a whole: a text for a number, a name the operation lacks.
  for (const std::string& refused :
       {R"({")" + mode + R"(": 7, ")" + wallStock + R"(": "thick"})",
        R"({")" + mode + R"(": 7, "No_Such_Parameter": 1})", R"({")" + mode + R"(": 1.5})"})
  {
    SCOPED_TRACE(refused);
    const Run r =
        run("ZQ4TZO.SetObjectParameters",
            R"({"type": 100, "subtype": 10, "object": "DRILLING", "parameters": )" + refused + "}");
    EXPECT_TRUE(r.canExecute);
    EXPECT_FALSE(r.executed);
    EXPECT_EQ(m_operation->ask_int_value(264), 0) << "nothing written";
    EXPECT_DOUBLE_EQ(m_operation->ask_double_value(1004), 0.25);
  }

  const fs::path file = fs::temp_directory_path() / "editor_parameters.prt";
  PartFile::Save(m_part, file.string());
  Cam::TzoCommandCreator::ReleaseInstance();
  OM::ResetSessionForTesting();
  const tag_t reloaded = PartFile::Load(file.string());
  Part::Context::SetWorkPart(reloaded);
  startEngine();
  const Run back =
      run("ZQ4TZO.GetOperationParameters", R"({"operation": "DRILLING", "parameters": {")" +
                                               wallStock + R"(": 0, ")" + mode + R"(": 5}})");
  EXPECT_TRUE(back.executed);
  QivLinked   backValues(QivJSONReader::fromJSON(back.response, QivObjectMapClass::getInstance()));
  const auto* backMap = static_cast<const QivObjectMap*>(backValues.get());
  EXPECT_EQ(backMap->getValues().size(), 2u) << "only the names asked for";
  EXPECT_DOUBLE_EQ(static_cast<const QivDouble*>(backMap->getValue(wallStock))->getValue(), 0.25);
  EXPECT_EQ(static_cast<const QivInteger*>(backMap->getValue(mode))->getValue(), 0);
  fs::remove(file);
}

TEST_F(EditorEngineCommands, RequestsThatNameNothingCannotExecuteAndGiveNoResponse)
{
  startEngine();
  struct Case
  {
    const char* request;
    bool        logged; // the reader's fault in the developer log
  };
  const Case cases[] = {
      {"[1, 2]", true},
      {"not json", true},
      {R"({"operation": )", true},
      {R"({"type": 0, "object": "DRILLING"})", false},
      {R"({"type": 100, "subtype": 10})", false},
      {R"({"object": "DRILLING"})", false},
      {R"({"operation": "NO_SUCH_OPERATION", "parameters": {}})", false},
      {R"({"type": 100, "subtype": 11, "object": "DRILLING", "parameters": {}})", false},
  };
  for (const char* name :
       {"ZQ4TZO.GetObjectDescr", "ZQ4TZO.GetObjectParameters", "ZQ4TZO.SetObjectParameters"})
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(name) + " " + c.request);
      System::Log::ClearDeveloperLog();
      const Run r = run(name, c.request);
      EXPECT_FALSE(r.canExecute);
      EXPECT_EQ(r.response, "");
      EXPECT_EQ(System::Log::DeveloperLogText().find("the request is no JSON object") !=
                    std::string::npos,
                c.logged)
          << System::Log::DeveloperLogText();
    }
  // A parameter command without "parameters" finds the operation but has nothing to carry:
  // Execute reports its contract and touches nothing, the response stays empty.
  MACH__checking_level = 1;
  const Run bare       = run("ZQ4TZO.GetOperationParameters", R"({"operation": "DRILLING"})");
  EXPECT_TRUE(bare.canExecute);
  EXPECT_FALSE(bare.executed);
  EXPECT_EQ(bare.response, "");
  ASSERT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_EQ(System::Assert::Reports()[0].text, "_parameterValues != NULL");
  // An earlier request's values do not carry over to a request without any.
  EXPECT_TRUE(run("ZQ4TZO.GetOperationParameters", R"({"operation": "DRILLING", "parameters": {}})")
                  .executed);
  EXPECT_EQ(run("ZQ4TZO.GetOperationParameters", R"({"operation": "DRILLING"})").response, "");
}

TEST_F(EditorEngineCommands, WithoutAnEngineNothingExecutes)
{
  // The recogniser exists but was never started: it has no engine.
  const std::pair<const char*, const char*> commands[] = {
      {"ZQ4TZO.GetObjectDescr", "GetObjectDescrCommand"},
      {"ZQ4TZO.GetObjectParameters", "GetSetObjectParametersCommand"},
  };
  for (const auto& [name, className] : commands)
  {
    SCOPED_TRACE(name);
    System::Log::ClearDeveloperLog();
    const Run r = run(name, R"({"operation": "DRILLING", "parameters": {}})");
    EXPECT_FALSE(r.canExecute);
    EXPECT_EQ(r.response, "");
    EXPECT_EQ(System::Log::DeveloperLogText(),
              std::string("Vorn::Cam::") + className + "::CanExecute() - FbmEngine not found\n");
  }
  // Execute without a request holds nothing: contract reports at checking level 1, false.
  MACH__checking_level = 1;
  Cam::GetObjectDescrCommand description;
  EXPECT_FALSE(description.Execute());
  EXPECT_EQ(description.GetResponse().str(), "");
  Cam::GetSetObjectParametersCommand parameters(Cam::GetSetObjectParametersCommand::Set);
  EXPECT_FALSE(parameters.Execute());
  EXPECT_EQ(parameters.GetResponse().str(), "");
  std::vector<std::string> texts;
  for (const System::Assert::Report& report : System::Assert::Reports())
    texts.push_back(report.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"(_zqObject != NULL_TAG) || !_fbmClassName.empty()",
                                             "_zqObject != NULL_TAG", "_parameterValues != NULL"}));
}
} // namespace
} // namespace Vorn
