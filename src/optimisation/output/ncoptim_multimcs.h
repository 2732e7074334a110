#pragma once
// The multi-MCS filter of a program-order group's output chain.
//
// When several machine coordinate systems are allowed in one optimised sequence, the members of a
// group may lie under different MCS groups, yet their combined path is one stream of events. The
// filter watches the stream for the marker that starts a member's part (a text event, 227, whose
// text is "NCOPTIM_" followed by the member's name) and, when that member's MCS group differs from
// the one before, tells the postprocessor: the user-defined end events of the previous MCS group,
// the start events of the new one, the new MCS origin in output units and, when the coordinate
// systems really differ, a fixture-offset change ("set_csys"). Every event is passed on as it
// came. It changes no path and no object; what it knows lives in the ring's memory pool and goes
// with the ring.

struct CEVENT_t;
struct RING_header_s;
struct RING_node_s;
class MOM_POST;
class NCGEOM_orient;

// The members of the group's last generation, in snapshot order: each member's name and the MCS
// group of that operation (null when it has none). Arrays in the ring's memory pool.
struct NCOPTIM_multimcs_members_s
{
  int             count;
  NCGEOM_orient** groups;
  const char**    names;
};

// What the filter node keeps (application data of kind 249).
struct NCOPTIM_multimcs_data_s
{
  MOM_POST*                         mom;
  const NCOPTIM_multimcs_members_s* members;
  const NCGEOM_orient*              current;
  const NCGEOM_orient*              previous;
  const char*                       currentName;
};

inline constexpr int  kNcoptimMultiMcsDataKind = 249;
inline constexpr char kNcoptimMarkerPrefix[]   = "NCOPTIM_";

// Adds the filter at the end of the chain; null, nothing added, when enabled is 0 or there is no
// ring.
RING_node_s* NCOPTIM_add_multimcs_filter(RING_header_s* ring, int enabled, MOM_POST* mom,
                                         const NCOPTIM_multimcs_members_s* members);
// The processing of one event; passes it on and answers 1.
int NCOPTIM_multimcs_filter(CEVENT_t* event, RING_node_s* node);
// Whether the event is a marker that moves the stream into a member under another MCS group (the
// stored member and groups follow the marker when it names a member of the record).
bool NCOPTIM_multimcs_is_mcs_change(NCOPTIM_multimcs_data_s* data, const CEVENT_t* event);
// The events of the group's user-defined path of the parameter (121 start, 122 end) to the node's
// successor; nothing for a null group or one without that path.
void NCOPTIM_output_ud_path_events(const NCGEOM_orient* group, int parameter, RING_node_s* node);
// The fixture-offset change between the previous and the current MCS group ("set_csys" with
// "fixture_offset_value"), unless their own and main coordinate systems are the same.
void NCOPTIM_output_fixture_offset(NCOPTIM_multimcs_data_s* data, RING_node_s* node);
