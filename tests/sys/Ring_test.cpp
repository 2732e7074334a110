/*
 * Checks the doubly linked ring: insertion order, links, delete functions and rings that live in a
 * pool. Data pointers are stored as given and belong to the caller unless a delete function is
 * set. The values helper verifies the links each time it reads a ring.
 */
#include "sys/Ring.h"

#include "sys/Memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Walks forward from first and compares each back link with the node just left, then checks last
// and count. For an empty ring prev stays null, so last must be null too. The node data must point
// to int.
std::vector<int> values(const RING_header_s* ring)
{
  std::vector<int>   out;
  const RING_node_s* prev = nullptr;
  for (const RING_node_s* n = ring->first; n; prev = n, n = n->next)
  {
    EXPECT_EQ(n->prev, prev) << "back link";
    out.push_back(*static_cast<const int*>(n->data));
  }
  EXPECT_EQ(ring->last, prev);
  EXPECT_EQ(static_cast<int>(out.size()), ring->count);
  return out;
}

int  g_freed = 0;
// Delete function for data made with new int; the counter shows how often the ring called it.
void countFree(void* data)
{
  ++g_freed;
  delete static_cast<int*>(data);
}
} // namespace

TEST(Ring, InsertKeepsOrderAndLinks)
{
  int            a = 1, b = 2, c = 3, d = 4;
  RING_header_s* ring = RING_create_private(nullptr, 1, __FILE__, __LINE__);
  EXPECT_EQ(ring->count, 0);
  EXPECT_EQ(ring->first, nullptr);
  RING_node_s* na = RING_insert_after(ring, nullptr, &a);
  // A null node means append: 3 goes behind 1, then 2 is put after the node of 1.
  RING_insert_after(ring, nullptr, &c);
  RING_insert_after(ring, na, &b);
  RING_insert_after(ring, ring->last, &d);
  EXPECT_EQ(values(ring), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ring->kind, 1);

  RING_disconnect_node(ring, ring->first);
  RING_delete_node(ring, ring->last);
  EXPECT_EQ(values(ring), (std::vector<int>{2, 3}));
  RING_delete(ring);
}

TEST(Ring, DeleteFunctionsFreeOnlyWhenSet)
{
  g_freed             = 0;
  RING_header_s* ring = RING_create_private(new int(0), 0, __FILE__, __LINE__);
  RING_set_main_data_delfunc(ring, countFree);
  RING_set_node_main_data_delfunc(ring, countFree);
  RING_header_s* sub = RING_create_private(nullptr, 0, __FILE__, __LINE__);
  // RING_delete itself serves as the delete function, so a subring goes together with its node.
  RING_set_sub_ring_delfunc(ring, RING_delete);
  RING_node_s* node = RING_insert_after(ring, nullptr, new int(1));
  RING_set_node_subring(node, sub);
  EXPECT_EQ(RING_ask_node_subring(node), sub);
  RING_insert_after(ring, nullptr, new int(2));

  int*         kept     = new int(3);
  RING_node_s* keptNode = RING_insert_after(ring, nullptr, kept);
  RING_disconnect_node(ring, keptNode); // data stays the caller's
  EXPECT_EQ(g_freed, 0);
  delete kept;

  RING_delete(ring); // two node data, the main data, and the subring through RING_delete
  // Three are the ints 1 and 2 of the nodes and the main data 0; the subring has no data to count.
  EXPECT_EQ(g_freed, 3);
}

TEST(Ring, PoolRingsAreFreedWithTheirPool)
{
  const auto     before = Vorn::System::Memory::GetCounters();
  CMEM_pool_s*   pool   = CMEM_private_create_pool(16, "ring test");
  int            v[4]   = {10, 20, 30, 40};
  RING_header_s* s      = RING_create_in_pool_private(nullptr, 2, pool, __FILE__, __LINE__);
  RING_header_s* r      = RING_create_in_pool_private(nullptr, 2, pool, __FILE__, __LINE__);
  RING_insert_after(s, nullptr, &v[0]);
  RING_insert_after(s, nullptr, &v[1]);
  RING_insert_after(r, nullptr, &v[2]);
  RING_insert_after(r, nullptr, &v[3]);
  EXPECT_EQ(s->pool, pool);

  RING_append_ring(s, r);
  EXPECT_EQ(values(s), (std::vector<int>{10, 20, 30, 40}));
  // Appending moves the nodes: the source ring is left empty but can still be read.
  EXPECT_EQ(values(r), std::vector<int>{});
  RING_delete_node(s, s->first);
  EXPECT_EQ(values(s), (std::vector<int>{20, 30, 40}));

  // Frees both rings and their nodes without RING_delete; neither ring may be used afterwards.
  CMEM_private_delete_pool(pool);
  EXPECT_EQ(Vorn::System::Memory::GetCounters().poolBlocks, before.poolBlocks);
}
