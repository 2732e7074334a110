/*
 * Checks the allocators through their counters: single blocks, pools, areas and the scratch stack.
 * The counters cover the whole process, so most tests take a snapshot first and compare
 * differences. Pools and areas give back their remaining blocks when they are deleted, and scratch
 * memory is released back to a mark.
 */
#include "sys/Error.h"
#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

using Vorn::System::Memory::GetCounters;

TEST(Memory, BlocksShowInCountersUntilFreed)
{
  const auto before = GetCounters();
  auto*      tags   = static_cast<int*>(SM_alloc_persistent(200 * sizeof(int)));
  char*      name   = SM_string_copy("ZQOpen.CAM.CAMFeature");
  EXPECT_STREQ(name, "ZQOpen.CAM.CAMFeature");
  EXPECT_EQ(GetCounters().persistentBlocks, before.persistentBlocks + 1);
  // Persistent and ordinary blocks are counted apart: the array raises one counter, the string the
  // other.
  EXPECT_EQ(GetCounters().blocks, before.blocks + 1);

  for (int i = 0; i < 200; ++i)
    tags[i] = i;
  // The block may move, so the old pointer is replaced at once. Index 49 is the last element that
  // still fits in 50 ints.
  tags = static_cast<int*>(SM_realloc(tags, 50 * sizeof(int)));
  EXPECT_EQ(tags[49], 49) << "contents survive a shrink";
  EXPECT_EQ(GetCounters().persistentBlocks, before.persistentBlocks + 1) << "kind is kept";

  SM_free(tags);
  SM_free(name);
  SM_free(nullptr);
  EXPECT_EQ(GetCounters().blocks, before.blocks);
  EXPECT_EQ(GetCounters().persistentBlocks, before.persistentBlocks);
  EXPECT_EQ(GetCounters().bytes, before.bytes);
  EXPECT_EQ(SM_string_copy(nullptr), nullptr);
}

TEST(Memory, PoolNotDeletedShowsInCounters)
{
  const auto   before = GetCounters();
  CMEM_pool_s* pool   = CMEM_private_create_pool(64, "FEATURE_BOUNDARY_ENGINE_POOL");
  CMEM_private_alloc_in_pool(pool, 100);
  CMEM_private_alloc_in_pool(pool, 28);
  const auto during = GetCounters();
  EXPECT_EQ(during.pools, before.pools + 1);
  EXPECT_EQ(during.poolBlocks, before.poolBlocks + 2);
  // The counter holds the sizes asked for, 100 + 28 = 128, without rounding or headers.
  EXPECT_EQ(during.poolBytes, before.poolBytes + 128);
  EXPECT_EQ(Vorn::System::Memory::PoolsNamed("FEATURE_BOUNDARY_ENGINE_POOL"), 1u);
  EXPECT_STREQ(CMEM_ask_pool_name(pool), "FEATURE_BOUNDARY_ENGINE_POOL");

  CMEM_private_delete_pool(pool);
  const auto after = GetCounters();
  EXPECT_EQ(after.pools, before.pools);
  EXPECT_EQ(after.poolBlocks, before.poolBlocks);
  EXPECT_EQ(after.poolBytes, before.poolBytes);
}

TEST(Memory, AreasAreZeroFilledAndReleasedWhole)
{
  const int area = SM_create_area("KT/RULES", 16384);
  EXPECT_GT(area, 0);
  auto* block = static_cast<unsigned char*>(SM_calloc_in_area(area, 1, 64));
  EXPECT_EQ(std::memcmp(block, std::string(64, '\0').data(), 64), 0);
  SM_calloc_in_area(area, 2, 8);
  // These are absolute counts, so this test needs every other area to be freed already.
  EXPECT_EQ(GetCounters().areaBlocks, 2u);
  // A count and size whose product is no size give no block instead of a short one.
  EXPECT_EQ(SM_calloc_in_area(area, std::size_t(1) << 63, 4), nullptr);
  // With a 64-bit size, 2^63 * 4 wraps to 0; the refused request leaves the count at two.
  EXPECT_EQ(GetCounters().areaBlocks, 2u);
  SM_free_in_area(area, block);
  EXPECT_EQ(GetCounters().areaBlocks, 1u);
  SM_free_area(area);
  EXPECT_EQ(GetCounters().areas, 0u);
  // The number of a freed area raises an error instead of giving a block.
  EXPECT_THROW(SM_calloc_in_area(area, 1, 1), Vorn::Error::Exception);
}

TEST(Memory, ScratchIsReleasedToTheMark)
{
  const auto outer = CMEM_set_scratch_mark();
  CMEM_scratch_alloc(10);
  // Set after one allocation, so releasing to it drops the two later blocks and keeps the first.
  const auto inner = CMEM_set_scratch_mark();
  CMEM_scratch_alloc(10);
  CMEM_scratch_alloc(10);
  EXPECT_EQ(GetCounters().scratchBlocks, 3u);
  CMEM_release_to_scratch_mark(inner);
  EXPECT_EQ(GetCounters().scratchBlocks, 1u);
  CMEM_release_to_scratch_mark(outer);
  EXPECT_EQ(GetCounters().scratchBlocks, 0u);
  // Releasing to the outer mark removes the marks as well as the blocks.
  EXPECT_EQ(GetCounters().scratchMarks, 0u);
}
