// The host's program output through a running postprocessor: a drilling operation under an MCS
// away from the part's origin written with the bundled 3-axis handler (program start and end,
// the tool change, each hole's cycle in the MCS, feeds from the operation's table), in the units a
// definition asks for, as a CLSF, and the runs that must leave no file: a failing handler, a
// handler outside the postprocessor's folder asked for by a variable.
#include "CamTestSession.h"
#include "cam/CamErrors.h"
#include "cam/Cutter.h"
#include "cam/Post.h"
#include "cam/PostData.h"
#include "cam/PostFilter.h"
#include "cam/ProgramOutput.h"
#include "cam/ToolPath.h"
#include "part/Csystem.h"
#include "part/Curves.h"
#include "part/Xform.h"
#include "support/TextFiles.h"
#include "sys/Error.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace Vorn;

namespace
{
using Vorn::Test::ReadTextFile;
using Vorn::Test::WriteOwnerOnlyFile;

// The bundled definition with output settings of its own on the <Post> element.
std::string definitionWith(const std::string& dir, const std::string& attributes)
{
  std::string text = ReadTextFile(MOM_POST_bundled_file());
  text.replace(text.find("<Post "), 6, "<Post " + attributes + " ");
  return WriteOwnerOnlyFile(dir + "post.xml", text);
}

class ProgramOutputTest : public Vorn::Test::CamSession
{
protected:
  void SetUp() override
  {
    CamSession::SetUp();
    m_dir = ::testing::TempDir() + "program_output/";
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override
  {
    std::filesystem::remove_all(m_dir);
    CamSession::TearDown();
  }

  // A drilling of two holes (tops at z 30, 12 deep, 3 above) in a part of the units, under an MCS
  // whose origin is at (10, 5, 0); cut feed 120 per minute in the part's units.
  void buildDrilling(tag_t part)
  {
    Vorn::Test::CamSetupSpec spec;
    spec.groups     = {{"MCS_MAIN", "NCGEOM_orient", "", {}}, {"PROGRAM", "NCTASK", "", {}}};
    spec.tools      = {{"DRILL_10", 2, 0, "", {{}, {{1000, 10.0}, {1001, 50.0}}, {}}}};
    spec.operations = {{"DRILLING", "OPR", "PROGRAM", "", "MCS_MAIN", "DRILL_10", {}}};
    m_cam           = Vorn::Test::BuildCamContext(spec, part);
    m_cam.Group("MCS_MAIN")
        ->set_eid_value(59,
                        CSYSTEM_xform_create(part, 2,
                                             XFORM_create_doubles(part, 0, Math::Point3{10, 5, 0},
                                                                  Math::Vector3(1, 0, 0),
                                                                  Math::Vector3(0, 1, 0), 1.0)));
    OPR* drilling = m_cam.Operation("DRILLING");
    ASSERT_TRUE(drilling->set_feed_value(7121, 120.0, CamHost::kUnitPerMinute));
    PATH_entity*         path = PATH_ud_entityFactory::object(part, 2, false);
    PATH_motion_record_s at;
    at.end = {20, 15, 33};
    path->add_event(PATH_create_motion(part, 1, at));
    path->add_event(PATH_create_cycle_start(part, UString("Drill"), 12.0, 3.0, 0.0));
    for (double x : {20.0, 40.0})
    {
      at.end = {x, 15, 30};
      path->add_event(PATH_create_motion(part, 14, at));
    }
    path->add_event(PATH_create_cycle_end(part));
    ASSERT_TRUE(OPR_set_tool_path(drilling, path));
  }

  // The program of the part's setup through a postprocessor of the definition and handler.
  std::string output(tag_t part, const std::string& definition, const std::string& handler)
  {
    const std::string file = m_dir + "out.nc";
    MOM_POST*         mom  = MOM_POST_create(handler, definition, file);
    try
    {
      CAM_set_output_units(mom, part);
      CAM_output_program(m_cam.setup, mom);
    }
    catch (...)
    {
      MOM_POST_close(mom, false);
      throw;
    }
    MOM_POST_close(mom, true);
    return ReadTextFile(file);
  }

  std::string            m_dir;
  Vorn::Test::CamContext m_cam;
};

std::size_t lineCount(const std::string& text)
{
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool hasLine(const std::string& text, const std::string& line)
{
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}
} // namespace

TEST_F(ProgramOutputTest, ADrillingIsOneCycleBlockPerHoleInItsMcsAfterTheToolChange)
{
  buildDrilling(m_part);
  const std::string nc = output(m_part, MOM_POST_bundled_file(), MOM_POST_bundled_event_handler());
  SCOPED_TRACE(nc);
  EXPECT_EQ(nc.rfind("%\nO0001", 0), 0u);
  EXPECT_TRUE(hasLine(nc, "G21"));
  EXPECT_TRUE(hasLine(nc, "T1 M06 (DRILL_10)"));
  EXPECT_TRUE(hasLine(nc, "G00 X10.000 Y10.000 Z33.000"));
  EXPECT_TRUE(hasLine(nc, "G81 X10.000 Y10.000 Z18.000 R33.000 F120.000"));
  EXPECT_TRUE(hasLine(nc, "G81 X30.000 Y10.000 Z18.000 R33.000 F120.000"));
  EXPECT_LT(nc.find("M06"), nc.find("G81"));
  EXPECT_TRUE(nc.size() > 6 && nc.substr(nc.size() - 6) == "M30\n%\n");
}

// Output units: the definition's "MM" or "IN", the part's for anything else.
TEST_F(ProgramOutputTest, TheDefinitionsUnitsScaleTheProgram)
{
  struct Case
  {
    const char*  name;
    PART_units_t partUnits;
    const char*  definition;
    const char*  unitsLine;
    const char*  cycleLine;
  };
  const Case cases[] = {{"inch part, metric definition", PART_inches, "units=\"MM\"", "G21",
                         "G81 X254.000 Y254.000 Z457.200 R838.200 F3048.000"},
                        {"metric part, inch definition", PART_millimetres, "units=\"IN\"", "G20",
                         "G81 X0.394 Y0.394 Z0.709 R1.299 F4.724"},
                        {"inch part, units of neither", PART_inches, "units=\"FEET\"", "G20",
                         "G81 X10.000 Y10.000 Z18.000 R33.000 F120.000"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CAM_session_end();
    OM::ResetSessionForTesting();
    PARAM_reset_session_for_testing();
    const tag_t part = PART_create_part(c.name, c.partUnits);
    buildDrilling(part);
    const std::string nc =
        output(part, definitionWith(m_dir, c.definition), MOM_POST_bundled_event_handler());
    EXPECT_TRUE(hasLine(nc, c.unitsLine)) << nc;
    EXPECT_TRUE(hasLine(nc, c.cycleLine)) << nc;
  }
}

TEST_F(ProgramOutputTest, ADefinitionForClsfWritesToolPositions)
{
  buildDrilling(m_part);
  const std::string nc =
      output(m_part, definitionWith(m_dir, "clsf=\"1\""), MOM_POST_bundled_event_handler());
  EXPECT_TRUE(hasLine(nc, "CYCLE/Drill,DEPTH,12.0000,RAPTO,3.0000,STEP,0.0000")) << nc;
  EXPECT_TRUE(hasLine(nc, "GOTO/10.0000,10.0000,30.0000,0.000000,0.000000,1.000000")) << nc;
  EXPECT_TRUE(hasLine(nc, "CYCLE/OFF")) << nc;
  EXPECT_FALSE(hasLine(nc, "G81 X10.000 Y10.000 Z18.000 R33.000 F120.000")) << nc;
}

// A handler whose event fails ends the run with the postprocessor's error; nothing is written and
// an older file stays as it was.
TEST_F(ProgramOutputTest, AFailingHandlerLeavesNoOutput)
{
  buildDrilling(m_part);
  WriteOwnerOnlyFile(m_dir + "out.nc", "older program\n");
  const std::string handler = WriteOwnerOnlyFile(
      m_dir + "failing.tcl", "proc MOM_cycle_move {} { error \"no such cycle\" }\n");
  try
  {
    output(m_part, MOM_POST_bundled_file(), handler);
    FAIL() << "the run succeeded";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), CamHost::kErrorPostRun);
    EXPECT_NE(e.message().find("no such cycle"), std::string::npos) << e.message();
  }
  EXPECT_EQ(ReadTextFile(m_dir + "out.nc"), "older program\n");
  EXPECT_FALSE(std::filesystem::exists(m_dir + "out.nc.part"));
}

// A further event handler is read only from the postprocessor's own folder, as one file name:
// a name that would run commands or reach another folder is refused and nothing runs.
TEST_F(ProgramOutputTest, AFurtherHandlerComesOnlyFromThePostprocessorsFolder)
{
  WriteOwnerOnlyFile(m_dir + "second.tcl", "proc MOM_second {} { MOM_output_literal SECOND }\n");
  std::filesystem::create_directories(m_dir + "other");
  WriteOwnerOnlyFile(m_dir + "other/third.tcl", "proc MOM_third {} { MOM_output_literal THIRD }\n");
  const std::string handler = WriteOwnerOnlyFile(m_dir + "first.tcl", "# nothing yet\n");
  MOM_POST*         mom     = MOM_POST_create(handler, MOM_POST_bundled_file(), m_dir + "x.nc");
  for (const std::string& refused :
       {std::string("second.tcl; MOM_output_literal INJECTED"), std::string("[MOM_third]"),
        m_dir + "other/third.tcl", std::string("other/../../second.tcl"), std::string("")})
  {
    SCOPED_TRACE(refused);
    EXPECT_THROW(mom->source_event_handler(refused), Error::Exception);
  }
  EXPECT_FALSE(mom->raise_event("third"));
  mom->source_event_handler("second.tcl");
  EXPECT_TRUE(mom->raise_event("second"));
  MOM_POST_close(mom, true);
  EXPECT_EQ(ReadTextFile(m_dir + "x.nc"), "SECOND\n");
}

// A program raises an event per motion, thousands in one run: every event gets the handler's
// whole bound of commands, and a procedure without end still stops at it.
TEST_F(ProgramOutputTest, EveryEventOfALongRunIsBoundedAlike)
{
  const std::string handler =
      WriteOwnerOnlyFile(m_dir + "moves.tcl", "proc MOM_linear_move {} { MOM_output_literal X }\n"
                                              "proc nop {} {}\n"
                                              "proc MOM_spin {} { while {1} { nop } }\n");
  MOM_POST* mom = MOM_POST_create(handler, MOM_POST_bundled_file(), m_dir + "moves.nc");
  for (int i = 0; i < 2500; ++i)
    ASSERT_TRUE(mom->raise_event("linear_move")) << "event " << i;
  try
  {
    mom->raise_event("spin");
    ADD_FAILURE() << "the loop ran without bound";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), CamHost::kErrorPostRun);
    EXPECT_NE(e.message().find("command count limit exceeded"), std::string::npos) << e.message();
  }
  MOM_POST_close(mom, true);
  EXPECT_EQ(lineCount(ReadTextFile(m_dir + "moves.nc")), 2500u);
}
