// The setup commands of program ordering on small setups: tool consolidation against a small tool
// library (the cover, the name check of a tool's library object, reuse of mounted tools, a tool
// that cannot be had) and reordering (runs, criteria, coordinate-system buckets, feature groups
// kept in order, wrapping into optimize-traverse groups, dissolving, the consistency checks and
// the debug listing).
#include "optimisation/setup_commands.h"

#include "cam/CamSchema.h"
#include "cam/CamSession.h"
#include "cam/Opr.h"
#include "cam/Setup.h"
#include "cam/LibraryDatabase.h"
#include "cam/Templates.h"
#include "cam/ToolQuery.h"
#include "cam/ToolRetrieval.h"
#include "feature_groups/FBM_geom.h"
#include "feature_groups/mfm.h"
#include "ncfeat/NcfeatTestSupport.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "optimisation/NCOPTIM_trav.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "part/PartFile.h"
#include "part/Xform.h"
#include "sys/Debug.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"
#include "sys/Memory.h"
#include "sys/Ring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Vorn;

namespace
{
// Drills T1, T2 and drill_10 and a holder H1 that mounts as no tool, in that library order.
constexpr const char* kToolLibrary = R"xml(<Library kind="tool" version="1" libref="libref" refPrefix="DB(" refSuffix=")">
  <Class name="TOOL" label="Tools">
    <Attribute name="libref" type="s" label="Library Reference"/>
    <Attribute name="Dia" type="d" label="Diameter" index="1000"/>
    <Class name="HOLDER" label="Holders">
      <Record libref="H1" Dia="30"/>
    </Class>
    <Class name="DRILL" label="Drills" cutterType="2" cutterSubtype="0">
      <Record libref="T1" Dia="10"/>
      <Record libref="T2" Dia="10"/>
      <Record libref="drill_10" Dia="10"/>
    </Class>
  </Class>
</Library>)xml";

class SetupCommands : public NcfeatTest::Session
{
protected:
  void SetUp() override
  {
    NcfeatTest::Session::SetUp();
    CamHost::RegisterCamClasses();
    RegisterFeatureGroupSchema();
    RegisterNcoptimSchema();
    Mfm::RegisterServices();
    CAM_session* session = CAM_session_start();
    session->SetLibrary(CAM_library_tool, DBC::LoadFromText(kToolLibrary, "tools.xml"));
    m_setup   = SETUP_create();
    m_program = group(NCTASK::ThisClassId, "PROGRAM", m_setup->ask_root(SETUP_program_view));
    m_mcsA    = mcs("MCS_A", 0.0);
    m_mcsB    = mcs("MCS_B", 50.0);
    m_pool    = CMEM_private_create_pool(0, "selection");
    System::ListingWindow::Clear();
  }
  void TearDown() override
  {
    CMEM_private_delete_pool(m_pool);
    System::Debug::ResetForTests();
    CAM_session_end();
    NcfeatTest::Session::TearDown();
  }

