// The knowledge library's Tcl interpreter as the rule engine's command objects drive it: the
// definition file named after the session's knowledge library, procedures run for integer, double
// and text results, the commands that read part attributes, expressions and the workpiece's
// blank, and names and values from rules that cannot steer the interpreter.

#include "engine/Cam_RecTcl.h"

#include "cam/CamTestSession.h"
#include "part/Expression.h"
#include "part/UserAttribute.h"
#include "support/KernelFixtures.h"
#include "sys/Cfi.h"
#include "sys/Log.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

using namespace Vorn;
using Vorn::Cam::RecTcl;
using Vorn::Cam::RecTclFactory;
namespace fs = std::filesystem;

namespace
{
// Each procedure reads its inputs from ::tzo_ variables and leaves its answer in
// ::tzo_integer_result, ::tzo_double_result or ::tzo_string_result, matching the getter that the
// test calls. Tests leave out both prefixes: setFunctionName("hole_count") selects TZO_hole_count,
// and setInteger("rows", 3) fills ::tzo_rows.
constexpr const char* kProcedures = R"tcl(
proc TZO_hole_count {} { set ::tzo_integer_result [expr {$::tzo_rows * $::tzo_columns}] }
proc TZO_feed_ratio {} { set ::tzo_double_result [expr {$::tzo_feed / $::tzo_speed}] }
proc TZO_callout {} { set ::tzo_string_result "$::tzo_name x$::tzo_pitch" }
proc TZO_broken {} { error "the rule has no answer" }
proc TZO_echo {} { set ::tzo_string_result $::tzo_text }
proc TZO_ask {} { set ::tzo_string_result [AskAttributeValue $::tzo_kind $::tzo_title] }
proc TZO_blank {} { set ::tzo_string_result [Has3dBlank] }
proc TZO_misuse {} {
  set a [catch {AskAttributeValue part_attribute} m1]
  set b [catch {Has3dBlank extra} m2]
  set ::tzo_string_result "$a $b|$m1|$m2"
}
proc TZO_shell {} { set ::tzo_string_result [exec ls] }
proc TZO_which {} { set ::tzo_string_result $::tzo_file }
)tcl";

class RecTclTest : public Vorn::Test::CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    System::Log::ClearAll();
    CFI_ask_temporary_directory(m_temp);
    CAM_session_start();
  }
  void TearDown() override
  {
    // The objects go before the base class takes its session down. IsValidObject is called through
    // the stored pointer, so a test that deletes an object or resets the object model has to empty
    // m_made itself.
    for (RecTcl* r : m_made)
      if (r->IsValidObject())
        r->delete_obj();
    CamSession::TearDown();
  }

  // Writes the definition file into the temporary directory, as the knowledge library's writer
  // does: owned by the user, readable and writable by the user only.
  std::string WriteDefinition(const std::string& leaf, const std::string& text, mode_t mode = 0600)
  {
    const std::string path = std::string(m_temp.utf8()) + "/" + leaf;
    // The unnamed stream is destroyed at the end of this statement, so the text is written and the
    // file closed before the mode changes or an interpreter reads it. A second call with the same
    // leaf replaces the text.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  // Only the path is set; no test writes a library file there, because just its leaf decides which
  // definition file is looked for. Needs a current CAM session, since the result of
  // CAM_session_ask_current is used unchecked.
  void SetLibrary(const std::string& path)
  {
    CAM_session_ask_current()->AskMachiningKnowledge()->SetSourceFilePath(UString(path));
  }
  RecTcl* Make()
  {
    RecTcl* r = RecTclFactory::Create();
    m_made.push_back(r);
    return r;
  }
  // The definition file and the library path are in place before the object is created. The leaf
  // shop_a.xml leads to shop_a.tcl in the temporary directory, not in the library's own folder.
  RecTcl* MakeForShopA()
  {
    WriteDefinition("shop_a.tcl", kProcedures);
    SetLibrary("/knowledge/libraries/shop_a.xml");
    return Make();
  }
  std::string Text(RecTcl* r, const char* function)
  {
    EXPECT_TRUE(r->setFunctionName(function)) << function;
    // Starts as null so that a getter that leaves it untouched shows up as "(null)"; building a
    // std::string from a null pointer would be undefined.
    const char* text = nullptr;
    EXPECT_TRUE(r->getStringResult(&text)) << function;
    return text ? text : "(null)";
  }

  UString              m_temp;
  std::vector<RecTcl*> m_made;
};

