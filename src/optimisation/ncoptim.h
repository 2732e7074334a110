#pragma once
// Module functions of the program-order groups that the host calls: the display chain of a
// group's combined path, the merge-path variants of older parts, the group's diagnostics and the
// state of its path, and the stamp of the release that generated it. Every function gives a
// neutral answer (null, false, nothing) for a null group.
#include "cam/MotionFilter.h"
#include "sys/UString.h"

#include <vector>

class PARAM;
struct RING_header_s;
struct RING_node_s;

namespace Vorn
{
class NCOPTIM;
}

// The group's display chain (pre- and post-path events, goto conversion, display) on the ring,
// painted with the display options of the first member; the display filter's node, or null when
// display is off or there is no ring, callback or member.
RING_node_s* NCOPTIM_add_display_filter(Vorn::NCOPTIM* group, RING_header_s* ring, bool display,
                                        bool highlight, const double offset[3],
                                        MF_DISP_callback_t callback, bool events);

// Older parts' merge-path groups: variant type 100 (additive) or 110 (subtractive).
bool NCOPTIM_IsMergePath(const PARAM* object);
bool NCOPTIM_IsMergePathAdditive(const PARAM* object);
bool NCOPTIM_IsMergePathSubtractive(const PARAM* object);

// Diagnostic codes of the group (parameter 123, host error codes).
bool NCOPTIM_has_diagnostics(const Vorn::NCOPTIM* group);
// Whether the first non-suppressed member counts one of the group's codes as suspect.
bool NCOPTIM_has_suspect_diagnostics(const Vorn::NCOPTIM* group);
// Appends the group's messages to `messages` (at most ten in all, then "Exceeded maximum number
// of conditions"; codes without text give "Unknown condition has occurred" once).
void NCOPTIM_collect_diagnostic_messages(const Vorn::NCOPTIM*        group,
                                         std::vector<Vorn::UString>& messages);
// The group's messages in the listing window.
void NCOPTIM_dump_diagnostics(const Vorn::NCOPTIM* group);

// True when the group's path holds no event; false without path.
bool NCOPTIM_is_path_empty(const Vorn::NCOPTIM* group);
// The user attribute "GENERATED ON": the product's build name and the local date.
void NCOPTIM_set_release_attribute(Vorn::NCOPTIM* group);
