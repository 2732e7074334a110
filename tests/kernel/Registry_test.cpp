// The registry: tags through history, rollback marks, the last error and refused input.
#include "KernelTestUtil.h"

#include "kernel/qb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Vorn::Test;

namespace
{
// Counts across the whole session, so bodies left by earlier tests are included and just the
// comparison of two counts means anything.
int EntityCount()
{
  int          n = 0;
  QB_ENTITY_t* e = nullptr;
  EXPECT_EQ(QB_SESSION_ask_entities(0, &n, &e), 0);
  QB_MEMORY_free(e);
  return n;
}

double PlaneZ(tag_t face)
{
  // Entries 0 to 2 are the box's low corner and 3 to 5 its high one, so entry 2 is the height of a
  // horizontal face.
  QB_BOX_t box{};
  EXPECT_EQ(QB_TOPOL_find_box(face, &box), 0);
  return box.coord[2];
}

bool IsHorizontalAt(tag_t face, double z)
{
  QB_BOX_t box{};
  QB_TOPOL_find_box(face, &box);
  // Low and high z must both match: a vertical side face also starts at z = 0 but reaches up to
  // the block's height.
  return SurfClass(face) == QB_CLASS_plane && std::abs(box.coord[2] - z) < 1e-9 &&
         std::abs(box.coord[5] - z) < 1e-9;
}
} // namespace

TEST(Registry, UntouchedAndTrimmedFacesKeepTheirTagsThroughABoolean)
{
  const tag_t              block  = Block(0.1, 0.08, 0.04);
  const std::vector<tag_t> before = Faces(block);
  ASSERT_EQ(before.size(), 6u);
  // Runs from z = -0.01 to 0.05 and so sticks out of both ends of the block, which spans 0 to
  // 0.04. No cap of the tool lies in a block face.
  const tag_t              tool   = Cylinder(0.005, 0.06, Basis(0, 0, -0.01));
  const std::vector<tag_t> tooled = Faces(tool);

  const std::vector<tag_t> result = Boolean(block, {tool}, QB_boolean_subtract);
  ASSERT_EQ(result, std::vector<tag_t>{block}); // the target keeps its tag
  EXPECT_FALSE(Alive(tool));                    // the tool is consumed

  // All six block faces survive (four untouched sides, top and bottom trimmed by the hole), keep
  // their tags and their kernel order; the hole face comes after them.
  const std::vector<tag_t> after = Faces(block);
  ASSERT_EQ(after.size(), 7u);
  // Compares the first six tags in order; the size check above guarantees that many are there.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  // The hole face is the tool's cylinder face, trimmed: it keeps the tool face's tag.
  const tag_t hole = after.back();
  EXPECT_EQ(SurfClass(hole), QB_CLASS_cyl);
  EXPECT_NE(std::find(tooled.begin(), tooled.end(), hole), tooled.end());
  // The tool's overhang removes nothing: the hole's volume counts the block's height 0.04, not the
  // tool's 0.06.
  EXPECT_NEAR(Amount(block), 0.1 * 0.08 * 0.04 - M_PI * 0.005 * 0.005 * 0.04, 1e-15);
}

TEST(Registry, ASplitGivesTheFirstPieceInKernelOrderTheOldTag)
{
  const tag_t block  = Block(0.1, 0.08, 0.04);
  tag_t       bottom = 0;
  for (tag_t f : Faces(block))
    if (IsHorizontalAt(f, 0.0))
      bottom = f;
  ASSERT_NE(bottom, 0u);
  // A slab right across the block cuts it in two.
  const tag_t slab = Block(0.01, 0.1, 0.06, Basis(0, 0, -0.01));

  const std::vector<tag_t> bodies = Boolean(block, {slab}, QB_boolean_subtract);
  ASSERT_EQ(bodies.size(), 2u);
  // The target's tag stays with the first body, and the second piece is a body with a tag of its
  // own.
  EXPECT_EQ(bodies[0], block);

  std::vector<tag_t> pieces; // the bottom face's pieces, in kernel order
  for (tag_t body : bodies)
    for (tag_t f : Faces(body))
      if (IsHorizontalAt(f, 0.0))
        pieces.push_back(f);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], bottom);
  EXPECT_NE(pieces[1], bottom);
  // The slab takes 0.01 off the length 0.1, which leaves 0.09 * 0.08 = 0.0072 for both pieces
  // together.
  EXPECT_NEAR(Amount(pieces[0]) + Amount(pieces[1]), 0.09 * 0.08, 1e-15);
  EXPECT_NEAR(PlaneZ(pieces[1]), 0.0, 1e-12);
}

