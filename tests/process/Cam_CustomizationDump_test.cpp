// The customisation dump of the bundled CAM session: events and cycles of the bundled post, the
// non-cutting-move classes, the hole-making templates with their values, what each debug level
// adds, and the value texts of cut levels, formulas, events and quoted texts.
#include "process/Cam_CustomizationDump.h"

#include "process/Cam_FeatureProcessDebug.h"
#include "process/Cam_FeatureProcessDebugInternal.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/CutLevels.h"
#include "cam/Kbe.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/PathEntity.h"
#include "cam/Post.h"
#include "cam/StepOverParams.h"
#include "cam/Templates.h"
#include "cam/ToolRetrieval.h"
#include "om/ObjectStore.h"
#include "part/Curves.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "sys/Debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Vorn;
using Vorn::Cam::CustomizationDump;

// Drives the dump at three depths: a FeatureProcessDebug whose Init writes everything, the C entry
// that wraps such a run, and the static CustomizationDump helpers that fill maps or a text for one
// object. Written lines reach the tests through a callback into one shared vector, while helper
// results are checked directly. The debug switch, the debug flag, the CAM session and the object
// store are process-wide, so the fixture resets them around each test. The C entry is declared
// here by hand, and C linkage carries no parameter types, so this declaration must be kept in step
// with its definition.
extern "C" int MF_dump_customization(int level, void (*output)(const char* line));

namespace
{
const std::string kCamData = std::string(MF_TEST_DATA_DIR) + "/../../data/cam";

// At namespace scope because the dump takes a plain function pointer with no context argument, so
// the callback cannot capture a vector of its own. All tests share it; clear it before a run whose
// lines are to be checked alone.
std::vector<std::string> g_lines;
void                     collect(const char* line)
{
  // Copies the text, so the caller's buffer need not outlive the call.
  g_lines.emplace_back(line);
}

class CustomizationDumpTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CamHost::RegisterCamClasses();
    OM::ResetSessionForTesting();
    System::Debug::ResetForTests();
    // Runs before this test has started a session, so ending must also work when none is running.
    // The old state goes first, and the part and session made below then belong to this test.
    CAM_session_end();
    g_lines.clear();
    m_part    = PART_create_part("dump", PART_millimetres);
    m_session = CAM_session_start();
    // Without template sets a session has no template manager and the dump writes nothing, so
    // every test that expects lines from the full dump depends on this call.
    m_session->AskOptions()->LoadTemplateSets(kCamData + "/templates");
    m_session->SetPostDefinition(MOM_POST::Load(kCamData + "/post/mill_3axis.xml"));
  }
  void TearDown() override
  {
    System::Debug::ResetForTests();
    CAM_session_end();
    OM::ResetSessionForTesting();
  }
  // The dump as the host asks for it: a debug object initialised with the flag on.
  std::vector<std::string> dump(int level)
  {
    g_lines.clear();
    // Both the switch and the flag must be set before Init, because Init itself writes the dump;
    // there is no separate call to start it.
    RDEBUG__enabled = true;
    System::Debug::SetFlag("Cam_Customization", 1);
    Cam::FeatureProcessDebug debug;
    debug.Init(&collect, level);
    // Returned by value, so a test can keep the lines of one level while a second dump clears and
    // refills the shared vector.
    return g_lines;
  }
  // Compares whole lines: an added modifier or attribute makes the count 0. anyContains matches
  // any part of a line instead, which suits checks that a word appears nowhere.
  static long count(const std::vector<std::string>& lines, const std::string& line)
  {
    return std::count(lines.begin(), lines.end(), line);
  }
  static bool anyContains(const std::vector<std::string>& lines, const std::string& part)
  {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  // Callers use the result without a null check, so the bundled sets must keep an operation
  // template DRILLING in hole_making.
  const PARAM* drillingTemplate() const
  {
    return m_session->AskOptions()->FindTemplate(UString("hole_making"), UString("DRILLING"),
                                                 OPR::ThisClassId);
  }

  tag_t        m_part    = NULL_TAG;
  // Belongs to the session started in SetUp. A test that ends that session must not use this
  // pointer afterwards, even if it starts another one.
  CAM_session* m_session = nullptr;
};