  NCGRP* group(int classId, const char* name, NCGRP* parent)
  {
    auto* made = static_cast<NCGRP*>(PARAM_create(classId, UString(name)));
    EXPECT_TRUE(parent->insert(nullptr, made)) << name;
    return made;
  }
  NCGRP* mcs(const char* name, double x)
  {
    NCGRP* made = group(NCGEOM_orient::ThisClassId, name, m_setup->ask_root(SETUP_geometry_view));
    const tag_t xform = XFORM_create_doubles(m_part, 0, Math::Point3(x, 0.0, 0.0),
                                             Math::Vector3(1, 0, 0), Math::Vector3(0, 1, 0), 1.0);
    EXPECT_TRUE(made->set_eid_value(59, CSYSTEM_xform_create(m_part, 1, xform)));
    return made;
  }
  FBM_geom* featureGroup(const char* name, NCGRP* mcsGroup = nullptr)
  {
    FBM_geom* made = FBM_geom::Create(m_part);
    made->SetName(UString(name));
    EXPECT_TRUE((mcsGroup ? mcsGroup : m_mcsA)->insert(nullptr, made));
    return made;
  }
  // A tool in the machine root, made by hand or as retrieved from the library (its reference).
  CUTTER* tool(const char* name, const char* libref = nullptr, NCGRP* machine = nullptr)
  {
    auto* made = static_cast<CUTTER*>(PARAM_create(CUTTER::ThisClassId, UString(name)));
    made->set_type(2, 0);
    EXPECT_TRUE((machine ? machine : m_setup->ask_root(SETUP_machine_view))->insert(nullptr, made));
    if (libref)
      LIB_set_libref_of_object(made, UString(libref));
    return made;
  }
  OPR* operation(const char* name, PARAM* geometry, CUTTER* cutter, NCGRP* program = nullptr,
                 int classId = HMOP::ThisClassId)
  {
    auto* made = static_cast<OPR*>(PARAM_create(classId, UString(name)));
    EXPECT_TRUE(m_setup->AddOperation(made, program ? program : m_program, nullptr,
                                      dynamic_cast<NCGRP*>(geometry), cutter))
        << name;
    return made;
  }
  // The tool query selecting the records of those references.
  void query(OPR* op, const std::vector<std::string>& librefs)
  {
    std::string text;
    for (const std::string& libref : librefs)
      text += (text.empty() ? "" : " OR ") + std::string("[DB(libref)] == [") + libref + "]";
    ASSERT_TRUE(op->set_eid_value(5600, QRYFactory::query(UString(text), op)->Tag()));
  }
  RING_header_s* ring(const std::vector<PARAM*>& objects)
  {
    RING_header_s* made = RING_create_in_pool_private(nullptr, 0, m_pool, __FILE__, __LINE__);
    for (PARAM* object : objects)
      RING_insert_after(made, nullptr, object);
    return made;
  }
  // The program group's members by name, a group's own members in brackets after it.
  static std::string order(const NCGRP* parent)
  {
    std::string out;
    for (const PARAM* member : parent->ask_member_list())
    {
      out += (out.empty() ? "" : " ") + member->GetName().str();
      if (auto* g = dynamic_cast<const NCGRP*>(member))
        out += "[" + order(g) + "]";
    }
    return out;
  }
  static int cutterCount(tag_t part)
  {
    return static_cast<int>(PART_cycle_objects(part, CUTTER::ThisClassId).size());
  }

  SETUP*       m_setup   = nullptr;
  NCGRP*       m_program = nullptr;
  NCGRP*       m_mcsA    = nullptr;
  NCGRP*       m_mcsB    = nullptr;
  CMEM_pool_s* m_pool    = nullptr;
};

// ---- tool consolidation ----

using ToolConsolidation = SetupCommands;

// Three operations listing T1 and T2 (the third behind the holder): both serve all three, T1 is
// the lighter (weight 0 + 0 + 1) and takes them all, retrieved once and mounted on the machine.
TEST_F(ToolConsolidation, TheLighterOfTwoToolsThatServeAllTakesThemAll)
{
  CUTTER* hand = tool("HAND_MADE");
  OPR*    o1   = operation("O1", m_mcsA, nullptr);
  OPR*    o2   = operation("O2", m_mcsA, nullptr);
  OPR*    o3   = operation("O3", m_mcsA, nullptr);
  query(o1, {"T1", "T2"});
  query(o2, {"T1", "T2"});
  query(o3, {"H1", "T1", "T2"});
  (void)hand;
  const auto chosen = Optimisation::ConsolidateTools(ring({o1, o2, o3}));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].libref, UString("T1"));
  EXPECT_EQ(chosen[0].weight, 1);
  ASSERT_NE(chosen[0].tool, nullptr);
  EXPECT_TRUE(chosen[0].retrieved);
  for (OPR* op : {o1, o2, o3})
    EXPECT_EQ(op->ask_cutter(), chosen[0].tool) << op->GetName().str();
  EXPECT_EQ(chosen[0].tool->ask_parent(), m_setup->ask_root(SETUP_machine_view));
  UString libref;
  EXPECT_TRUE(LIB_ask_libref_of_object(chosen[0].tool, &libref));
  EXPECT_EQ(libref, UString("T1"));
}

