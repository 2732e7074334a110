// The editor's command creator and the dynamic customisation it makes: one command per name,
// owned and deleted by the creator; the customisation's engine of its own, started on the creation
// data through a temporary file that only the user can read and that goes with the command, and
// whose responses load into an engine again with the same classes.
#include "editor/Cam_TzoCommandCreator.h"
#include "editor/Cam_TzoCustomCommand.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Post.h"
#include "cam/Setup.h"
#include "cam/Templates.h"
#include "engine/Cam_FbmEngine.h"
#include "fbm/FbmObjectModel.h"
#include "fbm/FbmObjectRepository.h"
#include "fbm/QivClass.h"
#include "fbm/QivKnowledge.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Cfi.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace Vorn
{
namespace
{
namespace fs = std::filesystem;

const std::string kData = std::string(MF_TEST_DATA_DIR) + "/../../data";

// The entries of the host's temporary directory.
std::set<std::string> temporaryEntries()
{
  UString directory;
  EXPECT_EQ(CFI_ask_temporary_directory(directory), 0);
  // Only the directory's direct entries are taken, as full paths. A set lets a later snapshot be
  // compared whole, or have an earlier one subtracted to leave just what is new.
  std::set<std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory.str()))
    entries.insert(entry.path().string());
  return entries;
}

// Reads in binary so that comparisons with engine text see the exact bytes. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps the order of the reports, so comparing with an expected vector checks their number and
// sequence as well as their texts.
std::vector<std::string> reportTexts()
{
  std::vector<std::string> texts;
  for (const System::Assert::Report& report : System::Assert::Reports())
    texts.push_back(report.text);
  return texts;
}

// Gives each test a new session with one open part, the tool libraries and the template sets. The
// creator is one shared instance, so whatever a test leaves in it has to be released before the
// next test begins.
class EditorCommandCreator : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    SETUP_set_current_setup(nullptr);
    // Ends a session that an earlier test may have left, so that the start below begins anew.
    CAM_session_end();
    PART_create_part("editor", PART_millimetres);
    CAM_session* session = CAM_session_start();
    session->LoadLibraries(kData + "/cam");
    session->AskOptions()->LoadTemplateSets(kData + "/cam/templates");
    // Cleared last, so that messages from loading libraries and templates cannot be mistaken for
    // those of the test.
    System::Log::ClearAll();
    System::Assert::ClearReports();
  }
  void TearDown() override
  {
    // The creator goes first, while the session and object store its commands were made under
    // still exist.
    Cam::TzoCommandCreator::ReleaseInstance();
    // The checking level is global. Tests that raise it to 1 would otherwise change which
    // contracts report in later tests.
    MACH__checking_level = 0;
    System::Assert::ClearReports();
    CAM_session_end();
    OM::ResetSessionForTesting();
  }

  // The engine's base repository: a repository without content, as the editor starts from it.
  static UString baseRepository()
  {
    // Serialised anew on each call. The tests pass one result as creation data and compare the
    // temporary file with another, so the same empty model has to give the same text every time.
    return UString(QivDynObjectModel().saveKnowledgeLibraryToStr());
  }
};

TEST_F(EditorCommandCreator, OneCommandPerNameOwnedUntilDeleted)
{
  Cam::TzoCommandCreator* creator = Cam::TzoCommandCreator::GetInstance();
  EXPECT_EQ(Cam::TzoCommandCreator::GetInstance(), creator);
  for (const char* name : {"ZQ4TZO.GetOperationDescr", "ZQ4TZO.GetObjectDescr",
                           "ZQ4TZO.GetOperationParameters", "ZQ4TZO.GetObjectParameters",
                           "ZQ4TZO.SetOperationParameters", "ZQ4TZO.SetObjectParameters"})
  {
    SCOPED_TRACE(name);
    EXPECT_TRUE(creator->CreateCommand(UString(name), UString()));
    Cam::ITzoCommand* first = creator->GetCommand(UString(name));
    ASSERT_NE(first, nullptr);
    // A taken name is refused by the return value alone; the pointer already handed out must stay
    // valid, which the next check confirms.
    EXPECT_FALSE(creator->CreateCommand(UString(name), UString())) << "the name is taken";
    EXPECT_EQ(creator->GetCommand(UString(name)), first) << "the first command stays";
  }
  // A name outside the table stores nothing; the contract report only when checking.
  for (int level : {0, 1})
  {
    SCOPED_TRACE(level);
    MACH__checking_level = level;
    // Reports accumulate, so each pass starts from none. Level 0 then expects an empty list and
    // level 1 exactly one report, while the refusal itself is the same at both.
    System::Assert::ClearReports();
    EXPECT_FALSE(creator->CreateCommand(UString("ZQ4TZO.GetSomethingElse"), UString()));
    EXPECT_EQ(creator->GetCommand(UString("ZQ4TZO.GetSomethingElse")), nullptr);
    EXPECT_EQ(reportTexts(), level == 0
                                 ? std::vector<std::string>{}
                                 : std::vector<std::string>{
                                       "false\nCam::TzoCommandCreator::CreateCommand() - the given "
                                       "command type is not supported."});
  }
  EXPECT_EQ(creator->GetCommand(UString()), nullptr);
  EXPECT_FALSE(creator->DeleteCommand(UString("ZQ4TZO.GetSomethingElse")));
  EXPECT_TRUE(creator->DeleteCommand(UString("ZQ4TZO.GetObjectDescr")));
  EXPECT_EQ(creator->GetCommand(UString("ZQ4TZO.GetObjectDescr")), nullptr);
  EXPECT_FALSE(creator->DeleteCommand(UString("ZQ4TZO.GetObjectDescr")));
  // Released with its commands; a second release has nothing to release.
  EXPECT_TRUE(Cam::TzoCommandCreator::ReleaseInstance());
  EXPECT_FALSE(Cam::TzoCommandCreator::ReleaseInstance());
  // This name was created above and never deleted singly, so finding nothing under it shows that
  // the release removed the commands too.
  EXPECT_EQ(Cam::TzoCommandCreator::GetInstance()->GetCommand(UString("ZQ4TZO.GetOperationDescr")),
            nullptr)
      << "a new creator starts empty";
}

