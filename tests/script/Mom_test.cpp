// The host's interpreter objects on the real Tcl: the definition file's admission, the safe
// interpreter, prefixed names that outside text cannot steer, values in and out through variables,
// commands added through the function table, and interpreters on request with Tcl's regexp.

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "script/Mom.h"
#include "sys/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vorn;
namespace fs = std::filesystem;

namespace
{
// Gives the interpreter object its two prefixes. With them the outside name "a" stands for the Tcl
// variable tzo_a and the event "sum" for the procedure TZO_sum, which is how the tests below and
// the definition text meet.
class TestTranslator : public MOM_TCL
{
public:
  static int  ThisClassId;
  const char* ask_variable_prefix() const override { return "tzo_"; }
  const char* ask_procedure_prefix() const override { return "TZO_"; }

  std::string path; // storage of the definition file name

  // m_definitionFile points into `path`, so the string is assigned first and its address taken
  // after; assigning to `path` anywhere else could leave the pointer stale.
  void SetDefinitionFile(const std::string& file)
  {
    path             = file;
    m_definitionFile = path.data();
  }
};
int TestTranslator::ThisClassId = 0;

// Registers the class under MOM_TCL with callbacks for creation and size, and hands over the
// address of ThisClassId, the id by which Start asks the factory for an object.
const OM::ClassRegistrant kTestClass("Vorn::Test::TestTranslator", 0, nullptr,
                                     &TestTranslator::ThisClassId, 0x80000010u, OM::kClassTransient,
                                     nullptr, 0, nullptr, MOM_TCL::kClassName, "Vorn::Test", 0,
                                     nullptr, 1, &OM::CreateCallbackFor<TestTranslator>,
                                     &OM::SizeCallbackFor<TestTranslator>, nullptr, 0);

// The procedures take their input from global variables with the tzo_ prefix and leave results in
// others, since events carry no arguments. TZO_x and the unknown handler both set tzo_ran, so a
// test can tell from that one variable whether anything ran.
constexpr const char* kDefinition = R"tcl(
proc TZO_sum {} { set ::tzo_integer_result [expr {$::tzo_a + $::tzo_b}] }
proc TZO_half {} { set ::tzo_double_result [expr {$::tzo_x / 2.0}] }
proc TZO_echo {} { set ::tzo_string_result $::tzo_text }
proc TZO_fail {} { error "no such hole" }
proc TZO_x {} { set ::tzo_ran x }
proc TZO_run {} { set ::tzo_ran [$::tzo_command] }
# An unknown-command handler must never see outside names.
proc unknown {args} { set ::tzo_ran unknown }
)tcl";

class MomTest : public testing::Test
{
protected:
  // The log is emptied for each test because the tests search its whole text; a line left by an
  // earlier test could satisfy a search wrongly.
  void SetUp() override
  {
    OM::ResetSessionForTesting();
    System::Log::ClearAll();
    PART_create_part("script", PART_units_t(0));
    m_dir = fs::path(testing::TempDir()) / "mom";
    fs::create_directories(m_dir);
  }
  void TearDown() override
  {
    if (m_translator && m_translator->IsValidObject())
      m_translator->delete_obj();
  }

  // The mode is set by chmod after writing, so the process's umask cannot alter it. The default
  // 0600 lets nobody but the owner write, which the admission check demands; tests of refusals
  // pass wider modes.
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600)
  {
    const fs::path file = m_dir / name;
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
    return file.string();
  }

  // Keeps the status of init in m_status instead of asserting on it, and returns the object even
  // when init failed, so tests of refused files can go on to question an object without an
  // interpreter.
  TestTranslator* Start(const std::string& file)
  {
    m_translator = static_cast<TestTranslator*>(
        OM::ObjectFactory::CreateObject(TestTranslator::ThisClassId, 1, nullptr));
    m_translator->SetDefinitionFile(file);
    m_status = m_translator->init();
    return m_translator;
  }
  TestTranslator* StartDefault() { return Start(Write("procs.tcl", kDefinition)); }

  fs::path        m_dir;
  TestTranslator* m_translator = nullptr;
  // Starts at -1 so that a test which never called Start cannot read the 0 of success.
  int             m_status     = -1;
};

