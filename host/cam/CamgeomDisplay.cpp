/*
 * Shows one entity temporarily through the display layer, ignoring NULL_TAG.
 */
#include "cam/CamgeomDisplay.h"

#include "part/Display.h"

void CAMGEOM_display_entity(RING_header_s*, CAMGEOM_item_s*, tag_t entity, int colour, int mode)
{
  if (entity != NULL_TAG)
    DSS_TEMP_display_entity(entity, colour, mode);
}
