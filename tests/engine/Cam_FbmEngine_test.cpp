// The program's engine started from the installed kit: its stores, exchangers and hooks, the typed
// class look-ups, the tolerance defaults, data-file location and the step-over table.
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmStepOverTable.h"

#include "cam/CamSession.h"
#include "cam/CamTestSession.h"
#include "cam/MachiningKnowledge.h"

#include "fbm/QivFbm.h"
#include "fbm/QivKnowledge.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "sys/Assert.h"
#include "sys/Cfi.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/SearchServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace Vorn;
namespace fs = std::filesystem;

namespace
{
// Bundled data two levels above the test data directory. Tests that save, cut or remove a
// knowledge library do so on a copy in a fresh folder, so this tree stays as it is.
const std::string kBundled = std::string(MF_TEST_DATA_DIR) + "/../../data/fbm";

// Sets (null: unsets) a variable for one test and forgets the host's readings both ways.
class ScopedVariable
{
public:
  ScopedVariable(const char* name, const char* value) : m_name(name)
  {
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned. An empty optional means the variable was not set, which the destructor must tell
    // apart from a variable set to an empty string.
    if (const char* old = std::getenv(name))
      m_old = old;
    // Only a null pointer unsets. An empty string would still define the variable, with an empty
    // value.
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
    System::EnvironmentVariable::ResetForTests();
  }
  ~ScopedVariable()
  {
    // Restoring ends with the same reset as the constructor, otherwise a reading taken during the
    // test could outlive the variable's temporary value.
    m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name);
    System::EnvironmentVariable::ResetForTests();
  }

private:
  // Held as a pointer, not a copy, and used again in the destructor, so the name must outlive the
  // object; the tests pass string literals. The value is needed only during construction and may
  // be shorter-lived.
  const char*                m_name;
  std::optional<std::string> m_old;
};

// The path depends on the name alone, so remains of an earlier run are deleted first, and two
// tests that could run at the same time need different names. The folder is left behind after the
// test.
fs::path freshDir(const std::string& name)
{
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void write(const fs::path& path, const std::string& text)
{
  // An ofstream does not create folders, so the parents are made first. The stream is a temporary
  // that closes at the end of its statement, so the file is complete when the function returns.
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Turns a thrown engine error into its code so that it can be compared; 0 stands for no error. The
// message is written only when an Error::Exception is caught, so after a success it keeps its
// earlier text. Exceptions of other types pass through and fail the test.
int codeOf(const std::function<void()>& action, std::string* message = nullptr)
{
  try
  {
    action();
  }
  catch (const Error::Exception& e)
  {
    if (message)
      *message = e.message();
    return e.code();
  }
  return 0;
}
} // namespace

TEST(CamFbmEngine, StartsFromTheKitWithItsOwnStoresExchangersAndHooks)
{
  const auto engine = Cam::FbmEngine::create();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->getSettings().getInt(1), 1);
  EXPECT_TRUE(engine->getSettings().getBool(4));

  ASSERT_NE(engine->getObjectModel(), nullptr);
  ASSERT_NE(engine->getObjectRepository(), nullptr);
  // The repository must work on the very model the engine hands out, since classes looked up in
  // one are used with the other.
  EXPECT_EQ(engine->getObjectRepository()->getModel(), engine->getObjectModel());
  ASSERT_NE(engine->getOsUtils(), nullptr);
  EXPECT_EQ(engine->getOsUtils()->getEngine(), engine.get());

  const std::vector<Cam::FbmExchanger*> exchangers = {
      engine->getClassExchanger(), engine->getObjectExchanger(), engine->getBaseClassExchanger(),
      engine->getBaseObjectExchanger()};
  // Comparing each exchanger with those before it covers every pair once: four exchangers give six
  // comparisons. It shows that the base exchangers are objects of their own, not the same ones
  // returned under a second getter.
  for (std::size_t i = 0; i < exchangers.size(); ++i)
  {
    ASSERT_NE(exchangers[i], nullptr) << i;
    EXPECT_EQ(exchangers[i]->getCamEngine(), engine.get()) << i;
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_NE(exchangers[i], exchangers[j]) << i << " " << j;
  }
  // The class exchanger is also reachable through the more general getEngine, which has to lead to
  // the same engine as getCamEngine.
  EXPECT_EQ(engine->getClassExchanger()->getEngine(), engine.get());

  const std::string kit = System::SearchServices::LocateKitDirectory("telv", false, true);
  // The build's copy of the bundled kit, beside the host's libraries.
  EXPECT_EQ(fs::path(kit).filename(), "fbm");
  EXPECT_TRUE(fs::exists(kit + "/customization_base.xml"));
  EXPECT_EQ(engine->getRepositoryBaseFilePath(), kit + "/customization_base.xml");
}

