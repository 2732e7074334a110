// Feature sets, user-defined feature sets and mirror patterns built on the kernel: members and
// groups, the mirror plane and matrix, suppression through the set, and sets saved and reloaded.
#include "modl/FeatureSet.h"

#include "HistoryTestUtils.h"
#include "modl/BossParms.h"
#include "modl/CopyBody.h"
#include "modl/DatumCsysParms.h"
#include "modl/History.h"
#include "modl/HoleParms.h"
#include "support/HistoryFixtures2.h"
#include "sys/Error.h"

#include <gtest/gtest.h>

using namespace Vorn;
using namespace Vorn::Test;

namespace
{
constexpr double kPi = 3.14159265358979323846;
} // namespace

TEST(FeatureSet, MirroredBossAnswersItsMasterPlaneAndMatrixAndFollowsTheMaster)
{
  const ModelFixture m      = MakeMirroredBoss("mirrored");
  const tag_t        master = m.features[0], set = m.features[1], mirrored = m.features[2];
  const tag_t        body = FREC_ask_body_of_frec(m.base);
  EXPECT_NEAR(BodyVolumeMm3(body), m.volume, 1e-6 * m.volume);
  EXPECT_EQ(BodyFaceCount(body), m.faces);

  EXPECT_TRUE(DM_is_a_instance_frec(mirrored));
  EXPECT_FALSE(DM_is_a_instance_frec(master));
  EXPECT_TRUE(MIRROR_is_mirror_frec(mirrored));
  tag_t found = NULL_TAG;
  ASSERT_EQ(DM_ask_master_of_instance(mirrored, &found), 0);
  EXPECT_EQ(found, master);
  // The master is not an instance, so asking for its master returns an error code.
  EXPECT_NE(DM_ask_master_of_instance(master, &found), 0);
  EXPECT_EQ(FSET_frec_ask_group_of_member(mirrored), set);
  EXPECT_TRUE(FSET_frec_is_a_group(set));
  std::map<tag_t, tag_t> map;
  // Keys are the mirrored records and values their masters. The exact comparison also rules out
  // further entries.
  ASSERT_EQ(DM_ask_frec_map(set, &map), 0);
  EXPECT_EQ(map, (std::map<tag_t, tag_t>{{mirrored, master}}));

  // No datum plane: the plane is the pattern's own, its matrix the reflection in x = 0.
  tag_t plane = 1;
  // The call succeeds and answers with a null tag; plane started as 1, so the null has to come
  // from the call.
  ASSERT_EQ(DM_ask_mirror_plane(set, &plane), 0);
  EXPECT_EQ(plane, NULL_TAG);
  double point[3], normal[3], matrix[16], motion[16], own[16];
  ASSERT_EQ(DM_ask_mirror_plane_on_fly(set, point, normal), 0);
  EXPECT_NEAR(normal[0], 1, 1e-12);
  DM_ask_mirror_matrix_plane(point, normal, matrix);
  ASSERT_EQ(FSET_ask_motion_of_set(set, motion), 0);
  ASSERT_EQ(MIRROR_ask_mirror_matrix(mirrored, own), 0);
  // Row by row, x' = -x with y and z kept. The last column has no shift because the plane passes
  // through the origin.
  const double expected[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The matrix is reached in three ways, from the plane, from the set and from the mirrored
  // record, and they must agree.
  for (int i = 0; i < 16; ++i)
  {
    EXPECT_NEAR(matrix[i], expected[i], 1e-12) << i;
    EXPECT_NEAR(motion[i], expected[i], 1e-12) << i;
    EXPECT_NEAR(own[i], expected[i], 1e-12) << i;
  }
  const std::vector<Cylinder> walls = CylindersOf(mirrored);
  ASSERT_EQ(walls.size(), 1u);
  // The master stands at x = 20, so its image is at -20 with y unchanged.
  EXPECT_NEAR(walls[0].x, -20, 1e-6);
  EXPECT_NEAR(walls[0].y, 10, 1e-6);

  // The mirror is rebuilt from the master as it is now.
  FREC_ask_parms_of_frec(master)->SetValue(BOSS_PARMS::kHeight, 25);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // Master and mirror both grow by 10 mm at radius 10, from height 15 to 25: 2 * pi * 100 * 10,
  // about 6283.2 mm3.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)) - m.volume, 2 * kPi * 100 * 10,
              1e-6 * m.volume);
}

