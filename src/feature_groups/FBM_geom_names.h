#pragma once
// Attribute names as feature groups and legacy feature records compare them: a name may carry a
// qualifier before a colon ("HOLE:DIAMETER"); only what follows the last colon counts, and case
// does not.

#include "sys/UString.h"

// True when the two names are equal ignoring case, each cut at its last colon. A null name is a
// contract failure (reported when checking is on) and compares unequal.
bool FBM_geom_is_same_attr_name(const Vorn::UString* first, const Vorn::UString* second);
bool FBM_geom_is_same_attr_name(const Vorn::UString& first, const Vorn::UString& second);