TEST(CamFbmEngine, AMissingOrBrokenKitIsTheInstallErrorOfItsName)
{
  const fs::path dir    = freshDir("cam_fbm_engine_kit");
  const fs::path broken = dir / "broken";
  // The root element is opened and never closed, so the file exists but is not well-formed XML.
  // This tests a failure in reading, while the absent folder tests a failure in finding.
  write(broken / "customization_base.xml", "<CustomizationBase format=\"1\">");
  for (const fs::path& kit : {dir / "absent", broken})
  {
    // Declared inside the loop, so the variable is restored after each kit and before the next one
    // is set.
    ScopedVariable named("TELV_KIT_DIR", kit.c_str());
    std::string    message;
    EXPECT_EQ(codeOf([] { Cam::FbmEngine::create(); }, &message), System::kInstallErrorCode) << kit;
    EXPECT_NE(message.find("\"telv\""), std::string::npos) << message;
  }
}

TEST(CamFbmEngine, ClassLookUpsFindTheKitsClassesAndNullWithoutThem)
{
  using Model = Cam::FbmObjectModel;
  // One row per typed look-up. The same rows run twice, against the bundled kit and against a kit
  // without classes, so a new getter needs only one row to get both checks.
  struct Row
  {
    const QivClass* (*lookUp)(const Model&);
    const char* name;
    bool        fromBase; // defined by the customisation base, not the engine library
  };
  // Each lambda spells out its return type because a getter may return a more derived pointer, and
  // a lambda converts to the lookUp function pointer only if the return type matches exactly.
  const Row rows[] = {
      {[](const Model& m) -> const QivClass* { return m.getCutLevelType(); }, "CutLevel", true},
      {[](const Model& m) -> const QivClass* { return m.getCycleType(); }, "Cycle", true},
      {[](const Model& m) -> const QivClass* { return m.getHoleDrillingCycleType(); },
       "HoleDrillingCycle", true},
      {[](const Model& m) -> const QivClass* { return m.getHoleMakingCycleType(); },
       "HoleMakingCycle", true},
      {[](const Model& m) -> const QivClass* { return m.getDqType(); },
       "DQ_CuttingOperationPrototype", true},
      {[](const Model& m) -> const QivClass* { return m.getNcGeomType(); }, "NCGEOM", true},
      {[](const Model& m) -> const QivClass* { return m.getNcmType(); }, "NCMBase", true},
      {[](const Model& m) -> const QivClass* { return m.getStepoverType(); }, "Stepover", true},
      {[](const Model& m) -> const QivClass* { return m.getSubOpType(); }, "SubOp", true},
      {[](const Model& m) -> const QivClass* { return m.getUdeType(); }, "UDEBase", true},
      {[](const Model& m) -> const QivClass* { return m.enumBoolean(); }, "Option", true},
      {[](const Model& m) -> const QivClass* { return m.getFeatureGroupType(); },
       QivFbmObjectModel::FeatureGroupTypeName, false},
      {[](const Model& m) -> const QivClass* { return m.getGeometryGroupType(); },
       QivFbmObjectModel::GeometryGroupTypeName, false},
      {[](const Model& m) -> const QivClass* { return m.getGroupType(); },
       QivFbmObjectModel::GroupTypeName, false},
      {[](const Model& m) -> const QivClass* { return m.getMethodGroupType(); },
       QivFbmObjectModel::MethodGroupTypeName, false},
      {[](const Model& m) -> const QivClass* { return m.getProgramGroupType(); },
       QivFbmObjectModel::ProgramGroupTypeName, false},
      {[](const Model& m) -> const QivClass* { return m.getSetupType(); },
       QivFbmObjectModel::SetupTypeName, false},
      {[](const Model& m) -> const QivClass* { return m.getToolGroupType(); },
       QivFbmObjectModel::ToolGroupTypeName, false},
  };

  const auto bundled = Cam::FbmEngine::create();
  for (const Row& row : rows)
  {
    const QivClass* cls = row.lookUp(*bundled->getObjectModel());
    ASSERT_NE(cls, nullptr) << row.name;
    // Classes from the customisation base are compared by simple name, leaving out their package;
    // those of the engine library are compared by the full name, which is what the
    // QivFbmObjectModel constants hold.
    EXPECT_EQ(row.fromBase ? cls->getSimpleName() : cls->getName(), row.name);
  }
  // Defined only when the base class exchanger adds it to the session.
  EXPECT_EQ(bundled->getObjectModel()->enumDataSource(), nullptr);

  const fs::path bare = freshDir("cam_fbm_engine_bare_kit");
  // Well-formed but empty, unlike the broken kit of the test above: the engine starts, it just has
  // no classes from the base.
  write(bare / "customization_base.xml",
        "<?xml version=\"1.0\"?>\n<CustomizationBase format=\"1\" />\n");
  ScopedVariable named("TELV_KIT_DIR", bare.c_str());
  const auto     without = Cam::FbmEngine::create();
  // The equality checks both directions at once. CutLevel has fromBase true and must be null here,
  // while the setup type has it false and must still be found.
  for (const Row& row : rows)
    EXPECT_EQ(row.lookUp(*without->getObjectModel()) == nullptr, row.fromBase) << row.name;
}