TEST(FeatureSet, MembersGroupsAndSuppressionThroughTheSet)
{
  const ModelFixture m = MakeFeatureSetPart("grouped");
  const tag_t        a = m.features[0], b = m.features[1], set = m.features[2];
  EXPECT_EQ(FSET_ask_group_members(set), (std::vector<tag_t>{a, b}));
  EXPECT_EQ(FSET_frec_ask_group_of_member(a), set);
  EXPECT_TRUE(FSET_frec_is_a_member(b));
  EXPECT_FALSE(FSET_frec_is_a_member(m.base));
  EXPECT_FALSE(UDFS_is_a_udfs(set));
  double motion[16];
  // A plain set does not move its members, so the motion has factor 1 and shift 0 in x.
  ASSERT_EQ(FSET_ask_motion_of_set(set, motion), 0);
  EXPECT_EQ(motion[0], 1.0);
  EXPECT_EQ(motion[3], 0.0);

  SUP_set_suppress_frec(set, true);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // Suppressing the set takes both members out of the model, which leaves the bare plate of 160000
  // mm3.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), 100 * 80 * 20, 1e-6 * m.volume);
  SUP_set_suppress_frec(set, false);
  ASSERT_EQ(MODL_update_part(m.part), 0);
  // Lifting the suppression from the set alone is enough to bring the members back.
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), m.volume, 1e-6 * m.volume);

  FSET_replace_members(set, {b});
  EXPECT_EQ(FSET_ask_group_members(set), std::vector<tag_t>{b});
  // A record dropped by the replacement belongs to no group afterwards.
  EXPECT_EQ(FSET_frec_ask_group_of_member(a), NULL_TAG);
  try
  {
    FSET_append_members(set, {set});
    ADD_FAILURE() << "a set took itself";
  }
  catch (const Error::Exception& e)
  {
    EXPECT_EQ(e.code(), Modl::kErrorBadParameter);
  }
}

TEST(FeatureSet, UserDefinedFeatureSetListsItsFeatures)
{
  const ModelFixture m   = MakeUserDefinedFeatureSet("udf");
  const tag_t        set = m.features[3];
  EXPECT_NEAR(BodyVolumeMm3(FREC_ask_body_of_frec(m.base)), m.volume, 1e-6 * m.volume);
  EXPECT_TRUE(UDFS_is_a_udfs(set));
  EXPECT_TRUE(UDFS_frec_is_a_group(set));
  EXPECT_TRUE(FSET_frec_is_a_group(set));
  // The features are listed in the order of the fixture, with the coordinate system among them as
  // a member like the others.
  EXPECT_EQ(UDFS_ask_udf_features(set),
            (std::vector<tag_t>{m.features[0], m.features[1], m.features[2]}));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(UDFS_frec_ask_group(m.features[i]), set);
  EXPECT_TRUE(DATUM_CSYS_is_csys_frec(m.features[2]));
  EXPECT_EQ(FREC_ask_displayed_legacy_name(set).str(), "LOCATING_PIN");
}

TEST(FeatureSet, SetsAndMirrorsSurviveSaveReloadAndUpdate)
{
  const ModelFixture udf  = MakeUserDefinedFeatureSet("udf_saved");
  const tag_t        part = SaveAndReload(udf.part, "udf_saved");
  // Tags from the saved part are translated to the reloaded one before use.
  const tag_t        set  = SameRecordIn(part, udf.features[3]);
  EXPECT_EQ(UDFS_ask_udf_features(set).size(), 3u);
  EXPECT_EQ(FREC_ask_frec_from_name(part, "LOCATING_PIN"), set);

  const ModelFixture     m      = MakeMirroredBoss("mirror_saved");
  const tag_t            loaded = SaveAndReload(m.part, "mirror_saved");
  const tag_t            master = SameRecordIn(loaded, m.features[0]);
  const tag_t            mirror = SameRecordIn(loaded, m.features[2]);
  std::map<tag_t, tag_t> map;
  ASSERT_EQ(DM_ask_frec_map(SameRecordIn(loaded, m.features[1]), &map), 0);
  // The map must pair the reloaded records with each other, not with the ones in the part that was
  // saved.
  EXPECT_EQ(map[mirror], master);
  FREC_ask_parms_of_frec(master)->SetValue(BOSS_PARMS::kDiameter, 10);
  ASSERT_EQ(MODL_update_part(loaded), 0);
  const std::vector<Cylinder> walls = CylindersOf(mirror);
  ASSERT_EQ(walls.size(), 1u);
  // The new diameter of 10 is set on the master alone; the mirror must show radius 5 and keep its
  // place at x = -20.
  EXPECT_NEAR(walls[0].radius, 5, 1e-9);
  EXPECT_NEAR(walls[0].x, -20, 1e-6);
}

