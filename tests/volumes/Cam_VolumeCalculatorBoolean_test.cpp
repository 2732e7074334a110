// Boolean calculators made by the factory and run by the calculator driver on real kernel bodies:
// volumes against closed forms, the tool copies, the retry with general topology and the
// partitions of the tools.
#include "volumes/Cam_VolumeCalculatorBoolean.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include "kernel/QBPlus.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "support/KernelFixtures.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <gtest/gtest.h>
#include <string>

using namespace Vorn;
namespace Factory = Vorn::Cam::VolumeCalculatorFactory;

namespace
{
// A box of sides x, y, z (mm) centred on (cx, cy) and standing on cz, in kernel metres.
tag_t Box(double x, double y, double z, double cx = 0, double cy = 0, double cz = 0)
{
  QB_AXIS2_sf_t basis{};
  basis.location.coord[0]      = cx * 1e-3;
  basis.location.coord[1]      = cy * 1e-3;
  basis.location.coord[2]      = cz * 1e-3;
  // The zeroed basis holds no directions, so the block's z axis and x reference direction are set
  // here; the box then lies along the coordinate axes.
  basis.axis.coord[2]          = 1.0;
  basis.ref_direction.coord[0] = 1.0;
  QB_BODY_t body               = NULL_TAG;
  Vorn::Test::Check(QB_BODY_create_solid_block(x * 1e-3, y * 1e-3, z * 1e-3, &basis, &body), "box");
  return body;
}

// The kernel works in metres and gives the amount in cubic metres, so it is multiplied by 1e9: a
// box of side 20 mm has 8e-6 cubic metres, which reads as 8000.
double VolumeMm3(tag_t body)
{
  QB_TOPOL_eval_mass_props_o_t options;
  QB_MASS_PROPS_r_t            props{};
  Vorn::Test::Check(QB_TOPOL_eval_mass_props(1, &body, 0.99, &options, &props), "mass");
  return props.amount * 1e9;
}

// Counts the bodies of the whole session, whoever made them. Tests compare a count before with one
// after a run, so a tool copy left behind shows as one body too many.
int CountBodies()
{
  int          n        = 0;
  QB_ENTITY_t* entities = nullptr;
  Vorn::Test::Check(QB_SESSION_ask_entities(QB_CLASS_body, &n, &entities), "entities");
  // Only the number is wanted, but the kernel has allocated the array of tags as well, and it must
  // be given back.
  QB_MEMORY_free(entities);
  return n;
}

// A plain substring search in the whole log gathered since the last clear. A loop over cases must
// clear the log in each round, or a line from an earlier case would satisfy the check.
bool LogHas(const std::string& text)
{
  return System::Log::SystemLogText().find(text) != std::string::npos;
}

class BooleanCalculatorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Part::RegisterPartClasses();
    // Session and log start empty, so body counts and log searches see only what the test itself
    // has done.
    OM::ResetSessionForTesting();
    System::Log::ClearAll();
  }
  void TearDown() override
  {
    // The forced outcome is kernel state that outlives a test. Zeros withdraw one that was not
    // used up, for instance after an assertion ended the test early.
    QB_TEST_force_boolean_outcome(0, 0, 0, nullptr);
    OM::ResetSessionForTesting();
  }

  // Takes over the calculator, which is gone when this returns; the result holds body tags as
  // ints, and the bodies stay in the session. Progress logging is switched on because several
  // tests look for lines of the log.
  static std::vector<int> Run(Factory::Calculator calculator)
  {
    calculator->SetLogProgress(true);
    return calculator->CreateFeatureBodies();
  }
};
} // namespace

