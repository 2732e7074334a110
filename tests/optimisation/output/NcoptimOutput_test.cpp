// The postprocessor output of optimize-traverse groups on small setups, through a running
// postprocessor whose recording handler writes each event it gets and the variables a test asks
// for into the NC file: the group's variables, the machine mode from one group to the next, the
// from, return and go-home events, the feeds of each member, the chain with a CLSF definition,
// the listing of a group and the errors that leave no ring and no file.
#include "optimisation/output/ncoptim_output.h"

#include "cam/CamErrors.h"
#include "cam/CamTestSession.h"
#include "cam/Post.h"
#include "cam/PostFilter.h"
#include "cam/ProgramOutput.h"
#include "part/Part.h"
#include "cam/ToolPath.h"
#include "optimisation/NCOPTIM_trav.h"
#include "part/Csystem.h"
#include "part/Curves.h"
#include "part/Xform.h"
#include "support/TextFiles.h"
#include "sys/Error.h"
#include "sys/Ring.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Vorn;

namespace
{
using Vorn::Test::ReadTextFile;
using Vorn::Test::WriteOwnerOnlyFile;

// Writes "event NAME" for the events of interest, and at the end of the program "NAME=VALUE" for
// each variable named in mom_dump.
constexpr const char* kRecorder = R"tcl(
foreach e {start_of_program start_of_path end_of_path machine_mode tool_change set_csys
           from_move return_move gohome_move cycle_move cycle_off} {
  proc MOM_$e {} [list MOM_output_literal "event $e"]
}
proc MOM_linear_move {} {
  global mom_feed_rate mom_pos
  MOM_output_literal "linear_move F$mom_feed_rate X$mom_pos(0)"
}
proc MOM_end_of_program {} {
  global mom_dump
  if {![info exists mom_dump]} { return }
  foreach name $mom_dump {
    upvar #0 mom_$name value
    if {[info exists value]} { MOM_output_literal "$name=$value" } else { MOM_output_literal "$name unset" }
  }
}
)tcl";