TEST_F(EditorCommandCreator, CustomisationResponsesLoadIntoAnEngineWithTheSameClasses)
{
  const std::unique_ptr<MOM_POST> post = MOM_POST::Load(MOM_POST_bundled_file());
  std::vector<std::string>        libraryClasses;
  {
    // The tool library's classes below its root, read from the library file itself.
    const std::string library = readFile(kData + "/cam/tool_library.xml");
    // The closing quote is part of the pattern, so only names made wholly of capitals and
    // underscores match. For instance, a class named MILL would be collected as tool.MILL.
    const std::regex  cls("<Class name=\"([A-Z_]+)\"");
    for (auto it = std::sregex_iterator(library.begin(), library.end(), cls);
         it != std::sregex_iterator(); ++it)
      libraryClasses.push_back("tool." + (*it)[1].str());
    ASSERT_GT(libraryClasses.size(), 2u);
    // Matches come in file order, so this relies on the root being the first class in the library.
    // The check above ensures that at least two classes remain to be looked for.
    libraryClasses.erase(libraryClasses.begin()); // the root
  }
  struct Case
  {
    const char*              request;
    std::vector<std::string> expected; // full class names the response must hold
  };
  std::vector<Case> cases = {{"<Customization type=\"UDE\"/>", {}},
                             {"<Customization type=\"Cutter\"/>", libraryClasses},
                             {"<Customization type=\"Cycle\"/>", {}}};
  // Index 0 must stay the UDE case. Event names pass through the same mapping to database names
  // that the class lookup needs, under the package ude.
  for (const MOM_POST::Definition& event : post->ask_events())
    cases[0].expected.push_back("ude." +
                                Mfg::Core::FbmObjectModel::mapName2DbName(event.name.str()));

  Cam::TzoCommandCreator* creator = Cam::TzoCommandCreator::GetInstance();
  const UString           name("ZQ4TZO.GetDynamicCustomization");
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.request);
    const std::set<std::string> before = temporaryEntries();
    // Each case makes its own command under the same name. That works only because the end of the
    // loop deletes it; a name still taken would make this creation fail.
    ASSERT_TRUE(creator->CreateCommand(name, baseRepository()));
    auto* command = dynamic_cast<Cam::TzoCustomCommand*>(creator->GetCommand(name));
    ASSERT_NE(command, nullptr);
    // The data sits in the one file the host reserved: no second name, the user's only.
    const fs::path        file = command->GetTemporaryFilePath().str();
    // Taken before the response is saved below, so the difference holds only what creating the
    // command added.
    std::set<std::string> made = temporaryEntries();
    for (const std::string& entry : before)
      made.erase(entry);
    EXPECT_EQ(made, std::set<std::string>{file.string()});
    // symlink_status does not follow links, so a link to a regular file would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    // The mask keeps the nine read, write and execute bits. Owner read (0400) plus owner write
    // (0200) gives 0600, with nothing for group or others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(file), baseRepository().str());

    EXPECT_TRUE(command->CanExecute(UString(c.request)));
    EXPECT_TRUE(command->Execute());
    const std::string response = command->GetResponse().str();

    // The response loads from a file into an engine started anew, and says the same again.
    const fs::path saved = fs::temp_directory_path() / "editor_customization.xml";
    // The unnamed stream closes at the end of the statement, so the whole response is on disk
    // before the engine loads it.
    std::ofstream(saved, std::ios::binary) << response;
    const std::unique_ptr<Cam::FbmEngine> engine = Cam::FbmEngine::create();
    try
    {
      // A refused load arrives as a thrown string. Catching it records the reason and lets the
      // loop go on to remove the file and delete the command.
      engine->getObjectRepository()->loadFromFile(saved.string(), false);
    }
    catch (const std::string& reason)
    {
      ADD_FAILURE() << reason;
    }
    EXPECT_EQ(engine->getObjectRepository()->saveToStr(), response);
    for (const std::string& cls : c.expected)
      EXPECT_NE(engine->getObjectModel()->getClass(cls), nullptr) << cls;
    if (std::string(c.request).find("Cycle") != std::string::npos)
    {
      // Each cycle of the post as a hole-making cycle class.
      const QivClass* cycleBase = engine->getObjectModel()->getClass("base.Cycle");
      ASSERT_NE(cycleBase, nullptr);
      for (const MOM_POST::Definition& cycle : post->ask_cycles())
      {
        const std::string simple = Mfg::Core::FbmObjectModel::mapName2DbName(cycle.name.str());
        bool              found  = false;
        // Cycles are matched by simple name and descent from base.Cycle, so the test does not
        // depend on the package they are placed in.
        for (const QivClass* cls : engine->getObjectModel()->getClasses())
          found = found || (cls->getSimpleName() == simple && cls->inherits(cycleBase));
        EXPECT_TRUE(found) << simple;
      }
    }
    fs::remove(saved);

    EXPECT_TRUE(creator->DeleteCommand(name));
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "the file goes with the command";
  }
  // A command the creator still holds when it goes takes its file with it.
  ASSERT_TRUE(creator->CreateCommand(name, baseRepository()));
  // The path is copied out first, because the command is deleted with the creator and its pointer
  // must not be used afterwards.
  const fs::path left =
      static_cast<Cam::TzoCustomCommand*>(creator->GetCommand(name))->GetTemporaryFilePath().str();
  EXPECT_TRUE(fs::exists(left));
  EXPECT_TRUE(Cam::TzoCommandCreator::ReleaseInstance());
  EXPECT_FALSE(fs::exists(fs::symlink_status(left)));
}