// O1 and O2 list only T1, O3 both, O4 only T2: T1 takes three, T2 the one left; the tool chosen
// last is made available first.
TEST_F(ToolConsolidation, TheToolServingMostGoesFirstAndTheRestTakeWhatIsLeft)
{
  std::vector<OPR*> ops;
  const std::vector<std::vector<std::string>> lists = {{"T1"}, {"T1"}, {"T1", "T2"}, {"T2"}};
  for (std::size_t i = 0; i < lists.size(); ++i)
  {
    ops.push_back(operation(("O" + std::to_string(i + 1)).c_str(), m_mcsA, nullptr));
    query(ops.back(), lists[i]);
  }
  const auto chosen =
      Optimisation::ConsolidateTools(ring({ops[0], ops[1], ops[2], ops[3]}));
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].libref, UString("T2"));
  EXPECT_EQ(chosen[0].operations, (std::vector<OPR*>{ops[3]}));
  EXPECT_EQ(chosen[1].libref, UString("T1"));
  EXPECT_EQ(chosen[1].operations, (std::vector<OPR*>{ops[0], ops[1], ops[2]}));
  for (std::size_t i = 0; i < ops.size(); ++i)
    EXPECT_EQ(ops[i]->ask_cutter(), chosen[i < 3 ? 1 : 0].tool) << i;
}

// A tool's one library object must carry the tool's name in upper case: DRILL_10 of drill_10
// takes part, DRILL_10A of drill_10 keeps its tool; a tool made by hand (no library object) too.
// A tool already mounted in a machine group is reused, not retrieved again.
TEST_F(ToolConsolidation, OnlyToolsOfTheirLibraryObjectTakePartAndMountedToolsAreReused)
{
  NCGRP*  holder  = group(NCMCT::ThisClassId, "TOOL_GROUP", m_setup->ask_root(SETUP_machine_view));
  CUTTER* drill   = tool("DRILL_10", "drill_10", holder);
  CUTTER* other   = tool("DRILL_10A", "drill_10");
  CUTTER* hand    = tool("HAND_MADE");
  OPR*    named   = operation("NAMED", m_mcsA, drill);
  OPR*    renamed = operation("RENAMED", m_mcsA, other);
  OPR*    byHand  = operation("BY_HAND", m_mcsA, hand);
  for (OPR* op : {named, renamed, byHand})
    query(op, {"drill_10"});
  const int tools  = cutterCount(m_part);
  const auto chosen = Optimisation::ConsolidateTools(ring({named, renamed, byHand}));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].operations, (std::vector<OPR*>{named}));
  EXPECT_EQ(chosen[0].tool, drill);
  EXPECT_FALSE(chosen[0].retrieved);
  EXPECT_EQ(cutterCount(m_part), tools);
  EXPECT_EQ(named->ask_cutter(), drill);
  EXPECT_EQ(renamed->ask_cutter(), other);
  EXPECT_EQ(byHand->ask_cutter(), hand);
}

// A record that mounts as no tool can be neither found nor retrieved: its operations keep their
// tools and the listing says so (a silent no-op would pass for a consolidation).
TEST_F(ToolConsolidation, AToolThatCannotBeHadLeavesItsOperationsAndIsReported)
{
  CUTTER* kept = tool("T9", "T9");
  OPR*    op   = operation("HOLDER_ONLY", m_mcsA, nullptr);
  OPR*    mine = operation("KEPT", m_mcsA, nullptr);
  query(op, {"H1"});
  (void)kept;
  const int  tools  = cutterCount(m_part);
  const auto chosen = Optimisation::ConsolidateTools(ring({op, mine}));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].tool, nullptr);
  EXPECT_EQ(op->ask_cutter(), nullptr);
  EXPECT_EQ(cutterCount(m_part), tools) << "no tool is left behind";
  EXPECT_NE(System::ListingWindow::Text().find(
                "Tool H1 is neither in the machine nor retrieved from the tool library"),
            std::string::npos)
      << System::ListingWindow::Text();
}

// An empty selection only runs the update; with "cam_optim" set the candidates are listed.
TEST_F(ToolConsolidation, AnEmptySelectionChangesNothingAndTheDebugFlagListsCandidates)
{
  const int tools = cutterCount(m_part);
  EXPECT_TRUE(Optimisation::ConsolidateTools(ring({})).empty());
  SETUP_consolid_tool(m_setup, nullptr);
  EXPECT_EQ(cutterCount(m_part), tools);
  EXPECT_EQ(System::ListingWindow::Text(), "");

  RDEBUG__enabled = true;
  System::Debug::SetFlag("cam_optim", 1);
  OPR* o1 = operation("O1", m_mcsA, nullptr);
  OPR* o2 = operation("O2", m_mcsA, nullptr);
  query(o1, {"T1", "T2"});
  query(o2, {"T2"});
  SETUP_consolid_tool(m_setup, ring({o1, o2}));
  EXPECT_NE(System::ListingWindow::Text().find("   Consolid Tool RING   \n"
                                               " T1, weight: 0,  Number OPRs: 1 \n"
                                               " T2, weight: 1,  Number OPRs: 2 \n"),
            std::string::npos)
      << System::ListingWindow::Text();
  EXPECT_EQ(o1->ask_cutter(), o2->ask_cutter());
}