// Holds a setup of one program group, one MCS group and one tool, plus a scratch folder for the
// handler, the definitions and the NC file. A test makes members with drilling, joins them with
// group, opens a postprocessor with post, runs output and then reads the NC text that close
// returns.
class GroupOutput : public Vorn::Test::CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    RegisterNcoptimSchema();
    m_dir = ::testing::TempDir() + "group_output/";
    // Removing the folder first keeps files of an interrupted run from being taken for output of
    // this one.
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    Vorn::Test::CamSetupSpec spec;
    spec.groups = {{"PROGRAM", "NCTASK", "", {}}, {"MCS_MAIN", "NCGEOM_orient", "", {}}};
    spec.tools  = {{"DRILL_10", 2, 0, "", {{}, {{1000, 10.0}, {1001, 50.0}}, {}}}};
    m_cam       = Vorn::Test::BuildCamContext(spec, m_part);
    // The MCS lies at the origin with its X and Y axes along those of the part, so its Z axis is
    // (0, 0, 1), the tool axis that the from-point test expects.
    m_cam.Group("MCS_MAIN")
        ->set_eid_value(59,
                        CSYSTEM_xform_create(m_part, 2,
                                             XFORM_create_doubles(m_part, 0, Math::Point3{},
                                                                  Math::Vector3(1, 0, 0),
                                                                  Math::Vector3(0, 1, 0), 1.0)));
    // The folder must exist by now, and a test may still write another handler over this one
    // before it calls post.
    m_handler = WriteOwnerOnlyFile(m_dir + "recorder.tcl", kRecorder);
  }
  void TearDown() override
  {
    std::filesystem::remove_all(m_dir);
    CamSession::TearDown();
  }

  // Makes a hole-drilling member under PROGRAM and MCS_MAIN with the shared tool. The cut feed is
  // what tells members apart in the output, as the moves of a group carry no feed of their own.
  OPR* drilling(const char* name, double cutFeed)
  {
    auto* made = static_cast<OPR*>(PARAM_create(Cam::HoleDrilling::ThisClassId, UString(name)));
    EXPECT_TRUE(m_cam.setup->AddOperation(made, m_cam.Group("PROGRAM"), nullptr,
                                          m_cam.Group("MCS_MAIN"), m_cam.Tool("DRILL_10")));
    EXPECT_TRUE(made->set_feed_value(7121, cutFeed, CamHost::kUnitPerMinute));
    return made;
  }

  // A group of the members whose path is a feed move per member, each after the member's start.
  NCOPTIM_trav* group(const char* name, const std::vector<OPR*>& members)
  {
    NCOPTIM_trav* made = NCOPTIM_trav::Create(m_part);
    made->SetName(UString(name));
    // The list must not be empty, since front is taken from it to place the group in the program.
    EXPECT_TRUE(m_cam.Group("PROGRAM")->insert(members.front(), made));
    for (OPR* member : members)
      EXPECT_TRUE(made->insert(nullptr, member));
    PATH_entity* path = PATH_ud_entityFactory::object(m_part, 2, false);
    double       x    = 0.0;
    for (OPR* member : members)
    {
      // The start event has to come before the member's move: it is what switches the output to
      // that member's feed.
      path->add_event(PATH_create_opr_start(m_part, member));
      PATH_motion_record_s move;
      // X grows by 10 with each member, so the first move ends at X 10 and the second at X 20, and
      // a line of the NC file can be traced to its member.
      move.end = {x += 10.0, 0.0, 5.0};
      path->add_event(PATH_create_motion(m_part, 2, move));
    }
    // The path is put in place by hand, so the tests depend on the output code and not on
    // generating a path.
    made->set_path(path);
    return made;
  }

  // The output file has the same name on each call, so close one postprocessor before opening the
  // next.
  MOM_POST* post(const std::string& definition = MOM_POST_bundled_file())
  {
    MOM_POST* mom = MOM_POST_create(m_handler, definition, m_dir + "out.nc");
    MOM_copy_text(mom->ask_mce()->partUnits, "MM");
    MOM_copy_text(mom->ask_mce()->outputUnits, "MM");
    // Part and output both use millimetres, and the factor 1 lets positions and feeds appear in
    // the NC file as they were set.
    mom->ask_mce()->unitFactor = 1.0;
    return mom;
  }

  // The group's output as the host's program output makes it: the chain, the path, its end.
  void output(NCOPTIM* made, MOM_POST* mom)
  {
    RING_header_s* ring = nullptr;
    MCE_tool_use_s use{};
    NCOPTIM_init_generate_program(made, mom, 1, &use, false, false, nullptr, &ring, nullptr);
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_NE(ring, nullptr);
    NCOPTIM_output_path(made, ring);
    // The end of the path is sent separately after the path's own events, and the ring must still
    // exist for it.
    MF_output_end_path(ring);
    MF_delete_mf_list(ring);
  }

  std::string close(MOM_POST* mom, const char* dump)
  {
    // The recorder looks up mom_dump while it handles end_of_program, so the list of names must be
    // set before the event is raised.
    mom->set_string("dump", dump);
    mom->raise_event("end_of_program");
    // The file is read only after the postprocessor has been closed, when its output is complete.
    MOM_POST_close(mom, true);
    return ReadTextFile(m_dir + "out.nc");
  }

  std::string            m_dir, m_handler;
  Vorn::Test::CamContext m_cam;
};

bool hasLine(const std::string& text, const std::string& line)
{
  // Matches whole lines: the newline put in front lets the first line match too, and the one after
  // the text keeps "X10" from matching "X100". A last line without a newline is not found.
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}
} // namespace

TEST_F(GroupOutput, TheGroupsVariablesNameItsMembersTypeToolAndMode)
{
  OPR* first  = drilling("DRILL_A", 100.0);
  OPR* hidden = drilling("DRILL_B", 100.0);
  OPR* last   = drilling("DRILL_C", 100.0);
  // Suppresses the middle member, so the name list must skip it and still keep the order of the
  // other two.
  ASSERT_TRUE(hidden->set_logical_value(116, true));
  NCOPTIM_trav* made = group("HOLES", {first, hidden, last});
  MOM_POST*     mom  = post();
  output(made, mom);
  // The names are given without the mom_ prefix, which the recorder adds when it looks them up.
  const std::string nc =
      close(mom, "group_name optimized_group_operation_name_list operation_type "
                 "operation_type_enum tool_change tool_name tool_type machine_mode_previous "
                 "clsf_decimal_places force_load_turret_tool");
  SCOPED_TRACE(nc);
  EXPECT_TRUE(hasLine(nc, "group_name=HOLES"));
  EXPECT_TRUE(hasLine(nc, "optimized_group_operation_name_list=DRILL_A DRILL_C"))
      << "the suppressed member is left out";
  EXPECT_TRUE(hasLine(nc, "operation_type=3000")) << "hole drilling";
  EXPECT_TRUE(hasLine(nc, "operation_type_enum=3000"));
  EXPECT_TRUE(hasLine(nc, "tool_change=1"));
  EXPECT_TRUE(hasLine(nc, "tool_name=DRILL_10"));
  EXPECT_EQ(nc.find("tool_type=\n"), std::string::npos) << "the tool's type is named";
  // No group came before this one. The variable must still exist, because the recorder would
  // otherwise write "machine_mode_previous unset".
  EXPECT_TRUE(hasLine(nc, "machine_mode_previous="));
  EXPECT_TRUE(hasLine(nc, "clsf_decimal_places=4"));
  EXPECT_TRUE(hasLine(nc, "force_load_turret_tool=0"));
  // The mode event comes before the path starts, and the tool change only after that.
  EXPECT_LT(nc.find("event machine_mode"), nc.find("event start_of_path"));
  EXPECT_LT(nc.find("event start_of_path"), nc.find("event tool_change"));
}

