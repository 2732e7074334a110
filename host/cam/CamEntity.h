#pragma once
// Entity type and subtype of what CAM parameters hold: object-model entities answer their own
// (RM_entity::ask_entity_type and ask_entity_subtype); kernel entities are solid entities of type
// 70 with subtype 0 for a body, 2 for a face and 3 for an edge, as the solid kernel classifies
// them.

#include "sys/Types.h"

// False when the tag names nothing alive.
bool CAM_ask_entity_type_and_subtype(tag_t entity, int* type, int* subtype);