TEST(CamFbmEngine, ToleranceDefaultsLoadMetricThenEnglish)
{
  using Units       = Mfg::Core::QivUnits;
  using Systems     = QivFeatureTolerances::UnitSystem;
  // Two choices are made here: units picks one of the model's default sets, and system picks the
  // unit system read within that set.
  const auto length = [](const Cam::FbmEngine& engine, Units units, Systems system)
  { return engine.getObjectModel()->getToleranceDefaults(units).getTolerance(system, "Length"); };
  {
    ScopedVariable data("TELV_CAM_FEATURE_DATA_DIR", kBundled.c_str());
    const auto     engine = Cam::FbmEngine::create();
    engine->loadToleranceDefaults();
    EXPECT_EQ(length(*engine, Units::Metric, Systems::Metric), 0.001);
    EXPECT_EQ(length(*engine, Units::English, Systems::English), 4e-05);
  }
  {
    // With only the metric file present, the load gets through its first half and fails on the
    // second. This is what makes the order of the two visible.
    const fs::path dir = freshDir("cam_fbm_engine_metric_only");
    fs::create_directories(dir / "metric");
    fs::copy_file(kBundled + "/metric/feature_tolerances.xml",
                  dir / "metric/feature_tolerances.xml");
    ScopedVariable data("TELV_CAM_FEATURE_DATA_DIR", dir.c_str());
    const auto     engine = Cam::FbmEngine::create();
    std::string    message;
    EXPECT_EQ(codeOf([&] { engine->loadToleranceDefaults(); }, &message), 3935006);
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test. The other message checks in this file use the same form.
    EXPECT_EQ(message.rfind("Can't open file; reason: ", 0), 0u) << message;
    EXPECT_NE(message.find("english/feature_tolerances.xml"), std::string::npos) << message;
    // The failed English load does not undo the metric one: the values already read stay in the
    // model.
    EXPECT_EQ(length(*engine, Units::Metric, Systems::Metric), 0.001);
  }
  {
    ScopedVariable data("TELV_CAM_FEATURE_DATA_DIR", nullptr);
    const auto     engine = Cam::FbmEngine::create();
    // The checking level is a global, so it is saved here and put back after the call. At level 1
    // the missing directory is expected to leave an assertion report in addition to the error.
    const int      level  = MACH__checking_level;
    MACH__checking_level  = 1;
    // Reports gather across calls, so the list is emptied first; otherwise the count of one below
    // could include older entries.
    System::Assert::ClearReports();
    EXPECT_EQ(codeOf([&] { engine->loadToleranceDefaults(); }), 3935006);
    // Restored before the ASSERT below, because a failing ASSERT leaves the test function at once
    // and would skip it.
    MACH__checking_level = level;
    const auto reports   = System::Assert::Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].text.find("envRootDir.IsSet()"), std::string::npos) << reports[0].text;
  }
}

TEST(CamFbmEngine, HooksAddTheAuxiliaryFolderAndLocateOnlyExistingFilesBelowTheDirectory)
{
  const fs::path dir = freshDir("cam_fbm_engine_locate");
  write(dir / "metric/feature_tolerances.xml", "x");
  fs::create_directories(dir / "folder");
  std::size_t own = 0;
  {
    ScopedVariable aux("TELV_CAM_AUXILIARY_DIR", nullptr);
    // The number of directories without the variable is measured rather than written down, so the
    // test holds whatever list the engine sets up by itself.
    own = Cam::FbmEngine::create()->getOsUtils()->getDirectories().size();
  }
  ScopedVariable aux("TELV_CAM_AUXILIARY_DIR", dir.c_str());
  // Two engines are started in turn to show that the folder is added once per engine. If the list
  // carried over, the second round would see own + 2 entries.
  for (int round = 0; round < 2; ++round)
  {
    const auto  engine = Cam::FbmEngine::create();
    const auto& dirs   = engine->getOsUtils()->getDirectories();
    ASSERT_EQ(dirs.size(), own + 1);
    // The auxiliary folder comes last, after the engine's own directories.
    EXPECT_EQ(dirs.back(), dir.string());
  }

  const auto engine  = Cam::FbmEngine::create();
  auto*      osUtils = engine->getOsUtils();
  // The directory is given with a trailing slash here and without one below; the result must
  // contain a single separator.
  EXPECT_EQ(osUtils->fileLocate(dir.string() + "/", "metric/feature_tolerances.xml"),
            dir.string() + "/metric/feature_tolerances.xml");
  // Each name is refused with an empty string, not an error: a missing file, a folder, an empty
  // name, a step upwards and an absolute path. The name with metric/../metric leads to a file that
  // does exist, so it is the parent step itself that is refused.
  for (const char* name : {"english/feature_tolerances.xml", "folder", "", "../x",
                           "metric/../metric/feature_tolerances.xml", "/etc/hostname"})
    EXPECT_EQ(osUtils->fileLocate(dir.string(), name), "") << name;
  EXPECT_EQ(osUtils->fileLocate("", "metric/feature_tolerances.xml"), "");
}

