// Instance sets driven as the host drives them: circular and linear patterns of holes built on the
// kernel, masters and motions, the master's diameter changed and the part updated, patterns of
// mirrored holes, and patterns saved, loaded and updated.
#include "modl/InstanceSet.h"

#include "HistoryTestUtils.h"
#include "modl/CopyBody.h"
#include "modl/FeatureSet.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "support/HistoryFixtures2.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Where the composite motion of a record takes the point.
std::array<double, 3> moved(tag_t frec, std::array<double, 3> p)
{
  // The motion is a 4 x 4 matrix held row by row and applied to a column vector, so the
  // translation sits in m[3], m[7] and m[11]. The last row is not used.
  double m[16];
  // EXPECT rather than ASSERT: a function that returns a value cannot use the ASSERT macros, which
  // leave by a plain return.
  EXPECT_EQ(get_composite_motion(frec, m), 0);
  return {m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3],
          m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
          m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]};
}
} // namespace

// The fixture's feature list holds the master first, then the set, then the instances in pattern
// order. The tests below index it the same way.
TEST(InstanceSet, CircularPatternInstancesAnswerTheirMasterAndMotionAndStandWhereTheyMoved)
{
  const ModelFixture m      = MakeCircularHolePattern("circular");
  const tag_t        master = m.features[0], set = m.features[1];
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(BodyFaceCount(FREC_ask_body_of_frec(m.base)), m.faces);
  EXPECT_TRUE(ISET_is_an_iset_frec(set));
  EXPECT_TRUE(ISET_is_a_transform_iset_frec(set));
  EXPECT_EQ(ISET_ask_master_of_iset(set), master);
  EXPECT_EQ(ISET_ask_isets_of_master(master), std::vector<tag_t>{set});
  // The set owns the master as well as its copies. The master is derived from nothing, so asking
  // for its own master gives the null tag.
  EXPECT_EQ(ModlFeature::GetPatternOwner(master), set);
  EXPECT_EQ(ModlFeature::GetMasterOfPatternDerivedFeature(master), NULL_TAG);
  const std::vector<tag_t> instances(m.features.begin() + 2, m.features.end());
  EXPECT_EQ(ISET_ask_instance_frecs_of_iset(set), instances);
  for (std::size_t i = 0; i < instances.size(); ++i)
  {
    SCOPED_TRACE(i);
    const tag_t in = instances[i];
    EXPECT_TRUE(ISET_is_an_instance_frec(in));
    EXPECT_FALSE(ISET_is_an_instance_frec(master));
    EXPECT_EQ(ISET_ask_iset_of_instance(in), set);
    EXPECT_EQ(ISET_ask_initial_master_of_ins(in), master);
    EXPECT_EQ(ModlFeature::GetPatternOwner(in), set);
    EXPECT_EQ(ModlFeature::GetMasterOfPatternDerivedFeature(in), master);
    // Instance n is the master turned by n quarter turns about z.
    const double a = (i + 1) * kPi / 2, x = -30 * std::cos(a), y = -30 * std::sin(a);
    // The probe point lies on the master's axis. With i = 0 the angle is a quarter turn and (-30,
    // 0) goes to (0, -30); i = 1 gives (30, 0) and i = 2 gives (0, 30).
    const auto   p = moved(in, {-30, 0, 20});
    EXPECT_NEAR(p[0], x, 1e-9);
    EXPECT_NEAR(p[1], y, 1e-9);
    EXPECT_NEAR(p[2], 20, 1e-9);
    const std::vector<Cylinder> walls = CylindersOf(in);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_NEAR(walls[0].x, x, 1e-6);
    EXPECT_NEAR(walls[0].y, y, 1e-6);
    EXPECT_NEAR(walls[0].radius, 5, 1e-9);
    // The instance's wall corresponds to the master's, by reference and by face.
    std::map<tag_t, tag_t> map;
    ASSERT_EQ(FREC_ask_map_between_frecs(in, master, &map), 0);
    std::vector<tag_t> mine, theirs;
    FEAT_ask_kt_faces_of_frec(m.part, in, mine);
    FEAT_ask_kt_faces_of_frec(m.part, master, theirs);
    ASSERT_EQ(mine.size(), 1u);
    ASSERT_EQ(theirs.size(), 1u);
    // Looking up a missing key with operator[] adds a zero tag, so an absent entry shows as a
    // mismatch here and not as an exception.
    EXPECT_EQ(map[in], master);
    EXPECT_EQ(map[mine[0]], theirs[0]);
    EXPECT_EQ(map[FREF_ask_fref_of_face(mine[0])], FREF_ask_fref_of_face(theirs[0]));
  }
  std::map<tag_t, tag_t> unrelated;
  // The plate and the hole are not copies of one another, so there is no map between them. This
  // call reports that by return code, where ISET_create_iset raises an exception.
  EXPECT_EQ(FREC_ask_map_between_frecs(m.base, master, &unrelated), Modl::kErrorBadParameter);
  // The master has not moved, so its composite motion must leave a point where it was.
  const auto identity = moved(master, {1, 2, 3});
  EXPECT_NEAR(identity[0], 1, 1e-12);
  EXPECT_NEAR(identity[2], 3, 1e-12);
}

