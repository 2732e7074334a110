#pragma once
// RING_: the host's doubly linked lists ("rings") that carry data between module functions.
//
// Callers read the fields of both records directly. A ring is linear: first->prev and last->next
// are null, and an empty ring has first == last == null and count 0. Each node carries a data
// pointer and may carry a subring (a ring of its own, such as the members of one group).
//
// Ownership. A private ring (RING_create_private) allocates its header and nodes on the heap and
// frees them in RING_delete_node and RING_delete. A ring in a pool (RING_create_in_pool_private)
// takes its header and nodes from the pool: removing a node only unlinks it, and everything is
// given back when the pool is deleted, so such a ring needs no RING_delete. What hangs on a ring
// (main data, node data, subrings) is freed only through the delete functions set on the ring;
// they are none at creation, so by default deleting a ring never frees what it carries.
//
// RING_insert_after with a null node appends at the end, so rings built that way keep the order
// in which their data came.

#include "sys/Memory.h"

struct RING_header_s;

struct RING_node_s
{
  void*          data;
  RING_node_s*   next;
  RING_node_s*   prev;
  RING_header_s* subring;
};

using RING_delfunc_t         = void (*)(void* data);
using RING_subring_delfunc_t = void (*)(RING_header_s* subring);

struct RING_header_s
{
  void*                  main_data;
  RING_node_s*           first;
  RING_node_s*           last;
  int                    count;
  CMEM_pool_s*           pool; // null for a private ring
  int                    kind; // the creator's kind number, kept as given
  RING_delfunc_t         main_data_delfunc;
  RING_delfunc_t         node_data_delfunc;
  RING_subring_delfunc_t subring_delfunc;
};

RING_header_s* RING_create_private(void* mainData, int kind, const char* sourceFile, int line);
RING_header_s* RING_create_in_pool_private(void* mainData, int kind, CMEM_pool_s* pool,
                                           const char* sourceFile, int line);

void RING_set_main_data_delfunc(RING_header_s* ring, RING_delfunc_t fn);
void RING_set_node_main_data_delfunc(RING_header_s* ring, RING_delfunc_t fn);
void RING_set_sub_ring_delfunc(RING_header_s* ring, RING_subring_delfunc_t fn);

// A new node holding data, placed after `after` (a node of this ring) or at the end for null.
RING_node_s* RING_insert_after(RING_header_s* ring, RING_node_s* after, void* data);

void           RING_set_node_subring(RING_node_s* node, RING_header_s* subring);
RING_header_s* RING_ask_node_subring(const RING_node_s* node);

// Unlinks node from ring without calling any delete function; the node record is released.
void RING_disconnect_node(RING_header_s* ring, RING_node_s* node);
// Unlinks node, frees its data and subring through the ring's delete functions (when set) and
// releases the node record.
void RING_delete_node(RING_header_s* ring, RING_node_s* node);
void RING_delete_all_nodes(RING_header_s* ring);
// RING_delete_all_nodes, the main data through its delete function, then the header itself.
void RING_delete(RING_header_s* ring);

// Moves every node of from to the end of to, in order; from is left empty, not deleted. Both
// rings must be of the same allocation (both private, or in the same pool).
void RING_append_ring(RING_header_s* to, RING_header_s* from);
