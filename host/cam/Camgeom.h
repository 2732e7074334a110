#pragma once
// CAM geometry lists (CAMGEOM_): rings of geometry items that operations and features hand to
// path generation and to one another. Each item is one entity (a kernel face, edge or body, or a
// CAM object) with its tolerance, hole status, material side and the caller's cut-application
// data, which the list does not own.
//
// A private list (CAMGEOM_create_list) owns its items and frees them with CAMGEOM_delete_list; a
// list in a pool (CAMGEOM_create_list_in_pool) takes its header and items from the pools, which
// free them when they are deleted (CAMGEOM_delete_list then only unlinks). Items keep the order in
// which they were created.

#include "sys/Ring.h"
#include "sys/Types.h"

#include <vector>

enum CAMGEOM_hole_status_t : int
{
  CAMGEOM_hole_none   = 0,
  CAMGEOM_hole_open   = 1,
  CAMGEOM_hole_closed = 2,
};

// Side of the material relative to a geometry item (kept as given by the caller).
enum MATERIAL_SIDE : int
{
  MATERIAL_SIDE_none  = 0,
  MATERIAL_SIDE_left  = 1,
  MATERIAL_SIDE_right = 2,
};

// Cut-application data of a geometry item: how path generation treats that piece of geometry.
// Each value comes with the flag that says whether it was given (unset values take the
// operation's own). Lengths in part units.
struct CUTAPP_data_s
{
  tag_t                 entity         = NULL_TAG;
  bool                  entity_set     = false;
  double                tolerances[2]  = {0.0, 0.0}; // intol, outtol
  bool                  tolerances_set = false;
  MATERIAL_SIDE         material_side  = MATERIAL_SIDE_none;
  CAMGEOM_hole_status_t hole_status    = CAMGEOM_hole_none;
  int                   numbers[2]     = {0, 0}; // stock and cut-region numbers
  bool                  numbers_set    = false;
  double                feed           = 0.0;
  bool                  feed_set       = false;
  int                   avoidance_type = 0;
  int                   orientation    = 0;
  int                   geometry_class = 0;
};

struct CAMGEOM_item_s
{
  tag_t                 entity        = NULL_TAG;
  double                tolerance     = 0.0; // part units
  CAMGEOM_hole_status_t hole_status   = CAMGEOM_hole_none;
  int                   material_side = 0;
  void*                 cut_data      = nullptr; // the caller's; never freed here
  CUTAPP_data_s         cut_app;                 // the item's own copy (CAMGEOM_init_item_cutapp)
};

inline constexpr int CAMGEOM_list_kind = 0x4347;

RING_header_s* CAMGEOM_create_list();
RING_header_s* CAMGEOM_create_list_in_pool(CMEM_pool_s* listPool, CMEM_pool_s* itemPool);
// Sets the list's custom kind and options (kept as given; 0 and 0 for a plain list).
void CAMGEOM_init_list_custom(RING_header_s* list, int customKind, int options);
void CAMGEOM_delete_list(RING_header_s* list);

// A new empty item at the end of the list; null for a null list.
CAMGEOM_item_s* CAMGEOM_create_item(RING_header_s* list);
// False (item unchanged) for a null item or an entity that is not alive.
bool CAMGEOM_init_item(CAMGEOM_item_s* item, tag_t entity, double tolerance,
                       CAMGEOM_hole_status_t status, int materialSide);
void CAMGEOM_delete_item(RING_header_s* list, CAMGEOM_item_s* item);
// Copies the cut-application data into the item; false for a null item or data.
bool CAMGEOM_init_item_cutapp(CAMGEOM_item_s* item, const CUTAPP_data_s* data);
// A cut-application record with the host's defaults (nothing set), in pool (the heap when pool is
// null); CUTAPP_delete_data gives a heap record back and leaves a pool's record to its pool.
CUTAPP_data_s* CUTAPP_create_data_pool(CMEM_pool_s* pool);
void           CUTAPP_delete_data(CUTAPP_data_s* data, CMEM_pool_s* pool);
// The items' entities in list order (empty items are left out).
std::vector<tag_t> CAMGEOM_ask_list_entities(const RING_header_s* list);

// Highest and lowest level of the list's kernel entities along a direction (part units of the
// first entity's part: the dot product of their extreme points with the unit direction). options
// is reserved and must be 0. False, max and min untouched, when the list has no kernel entity or
// the direction is zero.
bool CAMGEOM_find_list_z_maxmin(const RING_header_s* list, const double direction[3], int options,
                                double* max, double* min);

// The walls of a floor: the faces of the list's bodies that rise from the floor item's face across
// a concave edge, and those that join them across further concave or smooth edges, up to faces
// parallel to the floor (other floors). Only a planar floor has walls; in kernel order of its body.
// The tolerances (part units, angular) decide what is parallel. False for a null item or list.
bool CAMGEOM_compute_walls(const CAMGEOM_item_s* floor, const RING_header_s* bodies,
                           double distanceTolerance, double angleTolerance,
                           std::vector<tag_t>& walls);
