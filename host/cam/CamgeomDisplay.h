#pragma once
// Temporary display of CAM geometry: an entity shown in a colour and a mode under the open
// temporary-display label (part/Display.h records it). Modes: 2 shows the entity highlighted in
// the colour, 3 shows it back in its own colour (colour 0). The list and item, when given, name the
// CAM geometry the entity came from; they are not needed to show it.

#include "sys/Types.h"

struct RING_header_s;
struct CAMGEOM_item_s;

void CAMGEOM_display_entity(RING_header_s* list, CAMGEOM_item_s* item, tag_t entity, int colour,
                            int mode);