TEST_F(RecTclTest, RunsProceduresOfTheLibrarysDefinitionFile)
{
  RecTcl* r = MakeForShopA();
  ASSERT_NE(r->ask_interpreter(), nullptr) << System::Log::SystemLogText();
  EXPECT_TRUE(r->setFunctionName("hole_count"));
  EXPECT_FALSE(r->setFunctionName("hole_depth"));
  EXPECT_EQ(r->GetFunctionName().str(), "hole_count") << "a refused name keeps the last one";

  r->setInteger("rows", 3);
  r->setInteger("columns", 4);
  int count = 0;
  EXPECT_TRUE(r->getIntegerResult(&count));
  EXPECT_EQ(count, 12);
  // The object is reused: new inputs, the same procedure.
  r->setInteger("rows", 5);
  // Only rows was set again; columns keeps its 4 from the first run, so the product is 5 * 4 = 20.
  EXPECT_TRUE(r->getIntegerResult(&count));
  EXPECT_EQ(count, 20);

  ASSERT_TRUE(r->setFunctionName("feed_ratio"));
  r->setDouble("feed", 0.25);
  r->setDouble("speed", 1000.0);
  double ratio = 0.0;
  EXPECT_TRUE(r->getDoubleResult(&ratio));
  EXPECT_DOUBLE_EQ(ratio, 0.00025);

  r->setString("name", "M10");
  r->setString("pitch", "1.5");
  EXPECT_EQ(Text(r, "callout"), "M10 x1.5");
}

TEST_F(RecTclTest, FailingProcedureWithoutResultGivesFalse)
{
  RecTcl* r = MakeForShopA();
  ASSERT_TRUE(r->setFunctionName("broken"));
  // The start values differ from what a failed read must leave behind. The checks for 0, 0.0 and
  // "" therefore prove that the getters write their output even when they return false.
  int         i    = -1;
  double      d    = -1.0;
  const char* text = nullptr;
  EXPECT_FALSE(r->getIntegerResult(&i));
  EXPECT_FALSE(r->getDoubleResult(&d));
  EXPECT_FALSE(r->getStringResult(&text));
  EXPECT_EQ(i, 0);
  EXPECT_EQ(d, 0.0);
  EXPECT_STREQ(text, "");
  EXPECT_NE(System::Log::SystemLogText().find("TZO_broken failed: the rule has no answer"),
            std::string::npos);
  // A procedure whose result is of another type fails the read.
  r->setString("name", "M10");
  r->setString("pitch", "1.5");
  ASSERT_TRUE(r->setFunctionName("callout"));
  // The procedure itself succeeds with "M10 x1.5"; the read fails because that text is no integer.
  EXPECT_FALSE(r->getIntegerResult(&i));
}

TEST_F(RecTclTest, DefinitionFileIsNamedAfterTheKnowledgeLibrary)
{
  struct Case
  {
    const char* name;
    std::string library;
    const char* definition; // leaf that the interpreter reads; null: none is started
  };
  // The stem alone is two bytes over the limit of 3468 named in the log message, so the case fails
  // whatever folder and extension are added to it.
  const std::string longStem(3470, 'k');
  // The leaf after the last slash loses its extension and gains .tcl. A dot in a folder name does
  // not count as an extension, and a leaf that starts with its only dot is kept whole, so .xml
  // gives .xml.tcl. An empty leaf gives no file and no interpreter.
  const Case        cases[] = {
             {"xml library", "/kb/shop_a.xml", "shop_a.tcl"},
             {"longer extension", "/kb/shop_a.json", "shop_a.tcl"},
             {"no extension", "/kb/shop_a", "shop_a.tcl"},
             {"short leaf", "/kb/ab", "ab.tcl"},
             {"dots in the folder", "/kb.v2/lathe.xml", "lathe.tcl"},
             {"leaf is only an extension", "/kb/.xml", ".xml.tcl"},
             {"folder only", "/kb/", nullptr},
             {"path that does not fit", "/kb/" + longStem + ".xml", nullptr},
             {"no library", "", nullptr},
  };
  // Each file ends by storing its own leaf in ::tzo_file while it loads, so TZO_which tells which
  // one was read. The procedures end in a newline, which keeps the added set a command of its own.
  for (const char* leaf : {"shop_a.tcl", "ab.tcl", "lathe.tcl", ".xml.tcl"})
    WriteDefinition(leaf, std::string(kProcedures) + "set ::tzo_file " + leaf + "\n");
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SetLibrary(c.library);
    RecTcl* r = Make();
    if (!c.definition)
    {
      EXPECT_EQ(r->ask_interpreter(), nullptr);
      EXPECT_FALSE(r->setFunctionName("which"));
      continue;
    }
    EXPECT_EQ(Text(r, "which"), c.definition);
  }
  // The log is cleared only in SetUp, so the message of the overlong case is still there after the
  // cases that follow it.
  EXPECT_NE(System::Log::SystemLogText().find("longer than 3468 bytes"), std::string::npos);

  // Without a CAM session nothing is started either, and the object still has its pool.
  CAM_session_end();
  RecTcl* r = Make();
  EXPECT_EQ(r->ask_interpreter(), nullptr);
  EXPECT_NE(r->ask_memory_pool(), nullptr);
}

