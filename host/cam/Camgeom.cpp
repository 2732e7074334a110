/*
 * Builds rings of geometry items and answers which entities they hold and how far these reach
 * along a direction. Each ring carries a ListData as its main data, where CAMGEOM_create_item
 * finds the pool for a pooled list's items. Whether the ring has a pool decides how items are made
 * and released: without one they come from the heap and the ring's delete functions free them,
 * with one they are only unlinked and their memory stays with the pool.
 */
#include "cam/Camgeom.h"

#include "kernel/EntityInterrogator.h"
#include "kernel/QBPlus.h"
#include "om/ObjectStore.h"

#include <cmath>
#include <new>

namespace
{
struct ListData
{
  // Stays null for a private list, whose items come from the heap.
  CMEM_pool_s* itemPool   = nullptr;
  int          customKind = 0;
  int          options    = 0;
};

void deletePrivateItem(void* data)
{
  delete static_cast<CAMGEOM_item_s*>(data);
}

void deleteListData(void* data)
{
  delete static_cast<ListData*>(data);
}

ListData* dataOf(const RING_header_s* list)
{
  return list ? static_cast<ListData*>(list->main_data) : nullptr;
}
} // namespace

RING_header_s* CAMGEOM_create_list()
{
  RING_header_s* list = RING_create_private(new ListData{}, CAMGEOM_list_kind, __FILE__, __LINE__);
  // Both functions must be set before the list is handed out: the ring knows its data only as void
  // pointers and needs them to delete the right types.
  RING_set_main_data_delfunc(list, &deleteListData);
  RING_set_node_main_data_delfunc(list, &deletePrivateItem);
  return list;
}

RING_header_s* CAMGEOM_create_list_in_pool(CMEM_pool_s* listPool, CMEM_pool_s* itemPool)
{
  if (!listPool)
    return CAMGEOM_create_list();
  // Placement new puts the data in pool memory, so no delete functions are registered here;
  // calling delete on such memory would be invalid.
  void* memory   = CMEM_private_alloc_in_pool(listPool, sizeof(ListData));
  auto* data     = new (memory) ListData{};
  data->itemPool = itemPool ? itemPool : listPool;
  return RING_create_in_pool_private(data, CAMGEOM_list_kind, listPool, __FILE__, __LINE__);
}

void CAMGEOM_init_list_custom(RING_header_s* list, int customKind, int options)
{
  if (ListData* d = dataOf(list))
  {
    d->customKind = customKind;
    d->options    = options;
  }
}

void CAMGEOM_delete_list(RING_header_s* list)
{
  if (!list)
    return;
  // A pooled list ends up empty, while its header and ListData remain in the pool.
  if (list->pool)
  {
    RING_delete_all_nodes(list);
    return;
  }
  RING_delete(list);
}

CAMGEOM_item_s* CAMGEOM_create_item(RING_header_s* list)
{
  if (!list)
    return nullptr;
  CAMGEOM_item_s* item = nullptr;
  if (list->pool)
    item = new (CMEM_private_alloc_in_pool(dataOf(list)->itemPool, sizeof(CAMGEOM_item_s)))
        CAMGEOM_item_s{};
  else
    item = new CAMGEOM_item_s{};
  RING_insert_after(list, nullptr, item);
  return item;
}

bool CAMGEOM_init_item(CAMGEOM_item_s* item, tag_t entity, double tolerance,
                       CAMGEOM_hole_status_t status, int materialSide)
{
  // The tag may name a kernel entity or an object of the object store; either is enough. The
  // item's cut data is left as it was.
  if (!item || entity == NULL_TAG ||
      (!Vorn::QBPlus::EntityIsAlive(entity) && !TAG_ask_pointer_of_tag(entity)))
    return false;
  item->entity        = entity;
  item->tolerance     = tolerance;
  item->hole_status   = status;
  item->material_side = materialSide;
  return true;
}

void CAMGEOM_delete_item(RING_header_s* list, CAMGEOM_item_s* item)
{
  if (!list || !item)
    return;
  // The item is matched by address, and the loop ends right after the removal because the node may
  // no longer be read.
  for (RING_node_s* node = list->first; node; node = node->next)
    if (node->data == item)
    {
      if (list->pool)
        RING_disconnect_node(list, node);
      else
        RING_delete_node(list, node);
      return;
    }
}

bool CAMGEOM_init_item_cutapp(CAMGEOM_item_s* item, const CUTAPP_data_s* data)
{
  if (!item || !data)
    return false;
  // A plain member-wise copy, so the caller may change or delete its record afterwards.
  item->cut_app = *data;
  return true;
}

CUTAPP_data_s* CUTAPP_create_data_pool(CMEM_pool_s* pool)
{
  if (!pool)
    return new CUTAPP_data_s{};
  return new (CMEM_private_alloc_in_pool(pool, sizeof(CUTAPP_data_s))) CUTAPP_data_s{};
}

void CUTAPP_delete_data(CUTAPP_data_s* data, CMEM_pool_s* pool)
{
  // Must get the same pool argument as CUTAPP_create_data_pool, since the record itself does not
  // tell where it came from.
  if (!pool)
    delete data;
}

std::vector<tag_t> CAMGEOM_ask_list_entities(const RING_header_s* list)
{
  std::vector<tag_t> out;
  if (!list)
    return out;
  for (const RING_node_s* node = list->first; node; node = node->next)
    if (auto* item = static_cast<const CAMGEOM_item_s*>(node->data); item && item->entity)
      out.push_back(item->entity);
  return out;
}

bool CAMGEOM_find_list_z_maxmin(const RING_header_s* list, const double direction[3], int,
                                double* max, double* min)
{
  if (!direction)
    return false;
  const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                  direction[2] * direction[2]);
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(length > 1e-12))
    return false;
  const double       up[3] = {direction[0] / length, direction[1] / length, direction[2] / length};
  const double       down[3] = {-up[0], -up[1], -up[2]};
  std::vector<tag_t> entities;
  // CAM objects in the list are left out, as only live kernel entities have extreme points to ask
  // for.
  for (tag_t t : CAMGEOM_ask_list_entities(list))
    if (Vorn::QBPlus::EntityIsAlive(t))
      entities.push_back(t);
  double high[3], low[3];
  using Vorn::Cam::IEntityInterrogator;
  // Both extremes are found before either output is written, so a failure leaves max and min
  // untouched.
  if (entities.empty() || !IEntityInterrogator::GetExtremePointOfEntities(entities, up, high) ||
      !IEntityInterrogator::GetExtremePointOfEntities(entities, down, low))
    return false;
  // Levels are measured along the unit vector: for direction (0, 0, 2), up is (0, 0, 1), and a
  // highest point (5, 1, 30) gives 30, not 60.
  if (max)
    *max = high[0] * up[0] + high[1] * up[1] + high[2] * up[2];
  if (min)
    *min = low[0] * up[0] + low[1] * up[1] + low[2] * up[2];
  return true;
}
