// The rule-engine wrapper's life: the engine taken from the host's library directory only, started
// with its options in order, rule selection, error lines at each verbosity, the engine's messages
// as lines and progress steps, and the names it is handed.

#include "ProcessGenerationFixture.h"

#include "part/Part.h"
#include "rules/IRecAPI.h"
#include "sys/Loader.h"
#include "sys/ProgressMeter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using Vorn::Cam::ProcessGeneration;
using Vorn::ProcessTest::Collect;
using Vorn::ProcessTest::Lines;

namespace Vorn::ProcessTest
{
namespace
{
// What the recording engine was asked, one call a line.
std::vector<std::string> RecordedCalls()
{
  std::string path, reason;
  // The function is looked up by name in the recording engine's library and called as a plain
  // function returning text. The recording belongs to the loaded library, so no wrapper object is
  // needed to read it.
  void*       entry =
      ldr_load("process_test_recording_engine.dll", "PROCESS_TEST_recorded_calls", path, reason);
  // A failed lookup is reported but does not stop the test here, because a fatal assertion cannot
  // be used in a function that returns a value. The null check below therefore has to guard the
  // call.
  EXPECT_NE(entry, nullptr) << reason;
  std::vector<std::string> calls;
  if (!entry)
    return calls;
  std::istringstream in(reinterpret_cast<const char* (*)()>(entry)());
  for (std::string line; std::getline(in, line);)
    calls.push_back(line);
  return calls;
}

class ProcessGenerationWrapper : public SessionFixture
{
protected:
  // Runs one complete life of the wrapper and returns what the engine was asked up to the end of
  // Init. The file name and the number 3 given to Init show up again in the expectations of the
  // callers.
  std::vector<std::string> Started(ProcessGeneration& generation)
  {
    EXPECT_TRUE(generation.LoadInterface());
    EXPECT_TRUE(generation.Init("shop.xml", 3, &Collect));
    // Read before Terminate, so that anything the wrapper asks of the engine while closing down
    // stays out of the list.
    std::vector<std::string> calls = RecordedCalls();
    generation.Terminate();
    return calls;
  }
};

TEST_F(ProcessGenerationWrapper, TheEngineIsTakenFromTheHostsLibraryDirectoryOnly)
{
  const fs::path dir = System::SearchServices::LocateBinDirectory();
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const fs::path elsewhere =
      fs::temp_directory_path() / ("process_lib_path_" + std::to_string(::getpid()));
  fs::create_directories(elsewhere);
  // This library takes the name of the real engine. The loop below expects the null engine to be
  // refused, so a wrapper that followed the variable to this copy would fail in LoadInterface
  // instead of answering with an error text.
  fs::copy_file(dir / "librules_test_null_engine.so", elsewhere / "librecengine.so",
                fs::copy_options::overwrite_existing);
  ::setenv("TELV_LIB_PATH", elsewhere.c_str(), 1);
  {
    ProcessGeneration generation;
    EXPECT_TRUE(generation.LoadInterface()) << "the copy the variable names is not taken";
    ASSERT_NE(generation.GetRuleEngine(), nullptr);
    EXPECT_EQ(generation.GetRuleEngine()->recGetErrorText(30014), "unknown rule library");
    generation.Terminate();
    // The engine pointer is not kept after Terminate, so a caller must not hold on to it either.
    EXPECT_EQ(generation.GetRuleEngine(), nullptr);
  }
  ::unsetenv("TELV_LIB_PATH");
  fs::remove_all(elsewhere);

  // None of these three libraries yields an engine. Init must then fail as well, rather than go on
  // with a null engine.
  for (const char* library :
       {"process_no_such_engine.dll", "rules_test_no_entry.dll", "rules_test_null_engine.dll"})
  {
    SCOPED_TRACE(library);
    ProcessGeneration generation(library);
    EXPECT_FALSE(generation.LoadInterface());
    EXPECT_FALSE(generation.Init("k.xml", 1, &Collect));
  }
  // A directory text holding a variable's name gives no path, while a real directory gives that
  // directory joined with the file name.
  EXPECT_TRUE(ProcessGeneration::LocateLibrary("$TELV_LIB_PATH", "librecengine.so").empty());
  EXPECT_EQ(ProcessGeneration::LocateLibrary(dir.c_str(), "librecengine.so"),
            (dir / "librecengine.so").string());
}

TEST_F(ProcessGenerationWrapper, OptionsGoInInTheirOrderWithThePartsUnits)
{
  ::unsetenv("TELV_CAM_ALLOW_INCOMPLETE_FEATURE_PROCESS");
  ProcessGeneration              recorded("process_test_recording_engine.dll");
  const std::vector<std::string> calls    = Started(recorded);
  // The whole sequence is compared, so an added, missing or moved call fails the test. The unit
  // option is the last of the eleven, at index 10, which the cases below rely on.
  const std::vector<std::string> expected = {
      "recInitialize 3",
      "recPrepare",
      "recSetIntegerOption 2 1",
      "recSetIntegerOption 3 1",
      "recSetIntegerOption 4 8",
      "recSetIntegerOption 5 200",
      "recSetIntegerOption 6 100003",
      "recSetDoubleOption 7 0.780000",
      "recSetObjectModel",
      "recSetRuleLibrary",
      "recSetStringOption 8 \"mm\"",
  };
  EXPECT_EQ(calls, expected);
  ASSERT_FALSE(Lines().empty());
  // The line is passed on with its leading blank and its closing newline, and it comes before any
  // other output.
  EXPECT_EQ(Lines().front(), " Knowledge library: shop.xml\n");

  struct Case
  {
    const char* allow; // null: unset
    bool        inch;
    const char* option8;
    const char* option10; // null: not set
  };
  // Text that is no number counts as 0, so "abc" still sends option 10 with 0, and "2" sends it
  // with 2. Only an unset variable leaves the option out, which makes eleven calls instead of
  // twelve.
  for (const Case& c : {Case{"abc", false, "\"mm\"", "recSetIntegerOption 10 0"},
                        Case{"2", true, "\"inch\"", "recSetIntegerOption 10 2"},
                        Case{nullptr, true, "\"inch\"", nullptr}})
  {
    SCOPED_TRACE(c.allow ? c.allow : "unset");
    if (c.allow)
      ::setenv("TELV_CAM_ALLOW_INCOMPLETE_FEATURE_PROCESS", c.allow, 1);
    else
      ::unsetenv("TELV_CAM_ALLOW_INCOMPLETE_FEATURE_PROCESS");
    // The units must be set before the engine is started, since the unit option is sent during the
    // start and is not sent again here when the part changes.
    PART_set_units(m_part, c.inch ? PART_inches : PART_millimetres);
    ProcessGeneration              generation("process_test_recording_engine.dll");
    const std::vector<std::string> got = Started(generation);
    // Fatal, because the entries at index 10 and 11 are read next. The exact count also shows that
    // the recording holds the calls of this start alone and not those of the earlier cases.
    ASSERT_EQ(got.size(), c.option10 ? 12u : 11u);
    EXPECT_EQ(got[10], std::string("recSetStringOption 8 ") + c.option8);
    if (c.option10)
    {
      EXPECT_EQ(got[11], c.option10);
    }
  }
  ::unsetenv("TELV_CAM_ALLOW_INCOMPLETE_FEATURE_PROCESS");
}

TEST_F(ProcessGenerationWrapper, AnUnknownRuleLibraryIsRefusedWithOneLineAndEmptiesTheTemplates)
{
  Start("test_drilling");
  // Both template lists must hold something first, otherwise finding them empty after the refused
  // selection would prove nothing.
  ASSERT_TRUE(m_generation.RegisterOperationTemplate("hole_making", "DRILLING"));
  ASSERT_TRUE(m_generation.RegisterGeometryTemplate("geom", "HOLE_GEOMETRY"));
  EXPECT_FALSE(m_generation.SelectRules({UString("no_such_rules")}));
  ASSERT_EQ(Lines().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the engine's own wording open.
  EXPECT_EQ(Lines()[0].rfind(" Error 30014 : ", 0), 0u) << Lines()[0];
  EXPECT_TRUE(m_generation.OperationTemplates().empty());
  EXPECT_TRUE(m_generation.GeometryTemplates().empty());
  EXPECT_TRUE(m_generation.IsTemplateInRules("hole_making", "DRILLING"))
      << "the packages are read again";

  Lines().clear();
  // At verbosity 0 the selection is still refused, but no line is written.
  m_generation.SetVerbosity(0);
  EXPECT_FALSE(m_generation.SelectRules({UString("no_such_rules")}));
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ProcessGenerationWrapper, ComputingHandsTheEngineTheRegisteredTemplatesOnly)
{
  ProcessGeneration generation("process_test_recording_engine.dll");
  ASSERT_TRUE(generation.LoadInterface());
  ASSERT_TRUE(generation.Init(Knowledge().c_str(), 1, &Collect));
  generation.SetVerbosity(1);
  ASSERT_TRUE(generation.SelectRules({UString("test_drilling")}));
  // Called with no template registered, to show that an empty class list is handed over too. It
  // accounts for the "[]" in the expected calls.
  generation.ComputeOperations();
  // The revision after the slash takes part in the check, as 3 is accepted and 2 refused, but it
  // is not passed on: the engine receives hole_making.DRILLING.
  ASSERT_TRUE(generation.RegisterOperationTemplate("hole_making/3", "DRILLING"));
  EXPECT_FALSE(generation.RegisterOperationTemplate("hole_making/2", "DRILLING"))
      << "another revision of the package";
  EXPECT_FALSE(generation.RegisterOperationTemplate("hole_making", "MILLING"));
  // The call returns false without a feature, yet the class list has already reached the engine by
  // then, as the second recorded entry shows.
  EXPECT_FALSE(generation.ComputeOperations()) << "no feature, nothing computed";
  std::vector<std::string> classes;
  for (const std::string& call : RecordedCalls())
    if (call.rfind("recSetOperationClasses", 0) == 0)
      classes.push_back(call);
  EXPECT_EQ(classes, (std::vector<std::string>{"recSetOperationClasses []",
                                               "recSetOperationClasses [hole_making.DRILLING]"}));
  generation.Terminate();
}

TEST_F(ProcessGenerationWrapper, ReportRecError)
{
  ProcessGeneration generation;
  ASSERT_TRUE(generation.LoadInterface());
  IRecAPI* api = generation.GetRuleEngine();
  struct Case
  {
    int         verbosity;
    int         status;
    const char* context;
    bool        error;
    const char* line; // null: none written
  };
  // Status 0 is no error. Any other status returns true even when nothing is written. Status 30006
  // needs verbosity 2 for its line, while 30014 and 30002 are written from 1. The context goes
  // directly in front of " Error", so "tool.D (T1) :" supplies the text before that blank.
  const Case cases[] = {
      {2, 0, "", false, nullptr},
      {0, 30014, "", true, nullptr},
      {1, 30006, "", true, nullptr},
      {2, 30006, "", true, " Error 30006 : no value"},
      {1, 30014, "", true, " Error 30014 : unknown rule library"},
      {1, 30002, "tool.D (T1) :", true, "tool.D (T1) : Error 30002 : unknown object"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.status);
    Lines().clear();
    EXPECT_EQ(ProcessGeneration::ReportRecError(api, c.verbosity, &Collect, c.status, c.context),
              c.error);
    EXPECT_EQ(Lines(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
  // Without an engine the status is not reported as an error at all, whereas without an output
  // function it still is, only silently.
  EXPECT_FALSE(ProcessGeneration::ReportRecError(nullptr, 2, &Collect, 30014));
  EXPECT_TRUE(ProcessGeneration::ReportRecError(api, 2, nullptr, 30014));
  generation.Terminate();
}

TEST_F(ProcessGenerationWrapper, MessageCallback)
{
  // MessageCallback is static and gets only the text, so the output function has to be remembered
  // from Init, even from one that fails.
  ProcessGeneration generation("process_no_such_engine.dll");
  EXPECT_FALSE(generation.Init("k.xml", 1, &Collect)) << "the output is kept without an engine";
  const std::string e(2, '\0');
  const std::string utf8 = "\xC3\xA9"; // one character, two bytes
  struct Case
  {
    std::string              text;
    std::vector<std::string> lines;
    std::size_t              steps;
  };
  // A line holds at most 511 bytes unshortened; a longer one is cut to 509 and gets three dots. In
  // the third case byte 509 is the first half of a two-byte character, so the cut moves back to
  // 508. A closing newline adds no empty line, but an empty line in between is kept. The step
  // marker counts only at the start of a line, and each such line counts once.
  const std::vector<Case> cases = {
      {std::string(511, 'a'), {std::string(511, 'a')}, 0},
      {std::string(512, 'a'), {std::string(509, 'a') + "..."}, 0},
      {std::string(508, 'a') + utf8 + "bbb", {std::string(508, 'a') + "..."}, 0},
      {"first\n\nsecond\n", {"first", "", "second"}, 0},
      {"", {}, 0},
      {"----- Set S1: 1 features, 2 operations", {"----- Set S1: 1 features, 2 operations"}, 1},
      {"x----- Set" + std::string(600, 'y'), {"x----- Set" + std::string(499, 'y') + "..."}, 0},
      {"----- Set A\n----- Set B\n", {"----- Set A", "----- Set B"}, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text.substr(0, 40));
    // A new meter for each case keeps the events of earlier cases out of the count. The callback
    // is not given the meter and has to find the current one itself.
    Cam::ProgressMeter meter(UString("Feature Process Generation"));
    meter.StartSubStep(10);
    Lines().clear();
    EXPECT_TRUE(ProcessGeneration::MessageCallback(c.text.c_str()));
    EXPECT_EQ(Lines(), c.lines);
    std::size_t advanced = 0;
    for (const std::string& event : meter.Events())
      advanced += event == "advance 1";
    EXPECT_EQ(advanced, c.steps);
  }
}

TEST_F(ProcessGenerationWrapper, CheckVectorSize)
{
  ProcessGeneration generation("process_no_such_engine.dll");
  generation.Init("k.xml", 1, &Collect);
  struct Case
  {
    int  expected, actual;
    bool ok, message;
  };
  // An empty vector fails silently, whatever size is expected. An expected size of 0 or less
  // accepts any vector that is not empty. Only a filled vector of the wrong size, here 3 instead
  // of 4, fails with a message.
  for (const Case& c : {Case{0, 0, false, false}, Case{3, 0, false, false}, Case{0, 3, true, false},
                        Case{-1, 1, true, false}, Case{3, 3, true, false}, Case{4, 3, false, true}})
  {
    SCOPED_TRACE(std::to_string(c.expected) + " " + std::to_string(c.actual));
    Lines().clear();
    EXPECT_EQ(ProcessGeneration::CheckVectorSize("STEPS", c.expected, c.actual), c.ok);
    EXPECT_EQ(Lines(), c.message ? std::vector<std::string>{"Wrong vector size for parameter STEPS"}
                                 : std::vector<std::string>{});
  }
}

TEST_F(ProcessGenerationWrapper, MakeIdentifier)
{
  // Everything up to the last colon is dropped, then dots, blanks and hyphens become underscores:
  // "a:b.c" leaves "b.c" and gives "b_c". Bytes outside ASCII pass unchanged, and a name ending in
  // a colon gives an empty identifier.
  const std::pair<const char*, const char*> cases[] = {
      {"feature.PLAIN_HOLE", "feature_PLAIN_HOLE"},
      {"a:b.c", "b_c"},
      {"lib::tool:mactool.STD DRILL", "mactool_STD_DRILL"},
      {"ends with:", ""},
      {"Dia-\xC3\x98", "Dia_\xC3\x98"},
      {"", ""},
      {"Depth_Increments", "Depth_Increments"},
  };
  for (const auto& [name, identifier] : cases)
    EXPECT_EQ(ProcessGeneration::MakeIdentifier(name), identifier) << name;
}

TEST_F(ProcessGenerationWrapper, SplitTemplatePartName)
{
  struct Case
  {
    const char *name, *package, *rest;
  };
  // The rest begins after the first slash. A unit suffix directly before a slash is dropped from
  // the package in either case of letters, so "Mill_INCH/1" gives "Mill" and "1". An "_inch"
  // followed by more text stays. In the fourth name the suffix stands before the second slash, so
  // the package runs past the first one and overlaps the rest.
  const Case cases[] = {
      {"hole_making_metric/2", "hole_making", "2"},
      {"hole_making", "hole_making", ""},
      {"hole_making_inch_zq", "hole_making_inch_zq", ""},
      {"hole_making/rev_metric/3", "hole_making/rev", "rev_metric/3"},
      {"Mill_INCH/1", "Mill", "1"},
      {"hole_making/", "hole_making", ""},
      {"", "", ""},
  };
  for (const Case& c : cases)
  {
    std::string package, rest;
    ProcessGeneration::SplitTemplatePartName(c.name, package, rest);
    EXPECT_EQ(package, c.package) << c.name;
    EXPECT_EQ(rest, c.rest) << c.name;
  }
}
} // namespace
} // namespace Vorn::ProcessTest