TEST_F(CustomizationDumpTest, BundledSessionAtLevelZero)
{
  const std::vector<std::string> lines = dump(0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "******************* Ude types (#4) *******************");
  EXPECT_EQ(count(lines, "******************* Cycle types (#4) *******************"), 1);
  // Events in identifier form with their categories and fields.
  const auto coolant =
      std::find(lines.begin(), lines.end(), "<Class name=\"Coolant_On\" CATEGORY=\"MILL,DRILL\">");
  // Has to stop the test on failure, since the next checks read the two lines after this one. A
  // class with one field takes three lines: opening, field, closing.
  ASSERT_NE(coolant, lines.end());
  EXPECT_EQ(*(coolant + 1),
            " <Field name=\"coolant_mode\" type=\"Enum,Flood,Mist,Through Spindle\"/>");
  EXPECT_EQ(*(coolant + 2), "</Class>");
  EXPECT_EQ(count(lines, "<Class name=\"Operator_Message\" CATEGORY=\"ALL\">"), 1);
  EXPECT_EQ(count(lines, "<Class name=\"Drill_Deep\">"), 1);
  EXPECT_EQ(count(lines, " <Field name=\"step\" type=\"Double\"/>"), 1);

  // The move data classes once each, Ncm a second time for the manual moves.
  EXPECT_EQ(count(lines, "******************* Ncm types *******************"), 1);
  EXPECT_EQ(count(lines, "<Class name=\"Ncm\">"), 2);
  for (const char* cls : {"EngRetData", "AppDepData", "TravData"})
    EXPECT_EQ(count(lines, std::string("<Class name=\"") + cls + "\">"), 1) << cls;

  // The drilling template with its own values.
  const std::string header =
      "******************* Object hole_making.DRILLING Vorn::Cam::HoleDrilling (subtype " +
      std::to_string(drillingTemplate()->ask_entity_subtype()) + " Operation) *******************";
  // The header is matched as a whole line, with the subtype number read from the template rather
  // than written into the test.
  const auto object = std::find(lines.begin(), lines.end(), header);
  ASSERT_NE(object, lines.end());
  // The object's section ends at the next line that starts with asterisks, or at the end of the
  // dump. Cutting it out keeps values of other objects of the same class from being counted.
  const auto                     next = std::find_if(object + 1, lines.end(),
                                                     [](const std::string& l) { return l.rfind("*****", 0) == 0; });
  const std::vector<std::string> values(object + 1, next);
  EXPECT_EQ(count(values, "Vorn::Cam::HoleDrilling.Approach_Distance = 3"), 1);
  EXPECT_EQ(count(values, "Vorn::Cam::HoleDrilling.Tracking_Point = \"SYS_CL_SHOULDER\""), 1);
  EXPECT_EQ(count(values, "Vorn::Cam::HoleDrilling.Wall_Stock = 0"), 1);
  EXPECT_FALSE(anyContains(values, "Cut_Depth =")) << "switched off in the template: no value";
  EXPECT_TRUE(anyContains(lines, "Object hole_making.HOLE_GEOMETRY NCGEOM_featr"));
  EXPECT_FALSE(anyContains(lines, "Object setup.")) << "only the manager's template type";
  EXPECT_EQ(count(lines, "<Class name=\"Vorn::Cam::HoleDrilling\">"), 1);

  // The modifiers mark fields that level 0 leaves out. The other tests see (type), (hidden) and
  // (dqnone) from level 1, and (tpnone) and (rdonly) at level 2.
  for (const char* modifier : {"(hidden)", "(dqnone)", "(tpnone)", "(rdonly)", "(type)"})
    EXPECT_FALSE(anyContains(lines, modifier)) << modifier;
}