TEST_F(BooleanCalculatorTest, SubtractByPlacementOfTheTool)
{
  struct Case
  {
    const char* name;
    double      x, y, z, cx, cz; // tool box
    double      volume;          // of the one result; < 0: no result
  };
  // The box has 20 x 20 x 20 = 8000. The bar reaches from z = -10 to 30, past both ends of the
  // box, and removes 10 x 10 x 20 = 2000, leaving 6000. The covering tool spans z = -5 to 25 and
  // 15 to each side, so nothing remains. The tool set apart begins at x = 35 while the box ends at
  // x = 10.
  const Case cases[] = {
      {"bar through the box", 10, 10, 40, 0, -10, 6000.0},
      {"tool covering the box", 30, 30, 30, 0, -5, -1.0},
      {"tool apart from the box", 10, 10, 10, 40, 0, 8000.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    System::Log::ClearAll();
    const tag_t            target = Box(20, 20, 20);
    const tag_t            tool   = Box(c.x, c.y, c.z, c.cx, 0, c.cz);
    // Bodies of earlier cases are still in the session, so the expected numbers are relative to
    // this count, taken once target and tool both exist.
    const int              before = CountBodies();
    const std::vector<int> result = Run(
        Factory::CreateSubtractBodyCalculator(static_cast<int>(target), static_cast<int>(tool)));
    if (c.volume < 0)
    {
      EXPECT_TRUE(result.empty());
      EXPECT_EQ(CountBodies(), before - 1) << "the target is used up, the tool is kept";
    }
    else
    {
      // The cut body keeps the tag of the target, so a caller's tag stays valid after a subtract
      // that leaves material.
      ASSERT_EQ(result, std::vector<int>{static_cast<int>(target)});
      EXPECT_NEAR(VolumeMm3(target), c.volume, 1e-6);
      EXPECT_EQ(CountBodies(), before) << "the tool copy does not survive";
    }
    EXPECT_TRUE(QBPlus::EntityIsAlive(tool)) << "a subtract works on a copy of the tool";
    // Comparing with the name test checks both directions: the line must be there for the tool
    // that touches nothing and must be missing in the other two cases.
    EXPECT_EQ(
        LogHas("        SubtractBody did not use the tool body 0, cleanup tool the tool body"),
        std::string(c.name) == "tool apart from the box");
  }
}

TEST_F(BooleanCalculatorTest, IntersectAndUnite)
{
  // The first box spans x = -10 to 10 and the second x = 0 to 20, so the common part is 10 x 20 x
  // 20 = 4000 and is kept under the first tag.
  const tag_t a = Box(20, 20, 20);
  const tag_t b = Box(20, 20, 20, 10);
  const auto  common =
      Run(Factory::CreateIntersectBodyCalculator({static_cast<int>(a)}, {static_cast<int>(b)}));
  ASSERT_EQ(common, std::vector<int>{static_cast<int>(a)});
  EXPECT_NEAR(VolumeMm3(a), 4000.0, 1e-6);
  // Intersect leaves the tool as it was, and the unite below needs it whole.
  EXPECT_TRUE(QBPlus::EntityIsAlive(b));

  const int  before = CountBodies();
  const auto united =
      Run(Factory::CreateUniteBodyCalculator(static_cast<int>(a), static_cast<int>(b)));
  ASSERT_EQ(united, std::vector<int>{static_cast<int>(a)});
  // After the intersect, a spans x = 0 to 10 and lies wholly inside b, so the union is as large as
  // b, 8000, although it carries the tag of a.
  EXPECT_NEAR(VolumeMm3(a), 8000.0, 1e-6) << "the common part joined to the whole tool";
  EXPECT_FALSE(QBPlus::EntityIsAlive(b)) << "unite takes the tool itself";
  EXPECT_EQ(CountBodies(), before - 1);
}

// A first attempt that the kernel refuses with one report of faulty input or a non-manifold result
// is tried again once with general topology; two reports are not retried and the target stands.
TEST_F(BooleanCalculatorTest, RefusedBooleanIsRetriedOnceWithGeneralTopology)
{
  struct Case
  {
    const char*      name;
    std::vector<int> reports;
    bool             retried;
  };
  const Case cases[] = {
      {"non-manifold", {QB_boolean_report_non_manifold}, true},
      {"faulty input", {QB_boolean_report_faulty_input}, true},
      {"two reports", {QB_boolean_report_faulty_input, QB_boolean_report_non_manifold}, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    System::Log::ClearAll();
    // General topology is a setting of the session. It is switched off first so that the check at
    // the end of the round can tell whether the retry put it back.
    ASSERT_EQ(QB_SESSION_set_general_topology(0), 0);
    const tag_t target = Box(20, 20, 20);
    const tag_t tool   = Box(10, 10, 40, 0, 0, -10);
    // The outcome is forced for one boolean only, so a second attempt runs for real and can give
    // the true cut.
    QB_TEST_force_boolean_outcome(1, QB_boolean_result_failed, static_cast<int>(c.reports.size()),
                                  c.reports.data());
    const auto result = Run(
        Factory::CreateSubtractBodyCalculator(static_cast<int>(target), static_cast<int>(tool)));
    ASSERT_EQ(result, std::vector<int>{static_cast<int>(target)});
    // A retry removes the bar, 8000 - 2000 = 6000; without one the box is still whole at 8000. The
    // result is the target's tag in both cases, so only the volume tells them apart.
    EXPECT_NEAR(VolumeMm3(target), c.retried ? 6000.0 : 8000.0, 1e-6);
    EXPECT_EQ(LogHas("Boolean with General Topology (Try again Finished)"), c.retried);
    // Each report must reach the log, whether or not the boolean is tried again.
    for (const int report : c.reports)
      EXPECT_TRUE(LogHas("Brevik boolean reported an error: " + std::to_string(report)));
    // Starts as true so that a call which leaves the variable untouched makes the check fail.
    logical general = 1;
    ASSERT_EQ(QB_SESSION_ask_general_topology(&general), 0);
    EXPECT_FALSE(general) << "the session's setting is restored";
  }
}

TEST_F(BooleanCalculatorTest, NonManifoldUniteComesBackAsItsSolids)
{
  // Two cubes that share only an edge: refused first, then kept general and split.
  const tag_t a = Box(10, 10, 10);
  // The first cube spans -5 to 5 in x and y, the second 5 to 15, so they meet only along the line
  // x = 5, y = 5, with no common face or volume.
  const tag_t b = Box(10, 10, 10, 10, 10);
  const auto  result =
      Run(Factory::CreateUniteBodyCalculator(static_cast<int>(a), static_cast<int>(b)));
  ASSERT_EQ(result.size(), 2u);
  // The first solid keeps the target's tag; the second has to be found through the result list.
  EXPECT_EQ(result[0], static_cast<int>(a));
  for (const int body : result)
  {
    int type = 0;
    ASSERT_EQ(QB_BODY_ask_type(static_cast<tag_t>(body), &type), 0);
    EXPECT_EQ(type, QB_BODY_type_solid);
    EXPECT_NEAR(VolumeMm3(static_cast<tag_t>(body)), 1000.0, 1e-6);
  }
  // The two solids are the only bodies left, so neither a general body nor a copy remains beside
  // them.
  EXPECT_EQ(CountBodies(), 2);
}

TEST_F(BooleanCalculatorTest, ToolOfAnotherPartitionIsMovedFirst)
{
  const tag_t    target    = Box(20, 20, 20);
  const tag_t    tool      = Box(10, 10, 40, 0, 0, -10);
  QB_PARTITION_t partition = NULL_TAG;
  ASSERT_EQ(QB_PARTITION_create_empty(&partition), 0);
  // The tool now lies in a new partition while the target stays where it was made. The volume of
  // 6000 below shows that the cut was still carried out.
  ASSERT_EQ(QB_BODY_change_partition(tool, partition), 0);
  const auto result = Run(Factory::CreateSubtractBodyCalculator(
      std::vector<int>{static_cast<int>(target)}, std::vector<int>{static_cast<int>(tool)}));
  ASSERT_EQ(result, std::vector<int>{static_cast<int>(target)});
  EXPECT_NEAR(VolumeMm3(target), 6000.0, 1e-6);
}

TEST_F(BooleanCalculatorTest, MissingBodiesAreLoggedAndGiveNothing)
{
  const tag_t target = Box(20, 20, 20);
  EXPECT_TRUE(
      Run(Factory::CreateSubtractBodyCalculator(std::vector<int>{static_cast<int>(target)}, {}))
          .empty());
  // Progress logging, switched on by Run, is what lets the two empty results be told apart: each
  // names the list that was empty.
  EXPECT_TRUE(LogHas("No tool body defined"));
  EXPECT_TRUE(
      Run(Factory::CreateIntersectBodyCalculator({}, std::vector<int>{static_cast<int>(target)}))
          .empty());
  EXPECT_TRUE(LogHas("No target body defined"));
  // The same box served as target and then as tool, so this one measurement covers both refused
  // runs.
  EXPECT_NEAR(VolumeMm3(target), 8000.0, 1e-6);
}

TEST_F(BooleanCalculatorTest, EachClassGivesItsName)
{
  // Tags of 0 and empty lists are enough here because only the name is asked and no calculation is
  // run.
  EXPECT_STREQ(Factory::CreateSubtractBodyCalculator(0, 0)->GetName(), "SubtractBody");
  EXPECT_STREQ(Factory::CreateSheetSubtractBodyCalculator(0, 0, 18212)->GetName(), "SubtractBody");
  EXPECT_STREQ(Factory::CreateUniteBodyCalculator(0, 0)->GetName(), "UniteBody");
  EXPECT_STREQ(Factory::CreateIntersectBodyCalculator({}, {})->GetName(), "IntersectBody");
  // Built directly, without the factory, the general class answers with its own name even though
  // the function is unite.
  EXPECT_STREQ(Cam::VolumeCalculatorBoolean(QB_boolean_unite, false).GetName(), "Boolean");
  EXPECT_STREQ(Factory::CreateCopyBodyCalculator(0)->GetName(), "CopyBody");
  EXPECT_STREQ(Factory::CreateTransformBodyCalculator(0, 0)->GetName(), "TransformBody");
}

TEST_F(BooleanCalculatorTest, CopyAndTransformOfGivenBodies)
{
  const tag_t first = Box(20, 20, 20);
  auto        copy  = Factory::CreateCopyBodyCalculator(static_cast<int>(first));
  copy->AddBody(Box(10, 10, 10, 50));
  copy->AddBody(Box(10, 10, 10, 80));
  // Counted after the two extra boxes are made, so that the copy is the only body added from here
  // on.
  const int  before = CountBodies();
  const auto copies = copy->CreateFeatureBodies();
  // Three bodies were given but one copy comes back, and its volume of 8000 shows that it is the
  // first one, not one of the added boxes of 1000.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(copies[0], static_cast<int>(first));
  EXPECT_NEAR(VolumeMm3(static_cast<tag_t>(copies[0])), 8000.0, 1e-6);
  EXPECT_EQ(CountBodies(), before + 1);

  // The kernel's translation is in metres, so this lifts by 50 mm.
  QB_VECTOR_t offset{{0.0, 0.0, 0.05}};
  QB_TRANSF_t up = NULL_TAG;
  ASSERT_EQ(QB_TRANSF_create_translation(&offset, &up), 0);
  const auto moved =
      Run(Factory::CreateTransformBodyCalculator(static_cast<int>(first), static_cast<int>(up)));
  // Transforming moves the given body itself and returns its tag, unlike the copy above, which
  // gives a new one.
  ASSERT_EQ(moved, std::vector<int>{static_cast<int>(first)});
  QB_BOX_t box{};
  ASSERT_EQ(QB_TOPOL_find_box(first, &box), 0);
  // The third coordinate is the low z of the box. The body stood on z = 0 and must now stand on
  // 0.05 m.
  EXPECT_NEAR(box.coord[2], 0.05, 1e-12);

  // Without bodies the check raises the library's error: an empty result, nothing thrown.
  auto none = Factory::CreateTransformBodyCalculator(0, static_cast<int>(up));
  // Replaces the list that the factory filled with a tag of 0, so the calculator really has no
  // bodies.
  none->SetBodies({});
  EXPECT_TRUE(Run(std::move(none)).empty());
  EXPECT_TRUE(LogHas("No feature body defined"));
}

// A boolean the kernel could not do (a failed status without a report of why) is a failure of
// the calculation, raised to the caller with the kernel's code; it never reads as an empty cut
// volume, which a feature would take for "already machined". The target stands as it was and no
// copy of a tool is left behind. A kernel that answers success with no body does leave nothing.
TEST_F(BooleanCalculatorTest, BooleanTheKernelCouldNotDoFailsTheCalculation)
{
  const tag_t target = Box(20, 20, 20);
  const tag_t tool   = Box(10, 10, 40, 0, 0, -10);
  const int   before = CountBodies();
  // A failed status with zero reports differs from the retry cases above, where exactly one report
  // leads to a second attempt.
  QB_TEST_force_boolean_outcome(1, QB_boolean_result_failed, 0, nullptr);
  auto subtract =
      Factory::CreateSubtractBodyCalculator(static_cast<int>(target), static_cast<int>(tool));
  subtract->SetLogProgress(true);
  // Caught by hand because the error's code is checked as well as its type; a normal return is
  // itself recorded as a failure.
  try
  {
    const std::vector<int> result = subtract->CreateFeatureBodies();
    ADD_FAILURE() << "a failed subtract gave " << result.size() << " bodies";
  }
  catch (const Error::Exception& error)
  {
    EXPECT_EQ(error.code(), QB_ERROR_boolean_failed) << error.message();
  }
  EXPECT_NEAR(VolumeMm3(target), 8000.0, 1e-6);
  EXPECT_TRUE(QBPlus::EntityIsAlive(tool));
  EXPECT_EQ(CountBodies(), before) << "the tool's copy goes";

  // Target and tool are still whole after the failed run and serve again. The same call now gives
  // an empty list without throwing, because the status is success.
  QB_TEST_force_boolean_outcome(1, QB_boolean_result_success, 0, nullptr);
  EXPECT_TRUE(Run(Factory::CreateSubtractBodyCalculator(static_cast<int>(target),
                                                        static_cast<int>(tool)))
                  .empty());
}
