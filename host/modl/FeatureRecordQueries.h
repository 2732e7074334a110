#pragma once
// Placement and driving expressions of a modelling-history record, as its readers (the NC feature
// records of modelled features) ask them.
//
// A record is placed when its parameters carry a point and a direction: holes and bosses (the
// classes that can be instanced), slots and revolved sweeps. The answer is that of the record as
// built: an instance of a pattern answers its initial master's placement moved by the composite
// motion of its chain. A mirrored copy made by a mirror pattern answers the placement of the
// record it mirrors: the reflection belongs to the pattern (FSET_ask_motion_of_set and the
// pattern's plane), and readers apply it through the set the copy is a member of. Directions are
// the parameters' own (a hole's and a slot's point into the material, a boss's out of it); they are
// not made unit. Points are in part units.

#include "sys/Types.h"

#include <vector>

// Error code of the placement queries: the record has no placement of its own (a block, a sketch,
// a set or a record that is not one). Nothing is raised; the queries answer it.
inline constexpr int FREC_err_no_placement = 3620010;

// 0 and the direction, or FREC_err_no_placement with direction untouched.
int FREC_ask_direction(tag_t frec, double direction[3]);
// 0 and the point, or FREC_err_no_placement with point untouched.
int FREC_ask_position(tag_t frec, double point[3]);
// The expressions the record's parameters are bound to, each once, in parameter order; empty for
// a record without bound parameters or a tag that is no record.
std::vector<tag_t> FREC_ask_expressions(tag_t frec);