TEST_F(CustomizationDumpTest, HigherLevelsAddWhatRulesCannotUse)
{
  const std::vector<std::string> one = dump(1);
  EXPECT_TRUE(anyContains(one, "(type)"));
  // A parameter whose type has no counterpart for rules is still listed from level 1, with the
  // type Undefined.
  EXPECT_TRUE(anyContains(one, " <Field name=\"(type)stop_note\" type=\"Undefined\"/>"));
  EXPECT_FALSE(anyContains(one, "(tpnone)"));
  EXPECT_FALSE(anyContains(one, "(rdonly)"));

  const std::vector<std::string> two = dump(2);
  EXPECT_TRUE(anyContains(two, " <Field name=\"(rdonly)Template_Type\" type=\"String\"/>"));
  EXPECT_TRUE(anyContains(two, "Vorn::Cam::HoleDrilling.(rdonly)Template_Subtype = \"DRILLING\""));
  EXPECT_TRUE(anyContains(two, "(tpnone)Part_Geometry"));
  EXPECT_GT(two.size(), one.size());
}

TEST_F(CustomizationDumpTest, NothingWithoutTemplateManagerOrFlag)
{
  // The flag alone decides; the debug switch must be on too.
  System::Debug::SetFlag("Cam_Customization", 1);
  RDEBUG__enabled = false;
  Cam::FeatureProcessDebug debug;
  // Level 2 gives the fullest dump tested here, so an empty result comes from the switch and not
  // from a low level.
  debug.Init(&collect, 2);
  EXPECT_TRUE(g_lines.empty());

  // The entry camhost runs: it turns the flag on for the dump only.
  System::Debug::ResetForTests();
  g_lines.clear();
  EXPECT_EQ(MF_dump_customization(0, &collect), 0);
  EXPECT_FALSE(g_lines.empty());
  EXPECT_FALSE(RDEBUG__enabled);
  // The -1 passed in is the answer for a flag that is not set, so this tells a removed flag from
  // one left at 0.
  EXPECT_EQ(RDEBUG_ask_flag("Cam_Customization", -1), -1);

  CAM_session_end();
  // This session gets no template sets and no post; the C entry reports that as -1, where a
  // written dump gives 0.
  CAM_session_start();
  g_lines.clear();
  EXPECT_EQ(MF_dump_customization(0, &collect), -1);
  EXPECT_TRUE(dump(2).empty()) << "a session without template sets has no template manager";
  // With no session at all the dump must still return quietly. TearDown ends the session once more
  // after this.
  CAM_session_end();
  EXPECT_TRUE(dump(2).empty());
}

TEST_F(CustomizationDumpTest, FormulasValuesAndQuotedTexts)
{
  // Works on a copy, so the changed text and the formula do not touch the bundled template.
  PARAM* op = drillingTemplate()->create_dup("DRILL_COPY");
  ASSERT_NE(op, nullptr);
  ASSERT_TRUE(op->set_string_value(7479, UString("SYS \"CL\" \\ TIP")));
  Cam::Kbe::SetFormula(op->Tag(), "Approach_Distance", UString("hole.\"dia\" * 0.5"));

  Cam::FeatureProcessDebugInternal debug;
  debug.Init(&collect, 2);
  CustomizationDump::TypeMap  types;
  CustomizationDump::ValueMap values;
  // Fills the maps instead of writing lines. Each key is the given prefix followed by the field
  // name, so "op." leads to op.Approach_Distance and an empty prefix to Approach_Distance.
  CustomizationDump::DescribeParameters(&debug, op, "op.", types, values);
  EXPECT_EQ(types["op.Approach_Distance"], "Double");
  EXPECT_EQ(values["op.Approach_Distance"], "3");
  // The quote inside a text does not end the value.
  EXPECT_EQ(values["op.Tracking_Point"], R"("SYS \"CL\" \\ TIP")");
  // Level 2 puts the current value after the formula; level 1, checked below, gives the formula
  // alone. Setting the formula has not changed the value, which is still 3.
  EXPECT_EQ(values["op.Approach_Distance.kbe"], R"("hole.\"dia\" * 0.5" = "3")");
  // The copy holds no move sets of the template's.
  EXPECT_EQ(types.count("NcmDefault"), 0u);

  Cam::FeatureProcessDebugInternal levelOne;
  levelOne.Init(&collect, 1);
  CustomizationDump::ValueMap less;
  CustomizationDump::DescribeParameters(&levelOne, op, "", types, less);
  EXPECT_EQ(less["Approach_Distance.kbe"], R"("hole.\"dia\" * 0.5")");

  // The template's own move sets: a field per set and per move data.
  CustomizationDump::TypeMap  sets;
  CustomizationDump::ValueMap unused;
  CustomizationDump::DescribeParameters(&debug, drillingTemplate(), "", sets, unused);
  // A field name joins the set and the move, as in NcmReposition and EngageClosed. The type is the
  // class that holds that move's data: engages, departures and traverses each have their own.
  EXPECT_EQ(sets["NcmDefault"], "Ncm");
  EXPECT_EQ(sets["NcmRepositionEngageClosed"], "EngRetData");
  EXPECT_EQ(sets["NcmFinalDeparture"], "AppDepData");
  EXPECT_EQ(sets["NcmCheckTraverse"], "TravData");
}

