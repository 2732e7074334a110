/*
 * Holds the wire-EDM data of geometry groups in two places: parameter rows on the group itself,
 * and a working feature geometry in a process-wide map keyed by the group's tag.
 * WEOP_create_feature makes the map entry with its pool, callers fill the two rings,
 * WE_modify_geometry turns the ring contents into kept boundaries in the rows, and
 * WEOP_delete_feature drops the entry. The write must come before the delete, because nothing is
 * copied to the rows on deletion. The status functions and callbacks answer 0 for success and 1
 * for refusal.
 */
#include "cam/Wedm.h"

#include "om/ObjectStore.h"
#include "om/Undo.h"

#include <map>
#include <memory>

using namespace Vorn::CamHost;

namespace
{
constexpr int kUpperRow     = 8651;
constexpr int kLowerRow     = 8652;
constexpr int kSideEdgesRow = 8655;
constexpr int kMaterialRow  = 8656;
constexpr int kAxisTypeRow  = 8657;
constexpr int kRingKind     = 99;

// The feature geometry of the groups that have one, by group.
std::map<tag_t, WEOP_feature_s>& features()
{
  // Map nodes do not move, so a pointer handed out for one group stays valid while other groups
  // are added, until its own entry is erased.
  static std::map<tag_t, WEOP_feature_s> byGroup;
  return byGroup;
}
} // namespace

WEOP_feature_s* WEOP_create_feature(WEDM_geom* group)
{
  if (!group)
    return nullptr;
  // A second call gives back the existing entry, so rings already filled are not lost and no
  // second pool is made.
  auto found = features().find(group->Tag());
  if (found != features().end())
    return &found->second;
  Vorn::OM::OM__log(group);
  WEOP_feature_s& made    = features()[group->Tag()];
  made.geometryMemoryPool = CMEM_private_create_pool(64, "WEDM_FEATURE_GEOMETRY_POOL");
  return &made;
}

WEOP_feature_s* WEOP_ask_feature(const WEDM_geom* group)
{
  if (!group)
    return nullptr;
  auto found = features().find(group->Tag());
  return found == features().end() ? nullptr : &found->second;
}

void WEOP_delete_feature(WEDM_geom* group)
{
  if (!group)
    return;
  auto found = features().find(group->Tag());
  if (found == features().end())
    return;
  // The pool goes first, while the entry still holds its pointer. Every pointer to this feature
  // that a caller kept is invalid afterwards.
  if (found->second.geometryMemoryPool)
    CMEM_private_delete_pool(found->second.geometryMemoryPool);
  features().erase(found);
}

void WEOP__set_material_side(WEDM_geom* group, int side)
{
  if (group)
    group->set_int_value(kMaterialRow, side);
}
int WEOP__ask_material_side(const WEDM_geom* group)
{
  return group ? group->ask_int_value(kMaterialRow) : 0;
}
void WEOP__set_axis_type(WEDM_geom* group, int axisType)
{
  if (group)
    group->set_int_value(kAxisTypeRow, axisType);
}
int WEOP__ask_axis_type(const WEDM_geom* group)
{
  return group ? group->ask_int_value(kAxisTypeRow) : 0;
}

GM_list_s* RING_create_in_pool_private(CMEM_pool_s* pool)
{
  return GM_create_list(pool, kRingKind);
}

int BND_add_to_list(GM_list_s* ring, BND_s* bnd)
{
  // Turns the list's true-on-success answer into the status convention used here, 0 for added.
  return GM_add_bnd_to_list(ring, bnd) ? 0 : 1;
}

void WE_set_side_edges(WEDM_geom* group, const std::vector<tag_t>& edges)
{
  if (group)
    group->set_tag_vla(kSideEdgesRow, edges);
}

std::vector<tag_t> WE_ask_side_edges(const WEDM_geom* group)
{
  std::vector<tag_t> out;
  if (group)
    group->ask_tag_vla(kSideEdgesRow, &out);
  return out;
}

