#pragma once
// What the tool checks of hole making read of a tool: its flute length, how far it reaches before
// its holder, the shoulder of a drill and the holder's shape.
//
// A tool's holder is kept as three of its parameters (part units): 7800 holder diameter, 7801
// holder length and 7802 holder offset, the distance from the tool tip to the holder's lower end
// (the tool's length 1001 when unset). A tool has a holder when its diameter and length are set
// and positive. The holder is modelled as one cylinder of that diameter; a holder of several
// sections is described by its widest one.

class CUTTER;
struct TOOL_s;

namespace Vorn::CamHost
{
inline constexpr int kParamHolderDiameter = 7800;
inline constexpr int kParamHolderLength   = 7801;
inline constexpr int kParamHolderOffset   = 7802;

void DefineCutterHolderParameters();
} // namespace Vorn::CamHost

// The flute length (1002), else the tool's length (1001); 0 for neither or a null tool.
double CUTTER_ask_flute_length(const CUTTER* tool);
// How far the tool reaches into the material before its holder does: the holder offset for a
// tool with a holder, else the tool's length; 0 for a null tool.
double CUTTER_ask_maximum_height(const CUTTER* tool);
bool   CUTTER_has_holder(const CUTTER* tool);
// The distance from a drill's tip to where it reaches its full diameter: the length of its point
// (radius / tan(half the point angle 1016)); 0 for a flat drill, another kind of tool or null.
double CUTTER_drill_ask_shoulder_dist(const CUTTER* tool);
// The holder's solid in the tool model's frame (tip on the origin, axis along +X, kernel units),
// its radius changed by the amount; released with TOOL_delete. Null without holder or when the
// change leaves no radius.
TOOL_s* CUTTER_create_holder_shape(const CUTTER* tool, double change);
