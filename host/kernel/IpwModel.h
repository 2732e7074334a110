#pragma once
// The in-process workpiece model of the CAM core's gouge checks: the solids a tool must not cut
// into (the part and check geometry of an operation, and the workpiece as earlier operations left
// it) against which one straight tool motion at a time is checked.
//
// Loading. Geometry items may be bodies or faces; a face stands for its body, and each body is
// loaded once. The model copies the shapes it is given: later changes of the bodies do not reach
// it until it is unloaded and loaded again. Unload mode 1 drops the part and check geometry, mode
// 2 the prior workpiece, any other mode both.
//
// The motion tool is a pair of kernel solids in the tool model's frame (tip on the origin, axis
// along +X, kernel units, as the tool-path checker's resized tools are): the cutter and, for the
// holder test, its holder (NULL_TAG for none). The cutter is checked along thirteen lines parallel
// to its axis: the axis and six lines each at half and at nearly its full radius, each starting
// where the cutter's surface is above its tip there (found on the cutter's solid). A motion along
// the axis gouges when material lies on one of those lines within the stretch the cutter sweeps
// there (from the lower position's surface point to the upper position's top of the cutter); the
// material along the lines of one axis line is found once by rays (inside stretches by the
// crossings' parity) and kept for further motions on that line, so a search down one hole costs
// thirteen rays. Material narrower than the gaps between the lines can pass unseen. The holder
// sweeps the cylinder of its widest radius (grown by the holder clearance) over its extent at
// both ends and in between, checked against the solids by Boolean common (an overlap of more
// than the tolerance's volume collides).
// Motion kinds: 1 every solid loaded; 2 the part and check geometry only; 3 the part and check
// geometry and the prior workpiece (the same solids as 1). settings[1] is the holder clearance
// (part units); the flags, the code and the other settings are kept as given and change nothing
// here. The tolerance is the smallest volume of overlap of the holder (part units cubed) that
// counts when it is positive; a touching tool does not gouge or collide.
//
// A gouge check takes motions along the tool axis only (within 1e-9 of parallel, either sense):
// another motion answers kIpwModelMotionOffAxis and checks nothing. Positions are in part units
// (the model's scale converts them into the kernel's). Calls answer 0 for success or an error
// code of the list below; the answers are then untouched.

#include "sys/Types.h"

#include <vector>

struct IPW_MODEL_s;

struct IPW_MODEL_tool_s
{
  tag_t cutter = NULL_TAG;
  tag_t holder = NULL_TAG;
};

struct IPW_MODEL_motion_s
{
  int              kind = 1;
  IPW_MODEL_tool_s tool;
  int              flags       = 0;
  double           settings[4] = {0.0, 0.0, 0.0, 0.0};
  int              code        = 0;
  double           tolerance   = 0.0;
};

inline constexpr int kIpwModelNoTool        = 1;
inline constexpr int kIpwModelBadEntity     = 2;
inline constexpr int kIpwModelMotionOffAxis = 3;
inline constexpr int kIpwModelEmpty         = 4;
inline constexpr int kIpwModelNull          = 5;

// A new empty model whose positions are in part units of the scale (part to kernel).
IPW_MODEL_s* IPW_MODEL_create(double partToKernel);
void         IPW_MODEL_destroy(IPW_MODEL_s* model);
int          IPW_MODEL_load_geom(IPW_MODEL_s* model, const std::vector<tag_t>& part,
                                 const std::vector<tag_t>& check);
int          IPW_MODEL_load_prior_ipw(IPW_MODEL_s* model, const std::vector<tag_t>& bodies);
void         IPW_MODEL_unload(IPW_MODEL_s* model, int mode);
int          IPW_MODEL_set_motion_info(IPW_MODEL_s* model, const IPW_MODEL_motion_s& motion);
// Whether the cutter moving in a straight line from one tip position to the other (tool axis
// axis) cuts into the solids of the motion kind.
int IPW_MODEL_gouge_check(IPW_MODEL_s* model, const double from[3], const double to[3],
                          const double axis[3], bool* gouges);
// The same for the holder (a tool without holder collides with nothing).
int IPW_MODEL_holder_collision(IPW_MODEL_s* model, const double from[3], const double to[3],
                               const double axis[3], bool* collides);
// The first point of the solids' faces on the ray from start along the direction.
int IPW_MODEL_ray_fire(IPW_MODEL_s* model, const double start[3], const double direction[3],
                       bool* hit, double point[3]);
// The box of every solid loaded: low corner then high corner; kIpwModelEmpty for an empty model.
int IPW_MODEL_ask_maxmin(IPW_MODEL_s* model, double box[6]);