TEST(Registry, MultiToolBooleanIsOneOperationWithEveryToolConsumed)
{
  const tag_t        block = Block(0.1, 0.08, 0.04);
  std::vector<tag_t> tools;
  // Axes at x = -0.03, -0.01, 0.01 and 0.03. With radius 0.003 the holes stay apart, so four
  // separate cylinder faces and four full hole volumes are expected.
  for (int i = 0; i < 4; ++i)
    tools.push_back(Cylinder(0.003, 0.06, Basis(-0.03 + 0.02 * i, 0, -0.01)));
  ASSERT_EQ(Boolean(block, tools, QB_boolean_subtract), std::vector<tag_t>{block});
  for (tag_t t : tools)
    EXPECT_FALSE(Alive(t));
  EXPECT_EQ(FacesOfClass(block, QB_CLASS_cyl).size(), 4u);
  // 9e-6 is the radius 0.003 squared.
  EXPECT_NEAR(Amount(block), 0.1 * 0.08 * 0.04 - 4 * M_PI * 9e-6 * 0.04, 1e-15);
}

TEST(Registry, RollbackRestoresCountAndVolumeAndNestedMarksUnwindInOrder)
{
  const tag_t  block  = Block(0.1, 0.08, 0.04);
  const double volume = Amount(block);
  // Taken before the outer mark, as the state that going back to it must restore.
  const int    count  = EntityCount();

  QB_MARK_t outer = 0;
  ASSERT_EQ(QB_MARK_create(&outer), 0);
  const tag_t c1 = Cylinder(0.005, 0.06, Basis(-0.02, 0, -0.01));
  const tag_t c2 = Cylinder(0.005, 0.06, Basis(0.02, 0, -0.01));
  // Sits at z = 0.1, clear of the block's top at 0.04, so the later unite has nothing to join. It
  // is made before the inner mark, so going back there must bring it back to life.
  const tag_t c3 = Block(0.01, 0.01, 0.01, Basis(0, 0, 0.1));
  ASSERT_EQ(Boolean(block, {c1, c2}, QB_boolean_subtract).size(), 1u);
  const double afterFirst = Amount(block);
  // Includes c3 but not c1 and c2, which the subtraction has consumed.
  const int    countFirst = EntityCount();

  QB_MARK_t inner = 0;
  ASSERT_EQ(QB_MARK_create(&inner), 0);
  const std::vector<tag_t> united = Boolean(block, {c3}, QB_boolean_unite);
  ASSERT_EQ(united.size(), 2u); // disjoint: two bodies, the second under a new tag
  EXPECT_FALSE(Alive(c3));

  ASSERT_EQ(QB_MARK_goto(inner), 0);
  EXPECT_EQ(EntityCount(), countFirst);
  EXPECT_NEAR(Amount(block), afterFirst, 1e-15);
  EXPECT_TRUE(Alive(c3));

  // Undoes the subtraction as well as the creation of the three tools: the block has its six plain
  // faces again under the same tag.
  ASSERT_EQ(QB_MARK_goto(outer), 0);
  EXPECT_EQ(EntityCount(), count);
  EXPECT_NEAR(Amount(block), volume, 1e-15);
  EXPECT_FALSE(Alive(c1));
  EXPECT_EQ(Faces(block).size(), 6u);
  EXPECT_EQ(QB_MARK_goto(inner), QB_ERROR_bad_mark); // discarded by going to the outer mark
  ASSERT_EQ(QB_MARK_delete(outer), 0);

  // Without marks, nothing is journalled and a new mark starts from the present state.
  const tag_t later = Block(0.01, 0.01, 0.01);
  EXPECT_TRUE(Alive(later));
  // A mark can be deleted once; its tag is refused afterwards.
  EXPECT_EQ(QB_MARK_delete(outer), QB_ERROR_bad_mark);
}

