#pragma once
// Cut levels of planar-milling operations (PMOP and its kinds): the heights along the tool axis at
// which the operation cuts its volume.
//
// The levels (CLV_s) are a top level and the bottoms of the ranges below it, highest first; each
// level has a type (1 top, 2 range bottom found from the geometry, 4 given by the user or the
// library), a point and a depth per cut (the largest step down to that level from the one above;
// the top's is 0). Heights are measured along the normal (the operation's tool axis) from the
// origin. The cuts of a range go down from the level above in steps of its depth per cut, the
// last one at the range's bottom.
//
// Range types (PMOP_ask_clv_range_type): 0 automatic, the levels follow the part geometry
// (PMOP_update_cut_levels: the planar faces of the part geometry that face the tool, the highest
// one the top, every lower one a range bottom, each range with the global depth per cut);
// 1 user ranges and 2 a single range, both kept as given. Subdivision type 2 is the optimised one.
// Cut depth type (PMOP_ask_cdepty) 0 .. 4, the cut-level method 236, the global depth per cut and
// the cut-level feature are operation parameters.
//
// PMOP_ask_cut_levels gives the operation's working levels (the same object on every call of the
// session); PMOP_read_cut_level_records brings them back to the records the operation stores,
// PMOP_write_cut_level_records stores them (saved and undone with the part).

#include "sys/Types.h"

#include <array>
#include <vector>

class PMOP;

struct CLV_level_s
{
  int                   type = 4;
  std::array<double, 3> point{};
  double                depthPerCut = 0.0;
};

struct CLV_s
{
  std::array<double, 3>    origin{};
  std::array<double, 3>    normal{0.0, 0.0, 1.0};
  std::vector<CLV_level_s> levels; // [0] the top, then range bottoms, highest first
};

namespace Vorn::CamHost
{
inline constexpr int kClvLevelTop       = 1;
inline constexpr int kClvLevelGeometry  = 2;
inline constexpr int kClvLevelGiven     = 4;
inline constexpr int kParamClvRangeType = 7600;
inline constexpr int kParamClvSubdiv    = 7601;
inline constexpr int kParamClvCdepty    = 7602;
inline constexpr int kParamClvGlobalDpc = 7603;
inline constexpr int kParamClvFeature   = 7604;
inline constexpr int kParamClvRecords   = 7605;
inline constexpr int kParamClvMethod    = 236;
void                 DefineCutLevelParameters();
} // namespace Vorn::CamHost

// Null for a null operation.
CLV_s* PMOP_ask_cut_levels(PMOP* operation);
void   PMOP_read_cut_level_records(PMOP* operation);
void   PMOP_write_cut_level_records(PMOP* operation);
// With range type 0, the levels from the part geometry (false, levels unchanged, when it has no
// planar face facing the tool or the global depth per cut is not positive); other range types keep
// their levels and only take the operation's tool axis. True otherwise.
bool PMOP_update_cut_levels(PMOP* operation);

int    PMOP_ask_clv_range_type(const PMOP* operation);
bool   PMOP_set_clv_range_type(PMOP* operation, int type); // 0 .. 2
int    PMOP_ask_clv_range_subdiv_type(const PMOP* operation);
bool   PMOP_set_clv_range_subdiv_type(PMOP* operation, int type); // 0 .. 2
int    PMOP_ask_cdepty(const PMOP* operation);
bool   PMOP_set_cdepty(PMOP* operation, int type); // 0 .. 4
double PMOP_ask_global_depth_per_cut(const PMOP* operation);
bool   PMOP_set_global_depth_per_cut(PMOP* operation, double depth); // > 0
tag_t  PMOP_ask_feature(const PMOP* operation);
void   PMOP_set_feature(PMOP* operation, tag_t feature);

void   CLV__ask_normal(const CLV_s* levels, double normal[3]);
int    CLV__ask_num_levels(const CLV_s* levels);
int    CLV__ask_top_level(const CLV_s* levels);    // 0; -1 without levels
int    CLV__ask_bottom_level(const CLV_s* levels); // the last; -1 without levels
bool   CLV__ask_level_point(const CLV_s* levels, int level, double point[3]);
double CLV__ask_level_z(const CLV_s* levels, int level); // height along the normal
double CLV__ask_level_depth_per_cut(const CLV_s* levels, int level);
bool   CLV__set_level_depth_per_cut(CLV_s* levels, int level, double depth);
// Changes a level; false for a level outside the list, a negative depth per cut, or a point that
// would take the level out of height order.
bool CLV__edit_level(CLV_s* levels, int level, int type, const double point[3], double depth);
// Adds a level below the top, in height order; false at or above the top, or at the height of a
// level there already.
bool CLV__add_level(CLV_s* levels, int type, const double point[3], double depth);
bool CLV__remove_level(CLV_s* levels, int level); // not the top
// The heights the tool cuts at, from the top down: the top, then each range's cuts.
std::vector<double> CLV__ask_cut_heights(const CLV_s* levels);