TEST(InstanceSet, InstancesFollowWhenTheMasterDiameterChangesAndThePartUpdates)
{
  for (const bool circular : {true, false})
  {
    SCOPED_TRACE(circular ? "circular" : "linear");
    const ModelFixture m =
        circular ? MakeCircularHolePattern("follow_c") : MakeLinearHolePattern("follow_l");
    const double r0 = circular ? 5 : 4;
    // The list less its set entry gives the number of holes, master included: the five entries of
    // the circular pattern make n = 4.
    const int    n  = static_cast<int>(m.features.size()) - 1;
    // Only the master's parameter is written; the copies must pick up the new radius, r0 + 1,
    // during the update.
    FREC_ask_parms_of_frec(m.features[0])->SetValue(HOLE_PARMS::kDiameter, 2 * r0 + 2);
    ASSERT_EQ(MODL_update_part(m.part), 0);
    // Growing the radius takes a ring out of the 20 thick plate at each hole. For the circular
    // pattern that is 4 x pi x (36 - 25) x 20, about 2764.6 cubic millimetres.
    const double removed = n * kPi * ((r0 + 1) * (r0 + 1) - r0 * r0) * 20;
    EXPECT_NEAR(m.volume - BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), removed, 1e-6 * m.volume);
    for (std::size_t i = 2; i < m.features.size(); ++i)
    {
      const std::vector<Cylinder> walls = CylindersOf(m.features[i]);
      ASSERT_EQ(walls.size(), 1u);
      EXPECT_NEAR(walls[0].radius, r0 + 1, 1e-9);
    }
  }
}

TEST(InstanceSet, APatternOfAMirroredHoleRebuildsTheInitialMasterWithTheCompositeMotion)
{
  const ModelFixture m        = MakeLinearHolePattern("mirror_then_row");
  const tag_t        master   = m.features[0];
  const double       point[3] = {0, 0, 0}, normal[3] = {0, 1, 0};
  std::vector<tag_t> mirrored;
  DM_create_mirror_pattern(m.part, {master}, point, normal, &mirrored);
  std::vector<tag_t> row;
  // The count of 2 includes the master, so one new instance is returned; the other three values
  // are the step, 10 along y. The master handed in is itself a mirrored copy.
  const tag_t        set =
      ISET_create_iset(m.part, ISET_linear_parms::ThisClassId, {2, 0, 10, 0}, mirrored[0], &row);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  ASSERT_EQ(row.size(), 1u);
  tag_t designMaster = NULL_TAG;
  ASSERT_EQ(DM_ask_master_of_instance(mirrored[0], &designMaster), 0);
  EXPECT_EQ(designMaster, master);
  EXPECT_EQ(FEAT_ask_initial_master(mirrored[0]), master);
  const auto reflected = moved(mirrored[0], {-40, -25, 20});
  EXPECT_NEAR(reflected[0], -40, 1e-9);
  EXPECT_NEAR(reflected[1], 25, 1e-9);
  EXPECT_NEAR(reflected[2], 20, 1e-9);
  // The two queries stop at different places: the set's answer is the mirrored hole it was given,
  // while the FEAT query follows the chain back through the mirror to the hole that started it.
  EXPECT_EQ(ISET_ask_initial_master_of_ins(row[0]), mirrored[0]);
  EXPECT_EQ(FEAT_ask_initial_master(row[0]), master);
  EXPECT_EQ(ModlFeature::GetPatternOwner(mirrored[0]), set);
  // Mirrored in y = 0 to (-40, 25), then 10 along y.
  const auto p = moved(row[0], {-40, -25, 20});
  EXPECT_NEAR(p[0], -40, 1e-9);
  // The order of the motions matters: stepping first would take y from -25 to -15, and the mirror
  // would then give 15, not 35.
  EXPECT_NEAR(p[1], 35, 1e-9);
  const std::vector<Cylinder> walls = CylindersOf(row[0]);
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_NEAR(walls[0].y, 35, 1e-6);
  // The mirrored hole and its copy each have radius 4, so together they remove 640 pi, about
  // 2010.6.
  EXPECT_NEAR(m.volume - BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 2 * kPi * 16 * 20,
              1e-6 * m.volume);
}

TEST(InstanceSet, InstancesOfAFailedMasterFailAndComeBackWithIt)
{
  const ModelFixture m      = MakeLinearHolePattern("failed_master");
  FEATURE_PARMS*     master = FREC_ask_parms_of_frec(m.features[0]);
  // A blind hole 25 deep in a 20 thick plate breaks out: the master fails, and so do its copies.
  master->SetValue(HOLE_PARMS::kThrough, 0);
  master->SetValue(HOLE_PARMS::kDepth, 25);
  std::vector<MODL_update_failure_t> failures;
  // The return value is the number of failed records, the same as the length of the list. The
  // first instance is expected right after its master in that list.
  EXPECT_EQ(MODL_update_part(m.part, &failures), 3);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[1].frec, m.features[2]);
  EXPECT_NE(failures[1].message.find("master"), std::string::npos) << failures[1].message;
  // No failed hole cuts, so the body is the whole plate again, 160000 cubic millimetres.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 100 * 80 * 20, 1e-3);
  // The depth is left at 25. Once the hole goes through again it must not matter, and the volume
  // returns to the fixture's.
  master->SetValue(HOLE_PARMS::kThrough, 1);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), m.volume, 1e-6 * m.volume);
  for (std::size_t i = 2; i < m.features.size(); ++i)
    EXPECT_EQ(FEAT_ask_object_status(m.features[i]), FEAT_status_ok);
}

