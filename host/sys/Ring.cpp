/*
 * Builds and edits doubly linked lists whose records come either from the heap or from a pool, as
 * the ring's pool field decides. Insertion and removal keep first, last, count and the neighbour
 * links in step, and the removal functions share one unlinking step. Deleting a ring deletes its
 * nodes one by one through the ring's delete functions, then its main data, then the header.
 */
#include "sys/Ring.h"

#include "sys/Error.h"

#include <new>

namespace
{
void* allocate(CMEM_pool_s* pool, std::size_t size)
{
  return pool ? CMEM_private_alloc_in_pool(pool, size) : ::operator new(size);
}

void release(CMEM_pool_s* pool, void* block)
{
  if (!pool)
    ::operator delete(block);
}

RING_header_s* create(void* mainData, int kind, CMEM_pool_s* pool)
{
  void* block = allocate(pool, sizeof(RING_header_s));
  // The initialisers are positional and follow the field order of RING_header_s, so reordering
  // that record means changing this line too.
  return new (block)
      RING_header_s{mainData, nullptr, nullptr, 0, pool, kind, nullptr, nullptr, nullptr};
}

void unlink(RING_header_s* ring, RING_node_s* node)
{
  // A missing neighbour means the node is at an end of the ring, so the ring's own first or last
  // moves instead. The node must belong to this ring; nothing here checks it, and a foreign node
  // would spoil the count and possibly the ends.
  if (node->prev)
    node->prev->next = node->next;
  else
    ring->first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    ring->last = node->prev;
  node->next = node->prev = nullptr;
  --ring->count;
}
} // namespace

RING_header_s* RING_create_private(void* mainData, int kind, const char*, int)
{
  return create(mainData, kind, nullptr);
}

RING_header_s* RING_create_in_pool_private(void* mainData, int kind, CMEM_pool_s* pool,
                                           const char* sourceFile, int line)
{
  if (!pool)
    ERROR_internal(sourceFile, line, "RING_create_in_pool_private called without a pool");
  return create(mainData, kind, pool);
}

void RING_set_main_data_delfunc(RING_header_s* ring, RING_delfunc_t fn)
{
  if (ring)
    ring->main_data_delfunc = fn;
}

void RING_set_node_main_data_delfunc(RING_header_s* ring, RING_delfunc_t fn)
{
  if (ring)
    ring->node_data_delfunc = fn;
}

void RING_set_sub_ring_delfunc(RING_header_s* ring, RING_subring_delfunc_t fn)
{
  if (ring)
    ring->subring_delfunc = fn;
}

RING_node_s* RING_insert_after(RING_header_s* ring, RING_node_s* after, void* data)
{
  if (!ring)
    return nullptr;
  void*        block = allocate(ring->pool, sizeof(RING_node_s));
  RING_node_s* node  = new (block) RING_node_s{data, nullptr, nullptr, nullptr};
  // In an empty ring `after` stays null here, and the new node becomes both first and last.
  if (!after)
    after = ring->last;
  node->prev = after;
  // The node's own links are set before its neighbours change. Inserting X after A in A, B gives X
  // the links A and B, then points both of them at X.
  node->next = after ? after->next : ring->first;
  if (node->prev)
    node->prev->next = node;
  else
    ring->first = node;
  if (node->next)
    node->next->prev = node;
  else
    ring->last = node;
  ++ring->count;
  return node;
}

void RING_set_node_subring(RING_node_s* node, RING_header_s* subring)
{
  if (node)
    node->subring = subring;
}

RING_header_s* RING_ask_node_subring(const RING_node_s* node)
{
  return node ? node->subring : nullptr;
}

void RING_disconnect_node(RING_header_s* ring, RING_node_s* node)
{
  if (!ring || !node)
    return;
  // Data and subring stay with the caller, who must fetch them and the next node beforehand:
  // unlinking clears the links, and a private ring frees the record.
  unlink(ring, node);
  release(ring->pool, node);
}

void RING_delete_node(RING_header_s* ring, RING_node_s* node)
{
  if (!ring || !node)
    return;
  // Unlinked first, so a delete function that looks at the ring no longer finds this node.
  unlink(ring, node);
  if (node->data && ring->node_data_delfunc)
    ring->node_data_delfunc(node->data);
  if (node->subring && ring->subring_delfunc)
    ring->subring_delfunc(node->subring);
  release(ring->pool, node);
}

void RING_delete_all_nodes(RING_header_s* ring)
{
  if (!ring)
    return;
  // Takes the first node afresh each time because the previous one is gone.
  while (ring->first)
    RING_delete_node(ring, ring->first);
}

void RING_delete(RING_header_s* ring)
{
  if (!ring)
    return;
  RING_delete_all_nodes(ring);
  if (ring->main_data && ring->main_data_delfunc)
    ring->main_data_delfunc(ring->main_data);
  release(ring->pool, ring);
}

void RING_append_ring(RING_header_s* to, RING_header_s* from)
{
  if (!to || !from || to == from || !from->first)
    return;
  // A node is later released according to the pool of the ring it is in. A heap node moved to a
  // pool ring would never be freed, and a pool node moved to a private ring would be passed to
  // operator delete.
  if (to->pool != from->pool)
    ERROR_internal(__FILE__, __LINE__, "RING_append_ring: rings of different allocations");
  // Must come before to->last is overwritten. The moved nodes now fall under the delete functions
  // of `to`; those of `from` are not carried over.
  from->first->prev = to->last;
  if (to->last)
    to->last->next = from->first;
  else
    to->first = from->first;
  to->last = from->last;
  to->count += from->count;
  from->first = from->last = nullptr;
  from->count              = 0;
}
