// CAM geometry lists (private and in pools, items, z levels along a direction) and selection
// collectors with their stored result.

#include "cam/CamTestSession.h"
#include "cam/Camgeom.h"
#include "cam/ScCollector.h"
#include "kernel/KernelBodies.h"
#include "kernel/vk.h"
#include "part/PartFile.h"
#include "support/KernelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Vorn;

// Checks CAM geometry lists and selection collectors against real kernel bodies, a block with a
// through hole. Lists are filled by creating an item and then initialising it with an entity, and
// are read back as tags or measured along a direction. Collectors turn rules into a stored result
// that changes when they are evaluated, not when a rule is added.
class CamgeomTest : public Vorn::Test::CamSession
{
};

TEST_F(CamgeomTest, ListsKeepTheirItemsInOrder)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
  std::vector<tag_t>        faces;
  ASSERT_EQ(VK_body_ask_faces_sm(block.body, faces), 0);
  ASSERT_GE(faces.size(), 3u);

  // Both kinds of list go through the same steps, as the storage must not change their behaviour.
  for (bool pooled : {false, true})
  {
    SCOPED_TRACE(pooled ? "pool" : "private");
    CMEM_pool_s*   pool = pooled ? CMEM_private_create_pool(1024, "camgeom test") : nullptr;
    RING_header_s* list = pooled ? CAMGEOM_create_list_in_pool(pool, pool) : CAMGEOM_create_list();
    CAMGEOM_init_list_custom(list, 0, 0);
    for (int i = 0; i < 3; ++i)
    {
      CAMGEOM_item_s* item = CAMGEOM_create_item(list);
      ASSERT_TRUE(
          CAMGEOM_init_item(item, faces[static_cast<std::size_t>(i)], 0.01, CAMGEOM_hole_open, 1));
    }
    CAMGEOM_item_s* bad = CAMGEOM_create_item(list);
    // The tag names no object, so initialising fails. The item itself was already created, and the
    // caller has to delete it.
    EXPECT_FALSE(CAMGEOM_init_item(bad, 0x7ffffff0u, 0.01, CAMGEOM_hole_open, 1));
    CAMGEOM_delete_item(list, bad);
    EXPECT_EQ(CAMGEOM_ask_list_entities(list), (std::vector<tag_t>{faces[0], faces[1], faces[2]}));
    CAMGEOM_delete_item(list, static_cast<CAMGEOM_item_s*>(list->first->data));
    EXPECT_EQ(list->count, 2);
    // The list goes before its pool, since its memory comes from there.
    CAMGEOM_delete_list(list);
    if (pool)
      CMEM_private_delete_pool(pool);
  }
}

TEST_F(CamgeomTest, ZMaxMinAlongADirection)
{
  // The block stands on z = 0 and is 40 high (part units, millimetres).
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
  // Placing the body in the millimetre part makes the results come in part units, so the height
  // reads 40.
  ASSERT_EQ(Vorn::Kernel::SetBodyPart(block.body, m_part), 0);
  RING_header_s* list = CAMGEOM_create_list();
  ASSERT_TRUE(CAMGEOM_init_item(CAMGEOM_create_item(list), block.body, 0.01, CAMGEOM_hole_none, 0));
  double       max = 0, min = 0;
  // The length of 2 is deliberate: the height must come out as 40 and not 80, so the direction
  // counts without its length.
  const double up[3] = {0, 0, 2};
  ASSERT_TRUE(CAMGEOM_find_list_z_maxmin(list, up, 0, &max, &min));
  EXPECT_NEAR(max, 40.0, 1e-6);
  EXPECT_NEAR(min, 0.0, 1e-6);
  const double side[3] = {1, 0, 0};
  ASSERT_TRUE(CAMGEOM_find_list_z_maxmin(list, side, 0, &max, &min));
  // The extent along x is compared as a difference, so the test does not depend on where the block
  // stands in x.
  EXPECT_NEAR(max - min, 100.0, 1e-6);
  const double zero[3] = {0, 0, 0};
  // A zero vector gives no direction to measure along, and the call reports failure, as it does
  // below for a list without items.
  EXPECT_FALSE(CAMGEOM_find_list_z_maxmin(list, zero, 0, &max, &min));
  CAMGEOM_delete_list(list);
  RING_header_s* empty = CAMGEOM_create_list();
  EXPECT_FALSE(CAMGEOM_find_list_z_maxmin(empty, up, 0, &max, &min));
  CAMGEOM_delete_list(empty);
}

TEST_F(CamgeomTest, CollectorKeepsItsResult)
{
  const Vorn::Test::Fixture block = Vorn::Test::MakeBlockWithThroughHole(0.001);
  std::vector<tag_t>        faces;
  ASSERT_EQ(VK_body_ask_faces_sm(block.body, faces), 0);

  // The face is named twice in one rule but appears once in the result, while both rules are kept
  // as given.
  SC_collector* collector = SC_collectorFactory::from_rules(
      m_part, {{SC_rule_type_bodies, {block.body}}, {SC_rule_type_faces, {faces[0], faces[0]}}});
  // The 42 already in the vector shows that the call appends to what the caller has.
  std::vector<tag_t> got{42};
  CAMGEOM_GetKtEidsWithoutEvaluation(collector, got);
  EXPECT_EQ(got, (std::vector<tag_t>{42, block.body, faces[0]}));
  EXPECT_EQ(collector->AskRules().size(), 2u);

  collector->AddRule({SC_rule_type_body_faces, {block.body}});
  got.clear();
  CAMGEOM_GetKtEidsWithoutEvaluation(collector, got);
  EXPECT_EQ(got.size(), 2u); // not evaluated again yet
  // Now the third rule counts: the body plus its faces. faces[0], named by two rules, is counted
  // once, hence 1 + faces.size().
  EXPECT_EQ(collector->Evaluate().size(), 1 + faces.size());
  EXPECT_EQ(PART_ask_part_of_object(collector->Tag()), m_part);
}