TEST(CamFbmStepOverTable, TranslatesBetweenHostValuesAndEngineClasses)
{
  using Cam::StepOver::ToEngine;
  using Cam::StepOver::ToHost;
  using Pair = std::optional<std::pair<int, int>>;
  // ToHost takes an engine class name and gives a pair of host numbers; ToEngine goes from a
  // family name and a host value to the class name.
  EXPECT_EQ(ToHost("NoneTurningFinish"), Pair({2931, 0}));
  EXPECT_EQ(ToEngine("StepoverTurningFinish", 0, false), "ConstantDepthTurningFinish");
  EXPECT_EQ(ToHost("MultipleSurfaceContour"), Pair({270, 3}));
  // In this family value 3 stands for two classes, and the last argument decides: false gives the
  // variable average, true the multiple one. From the engine's side both names remain distinct.
  EXPECT_EQ(ToEngine("StepoverSurfaceContour", 3, false), "VariableAverageSurfaceContour");
  EXPECT_EQ(ToEngine("StepoverSurfaceContour", 3, true), "MultipleSurfaceContour");
  // A value the family does not list, a family that does not exist and a class name without a host
  // pair all give an empty optional, so callers have to test the result before using it.
  EXPECT_EQ(ToEngine("RadialStepoverCylinderMill", 6, false), std::nullopt);
  EXPECT_EQ(ToEngine("NoSuchFamily", 1, false), std::nullopt);
  EXPECT_EQ(ToHost("NumberOfTeeth"), Pair({7236, 1}));
  EXPECT_EQ(ToHost("RadialStepoverPlanarMill"), std::nullopt);

  // Every class is listed once, so the way back from the engine is never ambiguous.
  std::set<std::string> names;
  // insert reports false in second when the name is already in the set, so a class listed in two
  // families, or twice in one, fails here with its name.
  for (const auto& family : Cam::StepOver::Table())
    for (const auto& kind : family.kinds)
      EXPECT_TRUE(names.insert(kind.className).second) << kind.className;
  // The number of families is pinned, so adding or removing one means changing this line as well.
  EXPECT_EQ(Cam::StepOver::Table().size(), 14u);
  EXPECT_EQ(Cam::StepOver::MemberNames().front(), "Stepover");
}

