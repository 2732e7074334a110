#pragma once
// Entity functions of the NC feature module: the prototype behind a solid-topology occurrence and
// the length factor between the units of two objects' parts.
#include "sys/Types.h"

// The prototype of a solid-topology (body, face or edge) occurrence, its part loaded on demand
// when the prototype is still a stub; any other tag unchanged.
tag_t NCFEAT_ask_prototype_of_entity(tag_t entity);

// The factor that turns a length in the units of from_tag's part into the units of to_tag's part:
// 25.4 from inches to millimetres, 1/25.4 from millimetres to inches, 1.0 otherwise, also when
// either object belongs to no part. A null tag is a contract violation (reported, answer 1.0).
double NCFEAT_get_length_scale(tag_t from_tag, tag_t to_tag);