TEST_F(RecTclTest, DefinitionFileOthersCouldWriteIsNotLoaded)
{
  // The text is the same that loads with the default mode 0600; only the write permission for
  // group and others makes the difference.
  WriteDefinition("shared.tcl", kProcedures, 0666);
  SetLibrary("/kb/shared.xml");
  RecTcl* r = Make();
  EXPECT_EQ(r->ask_interpreter(), nullptr);
  EXPECT_FALSE(r->setFunctionName("hole_count"));
  EXPECT_NE(System::Log::SystemLogText().find("others may write it"), std::string::npos);
}

TEST_F(RecTclTest, NamesAndValuesFromRulesCannotSteerTheInterpreter)
{
  RecTcl* r = MakeForShopA();
  // The names cover a command separator, a command substitution, patterns and plain Tcl commands.
  // Matched as a pattern, "hole_*" would find TZO_hole_count; "set" exists in Tcl, but there is no
  // TZO_set.
  for (const char* name : {"x; exec ls", "[exec ls]", "*", "hole_*", "", "exec", "set"})
  {
    SCOPED_TRACE(name);
    EXPECT_FALSE(r->setFunctionName(name));
  }
  EXPECT_FALSE(r->setFunctionName(nullptr));
  // Each text must come back character for character. Pasted into a script, the first two would be
  // substituted, the third split into two commands, and the lone brace or backslash would upset
  // the parsing.
  for (const char* text : {"$::tzo_name", "[exec ls]", "a; exec ls", "{", "\\"})
  {
    SCOPED_TRACE(text);
    r->setString("text", text);
    EXPECT_EQ(Text(r, "echo"), text);
  }
  // The interpreter is a safe one: a procedure that runs a program fails.
  ASSERT_TRUE(r->setFunctionName("shell"));
  const char* text = nullptr;
  EXPECT_FALSE(r->getStringResult(&text));
  EXPECT_NE(System::Log::SystemLogText().find("invalid command name \"exec\""), std::string::npos)
      << System::Log::SystemLogText();
}

TEST_F(RecTclTest, AskAttributeValueReadsPartAttributesExpressionsAndTheProgramRoot)
{
  Attr::SetUserAttribute(m_part, UString("STOCK"), 0.1);
  Attr::SetUserAttribute(m_part, UString("FORCE"), 2.5e6);
  Attr::SetUserAttribute(m_part, UString("BATCH"), 12);
  Attr::SetUserAttribute(m_part, UString("MATERIAL"), UString("1.4301 [steel]"));
  EXP_create_exp(m_part, "DEPTH", 1.0, "in");
  EXP_create_string_exp(m_part, "CALLOUT", UString("M10x1.5"));
  // The OWNER attribute sits on the root of the program view and STOCK on the part, so a lookup in
  // the wrong place gives an empty answer in the cases below.
  SETUP* setup = SETUP_create();
  Attr::SetUserAttribute(setup->ask_root(SETUP_program_view)->Tag(), UString("OWNER"),
                         UString("cell 4"));
  RecTcl* r = MakeForShopA();

  struct Case
  {
    const char* kind;
    const char* title;
    const char* answer;
  };
  // The kind is matched without regard to case. An unknown kind or a missing title is no error:
  // Text expects the read to succeed and the answer to be empty. Doubles appear in short form,
  // 2.5e6 as 2.5e+06.
  const Case cases[] = {
      {"PART_ATTRIBUTE", "STOCK", "0.1"},
      {"part_attribute", "FORCE", "2.5e+06"},
      {"Part_Attribute", "BATCH", "12"},
      {"PART_ATTRIBUTE", "MATERIAL", "1.4301 [steel]"},
      {"PART_ATTRIBUTE", "stock", ""}, // titles compare exactly
      {"PART_ATTRIBUTE", "NONE", ""},
      {"expression", "DEPTH", "25.4"}, // in the part's millimetres
      {"EXPRESSION", "CALLOUT", "M10x1.5"},
      {"EXPRESSION", "NONE", ""},
      {"program_root", "OWNER", "cell 4"},
      {"PROGRAM_ROOT", "STOCK", ""},
      {"GEOMETRY_ROOT", "STOCK", ""},
      {"", "STOCK", ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.kind) + " " + c.title);
    r->setString("kind", c.kind);
    r->setString("title", c.title);
    EXPECT_EQ(Text(r, "ask"), c.answer);
  }
}