TEST(Registry, DeletedMarkKeepsItsChangesForTheOuterMark)
{
  QB_MARK_t outer = 0, inner = 0;
  ASSERT_EQ(QB_MARK_create(&outer), 0);
  ASSERT_EQ(QB_MARK_create(&inner), 0);
  const tag_t body = Block(0.01, 0.01, 0.01);
  // Deleting the inner mark gives up that return point but not the body made since. The record of
  // its making passes to the outer mark, so going there still removes it.
  ASSERT_EQ(QB_MARK_delete(inner), 0);
  EXPECT_TRUE(Alive(body));
  ASSERT_EQ(QB_MARK_goto(outer), 0);
  EXPECT_FALSE(Alive(body));
  ASSERT_EQ(QB_MARK_delete(outer), 0);
}

// One call the kernel must refuse. The call is a plain function pointer, so its lambda cannot
// capture anything; what it shares, such as kBasis, has to live at namespace scope.
struct RefusedCase
{
  const char* name;
  int         expected;
  // Name the last error must carry: the kernel function that refuses, not the test's helper.
  const char* function;
  int (*call)();
};

class RefusedInput : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedInput, GivesTheKernelCodeAndALastErrorAndChangesNothing)
{
  const RefusedCase& c = GetParam();
  // Clears what earlier tests left, so the error read below can only stem from this case.
  QB_ERROR_clear_last();
  // A case that makes bodies for its call must delete them again, or the count at the end differs.
  const int before = EntityCount();
  EXPECT_EQ(c.call(), c.expected);
  QB_ERROR_sf_t error{};
  ASSERT_EQ(QB_ERROR_ask_last(&error), 0);
  EXPECT_EQ(error.code, c.expected);
  EXPECT_STREQ(error.function, c.function);
  EXPECT_GT(std::string(error.message).size(), 0u);
  EXPECT_EQ(EntityCount(), before);
}

const QB_AXIS2_sf_t kBasis = Basis();

