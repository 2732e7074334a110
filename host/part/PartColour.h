#pragma once
// The colour in which a part draws its geometry, as temporary highlights of the part's features
// use it. A part has the host's default geometry colour until one is set for it; the setting lasts
// for the session (it is display state, not stored in the part file).
#include "sys/Types.h"

// The host's default geometry colour.
inline constexpr int CP_default_part_geom_color = 87;

int  CP_ask_part_geom_color(tag_t part);
void CP_set_part_geom_color(tag_t part, int colour);
