#pragma once
// TREE_: the host's ordered trees of data pointers, in which module functions build orderings.
//
// A tree is a chain of top-level sister nodes; every node may have a chain of daughters of its
// own, and a daughter knows its parent. Callers read the node fields directly and change a tree
// only through the calls below (a node's data may be replaced in place).
//
// Ownership. A tree takes its header and nodes from a pool: the caller's (TREE_create_in_pool),
// so everything goes when that pool is deleted and the tree needs no TREE_delete, or its own
// (null pool), which TREE_delete gives back. What the nodes point to is never freed here.
//
// Scanning (TREE_scan_down_left_right) visits depth first: a node, then its daughters, then its
// sisters. It keeps no recursion of its own, so a daughter chain as long as the tree is scanned
// as safely as a flat one; the next node is taken after the visitor returns, so daughters the
// visitor inserts below the node it is given are visited too.

#include "sys/Memory.h"

struct TREE_node_s
{
  void*        data;
  TREE_node_s* parent;   // null on the top-level chain
  TREE_node_s* daughter; // first daughter
  TREE_node_s* sister;   // next sister
};

struct TREE_header_s
{
  void*        main_data;
  TREE_node_s* root; // first node of the top-level chain; null for an empty tree
  int          count;
  CMEM_pool_s* pool;
  bool         ownsPool;
};

TREE_header_s* TREE_create_in_pool(void* mainData, CMEM_pool_s* pool);
// Only for a tree with its own pool; a tree in a caller's pool goes with that pool.
void TREE_delete(TREE_header_s* tree);

// A new node holding data at the end of the sister chain that node is on (the top-level chain
// for a null node), with node's parent.
TREE_node_s* TREE_add_sister(TREE_header_s* tree, TREE_node_s* node, void* data);
// A new node holding data as the first daughter of parent (a top-level node for a null parent,
// at the end of that chain); the daughters parent had become the new node's daughters.
TREE_node_s* TREE_insert_daughter(TREE_header_s* tree, TREE_node_s* parent, void* data);

// The visitor gets each node with its depth (0 on the top-level chain) and the caller's data;
// answering false ends the scan.
using TREE_visit_fn_t = bool (*)(TREE_node_s* node, int depth, void* userData);
void TREE_scan_down_left_right(TREE_header_s* tree, TREE_visit_fn_t visit, void* userData);