TEST_F(CustomizationDumpTest, CutLevelRangesGiveTheirDepths)
{
  auto* mill = dynamic_cast<PMOP*>(PARAM_create(PMOP::ThisClassId, UString("FACE")));
  ASSERT_NE(mill, nullptr);
  ASSERT_TRUE(PMOP_set_clv_range_type(mill, 1));
  CLV_s* levels = PMOP_ask_cut_levels(mill);
  // The top at z = 10, a first range down to z = 6 in one cut, a second down to z = 0 in steps
  // of 2: depth 10, 3 levels.
  levels->levels = {{Vorn::CamHost::kClvLevelTop, {0, 0, 10}, 0.0},
                    {Vorn::CamHost::kClvLevelGiven, {0, 0, 6}, 4.0},
                    {Vorn::CamHost::kClvLevelGiven, {0, 0, 0}, 2.0}};
  // The levels were edited in memory; this stores them in the operation's records before they are
  // described.
  PMOP_write_cut_level_records(mill);

  Cam::FeatureProcessDebugInternal debug;
  debug.Init(&collect, 1);
  std::string text;
  ASSERT_TRUE(CustomizationDump::DescribeCutLevels(&debug, mill, text));
  // Depths count down from the top at z = 10. The first range ends at depth 4 in one cut, and the
  // second adds 6, 8 and 10 in steps of 2, which makes four levels in two ranges; the top is not
  // counted as either.
  EXPECT_EQ(text, "{{\"range_count\",2},{\"level_count\",4},{\"range_type\",\"userDefined\"},"
                  "{\"depth_levels\",{4,6,8,10}}}");
  CustomizationDump::TypeMap  types;
  CustomizationDump::ValueMap values;
  CustomizationDump::DescribeParameters(&debug, mill, "m.", types, values);
  EXPECT_EQ(values["m.clv"], text);
  debug.Init(&collect, 0);
  // The map still holds m.clv from the level 1 run, so without clearing it the count below would
  // be 1.
  values.clear();
  CustomizationDump::DescribeParameters(&debug, mill, "m.", types, values);
  EXPECT_EQ(values.count("m.clv"), 0u) << "cut levels from level 1";
}