TEST(FeatureSet, HiddenNamedGroupsOfOtherSubsystemsKeepTheirFlagAndOrderThroughSaveAndReload)
{
  const ModelFixture m = MakeFeatureSetPart("groups");
  const tag_t        a = m.features[0], b = m.features[1];
  // Created with one member, the hidden flag set and a name; the second set starts without members
  // and visible, and gets its member afterwards.
  const tag_t        order = FSET_create_fset(m.part, &b, 1, 1, UString::FromUtf8("OP_1"));
  const tag_t        empty = FSET_create_fset(m.part, nullptr, 0, 0, UString());
  FSET_append_members(empty, {a}, true, true, true);
  EXPECT_TRUE(FSET_FrecIsFeatureGroup(order));
  EXPECT_TRUE(FSET_ask_hidden_flag(order));
  EXPECT_FALSE(FSET_ask_hidden_flag(empty));
  EXPECT_EQ(FREC_ask_frec_from_name(m.part, "OP_1"), order);
  EXPECT_EQ(FSET_AskFirstFeatureOfGroup(order), b);
  EXPECT_EQ(FSET_GetMembersOfFeatureSet(empty), std::vector<tag_t>{a});
  // The sets are passed with the one holding b first, yet a comes first in the result, so the
  // answer does not follow the order of the sets.
  EXPECT_EQ(FSET_get_frecs_of_fsets({order, empty}), (std::vector<tag_t>{a, b}));
  // Grouping a record again moves it: the first set lost both.
  EXPECT_TRUE(FSET_ask_group_members(m.features[2]).empty());

  const tag_t part = SaveAndReload(m.part, "groups");
  const tag_t op   = FREC_ask_frec_from_name(part, "OP_1");
  // The reloaded group is found by its name, and its flag must have come through the file.
  EXPECT_TRUE(FSET_ask_hidden_flag(op));
  EXPECT_EQ(FSET_AskFirstFeatureOfGroup(op), SameRecordIn(part, b));
  // The flag can also be cleared on a loaded group, and the part must still update without
  // failures.
  FSET_set_hidden_flag(op, 0);
  EXPECT_FALSE(FSET_ask_hidden_flag(op));
  ASSERT_EQ(MODL_update_part(part), 0);
}

// Sets that would hold each other are refused, however deep the ring: matching the entities of a
// set walks its members, and a ring would never end. What the sets held stays as it was.
TEST(FeatureSet, SetsThatWouldHoldEachOtherAreRefused)
{
  const ModelFixture m = MakeFeatureSetPart("ring");
  const tag_t        a = m.features[0], b = m.features[1], set = m.features[2];
  // Drops b first, so that it is free to become a member of the outermost set.
  FSET_replace_members(set, {a});
  const tag_t outer = FSET_create_fset(m.part, {set});
  const tag_t top   = FSET_create_fset(m.part, {outer, b});
  // The chain is top holds outer, outer holds set. Adding outer to set would close a ring at once;
  // adding top would close it through outer, which a check of direct members would miss.
  for (const tag_t holder : {outer, top})
  {
    SCOPED_TRACE(holder == outer ? "one level" : "two levels");
    try
    {
      FSET_append_members(set, {holder});
      ADD_FAILURE() << "a set took the set that holds it";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), Modl::kErrorBadParameter) << e.message();
    }
    try
    {
      // One member of this list is acceptable and the other is not. The whole replacement has to
      // be refused, since the set is expected to hold just a at the end.
      FSET_replace_members(set, {a, holder});
      ADD_FAILURE() << "a set took the set that holds it";
    }
    catch (const Error::Exception& e)
    {
      EXPECT_EQ(e.code(), Modl::kErrorBadParameter) << e.message();
    }
  }
  EXPECT_EQ(FSET_ask_group_members(set), std::vector<tag_t>{a});
  // The links upwards must also be as before the refused calls.
  EXPECT_EQ(FSET_frec_ask_group_of_member(set), outer);
  EXPECT_EQ(FSET_frec_ask_group_of_member(outer), top);
}

