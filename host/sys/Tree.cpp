/*
 * Builds trees by linking nodes taken from a pool and scans them without recursion. Both insertion
 * calls get their node from newNode, which counts it but leaves linking to the caller. Nodes are
 * not freed singly; they go with the pool.
 */
#include "sys/Tree.h"

#include <new>

namespace
{
TREE_node_s* newNode(TREE_header_s* tree, void* data, TREE_node_s* parent)
{
  void* block = CMEM_private_alloc_in_pool(tree->pool, sizeof(TREE_node_s));
  auto* node  = new (block) TREE_node_s{data, parent, nullptr, nullptr};
  ++tree->count;
  return node;
}

TREE_node_s* lastOfChain(TREE_node_s* node)
{
  while (node && node->sister)
    node = node->sister;
  return node;
}
} // namespace

TREE_header_s* TREE_create_in_pool(void* mainData, CMEM_pool_s* pool)
{
  // Noted before pool is replaced, because TREE_delete relies on it to leave a caller's pool
  // alone.
  const bool own = pool == nullptr;
  if (own)
    pool = CMEM_private_create_pool(0, "TREE");
  void* block = CMEM_private_alloc_in_pool(pool, sizeof(TREE_header_s));
  return new (block) TREE_header_s{mainData, nullptr, 0, pool, own};
}

void TREE_delete(TREE_header_s* tree)
{
  // The header lies in the pool too, so the tree pointer is invalid after this.
  if (tree && tree->ownsPool)
    CMEM_private_delete_pool(tree->pool);
}

TREE_node_s* TREE_add_sister(TREE_header_s* tree, TREE_node_s* node, void* data)
{
  if (!tree)
    return nullptr;
  TREE_node_s* parent = node ? node->parent : nullptr;
  TREE_node_s* made   = newNode(tree, data, parent);
  TREE_node_s* first  = node ? node : tree->root;
  // The chain is empty only for a null node in an empty tree, so the new node then becomes the
  // root.
  if (TREE_node_s* last = lastOfChain(first))
    last->sister = made;
  else
    tree->root = made;
  return made;
}

TREE_node_s* TREE_insert_daughter(TREE_header_s* tree, TREE_node_s* parent, void* data)
{
  if (!tree)
    return nullptr;
  if (!parent)
    return TREE_add_sister(tree, nullptr, data);
  TREE_node_s* made = newNode(tree, data, parent);
  made->daughter    = parent->daughter;
  // With daughters A and B under P, inserting N gives P, N, then A and B below N; both need N as
  // parent, or the scan would climb past N.
  for (TREE_node_s* d = made->daughter; d; d = d->sister)
    d->parent = made;
  parent->daughter = made;
  return made;
}

void TREE_scan_down_left_right(TREE_header_s* tree, TREE_visit_fn_t visit, void* userData)
{
  if (!tree || !visit)
    return;
  TREE_node_s* node  = tree->root;
  int          depth = 0;
  while (node)
  {
    if (!visit(node, depth, userData))
      return;
    if (node->daughter)
    {
      node = node->daughter;
      ++depth;
      continue;
    }
    // Up until a node with a next sister.
    while (node && !node->sister)
    {
      // After the last top-level node this climbs to null, which ends the outer loop.
      node = node->parent;
      --depth;
    }
    if (node)
      node = node->sister;
  }
}