INSTANTIATE_TEST_SUITE_P(
    Kernel, RefusedInput,
    ::testing::Values(
        RefusedCase{"NegativeCylinderHeight", QB_ERROR_distance_le_0, "QB_BODY_create_solid_cyl",
                    []
                    {
                      tag_t b = 0;
                      return QB_BODY_create_solid_cyl(0.01, -0.02, &kBasis, &b);
                    }},
        RefusedCase{"ZeroBlockSize", QB_ERROR_distance_le_0, "QB_BODY_create_solid_block",
                    []
                    {
                      tag_t b = 0;
                      return QB_BODY_create_solid_block(0.01, 0.0, 0.01, &kBasis, &b);
                    }},
        RefusedCase{"EqualConeRadii", QB_ERROR_bad_angle, "QB_BODY_create_solid_cone",
                    []
                    {
                      tag_t b = 0;
                      // A half angle of zero would leave the cone with the same radius at both
                      // ends, so it is refused as a bad angle and not as a bad distance.
                      return QB_BODY_create_solid_cone(0.01, 0.02, 0.0, &kBasis, &b);
                    }},
        RefusedCase{"ZeroAxis", QB_ERROR_bad_vector, "QB_BODY_create_solid_cyl",
                    []
                    {
                      tag_t               b     = 0;
                      // The main axis has no length while the x direction is valid, so the axis
                      // alone causes the refusal.
                      const QB_AXIS2_sf_t basis = {{{0, 0, 0}}, {{0, 0, 0}}, {{1, 0, 0}}};
                      return QB_BODY_create_solid_cyl(0.01, 0.02, &basis, &b);
                    }},
        RefusedCase{"DeadTag", QB_ERROR_bad_tag, "QB_BODY_ask_faces",
                    []
                    {
                      const tag_t body = Block(0.01, 0.01, 0.01);
                      // Leaves a tag that was valid once, and also brings the entity count back to
                      // its starting value.
                      QB_ENTITY_delete(1, &body);
                      int        n = 0;
                      QB_FACE_t* f = nullptr;
                      return QB_BODY_ask_faces(body, &n, &f);
                    }},
        RefusedCase{"FaceWhereABodyIsNeeded", QB_ERROR_wrong_class, "QB_BODY_boolean_2",
                    []
                    {
                      const tag_t    body = Block(0.01, 0.01, 0.01);
                      const tag_t    face = Faces(body)[0];
                      QB_boolean_r_t r{};
                      const int      code = QB_BODY_boolean_2(body, 1, &face, nullptr, nullptr, &r);
                      // Cleans up after the refused call. The test reads the last error after
                      // this, so a successful delete must leave that error in place.
                      QB_ENTITY_delete(1, &body);
                      return code;
                    }},
        RefusedCase{"ToolInAnotherPartition", QB_ERROR_not_in_same_partition, "QB_BODY_boolean_2",
                    []
                    {
                      const tag_t    a = Block(0.01, 0.01, 0.01), b = Block(0.01, 0.01, 0.01);
                      QB_PARTITION_t p = 0;
                      QB_PARTITION_create_empty(&p);
                      QB_BODY_change_partition(b, p);
                      QB_boolean_r_t r{};
                      const int      code   = QB_BODY_boolean_2(a, 1, &b, nullptr, nullptr, &r);
                      // The tool b is not listed because it now lies in p. The count comes out
                      // even only if deleting the partition takes its body along.
                      const tag_t    gone[] = {a, p};
                      QB_ENTITY_delete(2, gone);
                      return code;
                    }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Registry, PartitionsListTheirBodiesAndACopyMovesOut)
{
  const tag_t    body = Block(0.01, 0.01, 0.01);
  QB_PARTITION_t home = 0, fresh = 0;
  ASSERT_EQ(QB_ENTITY_ask_partition(body, &home), 0);
  ASSERT_EQ(QB_PARTITION_create_empty(&fresh), 0);
  tag_t        copy = 0;
  QB_TRACK_r_t tracking{};
  ASSERT_EQ(QB_ENTITY_copy_2(body, nullptr, &copy, &tracking), 0);
  // One record for each of the block's 6 faces, 12 edges and 8 vertices, 26 in all.
  EXPECT_EQ(tracking.n_track_records, 6 + 12 + 8);
  // A copy neither splits nor merges, so each record has as many products as originals.
  for (int i = 0; i < tracking.n_track_records; ++i)
    EXPECT_EQ(tracking.track_records[i].n_original_entities,
              tracking.track_records[i].n_product_entities);
  QB_ENTITY_track_r_f(&tracking);
  ASSERT_EQ(QB_BODY_change_partition(copy, fresh), 0);
  int        n      = 0;
  QB_BODY_t* bodies = nullptr;
  ASSERT_EQ(QB_PARTITION_ask_bodies(fresh, &n, &bodies), 0);
  // Stops the test before the first element is read from a list that might be empty.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(bodies[0], copy);
  QB_MEMORY_free(bodies);
  QB_PARTITION_t p = 0;
  // Asked of a face, the partition is that of its body, so the move carried the copy's faces
  // along.
  ASSERT_EQ(QB_ENTITY_ask_partition(Faces(copy)[0], &p), 0);
  EXPECT_EQ(p, fresh);
  EXPECT_NE(home, fresh);
}