TEST_F(RecTclTest, CommandsRefuseWrongArgumentCounts)
{
  RecTcl* r = MakeForShopA();
  // catch returns 1 for each refused call and keeps its message, so the procedure itself ends
  // normally. AskAttributeValue gets one argument instead of two, Has3dBlank one instead of none.
  EXPECT_EQ(Text(r, "misuse"),
            "1 1|TZO: TZO__AskAttributeValue called with wrong number of arguments."
            "|TZO: TZO__Has3dBlank called with wrong number of arguments.");
  const std::string log = System::Log::SystemLogText();
  EXPECT_NE(log.find("TZO: TZO__AskAttributeValue called with wrong number of arguments.\n"),
            std::string::npos);
  EXPECT_NE(log.find("TZO: TZO__Has3dBlank called with wrong number of arguments.\n"),
            std::string::npos);
  // Has3dBlank is called second in TZO_misuse, so its message is the one that remains.
  EXPECT_EQ(r->ask_last_result().str(),
            "TZO: TZO__Has3dBlank called with wrong number of arguments.");
}

TEST_F(RecTclTest, Has3dBlankSearchesTheGeometryTreeForAWorkpieceWithASolidBlank)
{
  using Vorn::Test::CamGroupSpec;
  struct Workpiece
  {
    const char* parent;
    int         blankType;
    bool        blankBody; // 3001 for type 1, 7430 for type 5
  };
  struct Case
  {
    const char*            name;
    std::vector<Workpiece> workpieces;
    const char*            answer;
  };
  // Types 1 and 5 count only with a body, while type 2 counts without one. A workpiece lacking its
  // blank does not end the search: in the third case the second workpiece still gives TRUE.
  const Case cases[] = {
      {"no workpiece", {}, "FALSE"},
      {"blank geometry missing", {{"", 1, false}}, "FALSE"},
      {"a later workpiece has the blank", {{"", 1, false}, {"", 1, true}}, "TRUE"},
      {"nested under a coordinate system", {{"", 1, false}, {"MCS", 1, true}}, "TRUE"},
      {"in-process blank", {{"", 5, true}}, "TRUE"},
      {"in-process blank missing", {{"", 5, false}}, "FALSE"},
      {"blank made by rule", {{"", 2, false}}, "TRUE"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    OM::ResetSessionForTesting();
    SETUP_set_current_setup(nullptr);
    const tag_t              part = PART_create_part("blank", PART_millimetres);
    Vorn::Test::CamSetupSpec description;
    // MCS comes before the workpieces so that they can name it as parent, and it is present in
    // every case, even the one without a workpiece.
    description.groups.push_back(CamGroupSpec{"MCS", "NCGEOM_orient", "", {}});
    for (std::size_t i = 0; i < c.workpieces.size(); ++i)
    {
      CamGroupSpec g{"WP" + std::to_string(i), "MILL_geom", c.workpieces[i].parent, {}};
      g.values.ints[380] = c.workpieces[i].blankType;
      description.groups.push_back(g);
    }
    const Vorn::Test::CamContext cam  = Vorn::Test::BuildCamContext(description, part);
    const Vorn::Test::Fixture    body = Vorn::Test::MakeBlockWithThroughHole(0.001);
    // The bodies are attached in a second pass because set_tag_vla needs the groups that
    // BuildCamContext has built; the WP names with their index link both passes.
    for (std::size_t i = 0; i < c.workpieces.size(); ++i)
    {
      if (!c.workpieces[i].blankBody)
        continue;
      const int index = c.workpieces[i].blankType == 5 ? 7430 : 3001;
      ASSERT_TRUE(cam.Group("WP" + std::to_string(i))->set_tag_vla(index, {body.body}));
    }
    // The pointers date from before the object model was reset for this case, so they are dropped
    // here rather than used again in TearDown.
    m_made.clear();
    RecTcl* r = MakeForShopA();
    EXPECT_EQ(Text(r, "blank"), c.answer);
  }
}

TEST_F(RecTclTest, DeletionStopsTheInterpreterFirst)
{
  RecTcl*     r   = MakeForShopA();
  // The tag is taken while the object still exists; after the deletion it is the means to check
  // that nothing is found under it.
  const tag_t tag = r->Tag();
  ASSERT_NE(r->ask_interpreter(), nullptr);
  EXPECT_EQ(std::string(OM_ask_class_name(r->ClassId())), "Vorn::Cam::RecTcl");
  EXPECT_TRUE(OM::FindClass(r->ClassId())->IsTransient());
  r->delete_obj();
  m_made.clear();
  EXPECT_EQ(TAG_ask_pointer_of_tag(tag), nullptr);
  // The count covers all pools of this name, and this test creates a single RecTcl, so zero means
  // that its pool went with it.
  EXPECT_EQ(System::Memory::PoolsNamed("RecTcl"), 0u);
}
} // namespace
