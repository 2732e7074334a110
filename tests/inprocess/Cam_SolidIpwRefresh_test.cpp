// The solid IPW calculated again: each group takes its operation's new sweep in place of the old
// one, its extract re-pointed through the replacement assistant, and keeps what depends on the
// workpiece when enough of the faces that were cut into it match; the solid IPW tells the
// modelling service which subtractions depend on a face.
#include "inprocess/Cam_SIPW.h"
#include "inprocess/Cam_SolidIpw.h"
#include "inprocess/Cam_SolidIpwCallbacks.h"
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "kernel/vk.h"
#include "modl/FeatureRelations.h"
#include "modl/FeatureSet.h"
#include "modl/HoleParms.h"
#include "modl/ReplacementAssistant.h"
#include "om/Undo.h"
#include "part/DependentObjects.h"
#include "part/FeatureRole.h"
#include "sys/Debug.h"
#include "sys/Environment.h"
#include "sys/Error.h"
#include "sys/ListingWindow.h"

#include "SolidIpwPlate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vorn
{
namespace
{
using namespace IpwTest;

bool calculate(const Plate& p)
{
  return Cam::SolidIpw().Calculate(Part::GetPartOfObject(p.cam), Part::GetPartOfObject(p.ipw));
}

bool listed(const std::string& text)
{
  return System::ListingWindow::Text().find(text) != std::string::npos;
}

// The cylindrical face of the body whose axis stands at (x, y), NULL_TAG when there is none.
tag_t wallAt(tag_t body, double x, double y)
{
  const double       p2k = PART_ask_part_to_kernel_scale(Kernel::AskBodyPart(body));
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(body, faces);
  for (tag_t face : faces)
  {
    QB_SURF_t surf  = QB_ENTITY_null;
    int       cls   = 0;
    QB_BOX_t  box{};
    if (QB_FACE_ask_surf(face, &surf) != 0 || QB_ENTITY_ask_class(surf, &cls) != 0 ||
        cls != QB_CLASS_cyl || QB_TOPOL_find_box(face, &box) != 0)
      continue;
    const double cx = (box.coord[0] + box.coord[3]) / 2 / p2k;
    const double cy = (box.coord[1] + box.coord[4]) / 2 / p2k;
    if (std::abs(cx - x) < 1e-6 && std::abs(cy - y) < 1e-6)
      return face;
  }
  return NULL_TAG;
}

tag_t workpiece(const Plate& p)
{
  return FREC_ask_body_of_frec(p.input);
}

std::vector<tag_t> membersOf(const Plate& p, const char* group)
{
  return FSET_GetMembersOfFeatureSet(FREC_ask_frec_from_name(p.ipw, group));
}

tag_t extractOf(const Plate& p, const char* group)
{
  for (tag_t member : membersOf(p, group))
    if (EXTRBDY_is_extracted_frec(member))
      return member;
  return NULL_TAG;
}

void setVariable(const char* name, const char* value)
{
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
  System::EnvironmentVariable::ResetForTests();
}

// A reporter that only counts how often the modelling service asks about an entity.
int  g_asked = 0;
bool countingReporter(tag_t, std::vector<tag_t>&, std::vector<UString>&)
{
  ++g_asked;
  return false;
}

bool failingReporter(tag_t, std::vector<tag_t>&, std::vector<UString>&)
{
  ERROR_RAISE(Modl::kErrorBadParameter, "the reporter failed");
}

TEST(SolidIpwRefresh, AnUnchangedPathReplacesEverySweepAndKeepsTheWorkpieceAndItsReferences)
{
  const Plate p = drilledPlate("refresh_same", {{"DRILL_A", -30, 0}, {"DRILL_B", 0, 0},
                                                 {"OUTSIDE", 500, 0}});
  ASSERT_TRUE(calculate(p));
  const double             volume  = volumeOf(workpiece(p));
  const std::size_t        records = FREC_ask_frecs_of_part(p.ipw).size();
  const std::size_t        bodies  = Kernel::AskPartBodies(p.ipw).size();
  const std::vector<tag_t> before  = membersOf(p, "DRILL_B");
  ASSERT_EQ(before.size(), 3u);
  // A feature role that refers to the hole wall DRILL_B cut into the workpiece.
  const tag_t wall = wallAt(workpiece(p), 0, 0);
  ASSERT_NE(wall, NULL_TAG);
  Cam::FeatureRole* role =
      Cam::FeatureRoleFactory::CreateRole(FREC_ask_frec(p.input), UString("wall"), {wall});
  ASSERT_NE(role, nullptr);

  System::ListingWindow::Clear();
  ASSERT_TRUE(calculate(p));
  EXPECT_TRUE(listed("Success: 100% match of DRILL_A\n1 out of 1 entities matched"))
      << System::ListingWindow::Text();
  EXPECT_TRUE(listed("Success: 100% match of DRILL_B"));
  EXPECT_TRUE(listed("Success: No matching needed for OUTSIDE"));
  // The new sweep took the old one's place; the extract and the subtraction stay.
  const std::vector<tag_t> after = membersOf(p, "DRILL_B");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_NE(after[0], before[0]);
  EXPECT_EQ(FREC_ask_frec(before[0]), nullptr);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(FREC_ask_parents(after[1]), std::vector<tag_t>{after[0]});
  EXPECT_EQ(FREC_ask_frecs_of_part(p.ipw).size(), records);
  EXPECT_EQ(Kernel::AskPartBodies(p.ipw).size(), bodies);
  EXPECT_NEAR(volumeOf(workpiece(p)), volume, 1e-9 * volume);
  // The reference moved to the hole wall as it stands now.
  std::vector<tag_t> entities;
  role->GetEntities(entities);
  ASSERT_EQ(entities.size(), 1u);
  EXPECT_NE(entities[0], NULL_TAG);
  EXPECT_EQ(entities[0], wallAt(workpiece(p), 0, 0));
}

// The CAM part has the plate's holes modelled, so each hole wall of a sweep is named after the
// part's hole it lies on.
TEST(SolidIpwRefresh, AMoveWithinTheAllowanceMatchesByGeometryAndOneBeyondItIsRejectedAtTheMinimum)
{
  const Plate p     = drilledPlate("refresh_moved", {{"DRILL", 0, 0}});
  OPR*        drill = p.context.Operation("DRILL");
  const tag_t block = FREC_ask_frecs_of_part(p.cam).front();
  for (double x : {-30.0, 0.0, 30.0})
    MODL_create_feature(p.cam, SIMPLE_HOLE_PARMS::ThisClassId,
                        {x, 0, kPlate, 0, 0, -1, 2 * kRadius, kPlate, 0, 1}, block);
  MODL_update_part(p.cam);
  setPlunges(p.cam, drill, {{-30, 0}, {0, 0}, {30, 0}});
  ASSERT_TRUE(calculate(p));
  const double hole = kPi * kRadius * kRadius * kPlate;
  const double full = kLength * kWidth * kPlate;
  ASSERT_NEAR(volumeOf(workpiece(p)), full - 3 * hole, kAccuracy * hole);
  PEM_RegisterCallbackToReportDependentObjects(&countingReporter);

  // One plunge moved off the plate: its hole wall is found neither by geometry nor by name, and
  // 2 of 3 is 66 %, short of 100: the old sweep and the old cut stay.
  setPlunges(p.cam, drill, {{-30, 0}, {0, 100}, {30, 0}});
  g_asked = 0;
  System::ListingWindow::Clear();
  ASSERT_TRUE(calculate(p));
  EXPECT_TRUE(listed("Failure: 66% match of DRILL\n2 out of 3 entities matched"))
      << System::ListingWindow::Text();
  EXPECT_GT(g_asked, 0); // the unmatched face was looked for by name
  EXPECT_EQ(membersOf(p, "DRILL").size(), 4u); // both sweeps, the extract, the subtraction
  MODL_update_part(p.ipw);
  EXPECT_NE(wallAt(workpiece(p), 0, 0), NULL_TAG);
  EXPECT_NEAR(volumeOf(workpiece(p)), full - 3 * hole, kAccuracy * hole);

  // A minimum of 0 accepts; once read it stays for the run, the variable gone or not.
  setVariable("TELV_ZQVQX_SOLIDIPW_MIN_MATCH_PCT", "0");
  System::ListingWindow::Clear();
  ASSERT_TRUE(calculate(p));
  EXPECT_TRUE(listed("Success: 66% match of DRILL")) << System::ListingWindow::Text();
  EXPECT_EQ(wallAt(workpiece(p), 0, 0), NULL_TAG);
  EXPECT_EQ(membersOf(p, "DRILL").size(), 3u);
  EXPECT_NEAR(volumeOf(workpiece(p)), full - 2 * hole, kAccuracy * hole);
  setVariable("TELV_ZQVQX_SOLIDIPW_MIN_MATCH_PCT", nullptr);
  setPlunges(p.cam, drill, {{-30, 0}, {0, 100}, {30, 100}});
  System::ListingWindow::Clear();
  ASSERT_TRUE(calculate(p));
  EXPECT_TRUE(listed("Success: 50% match of DRILL\n1 out of 2 entities matched"))
      << System::ListingWindow::Text();

  // 0.005 within the allowance of 0.01: the wall matches by geometry, no name is asked.
  setPlunges(p.cam, drill, {{-29.995, 0}, {0, 100}, {30, 100}});
  g_asked = 0;
  System::ListingWindow::Clear();
  ASSERT_TRUE(calculate(p));
  EXPECT_TRUE(listed("Success: 100% match of DRILL\n1 out of 1 entities matched"))
      << System::ListingWindow::Text();
  EXPECT_EQ(g_asked, 0);
  MODL_update_part(p.ipw);
  EXPECT_NE(wallAt(workpiece(p), -29.995, 0), NULL_TAG);
  PEM_UnregisterCallbackToReportDependentObjects(&countingReporter);
}

// The allowance in force shows in whether name matching is needed after the geometric matching:
// a hole moved by 0.005 is within the default 0.01 (which text that does not parse keeps) and
// beyond 0.001, which then stays for the run when the variable is removed.
TEST(SolidIpwRefresh, AnAllowanceThatDoesNotParseKeepsTheDefaultAndAParsedOneStaysForTheRun)
{
  const Plate p     = drilledPlate("refresh_allowance", {{"DRILL", 0, 0}});
  OPR*        drill = p.context.Operation("DRILL");
  ASSERT_TRUE(calculate(p));
  PEM_RegisterCallbackToReportDependentObjects(&countingReporter);
  struct Step
  {
    const char* allowance; // null: the variable removed
    double      x;
    bool        byName;
  };
  for (const Step& step : {Step{"abc", 0.005, false}, Step{"0.001", 0.010, true},
                           Step{nullptr, 0.015, true}})
  {
    SCOPED_TRACE(step.allowance ? step.allowance : "(removed)");
    setVariable("TELV_ZQVQX_SOLIDIPW_ALLOWANCE", step.allowance);
    setPlunges(p.cam, drill, {{step.x, 0}});
    g_asked = 0;
    System::ListingWindow::Clear();
    ASSERT_TRUE(calculate(p));
    EXPECT_TRUE(listed("% match of DRILL")) << System::ListingWindow::Text();
    EXPECT_EQ(g_asked > 0, step.byName);
  }
  setVariable("TELV_ZQVQX_SOLIDIPW_ALLOWANCE", nullptr);
  PEM_UnregisterCallbackToReportDependentObjects(&countingReporter);
}

TEST(SolidIpwRefresh, WithProductBasedMatchingNamesAloneAreTriedAndTheReplacementIsKept)
{
  const Plate p     = drilledPlate("refresh_product", {{"DRILL", 0, 0}});
  OPR*        drill = p.context.Operation("DRILL");
  ASSERT_TRUE(calculate(p));
  RDEBUG__enabled = true;
  PEM_RegisterCallbackToReportDependentObjects(&countingReporter);
  g_asked = 0;
  // A move within the allowance is not looked at by geometry; one far beyond it is kept whatever
  // the names give.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.005, 0}, {0, 2}})
  {
    setPlunges(p.cam, drill, {{x, y}});
    g_asked = 0;
    System::ListingWindow::Clear();
    ASSERT_TRUE(calculate(p));
    EXPECT_TRUE(listed("% match of DRILL\n")) << System::ListingWindow::Text();
    EXPECT_TRUE(listed(" out of 1 entities matched"));
    EXPECT_GT(g_asked, 0);
    EXPECT_EQ(membersOf(p, "DRILL").size(), 3u);
    EXPECT_NE(wallAt(workpiece(p), x, y), NULL_TAG);
  }
  PEM_UnregisterCallbackToReportDependentObjects(&countingReporter);
  System::Debug::ResetForTests();
}

// An error inside the replacement (a reporter of the modelling service that fails) ends the
// builder and the undo mark, and reaches the caller with its part context back; the general
// reporter of the solid IPW answers again.
TEST(SolidIpwRefresh, AnErrorInsideTheReplacementEndsTheBuilderAndReachesTheCaller)
{
  const Plate p     = drilledPlate("refresh_error", {{"DRILL", 0, 0}, {"OTHER", 30, 0}});
  OPR*        drill = p.context.Operation("DRILL");
  ASSERT_TRUE(calculate(p));
  const int reporters = PEM_ask_dependent_object_callback_count();
  PEM_RegisterCallbackToReportDependentObjects(&failingReporter);
  setPlunges(p.cam, drill, {{0, 2}});
  Part::Context::SetWorkPart(p.cam);
  Part::Context::SetRootPart(p.cam);
  try
  {
    calculate(p);
    ADD_FAILURE() << "no error";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), Modl::kErrorBadParameter);
  }
  PEM_UnregisterCallbackToReportDependentObjects(&failingReporter);
  EXPECT_EQ(Part::Context::GetCoreWorkPartTag(), p.cam);
  EXPECT_EQ(BUILDER_ask_alive_count(), 0);
  for (const OM::MarkInfo& mark : UNDO_ask_marks())
    EXPECT_NE(mark.name, "Replace Tool Sweep");
  EXPECT_EQ(PEM_ask_dependent_object_callback_count(), reporters);
  const tag_t face = wallAt(FREC_ask_body_of_frec(extractOf(p, "OTHER")), 30, 0);
  std::vector<tag_t>   dependents;
  std::vector<UString> names;
  EXPECT_TRUE(PEM_ReportDependentObjects(face, dependents, names));
}

