#pragma once
// The sleep state of an entity as the library asks it (see the entity states in part/Part.h).

#include "sys/Types.h"

// 1 for an asleep entity (kept, but neither shown nor updated), 0 for any other, and for a tag that
// names no object.
int RM_ask_sleep_state(tag_t entity);