// Each file that has content holds the valid definitions, so a refusal can only come from how the
// file is named, linked or protected.
TEST_F(MomTest, RefusesDefinitionFilesOthersCouldHavePlanted)
{
  const std::string good = Write("good.tcl", kDefinition);
  struct Case
  {
    const char* name;
    std::string path;
    const char* reason;
  };
  const fs::path link = m_dir / "link.tcl";
  fs::create_symlink(good, link);
  const fs::path    hard   = m_dir / "hard.tcl";
  // The hard link gets a file of its own: linking to good.tcl would give that file a second link
  // too, and it must still be admitted at the end.
  const std::string shared = Write("shared.tcl", kDefinition);
  fs::create_hard_link(shared, hard);
  const Case cases[] = {
      {"missing", (m_dir / "none.tcl").string(), "No such file"},
      {"symbolic link", link.string(), "symbolic link"},
      {"group-writable", Write("group.tcl", kDefinition, 0620), "others may write it"},
      {"world-writable", Write("world.tcl", kDefinition, 0602), "others may write it"},
      {"hard link", hard.string(), "other hard links"},
      {"directory", m_dir.string(), "not a regular file"},
      {"no name", "", "no definition file"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Cleared per case, so the reason found below was written for this file and not for the one
    // before.
    System::Log::ClearAll();
    TestTranslator* t = Start(c.path);
    EXPECT_EQ(m_status, Script::kErrorDefinitionFile);
    EXPECT_EQ(t->ask_interpreter(), nullptr);
    EXPECT_FALSE(t->does_handler_handle_event("sum"));
    EXPECT_NE(System::Log::SystemLogText().find(c.reason), std::string::npos)
        << System::Log::SystemLogText();
    t->delete_obj();
  }
  // The counterpart of the refusals: the file the symbolic link pointed to loads when named
  // directly.
  Start(good);
  EXPECT_EQ(m_status, 0);
  EXPECT_NE(m_translator->ask_interpreter(), nullptr);
}

// TZO_ok is already defined when the error comes, yet no interpreter may remain: a definition file
// counts as a whole or not at all.
TEST_F(MomTest, DefinitionFileThatFailsStartsNothing)
{
  Start(Write("broken.tcl", "proc TZO_ok {} {}\nerror {bad definitions}\n"));
  EXPECT_EQ(m_status, Script::kErrorDefinitionError);
  EXPECT_EQ(m_translator->ask_interpreter(), nullptr);
  EXPECT_NE(System::Log::SystemLogText().find("bad definitions"), std::string::npos);
}

TEST_F(MomTest, ValuesGoInAndOutThroughPrefixedVariables)
{
  TestTranslator* t = StartDefault();
  ASSERT_EQ(m_status, 0);
  // Names go in without the prefix; TZO_sum then reads tzo_a and tzo_b and leaves 40 + 2 = 42 in
  // tzo_integer_result, read back as "integer_result".
  EXPECT_EQ(t->set_int("a", 40), 0);
  EXPECT_EQ(t->set_int("b", 2), 0);
  EXPECT_EQ(t->do_event("sum"), 0);
  int error = 0;
  EXPECT_EQ(t->ask_integer("integer_result", &error), 42);
  EXPECT_EQ(error, 0);

  EXPECT_EQ(t->set_double("x", 2.5), 0);
  EXPECT_EQ(t->do_event("half"), 0);
  EXPECT_DOUBLE_EQ(t->ask_double("double_result", &error), 1.25);

  // Text that would mean something to Tcl's parser reaches the procedure as it stands.
  for (const char* text : {"a $b [exec ls]; c", "{unbalanced", "\\n\"q\"", ""})
  {
    SCOPED_TRACE(text);
    // A value pasted into a script would run the brackets, substitute $b or fail on the open
    // brace. The empty text must come back as an empty string with no error, since EXPECT_STREQ
    // tells it from a null pointer.
    EXPECT_EQ(t->set_string("text", text), 0);
    EXPECT_EQ(t->do_event("echo"), 0);
    EXPECT_STREQ(t->ask_string("string_result", &error), text);
    EXPECT_EQ(error, 0);
  }
}

// A failed read returns zero, which is also a valid value, so only the flag tells the two apart.
// It also separates a variable that does not exist from one whose text is not a number.
TEST_F(MomTest, FailedReadsSetTheErrorFlag)
{
  TestTranslator* t = StartDefault();
  ASSERT_EQ(m_status, 0);
  t->set_string("word", "deep");
  int error = 0;
  EXPECT_EQ(t->ask_integer("missing", &error), 0);
  EXPECT_EQ(error, Script::kErrorNoVariable);
  error = 0;
  EXPECT_EQ(t->ask_integer("word", &error), 0);
  EXPECT_EQ(error, Script::kErrorBadValue);
  error = 0;
  EXPECT_EQ(t->ask_double("word", &error), 0.0);
  EXPECT_EQ(error, Script::kErrorBadValue);
  // An earlier failure stays whatever the read gives.
  t->set_int("n", 7);
  // Because a good read leaves the flag alone, a caller can make several reads with one flag and
  // check it once at the end; it must set the flag to 0 beforehand.
  error = Script::kErrorEventFailed;
  EXPECT_EQ(t->ask_integer("n", &error), 7);
  EXPECT_EQ(error, Script::kErrorEventFailed);
  // The unprefixed name is not the object's variable.
  error = 0;
  // The prefix is added to the name as given, so this asks for tzo_tzo_n, which does not exist,
  // although tzo_n holds 7.
  t->ask_integer("tzo_n", &error);
  EXPECT_EQ(error, Script::kErrorNoVariable);
}

TEST_F(MomTest, OutsideNamesReachOnlyPrefixedCommandsAndRunNothingElse)
{
  TestTranslator* t = StartDefault();
  ASSERT_EQ(m_status, 0);
  // Asking must not run the procedure: TZO_x would set tzo_ran, and the first check in the loop
  // below would then find it.
  EXPECT_TRUE(t->does_handler_handle_event("x"));
  // The names try command separators, substitution, Tcl's glob patterns, built-in commands and a
  // namespace path. Taken as a pattern, "s?m" would match TZO_sum; taken literally it matches
  // nothing.
  for (const char* name :
       {"x; exec ls", "[exec ls]", "*", "x*", "s?m", "", "exec", "set", "::TZO_x", "x {}", "$x"})
  {
    SCOPED_TRACE(name);
    EXPECT_FALSE(t->does_handler_handle_event(name));
    EXPECT_EQ(t->do_event(name), Script::kErrorNoHandler);
    int error = 0;
    // tzo_ran is unset until TZO_x, TZO_run or the unknown handler runs, so its absence shows that
    // the refused name reached none of them.
    t->ask_string("ran", &error);
    EXPECT_EQ(error, Script::kErrorNoVariable) << "something ran";
  }
  EXPECT_FALSE(t->does_handler_handle_event(nullptr));
}

// The procedure calls whatever command the variable names, without arguments. The message matters
// as well as the failure: a command that was present, such as exec, would complain about its
// arguments instead of being an invalid name.
TEST_F(MomTest, InterpreterIsSafe)
{
  TestTranslator* t = Start(Write("run.tcl", "proc TZO_run {} { $::tzo_command }\n"));
  ASSERT_EQ(m_status, 0);
  for (const char* command :
       {"exec", "open", "socket", "file", "cd", "load", "source", "glob", "exit", "pwd"})
  {
    SCOPED_TRACE(command);
    t->set_string("command", command);
    EXPECT_EQ(t->do_event("run"), Script::kErrorEventFailed);
    EXPECT_NE(t->ask_last_result().str().find("invalid command name"), std::string::npos)
        << t->ask_last_result().str();
  }
}

// A procedure a rule or an event runs that never ends (a loop, a wait on the event loop) stops at
// the session's limits with Tcl's reason and the event fails; the procedure cannot catch the
// limit, the next event runs with its limits afresh, and a definition file that never ends starts
// no interpreter.
TEST_F(MomTest, ProceduresWithoutEndStopAtTheLimits)
{
  // The limits belong to the session and not to one object, so they are saved here and put back at
  // the end for the tests that follow.
  const SCRIPT_limits_s before = SCRIPT_ask_limits();
  // In TZO_wait the {*} splits the variable into words, so "after 100000" is the command after
  // with an argument. Without it the whole text would be one command name and fail as invalid
  // whatever the interpreter offers.
  TestTranslator*       t      = Start(Write("loops.tcl", R"tcl(
proc TZO_sum {} { set ::tzo_integer_result [expr {$::tzo_a + $::tzo_b}] }
proc TZO_loop {} { while 1 {} }
proc TZO_count {} { while 1 { set x 1 } }
proc TZO_caught {} { catch { while 1 { set x 1 } }; set ::tzo_ran caught }
proc TZO_wait {} { {*}$::tzo_command }
)tcl"));
  ASSERT_EQ(m_status, 0);
  struct Case
  {
    const char*     event;
    SCRIPT_limits_s limits;
    const char*     reason;
  };
  // The first figure bounds the time, the second the number of commands. Each pair makes one of
  // them generous so that the other is reached first, and the reason shows which one stopped the
  // loop.
  for (const Case& c : {Case{"loop", {1, 1000000000}, "time limit exceeded"},
                        Case{"count", {100, 100000}, "command count limit exceeded"},
                        Case{"caught", {100, 100000}, "command count limit exceeded"}})
  {
    SCOPED_TRACE(c.reason);
    SCRIPT_set_limits(c.limits);
    EXPECT_EQ(t->do_event(c.event), Script::kErrorEventFailed);
    // For "caught" this also shows that the catch had no effect: had it held, the event would have
    // succeeded and set tzo_ran.
    EXPECT_EQ(t->ask_last_result().str(), c.reason);
    // The same interpreter must still work after a stop. Were the used-up allowance not renewed,
    // this sum of 2 and 3 would fail too.
    t->set_int("a", 2);
    t->set_int("b", 3);
    EXPECT_EQ(t->do_event("sum"), 0);
    EXPECT_EQ(t->ask_integer("integer_result", nullptr), 5);
  }
  // These would wait on the event loop, where no commands are counted; they fail at once because
  // the interpreter does not have them, so the test does not wait.
  for (const char* waiting : {"after 100000", "vwait forever", "update"})
  {
    SCOPED_TRACE(waiting);
    t->set_string("command", waiting);
    EXPECT_EQ(t->do_event("wait"), Script::kErrorEventFailed);
    EXPECT_NE(t->ask_last_result().str().find("invalid command name"), std::string::npos)
        << t->ask_last_result().str();
  }
  // The limits hold while the definition file is read as well, so an endless file ends as a
  // definition error instead of hanging init.
  SCRIPT_set_limits({1, 100000});
  t->delete_obj();
  Start(Write("endless.tcl", "while 1 {}\n"));
  EXPECT_EQ(m_status, Script::kErrorDefinitionError);
  SCRIPT_set_limits(before);
}

TEST_F(MomTest, FailingProcedureIsReportedWithItsMessage)
{
  TestTranslator* t = StartDefault();
  ASSERT_EQ(m_status, 0);
  // The translator's name heads the line in the log, while the last result keeps the procedure's
  // message alone.
  t->m_translatorName = "rules";
  EXPECT_EQ(t->do_event("fail"), Script::kErrorEventFailed);
  EXPECT_EQ(t->ask_last_result().str(), "no such hole");
  EXPECT_NE(System::Log::SystemLogText().find("rules: TZO_fail failed: no such hole"),
            std::string::npos)
      << System::Log::SystemLogText();
}

// What the command callbacks record: the words of each call, and how often the command's data was
// released. The translator is needed by logCommand to set its result.
struct CommandLog
{
  std::vector<std::vector<std::string>> calls;
  MOM_TCL*                              translator = nullptr;
  int                                   dropped    = 0;
};

// Follows the layout of main: argv[0] is the command's name and argv[argc] is null. The first
// argument becomes the result, and a second one makes the call fail, so "Probe x y" fails with the
// message "x".
int logCommand(void* data, int argc, const char* const* argv)
{
  auto*                    log = static_cast<CommandLog*>(data);
  std::vector<std::string> args(argv, argv + argc);
  EXPECT_EQ(argv[argc], nullptr);
  log->calls.push_back(args);
  log->translator->set_interp_result(argc > 1 ? argv[1] : "none");
  return argc > 2 ? 1 : 0;
}
void dropLog(void* data)
{
  ++static_cast<CommandLog*>(data)->dropped;
}

// The braces in TZO_one make one word of text full of Tcl syntax; it must reach the callback
// unsubstituted and return the same way through the result.
TEST_F(MomTest, CommandsOfTheFunctionTableTakeWordsAndGiveResults)
{
  TestTranslator* t = Start(Write("calls.tcl", R"tcl(
proc TZO_one {} { set ::tzo_string_result [Probe {a [b] $c}] }
proc TZO_two {} { set ::tzo_string_result [Probe x y] }
)tcl"));
  ASSERT_EQ(m_status, 0);
  CommandLog log;
  log.translator = t;
  // The procedures that call Probe were defined before it exists, which works because Tcl looks a
  // command up when the call runs.
  ASSERT_EQ(pvtbl_tcl->create_command(t, "Probe", &logCommand, &log, &dropLog), 0);
  int error = 0;
  EXPECT_EQ(t->do_event("one"), 0);
  EXPECT_STREQ(t->ask_string("string_result", &error), "a [b] $c");
  EXPECT_EQ(t->do_event("two"), Script::kErrorEventFailed);
  EXPECT_EQ(t->ask_last_result().str(), "x");
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0], (std::vector<std::string>{"Probe", "a [b] $c"}));
  EXPECT_EQ(log.calls[1], (std::vector<std::string>{"Probe", "x", "y"}));
  // A command is not a handler: handlers carry the procedure prefix.
  EXPECT_FALSE(t->does_handler_handle_event("Probe"));
  // Stopping the interpreter releases its commands, which calls dropLog once. It is done while
  // `log` is still in scope, as the callback writes to it.
  t->stop_translator();
  EXPECT_EQ(log.dropped, 1);
  EXPECT_EQ(pvtbl_tcl->create_command(t, "Probe", &logCommand, &log, nullptr),
            Script::kErrorNoInterpreter);
}

TEST_F(MomTest, WithoutInterpreterEverythingAnswersNoInterpreter)
{
  TestTranslator* t     = Start((m_dir / "none.tcl").string());
  int             error = 0;
  EXPECT_EQ(t->set_int("a", 1), Script::kErrorNoInterpreter);
  EXPECT_EQ(t->do_event("sum"), Script::kErrorNoInterpreter);
  EXPECT_EQ(t->ask_integer("a", &error), 0);
  EXPECT_EQ(error, Script::kErrorNoInterpreter);
  // This and stop_translator return nothing to check; the test needs them only to come back
  // without an interpreter to work on.
  t->set_interp_result("ignored");
  t->stop_translator();
}

TEST_F(MomTest, DeletionStopsTheInterpreterAndTheObjectGoes)
{
  TestTranslator* t   = StartDefault();
  // The tag is taken before the deletion, since afterwards it is the only way left to ask for the
  // object.
  const tag_t     tag = t->Tag();
  ASSERT_NE(t->ask_interpreter(), nullptr);
  t->delete_obj();
  // Cleared so that TearDown does not reach for the deleted object.
  m_translator = nullptr;
  EXPECT_EQ(TAG_ask_pointer_of_tag(tag), nullptr);
}

// The match has three answers: 1 for a match, 0 for none and -1 when it could not be tried, as
// with an unclosed group. A caller that treats the answer as a boolean would take -1 for a match.
TEST(ScriptInterpreters, RegexpMatchesAsTclDoes)
{
  SCRIPT_interp_s* interp = SCRIPT_create_interpreter();
  ASSERT_NE(interp, nullptr);
  struct Case
  {
    const char* text;
    const char* pattern;
    int         expected;
  };
  const Case cases[] = {
      {"CYL_IN PLN_OUT ", "^(CYL_IN )+PLN_OUT $", 1},
      {"CYL_IN CON_IN ", "^(CYL_IN )+PLN_OUT $", 0},
      {"abc", "b", 1},
      {"abc", "^b", 0},
      {"[exec ls]", "exec", 1},
      {"abc", "(unclosed", -1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pattern);
    UString error;
    EXPECT_EQ(SCRIPT_regexp_match(interp, c.text, c.pattern, &error), c.expected);
    // The error text is filled in exactly when the answer is -1; a plain mismatch leaves it empty.
    EXPECT_EQ(error.empty(), c.expected >= 0) << error.str();
  }
  SCRIPT_delete_interpreter(interp);
  EXPECT_EQ(SCRIPT_regexp_match(nullptr, "a", "a", nullptr), -1);
}
} // namespace
