#pragma once
// The older hole-making operation (HMOP) as the host generates it: the path services the
// machining-features library gives it, the operation's geometry cache, its prior in-process
// workpiece and its parameter table.
//
// Path services. The library fills the table when it is loaded (HMOP_set_path_services); every
// entry answers in part units and false when it has no value for the feature. Until the table is
// filled an HMOP generates nothing. The path of an operation is, per NC feature of its feature
// group in the group's order: a rapid to the clearance point, a feed to the cut depth point and a
// rapid to the retract point, each with the hole axis as tool axis. A feature without any of the
// three points or its axis is left out; an operation none of whose features gives a hole keeps the
// path it had and generation answers false. Errors the services raise reach the caller of the
// generation, the path unchanged. After the walk the library is told to release what it cached
// for the operation.
//
// Geometry cache. An operation holds one pointer that its generation code attaches to it with a
// release function; the cache is released when another is attached, when the operation is
// deleted and at the end of the session. The host does not look into it.
//
// Prior in-process workpiece. The workpiece as it is before the operation machines: the stand-in
// has no removal of material by earlier operations, so it is the operation's blank geometry (3001,
// own or inherited), body by body.
//
// Feature mapping. An operation of the stand-in offers no interactive mapping of a feature's
// geometry: OPR_map_feature answers false and maps nothing.
//
// Parameters of HMOP (part units; none set unless the row says): 5202 clearance distance (3),
// 5204 retract distance (3), 5206 hole axis vector ((0, 0, 1)), 5211 depth distance, 5212 use the
// feature geometry for the depth (false), 5213 retract distance on a tool-axis change, 5216 depth
// reference (0), 5217 hole axis mode (2: mapped, else the vector), 5218 depth mode (0), 5219
// depth by distance (0), 5220 check flute length (false), 5221 check tool length (false), 5222
// output the workpiece top (0), 5223 use the alternative clearance (0), 5224 alternative
// clearance distance, 5229 manual hole (false), 5233 holder clearance (0), 5550 holder collision
// check (false), 851 and 852 depth offsets (0), 856 top limit and 857 bottom limit (a plane or a
// planar face), 109 the two tolerances ((0.03, 0.03)), 280 tool-axis mode (0) and 1202 its
// direction, 1822 oversize tool (false) and 1823 its resize in percent.

#include "sys/Types.h"

#include <vector>

class OPR;

struct HMOP_path_services
{
  // The NC features the operation machines, in its feature group's order.
  std::vector<tag_t> (*askFeatures)(OPR* operation)                        = nullptr;
  bool (*askHoleAxis)(OPR* operation, tag_t feature, double axis[3])       = nullptr;
  bool (*askHoleTop)(OPR* operation, tag_t feature, double top[3])         = nullptr;
  bool (*askCutDepthPoint)(OPR* operation, tag_t feature, double point[3]) = nullptr;
  bool (*askClearance)(OPR* operation, tag_t feature, double point[3])     = nullptr;
  bool (*askRetract)(OPR* operation, tag_t feature, double point[3])       = nullptr;
  void (*release)(OPR* operation)                                          = nullptr;
};
void                      HMOP_set_path_services(const HMOP_path_services& services);
const HMOP_path_services& HMOP_ask_path_services();

// Generates an HMOP's path from the services (above); false for another class, without
// services or when no feature gives a hole.
bool HMOP_generate_tool_path(OPR* operation);

void* OPR_ask_geom_cache(const OPR* operation);
// Releases every operation's cache (the CAM session's end).
void OPR_release_geom_caches();
// Attaches data (null detaches); the cache held before is released first.
void OPR_set_geom_cache(OPR* operation, void* data, void (*release)(void* data));

std::vector<tag_t> OPR_ask_prior_ipw(const OPR* operation);
bool               OPR_map_feature(OPR* operation, tag_t feature, int index);

namespace Vorn::CamHost
{
void DefineHmopParameters();
}