// ---- reordering ----

using SetupReorder = SetupCommands;

SETUP_reorder_prior_t priorities(int a, int b, int c, bool reorder = true, bool wrap = false)
{
  SETUP_reorder_prior_t p{};
  p.reorder     = reorder;
  p.criteria[0] = a;
  p.criteria[1] = b;
  p.criteria[2] = c;
  p.group       = wrap;
  return p;
}

// A selection of one object, and objects of which no two follow each other, keep their places.
TEST_F(SetupReorder, ObjectsThatFormNoRunKeepTheirPlaces)
{
  CUTTER* t1 = tool("T1");
  CUTTER* t2 = tool("T2");
  OPR*    a  = operation("A", featureGroup("GA"), t2);
  OPR*    b  = operation("B", featureGroup("GB"), t1);
  OPR*    c  = operation("C", featureGroup("GC"), t2);
  const SETUP_reorder_prior_t p = priorities(1, 0, 0);
  for (const std::vector<PARAM*>& selection : {std::vector<PARAM*>{b}, std::vector<PARAM*>{a, c}})
  {
    EXPECT_TRUE(SETUP_reorder_opr(m_setup, ring(selection), const_cast<SETUP_reorder_prior_t*>(&p)));
    EXPECT_EQ(order(m_program), "A B C");
  }
}

// Criteria (1, 0, 0) on tools T1, T2, T1 of three feature groups give T1, T1, T2; (2, 1, 0) on
// operations under two coordinate systems makes two buckets, the first system's first.
TEST_F(SetupReorder, CriteriaSortARunAndCoordinateSystemsMakeBuckets)
{
  CUTTER* t1 = tool("T1");
  CUTTER* t2 = tool("T2");
  struct Case
  {
    const char*              name;
    SETUP_reorder_prior_t    priorities;
    std::vector<const char*> mcs; // per operation A, B, C
    std::vector<CUTTER*>     tools;
    const char*              expected;
  } cases[] = {
      {"tool first", priorities(1, 0, 0), {"MCS_A", "MCS_A", "MCS_A"}, {t1, t2, t1}, "A C B"},
      {"two systems", priorities(2, 1, 0), {"MCS_A", "MCS_B", "MCS_A"}, {t1, t1, t2}, "A C B"},
      {"system then tool", priorities(2, 1, 0), {"MCS_B", "MCS_A", "MCS_B"}, {t1, t2, t1},
       "A C B"},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    NCGRP* program = group(NCTASK::ThisClassId, ("P" + std::to_string(++n)).c_str(),
                           m_setup->ask_root(SETUP_program_view));
    std::vector<PARAM*> selection;
    const char*         names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
    {
      NCGRP* system = c.mcs[i] == std::string("MCS_A") ? m_mcsA : m_mcsB;
      selection.push_back(operation((names[i] + std::to_string(n)).c_str(),
                                    featureGroup(("G" + std::to_string(n) + names[i]).c_str(), system),
                                    c.tools[i], program));
    }
    SETUP_reorder_prior_t p = c.priorities;
    ASSERT_TRUE(SETUP_reorder_opr(m_setup, ring(selection), &p));
    std::string expected;
    for (const char* at = c.expected; *at; ++at)
      expected += *at == ' ' ? std::string(" ") : std::string(1, *at) + std::to_string(n);
    EXPECT_EQ(order(program), expected);
  }
}