TEST_F(CustomizationDumpTest, EventsAndCyclesOfAPost)
{
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "dump_post.xml";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before Load opens it.
  std::ofstream(file) << R"(<Post version="1" name="Test">
  <Event name="Two Ints" label="Two" categories="3 9 1">
    <Param name="first count" type="0" default="1"/>
    <Param name="second" type="0" default="2"/>
  </Event>
  <Event name="Mixed">
    <Param name="on" type="3" default="1"/>
    <Param name="note" type="2" default="say &quot;hi&quot;"/>
    <Param name="where" type="5"/>
  </Event>
  <Cycle name="Probe Cycle">
    <Param name="at" type="5"/>
    <Param name="heading" type="8"/>
  </Cycle>
</Post>
)";
  std::shared_ptr<const MOM_POST> post = MOM_POST::Load(file.string());
  m_session->SetPostDefinition(post);
  // The file can go at once because the loaded post is used from memory from here on.
  std::filesystem::remove(file);

  Cam::FeatureProcessDebugInternal debug;
  debug.Init(&collect, 0);
  PATH_entity* events = PATH_ud_entityFactory::object(m_part, 1, false);
  ASSERT_TRUE(events->add_event(
      PATH_udeFactory::from_definition(post.get(), m_part, UString("Two Ints"), false)));
  ASSERT_TRUE(events->add_event(
      PATH_udeFactory::from_definition(post.get(), m_part, UString("Mixed"), false)));
  ASSERT_TRUE(events->add_event(PATH_markerFactory::object(m_part, UString("STOP"))));
  std::string text;
  ASSERT_TRUE(CustomizationDump::DescribePathEvents(&debug, events->Tag(), text));
  // Events come out in the order they were added. Event names stay as given while parameter names
  // take identifier form, so "first count" becomes first_count. Integers are bare, the switch
  // value 1 reads "True", and a marker is written as its class and text.
  EXPECT_EQ(text, R"({{type,"Two Ints"},{value,{{"first_count",1}},{"second",2}}},)"
                  R"({{type,"Mixed"},{value,{{"on","True"}},{"note","say \"hi\""}},{"where}}},)"
                  R"({<Vorn::PATH_marker,"STOP">})");
  debug.Init(&collect, 1);
  text.clear();
  CustomizationDump::DescribePathEvents(&debug, events->Tag(), text);
  EXPECT_NE(text.find(R"({"where","???"}})"), std::string::npos);

  // A cycle whose fields rules cannot use is a class without fields at level 0.
  debug.Init(&collect, 0);
  // Cleared after Init, so the exact comparison below sees just the lines PrintClass writes.
  g_lines.clear();
  CustomizationDump::TypeMap types;
  CustomizationDump::DescribeCycleParameters(&debug, post.get(), "Probe Cycle", types);
  CustomizationDump::PrintClass(&debug, CustomizationDump::IdentifierForm("Probe Cycle"), types);
  EXPECT_EQ(g_lines, (std::vector<std::string>{"<Class name=\"Probe_Cycle\">", "</Class>"}));

  // Categories: codes outside the table add nothing but keep their separator.
  g_lines.clear();
  Cam::FeatureProcessDebug host;
  RDEBUG__enabled = true;
  System::Debug::SetFlag("Cam_Customization", 1);
  host.Init(&collect, 0);
  // The codes 3 9 1 give DRILL, nothing and MILL, hence the two commas in a row. An event without
  // categories still has the attribute, but empty.
  EXPECT_EQ(count(g_lines, "<Class name=\"Two_Ints\" CATEGORY=\"DRILL,,MILL\">"), 1);
  EXPECT_EQ(count(g_lines, "<Class name=\"Mixed\" CATEGORY=\"\">"), 1);
}
} // namespace