TEST(SolidIpwDependents, AToolFaceCutIntoTheWorkpieceNamesItsSubtractionAndAScopeOnlyItsSet)
{
  const Plate p = drilledPlate("dependents", {{"DRILL_A", -30, 0}, {"DRILL_B", 0, 0}});
  ASSERT_TRUE(calculate(p));
  const tag_t faceA = wallAt(FREC_ask_body_of_frec(extractOf(p, "DRILL_A")), -30, 0);
  const tag_t faceB = wallAt(FREC_ask_body_of_frec(extractOf(p, "DRILL_B")), 0, 0);
  ASSERT_NE(faceA, NULL_TAG);
  ASSERT_NE(faceB, NULL_TAG);
  auto ask = [](tag_t entity, std::vector<tag_t>& dependents, std::vector<UString>& names)
  { return PEM_ReportDependentObjects(entity, dependents, names); };

  std::vector<tag_t>   dependents{42};
  std::vector<UString> names{UString("earlier")};
  EXPECT_TRUE(ask(faceA, dependents, names));
  EXPECT_EQ(dependents, (std::vector<tag_t>{42, membersOf(p, "DRILL_A")[2]}));
  EXPECT_EQ(names, (std::vector<UString>{UString("earlier"), UString("DRILL_A")}));
  // A face of the workpiece no tool made, and the sweep's own face, depend on nothing.
  std::vector<tag_t> faces;
  VK_body_ask_faces_sm(FREC_ask_body_of_frec(p.input), faces);
  for (tag_t face : {faces.front(), wallAt(FREC_ask_body_of_frec(membersOf(p, "DRILL_A")[0]),
                                           -30, 0)})
  {
    std::vector<tag_t>   d{42};
    std::vector<UString> n{UString("earlier")};
    EXPECT_FALSE(ask(face, d, n));
    EXPECT_EQ(d, std::vector<tag_t>{42});
    EXPECT_EQ(n.size(), 1u);
  }

  // Within a scope only its faces answer, with nothing listed; after it the general answer is back,
  // also when an error passed through the scope.
  {
    Cam::RestrictedDependentsScope scope({faceB});
    std::vector<tag_t>             d;
    std::vector<UString>           n;
    EXPECT_TRUE(ask(faceB, d, n));
    EXPECT_TRUE(d.empty());
    EXPECT_FALSE(ask(faceA, d, n));
  }
  try
  {
    Cam::RestrictedDependentsScope scope({faceA});
    throw std::runtime_error("passing through");
  }
  catch (const std::runtime_error&)
  {
  }
  std::vector<tag_t>   d;
  std::vector<UString> n;
  EXPECT_FALSE(ask(faceB, d, n) && d.empty());
  EXPECT_EQ(d, std::vector<tag_t>{membersOf(p, "DRILL_B")[2]});
  EXPECT_EQ(n, std::vector<UString>{UString("DRILL_B")});
}
} // namespace
} // namespace Vorn