namespace
{
// A CAM session for one test, naming the knowledge library at path (empty: none).
class ScopedCamSession
{
public:
  explicit ScopedCamSession(const std::string& path)
  {
    // Any session left by an earlier test is ended first, so that its knowledge path and save
    // confirmation cannot reach this one.
    CAM_session_end();
    CAM_session_start()->AskMachiningKnowledge()->SetSourceFilePath(UString(path));
  }
  ~ScopedCamSession() { CAM_session_end(); }
  // Asks for the current session on each call, so a test can change the library path while its
  // engine is running. The reference must not be kept beyond the end of the session.
  Cam::MachiningKnowledge& knowledge()
  {
    return *CAM_session_ask_current()->AskMachiningKnowledge();
  }
};

// Reads the whole file as text. A file that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& path)
{
  std::ifstream      in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
} // namespace

TEST(CamFbmEngine, KnowledgeLoadsFromTheSessionsLibraryAsSetPresentAndForceDecide)
{
  const fs::path dir     = freshDir("cam_fbm_engine_knowledge");
  const fs::path present = dir / "shop.xml";
  fs::copy_file(kBundled + "/machining_knowledge.xml", present);
  const std::string missing = (dir / "absent.xml").string();

  struct Case
  {
    const char* what;
    std::string library;
    bool        force;
    int         code;   // 0: no error
    const char* detail; // start of the error text
    bool        loaded; // the repository then holds the library
  };
  // Force matters only when no library is set: without it the load is a silent success, with it an
  // error. A path that is set but missing fails both ways with the same code, and only the text
  // shows which way was taken.
  const Case cases[] = {
      {"none set", "", false, 0, "", false},
      {"none set, forced", "", true, 3935012, "Can't open knowledge file; reason: ", false},
      {"set, missing", missing, false, 3935012, "Can't find knowledge file", false},
      {"set, missing, forced", missing, true, 3935012,
       "Can't open knowledge file; reason: ", false},
      {"set and present", present.string(), false, 0, "", true},
      {"set and present, forced", present.string(), true, 0, "", true},
  };
  for (const Case& c : cases)
  {
    // Declared before the engine and therefore destroyed after it: the engine goes away while its
    // session still exists.
    ScopedCamSession  session(c.library);
    const auto        engine = Cam::FbmEngine::create();
    // The repository's state is saved as text before the load, so the test needs no assumption
    // that it starts empty.
    const std::string before = engine->getObjectRepository()->saveToStr();
    std::string       message;
    EXPECT_EQ(codeOf([&] { engine->loadKnowledge(c.force); }, &message), c.code) << c.what;
    // For the rows without an error, detail is empty and matches any message, so there the code
    // comparison alone carries the check.
    EXPECT_EQ(message.rfind(c.detail, 0), 0u) << c.what << ": " << message;
    EXPECT_EQ(engine->getObjectRepository()->saveToStr() != before, c.loaded) << c.what;
  }
}

TEST(CamFbmEngine, ADamagedKnowledgeLibraryIsRefusedWithTheLoadersPlaceAndChangesNothing)
{
  const fs::path dir  = freshDir("cam_fbm_engine_knowledge_damaged");
  const fs::path good = dir / "good.xml";
  const fs::path half = dir / "half.xml";
  fs::copy_file(kBundled + "/machining_knowledge.xml", good);
  const std::string text = readAll(good);
  // Cutting the text in half ends the XML before its root element closes, while the file still
  // exists and can be opened.
  std::ofstream(half) << text.substr(0, text.size() / 2);

  ScopedCamSession session(good.string());
  const auto       engine = Cam::FbmEngine::create();
  // A good library is loaded first, so that the repository has contents which the failed load
  // could damage.
  engine->loadKnowledge(false);
  const std::string loaded = engine->getObjectRepository()->saveToStr();

  // The path is changed under a running engine; loadKnowledge takes the session's path at the time
  // of the call, not the one from the engine's creation.
  session.knowledge().SetSourceFilePath(UString(half.string()));
  std::string message;
  EXPECT_EQ(codeOf([&] { engine->loadKnowledge(false); }, &message), 3935012);
  EXPECT_EQ(message.rfind("Can't open knowledge file; reason: ", 0), 0u) << message;
  // The path followed by a colon is the start of the place the loader names, so the user learns
  // which file is damaged.
  EXPECT_NE(message.find(half.string() + ":"), std::string::npos) << message;
  // The text equals the state after the good load, so a load that fails neither empties the
  // repository nor leaves part of the new library in it.
  EXPECT_EQ(engine->getObjectRepository()->saveToStr(), loaded);
}

TEST(CamFbmEngine, KnowledgeSavesBackToTheSessionsLibraryOrSaysWhyNot)
{
  const fs::path dir  = freshDir("cam_fbm_engine_knowledge_save");
  const fs::path file = dir / "shop.xml";
  fs::copy_file(kBundled + "/machining_knowledge.xml", file);
  ScopedCamSession session(file.string());
  const auto       engine = Cam::FbmEngine::create();
  engine->loadKnowledge(false);
  const std::string loaded = engine->getObjectRepository()->saveToStr();

  // Written back, it reads as the same knowledge.
  fs::remove(file);
  engine->saveKnowledge();
  // A second engine does the reading, since the first one already holds the knowledge and would
  // prove nothing about the file.
  const auto again = Cam::FbmEngine::create();
  again->loadKnowledge(false);
  EXPECT_EQ(again->getObjectRepository()->saveToStr(), loaded);

  // A folder that does not exist: the reason, and the session's old file is not touched.
  const std::string kept = readAll(file);
  // Saving does not create missing folders, so this path makes the write fail.
  session.knowledge().SetSourceFilePath(UString((dir / "no_folder" / "shop.xml").string()));
  std::string message;
  EXPECT_EQ(codeOf([&] { engine->saveKnowledge(); }, &message), 3935014);
  EXPECT_EQ(message.rfind("Reason: ", 0), 0u) << message;
  // The prefix alone is not enough: some reason has to follow it.
  EXPECT_GT(message.size(), std::string("Reason: ").size());
  EXPECT_EQ(readAll(file), kept);

  // The user does not keep the library just written.
  session.knowledge().SetSourceFilePath(UString(file.string()));
  session.knowledge().SetSaveConfirmation(false);
  EXPECT_EQ(codeOf([&] { engine->saveKnowledge(); }, &message), 3935014);
  // A refusal has the same code as a failed write. The text tells them apart: a single space here,
  // a reason starting with "Reason: " above.
  EXPECT_EQ(message, " ");
}

namespace
{
class ScriptCommandTest : public Test::CamSession
{
protected:
  void SetUp() override
  {
    // The base fixture is set up before the session starts, because overriding SetUp replaces the
    // base version unless it is called.
    CamSession::SetUp();
    CAM_session_start();
  }
};
} // namespace

TEST_F(ScriptCommandTest, OneCommandServesEveryProcedureTheLibrarysScriptDeclares)
{
  UString temp;
  CFI_ask_temporary_directory(temp);
  // The script is found through the library's name: the session names /knowledge/shop_k1.xml, and
  // the procedures are read from shop_k1.tcl in the temporary directory. The two base names must
  // agree; the library itself is not loaded here.
  const std::string definition = std::string(temp.utf8()) + "/shop_k1.tcl";
  std::ofstream(definition) << "proc TZO_first {} { set ::tzo_integer_result 1 }\n"
                               "proc TZO_second {} { set ::tzo_integer_result 2 }\n";
  ::chmod(definition.c_str(), 0600);
  CAM_session_ask_current()->AskMachiningKnowledge()->SetSourceFilePath(
      UString("/knowledge/shop_k1.xml"));

  const auto   engine = Cam::FbmEngine::create();
  auto*        hooks  = engine->getOsUtils();
  // The name is given without the prefix: "first" stands for the procedure TZO_first, which leaves
  // its answer in the global variable tzo_integer_result.
  IRecCommand* first  = hooks->createCommand("first");
  ASSERT_NE(first, nullptr);
  IRecCommand* second = hooks->createCommand("second");
  // createCommand returns the same object again and points it at the new procedure. A caller
  // holding the earlier pointer now runs the later procedure too, so each result has to be fetched
  // before the next createCommand.
  EXPECT_EQ(second, first);
  int result = 0;
  EXPECT_TRUE(second->getIntegerResult(result));
  EXPECT_EQ(result, 2);

  // An undeclared procedure gives null but does not end the shared command: the next call returns
  // the same object, now set to TZO_first, and its result is 1 again.
  EXPECT_EQ(hooks->createCommand("undeclared"), nullptr);
  EXPECT_EQ(hooks->createCommand("first"), first);
  EXPECT_TRUE(first->getIntegerResult(result));
  EXPECT_EQ(result, 1);
  fs::remove(definition);
}

TEST(CamFbmEngineCommand, ACommandWithoutInterpreterAnswersFalse)
{
  // Built without an interpreter, the command has to answer each setter and getter with false, so
  // callers must check the return value before they use a result.
  Cam::FbmEngineOsUtils::RecCommand command(nullptr);
  int                               i = 0;
  double                            d = 0.0;
  std::string                       s;
  EXPECT_FALSE(command.setInteger("a", 1));
  EXPECT_FALSE(command.setDouble("a", 1.0));
  EXPECT_FALSE(command.setString("a", "x"));
  EXPECT_FALSE(command.getIntegerResult(i));
  EXPECT_FALSE(command.getDoubleResult(d));
  EXPECT_FALSE(command.getStringResult(s));
}

// The repository's operations on the bundled knowledge: recognition rules by type within a class,
// operation-set libraries for features, rules with base types to fall back on, and teaching a
// feature group's operations into a library or ordering a group's operations by one.
TEST(CamFbmObjectRepository, RulesAndOperationSetsOfFeatureTypesAndGroups)
{
  ScopedCamSession session(kBundled + "/machining_knowledge.xml");
  const auto       engine = Cam::FbmEngine::create();
  // Forced, so that a library that cannot be opened stops the test here and does not show up later
  // as missing rules.
  engine->loadKnowledge(true);
  Cam::FbmObjectRepository*  repository = engine->getObjectRepository();
  const Cam::FbmObjectModel* model      = engine->getObjectModel();
  const auto*                hole =
      dynamic_cast<const QivFbmFeatureType*>(model->getFeatureType("HOLE_ROUND_STRAIGHT"));
  const auto* boss =
      dynamic_cast<const QivFbmFeatureType*>(model->getFeatureType("BOSS_ROUND_STRAIGHT"));
  const auto* base = dynamic_cast<const QivFbmClass*>(model->getClass("feature.ZQFEATURE"));
  // The casts give null both for a missing class and for one of the wrong kind, so this one check
  // covers the three look-ups.
  ASSERT_TRUE(hole && boss && base);

  // Class before type: the hole's rules within the feature base class; none within the boss's.
  ASSERT_EQ(repository->getRecRules(hole, base).size(), 1u);
  EXPECT_EQ(repository->getRecRules(hole, base).front()->name, "HOLE_ROUND_STRAIGHT");
  // A null class lifts the restriction, and the hole's single rule is found without it. A null
  // feature type, tested below, is a violated precondition.
  EXPECT_EQ(repository->getRecRules(hole, nullptr).size(), 1u);
  EXPECT_TRUE(repository->getRecRules(hole, boss).empty());
  // Checking is switched on so that violated preconditions are recorded. The calls still return an
  // empty or false result and do not throw.
  MACH__checking_level = 1;
  System::Assert::ClearReports();
  EXPECT_TRUE(repository->getRecRules(nullptr, base).empty());
  ASSERT_EQ(System::Assert::Reports().size(), 1u);
  EXPECT_EQ(System::Assert::Reports()[0].text, "Precondition violation(featureType != nullptr): ");

  // Libraries for features: an empty tag list is an empty feature list.
  QivLinked holeFeature(model->getClass("feature.HOLE_ROUND_STRAIGHT")->createObject());
  QivLinked bossFeature(model->getClass("feature.BOSS_ROUND_STRAIGHT")->createObject());
  QivObjList<QivFbmFeature*> holes, bosses;
  holes.append(static_cast<QivFbmFeature*>(holeFeature.get()));
  bosses.append(static_cast<QivFbmFeature*>(bossFeature.get()));
  ASSERT_EQ(repository->getOperationSetsLibraries(holes).size(), 1u);
  EXPECT_EQ(repository->getOperationSetsLibraries(holes).front()->name, "drilling");
  EXPECT_TRUE(repository->getOperationSetsLibraries(bosses).empty());
  EXPECT_EQ(repository->getOperationSetsLibraries(std::vector<tag_t>{}),
            repository->getOperationSetsLibraries(QivObjList<QivFbmFeature*>{}));
  // The overload with a flag takes no features and gives all libraries; for the bundled knowledge
  // both values of the flag give the same list.
  const auto all = repository->getOperationSetsLibraries(true);
  EXPECT_EQ(all, repository->getOperationSetsLibraries(false));
  // Rules of the boss fall back on the hole type only when asked to.
  EXPECT_TRUE(repository->getInferRules(all, {boss}, {hole}, false).empty());
  // The boss has no operation set of its own, so with the last argument true its base type, the
  // hole, supplies the rule. Below, the hole is the type asked for and its own rule comes first.
  ASSERT_EQ(repository->getInferRules(all, {boss}, {hole}, true).size(), 1u);
  EXPECT_EQ(repository->getInferRules(all, {hole}, {boss}, true).front()->name,
            "spot drill and drill");

  // A feature group of the hole with a drilling and a spot drilling, each with its tool.
  for (const char* name : {"SPOT_DRILL", "STD_DRILL"})
    const_cast<Cam::FbmObjectModel*>(model)->appendClass(std::make_unique<QivFbmToolType>(
        "mactool", std::string("MY_") + name, model->getClass(std::string("mactool.") + name)));
  auto      make = [&](const char* cls) { return model->getClass(cls)->createObject(); };
  QivLinked drill(make("operation.DRILLING")), spot(make("operation.SPOT_DRILLING"));
  QivLinked drillTool(make("mactool.MY_STD_DRILL")), spotTool(make("mactool.MY_SPOT_DRILL"));
  QivLinked group(model->getFeatureGroupType()->createObject());
  auto*     featureGroup = static_cast<QivFbmFeatureGroup*>(group.get());
  static_cast<QivFbmOperation*>(drill.get())->setTool(static_cast<QivFbmTool*>(drillTool.get()));
  static_cast<QivFbmOperation*>(spot.get())->setTool(static_cast<QivFbmTool*>(spotTool.get()));
  featureGroup->appendFeature(static_cast<QivFbmFeature*>(holeFeature.get()));
  // Drilling is added before spot drilling, the reverse of the library's order, so that the update
  // below has something to change.
  featureGroup->appendOperation(static_cast<QivFbmOperation*>(drill.get()));
  featureGroup->appendOperation(static_cast<QivFbmOperation*>(spot.get()));

  // Ordered by the library's set: spot drilling first.
  QivFbmInferRuleLibrary* drilling = all.front();
  ASSERT_TRUE(repository->updateOperationSetsLibrary(drilling, featureGroup));
  EXPECT_EQ(featureGroup->getOperations().getFirst(), spot.get());
  System::Assert::ClearReports();
  EXPECT_FALSE(repository->updateOperationSetsLibrary(drilling, nullptr));
  EXPECT_FALSE(repository->appendOperationSetsLibrary(nullptr, drilling));
  // The two calls take their arguments in opposite order, but both are given a null group, and
  // each leaves one report.
  EXPECT_EQ(System::Assert::Reports().size(), 2u) << "featureGroup != nullptr, twice";
  MACH__checking_level = 0;

  // Taught: a second rule for the hole, with the group's operations in their order.
  ASSERT_TRUE(repository->appendOperationSetsLibrary(featureGroup, drilling));
  ASSERT_EQ(drilling->rules.size(), 2u);
  const std::vector<QivFbmOperationStep> steps{{"operation.SPOT_DRILLING", "mactool.MY_SPOT_DRILL"},
                                               {"operation.DRILLING", "mactool.MY_STD_DRILL"}};
  EXPECT_EQ(drilling->rules[1].operations, steps);
  EXPECT_EQ(drilling->rules[1].featureType, "HOLE_ROUND_STRAIGHT");
  // An operation without a tool teaches nothing and leaves the library as it was.
  static_cast<QivFbmOperation*>(drill.get())->setTool(nullptr);
  EXPECT_FALSE(repository->appendOperationSetsLibrary(featureGroup, drilling));
  EXPECT_EQ(drilling->rules.size(), 2u);
}

TEST(CamFbmEngine, SteppedHoleAndPocketClassesStandBelowTheFeatureBaseAlsoAfterAKnowledgeLoad)
{
  ScopedCamSession session(kBundled + "/machining_knowledge.xml");
  const auto       engine = Cam::FbmEngine::create();
  // Both passes use the same engine, first as started from the kit and then after the load, so a
  // load that dropped or doubled classes would show in the second pass.
  for (const bool loaded : {false, true})
  {
    if (loaded)
      engine->loadKnowledge(false);
    const Cam::FbmObjectModel* model = engine->getObjectModel();
    std::set<std::string>      steps;
    // Counts by package and prefix; the abstract base STEP matches as well and is one of the 37.
    for (const QivClass* cls : model->getClasses())
      if (cls->getPackageName() == "feature" && cls->getSimpleName().rfind("STEP", 0) == 0)
        steps.insert(cls->getSimpleName());
    EXPECT_EQ(steps.size(), 37u) << loaded;
    const QivClass* step = model->getClass("feature", "STEP");
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->isAbstract());
    EXPECT_EQ(step->getSuper()->getName(), "Fbm.Feature");
    struct Case
    {
      const char* name;
      const char* parent;
      const char* has;
      const char* lacks;
    };
    // Each row names one member the class must have, its own or inherited, and one it must not.
    // STEP1HOLE has DEPTH but no DEPTH_1, and STEP2HOLE has DEPTH_1 but no DEPTH_2, while
    // STEP2POCKET does have DEPTH_2: holes and pockets number their depths differently.
    const Case cases[] = {
        {"STEP1HOLE", "STEP", "DEPTH", "DEPTH_1"},
        {"STEP2HOLE", "STEP1HOLE", "DEPTH_1", "DEPTH_2"},
        {"STEP2POCKET", "STEP1POCKET", "DEPTH_2", "ANGLE_BOTTOM_2"},
        {"STEP1POCKET", "STEP", "ANGLE_TOP_CHAMFER", "DEPTH"},
        {"STEP5HOLE2", "STEP4HOLE", "FACES_CYLINDER_5", "DEPTH_5"},
        {"STEP6HOLE2_THREAD", "STEP6HOLE2", "THREAD", "THREAD_6"},
    };
    for (const Case& c : cases)
    {
      const QivClass* cls = model->getClass("feature", c.name);
      ASSERT_NE(cls, nullptr) << c.name;
      EXPECT_EQ(cls->getSuper()->getSimpleName(), c.parent) << c.name;
      EXPECT_NE(cls->getMember(c.has), nullptr) << c.name << " " << c.has;
      EXPECT_EQ(cls->getMember(c.lacks), nullptr) << c.name << " " << c.lacks;
      // The class must also be found as a feature type, by its bare name without the package.
      EXPECT_NE(model->getFeatureType(UString(c.name)), nullptr) << c.name;
    }
    // Gaps that are intended: the holes have no seventh step, and the second variant does not
    // exist for four steps, which is why STEP5HOLE2 stands directly below STEP4HOLE.
    EXPECT_EQ(model->getClass("feature", "STEP7HOLE"), nullptr);
    EXPECT_EQ(model->getClass("feature", "STEP4HOLE2"), nullptr);
  }
}