TEST(InstanceSet, SetsThatCannotBeMadeAreRefused)
{
  const ModelFixture m      = MakeCircularHolePattern("refused");
  // Passes when f raises the library's exception with the wanted code. ADD_FAILURE is reached when
  // f returns normally; an exception of another type leaves the lambda and fails the test.
  const auto         raises = [](auto f, int code)
  {
    try
    {
      f();
      ADD_FAILURE() << "no error";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), code);
    }
  };
  // Counted before the attempts, so that a refusal which leaves a record in the part is noticed.
  const std::size_t before = FREC_ask_frecs_of_part(m.part).size();
  raises(
      [&] {
        // A count of 1 would be the master alone, with nothing to copy.
        ISET_create_iset(m.part, ISET_linear_parms::ThisClassId, {1, 10, 0, 0}, m.features[0]);
      },
      Modl::kErrorBadParameter);
  raises(
      [&] {
        // The count is good here; what is refused is the plate as a master.
        ISET_create_iset(m.part, ISET_linear_parms::ThisClassId, {2, 10, 0, 0}, m.base);
      },
      Modl::kErrorBadParameter);
  EXPECT_EQ(FREC_ask_frecs_of_part(m.part).size(), before);
}

TEST(InstanceSet, PatternsSurviveSaveReloadAndUpdate)
{
  const ModelFixture m      = MakeCircularHolePattern("saved_pattern");
  const tag_t        part   = SaveAndReload(m.part, "saved_pattern");
  const tag_t        master = SameRecordIn(part, m.features[0]);
  const tag_t        set    = SameRecordIn(part, m.features[1]);
  EXPECT_EQ(ISET_ask_master_of_iset(set), master);
  // The instances are asked of the loaded set, because the tags in the fixture's list belong to
  // the part that was saved.
  const std::vector<tag_t> instances = ISET_ask_instance_frecs_of_iset(set);
  ASSERT_EQ(instances.size(), 3u);
  for (tag_t in : instances)
    EXPECT_EQ(ISET_ask_initial_master_of_ins(in), master);
  const tag_t base = SameRecordIn(part, m.base);
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(base)), m.volume, 1e-6 * m.volume);
  FREC_ask_parms_of_frec(master)->SetValue(HOLE_PARMS::kDiameter, 8);
  ASSERT_EQ(MODL_update_part(part), 0);
  // The holes shrink from radius 5 to 4, so the body gains material: 4 x pi x (25 - 16) x 20,
  // about 2261.9.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(base)) - m.volume, 4 * kPi * 9 * 20,
              1e-6 * m.volume);
  for (tag_t in : instances)
  {
    const std::vector<Cylinder> walls = CylindersOf(in);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_NEAR(walls[0].radius, 4, 1e-9);
  }
}

TEST(InstanceSet, EditingTheCountMakesOrRestsInstances)
{
  const ModelFixture m   = MakeCircularHolePattern("recount");
  const tag_t        set = m.features[1];
  FREC_ask_parms_of_frec(set)->SetValue(7, 60);
  // The count includes the master, so going from 4 to 6 makes two records, and the call returns
  // those new ones alone.
  const std::vector<tag_t> made = ISET_edit_count(set, 6);
  EXPECT_EQ(made.size(), 2u);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  const double plate = 100 * 80 * 20;
  EXPECT_NEAR(plate - BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 6 * kPi * 25 * 20, 1e-3);
  EXPECT_EQ(ISET_ask_instance_frecs_of_iset(set).size(), 5u);
  // Lowering the count makes nothing, so the result is empty. A surplus record keeps its tag but
  // has no wall after the update, as made[0] shows below.
  EXPECT_TRUE(ISET_edit_count(set, 3).empty());
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_NEAR(plate - BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 3 * kPi * 25 * 20, 1e-3);
  EXPECT_TRUE(CylindersOf(made[0]).empty());
  // Records for six holes are already at hand, so raising the count to 5 brings resting ones back
  // instead of making more. The five holes then remove 2500 pi, about 7854.0.
  EXPECT_TRUE(ISET_edit_count(set, 5).empty());
  ASSERT_EQ(MODL_update_part(m.part), 0);
  EXPECT_NEAR(plate - BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 5 * kPi * 25 * 20, 1e-3);
  // A count of 1 would leave no instance, and is refused here as it is at creation.
  EXPECT_THROW(ISET_edit_count(set, 1), Error::Exception);
}