// The machine mode follows the first member's machine type; the event is raised when the mode
// changes from the group before (of the same postprocessing run), without regard to case.
TEST_F(GroupOutput, TheMachineModeEventComesOnlyWithAChangeOfMode)
{
  struct Case
  {
    const char* name;
    int         before, now;
    bool        raised;
  };
  // The numbers are machine types, not modes: types 1 and 3 share a mode, and so do 9 and 0, so
  // those pairs raise no second event even though the type differs.
  const Case cases[] = {{"mill after turn", 2, 1, true},
                        {"mill after mill", 1, 3, false},
                        {"laser after mill", 1, 6, true},
                        {"undefined after undefined", 9, 0, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // c refers into the array, so the pointer difference is the index of the case. It keeps member
    // names distinct, since members of all the cases stay in the same setup.
    const std::string n = std::to_string(&c - cases);
    OPR*              a = drilling(("FIRST_" + n).c_str(), 100.0);
    OPR*              b = drilling(("SECOND_" + n).c_str(), 100.0);
    ASSERT_TRUE(a->set_int_value(8205, c.before));
    ASSERT_TRUE(b->set_int_value(8205, c.now));
    NCOPTIM_trav* one = group("ONE", {a});
    NCOPTIM_trav* two = group("TWO", {b});
    MOM_POST*     mom = post();
    // Both groups go through one postprocessor, because the previous mode is remembered there; a
    // new one for the second group would have nothing to compare with.
    output(one, mom);
    mom->output_line("second group");
    output(two, mom);
    EXPECT_STREQ(mom->ask_mce()->machineMode, NCOPTIM_ask_machine_mode(c.now));
    const std::string nc     = close(mom, "machine_mode_previous");
    // The first group may raise the event as well, so only the text from the separating line
    // onwards is searched.
    const std::string second = nc.substr(nc.find("second group"));
    EXPECT_EQ(second.find("event machine_mode") != std::string::npos, c.raised) << nc;
  }
  EXPECT_STREQ(NCOPTIM_ask_machine_mode(6), "LASER");
  EXPECT_STREQ(NCOPTIM_ask_machine_mode(9), "UNDEFINED");
  EXPECT_STREQ(NCOPTIM_ask_machine_mode(-3), "UNDEFINED") << "no read before the table";
}

// A member's start in the combined path switches the feeds to that member's.
TEST_F(GroupOutput, EachMembersMovesTakeItsOwnFeed)
{
  NCOPTIM_trav* made = group("FEEDS", {drilling("SLOW", 100.0), drilling("FAST", 250.0)});
  MOM_POST*     mom  = post();
  output(made, mom);
  const std::string nc = close(mom, "");
  // SLOW is the first member and ends at X 10 with feed 100, FAST the second at X 20 with 250. Had
  // the feed not been switched at the second start, the last line would read F100 X20.
  EXPECT_TRUE(hasLine(nc, "linear_move F100 X10")) << nc;
  EXPECT_TRUE(hasLine(nc, "linear_move F250 X20")) << nc;
}

TEST_F(GroupOutput, FromReturnAndGoHomeEventsFollowTheGroupsParameters)
{
  OPR*          member = drilling("DRILL", 100.0);
  NCOPTIM_trav* made   = group("POINTS", {member});
  const tag_t   from   = PT_create(m_part, Math::Point3{1, 2, 50});
  const tag_t   home   = PT_create(m_part, Math::Point3{0, 0, 100});

  CEVENT_post_s event;
  // The next checks switch on one condition at a time: the status parameter 27 and the point in
  // 1205 are both needed before an event is produced.
  EXPECT_EQ(NCOPTIM_get_from_point(made, member, &event), nullptr) << "status off by default";
  ASSERT_TRUE(made->set_int_value(27, 1));
  EXPECT_EQ(NCOPTIM_get_from_point(made, member, &event), nullptr) << "no point";
  ASSERT_TRUE(made->set_eid_value(1205, from));
  // On success the caller's own event is filled and its address returned; null means there is no
  // from move.
  ASSERT_EQ(NCOPTIM_get_from_point(made, member, &event), &event);
  EXPECT_EQ(event.type, 100);
  EXPECT_EQ(event.motionType, 12);
  EXPECT_DOUBLE_EQ(event.motion.end[2], 50.0);
  EXPECT_DOUBLE_EQ(event.motion.toolAxis[2], 1.0) << "the MCS Z axis";
  // The feed is the cut feed that the member was made with.
  EXPECT_DOUBLE_EQ(event.feed.value, 100.0);
  // Only the status of the parameter is changed here, not its value or the point, and that alone
  // is enough to stop the from move.
  ASSERT_TRUE(made->set_param_status(27, 2));
  EXPECT_EQ(NCOPTIM_get_from_point(made, member, &event), nullptr) << "switched off";

  struct Case
  {
    const char* name;
    int         mode, axisGiven;
    bool        point, produced;
    int         pointGiven, previousAxis;
  };
  // Mode 2 gives nothing even with a point at hand, mode 4 gives a move without needing one, and
  // mode 1 depends on the point. No axis is ever set, so a move to a point uses the previous axis
  // even where parameter 36 says that one is given.
  const Case cases[] = {{"none", 2, 0, true, false, 0, 0},
                        {"machine zero", 4, 0, false, true, 0, 0},
                        {"point, axis given but missing", 1, 1, true, true, 1, 1},
                        {"point, previous axis", 1, 0, true, true, 1, 1},
                        {"point missing", 1, 0, false, false, 0, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case sets all three parameters, so nothing carries over from the case before it.
    ASSERT_TRUE(made->set_int_value(34, c.mode));
    ASSERT_TRUE(made->set_int_value(36, c.axisGiven));
    ASSERT_TRUE(made->set_eid_value(1206, c.point ? home : NULL_TAG));
    CEVENT_post_s gohome;
    const bool    produced = NCOPTIM_get_gohome_point(made, member, &gohome) != nullptr;
    ASSERT_EQ(produced, c.produced);
    if (!produced)
      continue;
    EXPECT_EQ(gohome.type, 406);
    EXPECT_EQ(gohome.pointGiven, c.pointGiven);
    EXPECT_EQ(gohome.usePreviousAxis, c.previousAxis);
    // The height 100 is that of the home point; without a point the end stays at 0.
    EXPECT_DOUBLE_EQ(gohome.motion.end[2], c.pointGiven ? 100.0 : 0.0);
  }

  // In the output: the from move after the start of the path, go-home before its end.
  ASSERT_TRUE(made->set_int_value(27, 1));
  // The last case left no go-home point, so mode 4 is used, which needs none. The from point set
  // earlier is still in place.
  ASSERT_TRUE(made->set_int_value(34, 4));
  MOM_POST* mom = post();
  output(made, mom);
  const std::string nc = close(mom, "");
  // A text that is not found gives npos, the largest position, so a missing event on the left-hand
  // side fails the comparison as well.
  EXPECT_LT(nc.find("event start_of_path"), nc.find("event from_move")) << nc;
  EXPECT_LT(nc.find("event from_move"), nc.find("linear_move")) << nc;
  EXPECT_LT(nc.find("event gohome_move"), nc.find("event end_of_path")) << nc;
}

// With a CLSF definition the chain has no arc combining, look-ahead, progress or solution switch,
// and ends with the CLSF writer.
TEST_F(GroupOutput, AClsfDefinitionBuildsTheChainForTheClsf)
{
  NCOPTIM_trav*     made = group("CHAIN", {drilling("DRILL", 100.0)});
  std::string       text = ReadTextFile(MOM_POST_bundled_file());
  // The six characters of "<Post " are replaced by the same text with the attribute added, so the
  // CLSF definition differs from the bundled one in that attribute alone.
  const std::string clsf = WriteOwnerOnlyFile(
      m_dir + "clsf.xml", text.replace(text.find("<Post "), 6, "<Post clsf=\"1\" "));
  for (const bool withClsf : {false, true})
  {
    SCOPED_TRACE(withClsf ? "CLSF" : "NC");
    MOM_POST*      mom      = post(withClsf ? clsf : MOM_POST_bundled_file());
    RING_header_s* ring     = nullptr;
    PROGRESS_s     progress = {};
    PROGRESS_s*    counter  = &progress;
    MCE_tool_use_s use{};
    // Here a progress counter is passed, unlike in output, as the progress filter is one of those
    // compared.
    NCOPTIM_init_generate_program(made, mom, 1, &use, false, false, nullptr, &ring, &counter);
    ASSERT_NE(ring, nullptr);
    std::vector<std::string> names;
    // The filters are collected in chain order, so the last name is the filter that events reach
    // last.
    for (RING_node_s* node = ring->first; node; node = node->next)
      names.push_back(MF_ask_filter_name(node));
    const auto has = [&](const char* name)
    { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_EQ(has("arc combining"), !withClsf);
    EXPECT_EQ(has("functor"), !withClsf) << "the progress filter";
    EXPECT_EQ(has("CLSF writer"), withClsf);
    EXPECT_EQ(names.back(), withClsf ? "CLSF writer" : "event generator");
    EXPECT_TRUE(has("multiple MCS"));
    EXPECT_TRUE(has("canned cycles")) << "a drilling group's cycles are prepared as canned cycles";
    NCOPTIM_output_path(made, ring);
    MF_delete_mf_list(ring);
    // Shows that the progress filter really runs in the NC chain; in the CLSF chain nothing counts
    // and the value stays 0.
    EXPECT_EQ(progress.events > 0, !withClsf);
    MOM_POST_close(mom, false);
  }
}

// An error while the chain is built (here the machine-mode event of the handler) reaches the
// caller as a severe error; the ring is gone and the caller's pointer null. A listing that fails
// so writes no file.
TEST_F(GroupOutput, AnErrorWhileTheChainIsBuiltLeavesNoRingAndNoListing)
{
  NCOPTIM_trav* made  = group("FAILS", {drilling("DRILL", 100.0)});
  // Tcl lets a later proc of the same name replace the earlier one, so the recorder keeps its
  // other handlers and only the machine-mode one raises an error. The file must be written before
  // post opens it.
  m_handler           = WriteOwnerOnlyFile(m_dir + "recorder.tcl",
                                           std::string(kRecorder) +
                                               "proc MOM_machine_mode {} { error \"no such machine\" }\n");
  MOM_POST*      mom  = post();
  RING_header_s* ring = nullptr;
  MCE_tool_use_s use{};
  // A try block and not EXPECT_THROW, because the message of the error is checked too: the
  // handler's own text must reach the caller.
  try
  {
    NCOPTIM_init_generate_program(made, mom, 1, &use, false, false, nullptr, &ring, nullptr);
    FAIL() << "the chain was built";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_NE(e.message().find("no such machine"), std::string::npos) << e.message();
  }
  EXPECT_EQ(ring, nullptr);
  // The failed build took its ring away, but the postprocessor is still the caller's to close.
  MOM_POST_close(mom, false);

  // Listing a path takes no postprocessor from the caller, so the failing handler is given through
  // this setting.
  MOM_POST_set_event_handler(m_handler);
  // An older listing is put there first, so that its absence afterwards shows it was removed and
  // not merely never written.
  WriteOwnerOnlyFile(m_dir + "listing.nc", "older listing\n");
  EXPECT_THROW(NCOPTIM_list_path(made, 0, (m_dir + "listing.nc").c_str()), Error::Exception);
  EXPECT_FALSE(std::filesystem::exists(m_dir + "listing.nc")) << "instruction 0 removed it";
  EXPECT_FALSE(std::filesystem::exists(m_dir + "listing.nc.part"));
  // The setting is not tied to this fixture, and the file it names goes away in TearDown, so it
  // must not stay in force for later tests.
  MOM_POST_set_event_handler("");
}

// A change of machine mode loads the handler the variable names, from the postprocessor's folder
// only, and unsets the variable; a name that is a command is refused and runs nothing.
TEST_F(GroupOutput, AHandlerNamedForTheNewModeComesFromThePostprocessorsFolder)
{
  // Written beside recorder.tcl, which makes this the postprocessor's folder for the lookup.
  WriteOwnerOnlyFile(m_dir + "lathe.tcl", "proc MOM_lathe_ready {} { MOM_output_literal READY }\n");
  for (const std::string& named :
       {std::string("lathe.tcl"), std::string("lathe.tcl; MOM_output_literal INJECTED")})
  {
    SCOPED_TRACE(named);
    const bool    safe = named == "lathe.tcl";
    NCOPTIM_trav* made = group("MODE", {drilling(safe ? "DRILL_SAFE" : "DRILL_UNSAFE", 100.0)});
    MOM_POST*     mom  = post();
    // Has to be set before the chain is built, because the change of machine mode that loads the
    // handler happens during that step.
    mom->set_string("load_event_handler", named.c_str());
    RING_header_s* ring = nullptr;
    MCE_tool_use_s use{};
    if (safe)
    {
      NCOPTIM_init_generate_program(made, mom, 1, &use, false, false, nullptr, &ring, nullptr);
      MF_delete_mf_list(ring);
      std::string value;
      // The variable is used up by the load, so a later change of mode does not load the same
      // handler again.
      EXPECT_FALSE(mom->ask_string("load_event_handler", &value));
      // The event can succeed only if lathe.tcl was loaded, and it writes the READY line that is
      // looked for below.
      EXPECT_TRUE(mom->raise_event("lathe_ready"));
    }
    else
      EXPECT_THROW(
          NCOPTIM_init_generate_program(made, mom, 1, &use, false, false, nullptr, &ring, nullptr),
          Error::Exception);
    MOM_POST_close(mom, true);
    const std::string nc = ReadTextFile(m_dir + "out.nc");
    // Had the second name been run as a Tcl command, its literal would be in the file.
    EXPECT_EQ(nc.find("INJECTED"), std::string::npos) << nc;
    EXPECT_EQ(hasLine(nc, "READY"), safe) << nc;
  }
}

// An inch part's group listed through a metric definition: the postprocessor gets millimetres,
// positions and feeds alike scaled by 25.4.
TEST_F(GroupOutput, AnInchPartsGroupThroughAMetricDefinitionIsScaledTo25_4)
{
  // The setup is rebuilt on an inch part under the same group and tool names, so drilling and
  // group work on it unchanged through m_cam.
  const tag_t              inch = PART_create_part("inch_group", PART_inches);
  Vorn::Test::CamSetupSpec spec;
  spec.groups = {{"PROGRAM", "NCTASK", "", {}}, {"MCS_MAIN", "NCGEOM_orient", "", {}}};
  spec.tools  = {{"DRILL_10", 2, 0, "", {{}, {{1000, 0.4}, {1001, 2.0}}, {}}}};
  m_cam       = Vorn::Test::BuildCamContext(spec, inch);
  ASSERT_TRUE(m_cam.Group("MCS_MAIN")->set_eid_value(
      59, CSYSTEM_xform_create(inch, 2,
                               XFORM_create_doubles(inch, 0, Math::Point3{}, Math::Vector3(1, 0, 0),
                                                    Math::Vector3(0, 1, 0), 1.0))));
  NCOPTIM_trav*     made = group("INCH", {drilling("SLOW", 100.0), drilling("FAST", 250.0)});
  std::string       text = ReadTextFile(MOM_POST_bundled_file());
  const std::string metric = WriteOwnerOnlyFile(
      m_dir + "metric.xml", text.replace(text.find("<Post "), 6, "<Post units=\"MM\" "));
  // Does not use post, which would set both units to millimetres and the factor to 1 and so hide
  // the conversion; the units come from the definition and the part instead.
  MOM_POST* mom = MOM_POST_create(m_handler, metric, m_dir + "out.nc");
  CAM_set_output_units(mom, inch);
  output(made, mom);
  const std::string nc = close(mom, "");
  // 100 times 25.4 is 2540 and X 10 becomes 254; for the second member 250 gives 6350 and X 20
  // gives 508.
  EXPECT_TRUE(hasLine(nc, "linear_move F2540 X254")) << nc;
  EXPECT_TRUE(hasLine(nc, "linear_move F6350 X508")) << nc;
}