TEST_F(EditorCommandCreator, CustomisationRequestsMatchByteForByte)
{
  Cam::TzoCommandCreator* creator = Cam::TzoCommandCreator::GetInstance();
  const UString           name("ZQ4TZO.GetDynamicCustomization");
  ASSERT_TRUE(creator->CreateCommand(name, baseRepository()));
  Cam::ITzoCommand* command = creator->GetCommand(name);
  for (const char* good :
       {"<Customization type=\"Cutter\"/>", "<Customization type=\"Cycle\"/>",
        "<Customization type=\"Geometry\"/>", "<Customization type=\"Machine\"/>",
        "<Customization type=\"Material\"/>", "<Customization type=\"Operation\"/>",
        "<Customization type=\"UDE\"/>"})
    EXPECT_TRUE(command->CanExecute(UString(good))) << good;
  // At level 0 the refusals would leave no reports to compare.
  MACH__checking_level = 1;
  for (const char* bad :
       {"<Customization type=\"UDE\" />", "<Customization type=\"Ude\"/>",
        "<Customization type=\"UDE\"/> ", "<customization type=\"UDE\"/>",
        "<Customization type=\"Tool\"/>", "<Customization type=\"UDE\"></Customization>", ""})
  {
    SCOPED_TRACE(bad);
    // An accepted request comes first, so the refused one has to replace a remembered type. If it
    // did not, Execute would still run the UDE customisation.
    ASSERT_TRUE(command->CanExecute(UString("<Customization type=\"UDE\"/>")));
    System::Assert::ClearReports();
    EXPECT_FALSE(command->CanExecute(UString(bad))) << "the earlier request does not linger";
    EXPECT_FALSE(command->Execute());
    EXPECT_EQ(command->GetResponse().str(), "");
    // Exactly two reports, in call order: CanExecute refuses silently, then Execute and
    // GetResponse each report the unknown type.
    EXPECT_EQ(reportTexts(),
              (std::vector<std::string>{
                  "false\nVorn::Cam::TzoCustomCommand::Execute() - unknown customization type.",
                  "m_currentImportType != OTHER\nVorn::Cam::TzoCustomCommand::GetResponse() - "
                  "unknown customization type."}));
  }
}

TEST_F(EditorCommandCreator, CreationDataTheRepositoryRefusesLeavesNothing)
{
  const UString               good = baseRepository();
  // The first half of the text, with the length rounded down, breaks off before the document's
  // end, so it cannot be read as a complete repository.
  const UString               bad(good.str().substr(0, good.str().size() / 2));
  Cam::TzoCommandCreator*     creator = Cam::TzoCommandCreator::GetInstance();
  const UString               name("ZQ4TZO.GetDynamicCustomization");
  const std::set<std::string> before = temporaryEntries();
  EXPECT_FALSE(creator->CreateCommand(name, bad));
  EXPECT_EQ(creator->GetCommand(name), nullptr);
  EXPECT_EQ(temporaryEntries(), before) << "no temporary file left behind";
  EXPECT_NE(System::Log::DeveloperLogText().find("the customization data could not be loaded"),
            std::string::npos)
      << System::Log::DeveloperLogText();
  // Repeats the same name with whole data, which could not succeed if the failed attempt had kept
  // an entry. TearDown releases this command.
  EXPECT_TRUE(creator->CreateCommand(name, good)) << "the name was not taken";
}
} // namespace
} // namespace Vorn