// Two feature groups of a spot drilling and a drilling each: whatever the criteria the spot
// drilling of a group stays before its drilling; by tool the two spot drillings come together.
TEST_F(SetupReorder, AFeatureGroupsOperationsKeepTheirOrder)
{
  CUTTER* spot = tool("SPOT");
  CUTTER* dr6  = tool("DR6");
  CUTTER* dr10 = tool("DR10");
  FBM_geom* g6  = featureGroup("G6");
  FBM_geom* g10 = featureGroup("G10");
  OPR* sd6  = operation("SD6", g6, spot);
  OPR* d6   = operation("D6", g6, dr6);
  OPR* sd10 = operation("SD10", g10, spot);
  OPR* d10  = operation("D10", g10, dr10);
  struct Case
  {
    SETUP_reorder_prior_t p;
    const char*           expected;
  } cases[] = {
      {priorities(1, 0, 0), "SD6 SD10 D10 D6"},
      {priorities(2, 1, 0), "SD6 SD10 D6 D10"},
      {priorities(3, 1, 0), "SD6 D6 SD10 D10"},
      {priorities(0, 0, 0), "SD6 SD10 D10 D6"},
  };
  for (Case& c : cases)
  {
    SCOPED_TRACE(c.expected);
    for (OPR* op : {sd6, d6, sd10, d10})
      ASSERT_TRUE(m_program->append(m_program->ask_member_list().empty()
                                        ? nullptr
                                        : m_program->ask_member_list().back(),
                                    op));
    ASSERT_EQ(order(m_program), "SD6 D6 SD10 D10");
    ASSERT_TRUE(SETUP_reorder_opr(m_setup, ring({sd6, d6, sd10, d10}), &c.p));
    EXPECT_EQ(order(m_program), c.expected);
  }
}

// With the reorder switch off and grouping on, three hole-making operations of one tool and one
// system in no group become one new optimize-traverse group in their place; the part keeps it.
TEST_F(SetupReorder, GroupingWrapsARunOfOneToolIntoANewTraverseGroup)
{
  CUTTER* t1    = tool("T1");
  CUTTER* t2    = tool("T2");
  OPR*    first = operation("FIRST", featureGroup("G0"), t2);
  OPR*    a     = operation("A", featureGroup("GA"), t1);
  OPR*    b     = operation("B", featureGroup("GB"), t1);
  OPR*    c     = operation("C", featureGroup("GC"), t1);
  SETUP_reorder_prior_t p = priorities(1, 0, 0, false, true);
  const auto made = Optimisation::ReorderOperations(ring({first, a, b, c}), p);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->GetName(), UString("Optimized_NC"));
  EXPECT_EQ(made[0]->ClassId(), NCOPTIM_trav::ThisClassId);
  EXPECT_EQ(order(m_program), "FIRST Optimized_NC[A B C]");
  UString text;
  EXPECT_TRUE(made[0]->ask_string_value(106, &text));
  EXPECT_EQ(text, UString("OPTIMIZED NC"));

  const std::string file = ::testing::TempDir() + "setup_reorder_wrap.prt";
  PartFile::Save(m_part, file);
  OM::ResetSessionForTesting();
  const tag_t reloaded = PartFile::Load(file);
  SETUP*      setup    = SETUP_ask_setup_in_part(reloaded);
  ASSERT_NE(setup, nullptr);
  auto* program = dynamic_cast<NCGRP*>(setup->ask_root(SETUP_program_view)->ask_object_of_name("PROGRAM"));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(order(program), "FIRST Optimized_NC[A B C]");
  std::filesystem::remove(file);
}

// A session whose template parts hold an optimize-traverse group template makes the new group a
// copy of it: the template's values and where it came from, under the new group's name.
TEST_F(SetupReorder, ANewTraverseGroupIsACopyOfTheSessionsTemplate)
{
  const std::string folder = ::testing::TempDir() + "setup_reorder_templates/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    std::ofstream set(folder + "optimize_metric.xml");
    set << "<TemplateSet type=\"optimize\" units=\"mm\" version=\"1\">\n"
           "  <Template name=\"PLAIN\" class=\"NCTASK\"/>\n"
           "  <Template name=\"TRAVERSE\" class=\"Vorn::NCOPTIM_trav\">\n"
           "    <Param index=\"5500\" value=\"2\"/>\n"
           "  </Template>\n"
           "</TemplateSet>\n";
  }
  CAM_session_ask_current()->AskOptions()->LoadTemplateSets(folder);
  CUTTER* t1 = tool("T1");
  OPR*    a  = operation("A", featureGroup("GA"), t1);
  OPR*    b  = operation("B", featureGroup("GB"), t1);
  const auto made =
      Optimisation::ReorderOperations(ring({a, b}), priorities(1, 0, 0, false, true));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->GetName(), UString("Optimized_NC"));
  EXPECT_EQ(made[0]->ClassId(), NCOPTIM_trav::ThisClassId);
  EXPECT_EQ(made[0]->ask_int_value(NCOPTIM_trav::kResequenceMethod), 2) << "the template's value";
  UString subtype;
  EXPECT_TRUE(made[0]->ask_string_value(106, &subtype));
  EXPECT_EQ(subtype, UString("TRAVERSE"));
  EXPECT_EQ(order(m_program), "Optimized_NC[A B]");
  std::filesystem::remove_all(folder);
}

