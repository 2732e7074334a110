#pragma once
// How the records of a modelling history feed each other, as the host's automation layer answers
// it: a record's parents are the records whose output it consumes (the body it works on, the
// bodies a copy or an extract copies, a Boolean's tools); its children are the records that
// consume its output. Both lists are in history order, each record once.

#include "sys/Types.h"

#include <vector>

std::vector<tag_t> FREC_ask_parents(tag_t frec);
std::vector<tag_t> FREC_ask_children(tag_t frec);
// The records of an entity: of a body the records that work on it (its maker first), of a face
// or edge the record that made it; a record is its own. Empty for anything else.
std::vector<tag_t> FREC_ask_features_of_entity(tag_t entity);
