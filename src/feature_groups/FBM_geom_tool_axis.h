#pragma once
// The tool axis of a geometry group or an operation, as its parameters give it: the tool-axis
// type (parameter 280: 0 the Z axis of the machine coordinate system 59, 1 the fixed axis of the
// direction object 1202, 29 any axis a rotary machine reaches) and, for the first two, the axis.

#include "sys/Tolerance.h"

class PARAM;

// How far apart (as unit vectors) a direction may lie from a tool axis and still count as that
// axis, wherever a group judges features by its axis: the host's angle tolerance.
inline constexpr double FBM_geom_axis_tolerance()
{
  return EQ_ask_angle_tolerance();
}

// The tool-axis type. When axis is given it is set to (0, 0, 1) and then, for type 0, to the Z
// axis of the coordinate system of parameter 59, for type 1 to the vector of the direction object
// of parameter 1202; a reference that names nothing of that kind leaves (0, 0, 1), as do all
// other types.
int FBM_geom_ask_tool_axis(const PARAM* param, double axis[3]);