int WE_modify_geometry(WEDM_geom* group)
{
  const WEOP_feature_s* feature = WEOP_ask_feature(group);
  // A null group also ends here, since WEOP_ask_feature answers null for it, so the loop can use
  // the group unchecked.
  if (!feature)
    return 1;
  const int rows[2] = {kUpperRow, kLowerRow};
  for (int r = 0; r < 2; ++r)
  {
    std::vector<tag_t> kept, old;
    // A ring that was never made gives an empty list, which clears its row. With only rings[0]
    // filled, the upper row gets its boundaries and the lower row becomes empty.
    for (const GM_node_s* node = feature->rings[r] ? feature->rings[r]->first : nullptr; node;
         node                  = node->next)
      if (node->bnd)
        kept.push_back(BND_keep(node->bnd));
    // The old tags must be read before the row is overwritten, or the boundaries they name could
    // no longer be found for deletion.
    group->ask_tag_vla(rows[r], &old);
    group->set_tag_vla(rows[r], kept);
    BND_delete_kept(old);
  }
  return 0;
}

std::vector<tag_t> WE_ask_ring(const WEDM_geom* group, int ring)
{
  std::vector<tag_t> out;
  if (group && (ring == 0 || ring == 1))
    group->ask_tag_vla(ring == 0 ? kUpperRow : kLowerRow, &out);
  return out;
}

void* APP_DATA__ask_app_data(const BND_s* bnd, int id)
{
  // A boundary has one data slot, so the id must match before the pointer is given out; otherwise
  // a caller would cast another application's data.
  return bnd && bnd->appDataId == id ? bnd->appData : nullptr;
}

int WE_BND_init_app_data(PARAM* group, void* /*fbndOrBnd*/)
{
  return group ? 0 : 1;
}

int WE_BND_init_app_data_from_gm(BND_s* bnd, const GM_list_s* list)
{
  if (!bnd || !list)
    return 1;
  bnd->appDataId = WE_app_data_id;
  // Only the pointer is stored, so the list must outlive its use through the boundary. The cast is
  // needed because the slot is an untyped, non-const pointer.
  bnd->appData   = const_cast<GM_list_s*>(list);
  return 0;
}

int WE_bnd_add_item_app_cb(FBND_s* /*fbnd*/, tag_t face, void* /*data*/)
{
  return face == NULL_TAG ? 1 : 0;
}

int WE_FBND_creation_head_app_cb(FBND_s* /*fbnd*/, BND_s* bnd, void* data)
{
  if (!bnd)
    return 1;
  bnd->appDataId = WE_app_data_id;
  bnd->appData   = data;
  return 0;
}

int WE_FBND_creation_item_app_cb(FBND_s* /*fbnd*/, tag_t face, void* /*data*/)
{
  return face == NULL_TAG ? 1 : 0;
}

namespace Vorn::CamHost
{
void DefineWedmParameters()
{
  const auto r = [](int index, const char* name, int type)
  {
    ParamDescriptor d;
    d.index = index;
    d.name  = name;
    d.type  = type;
    return d;
  };
  const auto withZero = [&](int index, const char* name)
  {
    ParamDescriptor d   = r(index, name, kParamInteger);
    d.hasDefault        = true;
    // Zero is also what the ask functions answer for a null group, so a caller cannot tell that
    // case from a group left at its default.
    d.defaultValue.ints = {0};
    return d;
  };
  ParamDescriptor edges = r(kSideEdgesRow, "Side Edges", kParamTag);
  edges.kernelEntities  = true;
  PARAM_define_class_params(WEDM_geom::ThisClassId, {r(kUpperRow, "Upper Boundaries", kParamTag),
                                                     r(kLowerRow, "Lower Boundaries", kParamTag),
                                                     edges, withZero(kMaterialRow, "Material Side"),
                                                     withZero(kAxisTypeRow, "Wire Axis Type")});
}
} // namespace Vorn::CamHost