// An optimisation group left with one operation after the reordering goes, its operation in its
// place; one left with two stays.
TEST_F(SetupReorder, AGroupLeftWithOneOperationIsDissolved)
{
  CUTTER* t1 = tool("T1");
  CUTTER* t2 = tool("T2");
  OPR*    a  = operation("A", featureGroup("GA"), t1);
  OPR*    b  = operation("B", featureGroup("GB"), t2);
  OPR*    c  = operation("C", featureGroup("GC"), t1);
  NCOPTIM_trav* single = NCOPTIM_trav::Create(m_part);
  single->SetName(UString("SINGLE"));
  ASSERT_TRUE(m_program->insert(a, single));
  ASSERT_TRUE(single->insert(nullptr, a));
  ASSERT_EQ(order(m_program), "SINGLE[A] B C");
  const tag_t gone = single->Tag();
  SETUP_reorder_prior_t p = priorities(1, 0, 0);
  ASSERT_TRUE(SETUP_reorder_opr(m_setup, ring({a, b, c}), &p));
  UPDATE_do_update();
  EXPECT_EQ(OM_ask_object_of_tag(gone), nullptr);
  EXPECT_EQ(order(m_program), "A B C");
}

// The selection must be the program view's objects once each, and every operation must find its
// entry: otherwise the command ends with the host's internal error.
TEST_F(SetupReorder, AnInconsistentSelectionRaisesTheInternalErrors)
{
  CUTTER* t1       = tool("T1");
  OPR*    a        = operation("A", featureGroup("GA"), t1);
  OPR*    b        = operation("B", featureGroup("GB"), t1);
  OPR*    loose    = operation("LOOSE", m_mcsA, t1);
  SETUP_reorder_prior_t p = priorities(1, 0, 0);
  struct Case
  {
    std::vector<PARAM*> selection;
    const char*         message;
  } cases[] = {
      {{a, a}, "Number of Objects in duplicated ring: 1 is not same as original ring: 2"},
      {{a, b, loose}, "Number of Objects in Optimized ring: 2 is not same as Number of original "
                      "ring: 3"},
  };
  for (const Case& c : cases)
  {
    try
    {
      SETUP_reorder_opr(m_setup, ring(c.selection), &p);
      ADD_FAILURE() << "no error for " << c.message;
    }
    catch (const Error::Exception& error)
    {
      EXPECT_NE(error.message().find(c.message), std::string::npos) << error.message();
    }
  }
  EXPECT_EQ(order(m_program), "A B LOOSE");
}

// With "cam_optim" set the listing shows the rings and the ordering tree.
TEST_F(SetupReorder, TheDebugFlagListsRingsAndTree)
{
  CUTTER*   t1 = tool("T1");
  CUTTER*   t2 = tool("T2");
  FBM_geom* g  = featureGroup("G");
  OPR*      a  = operation("A", g, t1);
  OPR*      b  = operation("B", g, t2);
  OPR*      c  = operation("C", featureGroup("GC"), t1);
  RDEBUG__enabled = true;
  System::Debug::SetFlag("cam_optim", 1);
  SETUP_reorder_prior_t p = priorities(1, 0, 0);
  ASSERT_TRUE(SETUP_reorder_opr(m_setup, ring({a, b, c}), &p));
  const std::string text = System::ListingWindow::Text();
  for (const char* line : {"   OPTIMIZED RING   \n A B C\n", "   OPTIMIZATION TREE   \n"
                                                              "Root Node: G\n"
                                                              "Sister Branch # 1 of G\n"
                                                              "Sister Branch # 2 of GC\n",
                           "Root Node: A\nSister Branch # 1 of A\nB\nSister Branch # 2 of C\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  EXPECT_EQ(order(m_program), "A C B");
}
} // namespace
