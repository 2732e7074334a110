#pragma once
// Wire-EDM geometry of a wire-EDM group (WEDM_geom, cam/GeometryGroups.h).
//
// What the group keeps (saved, undone by marks): its material side (1 internal, 2 external), its
// axis type (2 two-axis, 4 four-axis, 0 not set), its side edges, and its boundaries as two rings
// of kept boundaries (cam/Boundary.h): for four-axis cuts the upper and the lower contours, for
// two-axis cuts the first ring only.
//
// While a wire-EDM geometry is worked on, the group has a feature geometry (WEOP_feature_s, made
// by WEOP_create_feature, gone with WEOP_delete_feature): a memory pool with the two-axis and the
// four-axis boundary lists and the two rings. WE_modify_geometry writes the rings into what the
// group keeps.

#include "cam/Boundary.h"
#include "cam/GeometryGroups.h"

struct WEOP_feature_s
{
  CMEM_pool_s* geometryMemoryPool = nullptr;
  GM_list_s*   twoAxisList        = nullptr;
  GM_list_s*   fourAxisList       = nullptr;
  GM_list_s*   rings[2]           = {nullptr, nullptr};
};

// The group's feature geometry, made when it has none (the group is logged for undo first); null
// for a null group.
WEOP_feature_s* WEOP_create_feature(WEDM_geom* group);
WEOP_feature_s* WEOP_ask_feature(const WEDM_geom* group);
// Frees the feature geometry with its pool; what the group keeps stays.
void WEOP_delete_feature(WEDM_geom* group);

void WEOP__set_material_side(WEDM_geom* group, int side);
int  WEOP__ask_material_side(const WEDM_geom* group);
void WEOP__set_axis_type(WEDM_geom* group, int axisType);
int  WEOP__ask_axis_type(const WEDM_geom* group);

// A ring of boundaries in the pool (a geometry list of its own kind).
GM_list_s* RING_create_in_pool_private(CMEM_pool_s* pool);
int        BND_add_to_list(GM_list_s* ring, BND_s* bnd);

// The group's side edges (an empty list clears them).
void               WE_set_side_edges(WEDM_geom* group, const std::vector<tag_t>& edges);
std::vector<tag_t> WE_ask_side_edges(const WEDM_geom* group);
// Writes the feature geometry's rings into what the group keeps (clears it without rings); 0, or
// non-zero without feature geometry.
int WE_modify_geometry(WEDM_geom* group);
// The kept boundaries of a ring (0 upper, 1 lower).
std::vector<tag_t> WE_ask_ring(const WEDM_geom* group, int ring);

// Application data of boundaries: data 53 marks a boundary set up for wire EDM.
inline constexpr int WE_app_data_id = 53;
void*                APP_DATA__ask_app_data(const BND_s* bnd, int id);
int                  WE_BND_init_app_data(PARAM* group, void* fbndOrBnd);
int                  WE_BND_init_app_data_from_gm(BND_s* bnd, const GM_list_s* list);
// Callbacks of the face-boundary analysis: faces are taken as they come; each boundary made gets
// the wire-EDM data.
int WE_bnd_add_item_app_cb(FBND_s* fbnd, tag_t face, void* data);
int WE_FBND_creation_head_app_cb(FBND_s* fbnd, BND_s* bnd, void* data);
int WE_FBND_creation_item_app_cb(FBND_s* fbnd, tag_t face, void* data);

// The group's boundary custom data (an object list; no wire-EDM group of this host has any).
class IBndCustomData
{
public:
  virtual int  Count() const    = 0;
  virtual void Visit(int index) = 0;

protected:
  ~IBndCustomData() = default;
};

namespace Vorn::CamHost
{
void DefineWedmParameters();
}
