#pragma once
// Older hole making (HMOP): what the host's operation asks while it generates its path, per NC
// feature of its feature group (parameter 5200): the hole axis, the top of the hole and of the
// material the in-process workpiece still holds over it, the cut direction, the point the tool
// cuts down to, and the clearance and retract positions above the hole; and, before it cuts,
// whether its tool reaches every depth and its holder stays clear of the part.
//
// Everything is in part units. Each operation gets one geometry record (HMOP_ask_geom), made on
// the first question and kept until HMOP_unload_geom: the operation's part and check geometry
// lists, its in-process workpiece models and the hole axis found last. The hole axis is cached
// for one feature with whether it was found, and the cache only answers while the hole axis mode
// (5217) and vector (5206) are those it was found with.
//
// Failure: a hole axis that mode 0 cannot map raises 3225004 ("Hole Axis can not be mapped.");
// the holder test without a tool raises the host's internal error; every other missing value is
// a false answer. Errors of the host's services pass through.
#include "sys/Point3.h"
#include "sys/Types.h"

#include <vector>

class HMOP;
class OPR;
class CUTTER;
struct RING_header_s;
struct HMOP_geom_s;

class PARAM;

namespace Vorn
{
class FBM_geom_data;
class NCFEAT;
// A manual hole group, or an operation whose manual hole parameter (5229) is set and true.
bool HMOP_is_manual_hole(const PARAM* object);
} // namespace Vorn

inline constexpr int kHmopErrorBase           = 3225000;
inline constexpr int kHmopHoleTopNotDefined   = 3225001;
inline constexpr int kHmopHoleAxisNotDefined  = 3225002;
inline constexpr int kHmopHoleTopMapping      = 3225003;
inline constexpr int kHmopHoleAxisMapping     = 3225004;
inline constexpr int kHmopHoleDepthNotDefined = 3225008;

// Map indices of an NC feature's per-operation maps.
inline constexpr int kHmopMapHoleTop   = 0;
inline constexpr int kHmopMapHoleAxis  = 1;
inline constexpr int kHmopMapHoleDepth = 2;

// Registers the error table 3225001 to 3225008 with the host's error system.
void LIBINIT_HMOP_init_module();

HMOP_geom_s*   HMOP_ask_geom(HMOP* operation); // null before the first question
RING_header_s* HMOP_ask_part_geom(HMOP* operation);
RING_header_s* HMOP_ask_check_geom(HMOP* operation);
void           HMOP_unload_geom(HMOP* operation);

Vorn::FBM_geom_data* HMOP_ask_fbm_geom_data(HMOP* operation);
// *tags from SM_alloc (caller SM_free), null when there are none.
void   HMOP_ask_representative_features(HMOP* operation, int* count, tag_t** tags);
bool   HMOP_has_hole_geometry_of_type(HMOP* operation, int mapIndex);
double HMOP_ask_delta(HMOP* operation);
// The search step of the in-process workpiece top.
double HMOP_ask_ipw_step(HMOP* operation);

bool HMOP_ask_opr_tool_axis(const OPR* operation, Vorn::Math::Vector3* axis);
bool HMOP_ask_hole_axis(HMOP* operation, Vorn::NCFEAT* feature, Vorn::Math::Vector3* axis);
bool HMOP_ask_hole_top(HMOP* operation, Vorn::NCFEAT* feature, Vorn::Math::Point3* top);
bool HMOP_ask_cut_dir(HMOP* operation, Vorn::NCFEAT* feature, Vorn::Math::Vector3* direction);
bool HMOP_ask_cut_depth_point(HMOP* operation, Vorn::NCFEAT* feature, Vorn::Math::Point3* point);
bool HMOP_ask_clr_pos(HMOP* operation, Vorn::NCFEAT* feature, Vorn::Math::Point3* point);
bool HMOP_ask_ret_pos(HMOP* operation, Vorn::NCFEAT* feature, Vorn::Math::Point3* point);
bool HMOP_ask_ret_pos_on_tool_axis_change(HMOP* operation, Vorn::NCFEAT* feature,
                                          Vorn::Math::Point3* point);
// The top of the material over the hole in the workpiece before this operation (tool: the
// operation's when null); false when there is none over it.
bool HMOP_ask_ipw_top(HMOP* operation, Vorn::NCFEAT* feature, CUTTER* tool,
                      Vorn::Math::Point3* point);
bool HMOP_is_use_IPW(HMOP* operation);
bool HMOP_is_output_IPW_top(HMOP* operation);

// ---- tool checks ----
bool   HMOP_is_oversize_tool(HMOP* operation);
double HMOP_ask_resize_of_oversize_tool(HMOP* operation); // 0 or negative
bool   HMOP_is_check_flute_length(HMOP* operation);
bool   HMOP_is_check_tool_length(HMOP* operation);
bool   HMOP_is_tool_valid(HMOP* operation, CUTTER* tool, bool checkFlutes, bool checkLength,
                          bool useIpwTop);
bool   HMOP_is_holder_collide_with_geometry(HMOP* operation, Vorn::NCFEAT* feature);
double HMOP_ask_maximum_hole_depth(HMOP* operation);

// The features of the operation's feature group data, in the group's order.
std::vector<tag_t> HMOP_ask_features(HMOP* operation);