namespace
{
TEST_F(CustomizationDumpTest, TagValuesOfMaterialsDirectionsAndPoints)
{
  // Loads the material library that MAT_C45 is retrieved from below.
  m_session->LoadLibraries(kCamData);
  auto* workpiece = dynamic_cast<MILL_geom*>(PARAM_create(MILL_geom::ThisClassId, UString("WP")));
  ASSERT_NE(workpiece, nullptr);
  CAMMAT* steel =
      CAMMAT_retrieve_and_assign(UString("MAT_C45"), m_session->AskMaterialLibrary(), workpiece);
  ASSERT_NE(steel, nullptr);
  Cam::FeatureProcessDebugInternal debug;
  debug.Init(&collect, 1);
  std::string text;
  ASSERT_TRUE(CustomizationDump::DescribeTagValue(&debug, steel->Tag(), text));
  EXPECT_EQ(text,
            R"({{"Description","Medium carbon steel, normalised"},{"MaterialCode","MAT_C45"},)"
            R"({"Hardness","190 HB"}})");

  // The workpiece shows it under its material field from level 1 (a tag rules cannot use).
  CustomizationDump::TypeMap  types;
  CustomizationDump::ValueMap values;
  CustomizationDump::DescribeParameters(&debug, workpiece, "", types, values);
  EXPECT_EQ(types["(type)Material"], "(CAMMAT)");
  // The text describing a tag's object sits under the field's own key with .dbg added, and equals
  // what DescribeTagValue gives for that tag.
  EXPECT_EQ(values["(type)Material.dbg"], text);

  text.clear();
  const tag_t direction =
      DIRR_create_doubles(NULL_TAG, 0, Math::Point3(1, 2, 3), Math::Vector3(0, 1, 0));
  ASSERT_TRUE(CustomizationDump::DescribeTagValue(&debug, direction, text));
  // A direction is described by its vector alone; its origin (1, 2, 3) does not appear.
  EXPECT_EQ(text, "{0,1,0}");
  text.clear();
  ASSERT_TRUE(CustomizationDump::DescribeTagValue(&debug, PT_create(m_part, {1.5, -2, 30}), text));
  EXPECT_EQ(text, "{1.5,-2,30}");
  text.clear();
  // A valid tag of a kind without a description gives false just as a null tag does, and both
  // leave the text untouched.
  EXPECT_FALSE(CustomizationDump::DescribeTagValue(&debug, workpiece->Tag(), text));
  EXPECT_FALSE(CustomizationDump::DescribeTagValue(&debug, NULL_TAG, text));
  EXPECT_TRUE(text.empty());
}

// Fields hidden from the user or kept from rules are written from level 1 with their modifiers,
// the later flag in front.
TEST_F(CustomizationDumpTest, HiddenAndKeptOutFieldsFromLevelOne)
{
  CamHost::ParamDescriptor hidden;
  hidden.index   = 9901;
  hidden.name    = "Hidden Note";
  hidden.type    = CamHost::kParamInteger;
  // Clearing visibility alone is enough for both modifiers, (dqnone) and (hidden), while a field
  // merely kept from rules gets (dqnone) only.
  hidden.visible = false;
  CamHost::ParamDescriptor keptOut;
  keptOut.index      = 9902;
  keptOut.name       = "Rules Kept Out";
  keptOut.type       = CamHost::kParamDouble;
  keptOut.kbeExposed = false;
  // The parameters are defined on the class before the operation is created, so that the new
  // operation has both indices and the two set calls below succeed.
  PARAM_define_class_params(Cam::ThreadMilling::ThisClassId, {hidden, keptOut});
  PARAM* op = PARAM_create(Cam::ThreadMilling::ThisClassId, UString("THREAD"));
  ASSERT_TRUE(op->set_int_value(9901, 7));
  ASSERT_TRUE(op->set_double_value(9902, 0.25));

  for (const int level : {0, 1})
  {
    SCOPED_TRACE(level);
    Cam::FeatureProcessDebugInternal debug;
    debug.Init(&collect, level);
    CustomizationDump::TypeMap  types;
    CustomizationDump::ValueMap values;
    CustomizationDump::DescribeParameters(&debug, op, "", types, values);
    // Keys combine the modifiers with the identifier form of the name. At level 0 neither field
    // may leave a key, in the types or in the values.
    EXPECT_EQ(types.count("(dqnone)(hidden)Hidden_Note"), level == 1 ? 1u : 0u);
    EXPECT_EQ(values.count("(dqnone)Rules_Kept_Out"), level == 1 ? 1u : 0u);
    if (level == 1)
    {
      EXPECT_EQ(values["(dqnone)(hidden)Hidden_Note"], "7");
      EXPECT_EQ(values["(dqnone)Rules_Kept_Out"], "0.25");
    }
  }
}
} // namespace
