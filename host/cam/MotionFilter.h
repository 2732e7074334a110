#pragma once
// Motion-filter rings: the chain that the events of a tool path pass through on their way to the
// screen, the postprocessor or another path.
//
// A motion-filter list is a private ring (sys/Ring.h) whose nodes each hold one filter
// (MF_filter_s). MF_pass_event hands an event to the first filter; each filter does its work
// (records, paints, writes, converts) and passes the event on to the next unless it consumes it.
// The list owns its filters: MF_delete_mf_list frees them with the ring. A filter may be shared
// with another list by MF_share_filters (the other list's nodes then point at the same filters,
// which stay owned by the list that made them); the sharing list must drop those nodes
// (MF_unshare_filters) before the owning list is deleted.
//
// Events are the path's own (cam/PathEntity.h, cam/ToolPath.h): a CEVENT_t names one and the
// motion record of a motion event. The filters here:
//   udc             user-defined commands: passes events on (the host's commands are the events);
//   time            adds the length of every feed and rapid motion to the group's path time;
//   write to path   appends a copy of each event to a path entity (with its description);
//   display         paints each event through the caller's callback with the paint data given;
//   pre/post path   starts a path with the start events and ends it with the end events;
//   goto conversion passes motions on in the MCS of the first operation (positions unchanged
//                   here: the stand-in's paths are written in the MCS already);
//   debug           counts the events it sees.
// Display is a sink: what a display filter was given and how many events it painted is kept for
// the session (MF_DISP_ask_last), since this host has no screen.

#include "cam/ToolPath.h"
#include "sys/Ring.h"
#include "sys/UString.h"

#include <string>
#include <vector>

class OPR;
class PARAM;
class PATH_entity;

struct CEVENT_t
{
  PATH_event*          event = nullptr;
  PATH_motion_record_s motion{};
  bool                 isMotion   = false;
  int                  motionType = 0;
};

struct MF_filter_s;
using MF_pass_fn_t = int (*)(MF_filter_s* filter, CEVENT_t* event); // 1 passes the event on
using MF_free_fn_t = void (*)(void* data);

struct MF_filter_s
{
  std::string  name;
  MF_pass_fn_t pass = nullptr;
  void*        data = nullptr;
  MF_free_fn_t free = nullptr;
};

// What the display filter paints with.
struct MF_DISP_paint_data_s
{
  // path display
  int    arrows = 0, feed = 0, type = 0, speed = 10;
  double silhouette = 100.0;
  double normal[3]  = {0.0, 0.0, 0.0};
  int    normalFlag = 0;
  // tool display
  int toolType = 0, toolFrequency = 1;
  // pattern display
  char   patternName[133] = {};
  double patternOffset[3] = {0.0, 0.0, 0.0};
  int    patternStatus = 0, patternFrequency = 1;
  // the first member's output settings, as it fills them
  int    outputSettings[8] = {};
  double feedValue         = 0.0;
  PARAM* tool              = nullptr;
  int    highlight         = 0;
  double offset[3]         = {0.0, 0.0, 0.0};
  OPR*   operation         = nullptr;
  int    operationValue    = 0;
  int    params[4]         = {0, 0, 0, 0}; // 599, 50, 51, 52
  int    contact           = 0;
  double mcsOrigin[3]      = {0.0, 0.0, 0.0};
  double mcsMatrix[9]      = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

using MF_DISP_callback_t = int (*)(CEVENT_t* event, RING_node_s* node);
// The operation's painting of one of its events (the display callback of its class).
MF_DISP_callback_t OPR_ask_display_callback(const OPR* operation);

RING_header_s* MF_create_mf_list();
// Frees the filters the list made and the ring; null is ignored.
void MF_delete_mf_list(RING_header_s* list);
// Passes the event through the list's filters in order; the number of filters that saw it.
int MF_pass_event(RING_header_s* list, PATH_event* event);
// Passes every event of the path in order; the number of events.
int MF_pass_path(RING_header_s* list, PATH_entity* path);

// Appends to `to` nodes pointing at every filter of `from` (nodes added, in order).
std::vector<RING_node_s*> MF_share_filters(RING_header_s* to, RING_header_s* from);
// Drops the nodes MF_share_filters added (the filters stay with their owner).
void MF_unshare_filters(RING_header_s* to, const std::vector<RING_node_s*>& nodes);
// The filter of a node of a list.
MF_filter_s* MF_ask_filter(const RING_node_s* node);

RING_node_s* MF_add_udc(RING_header_s* list);
RING_node_s* MF_add_toolpath_time_calculation_for_ncoptim(RING_header_s* list, PARAM* group);
RING_node_s* MF_add_write_to_path_with_des(RING_header_s* list, int mode, OPR* operation,
                                           PATH_entity* path, int option);
RING_node_s* MF_add_debug(RING_header_s* list);
RING_node_s* MF_DISP_add_display_filter(RING_header_s* list, MF_DISP_callback_t callback,
                                        const MF_DISP_paint_data_s* paint, OPR* operation);
// Start and end events (private rings of PATH_event pointers, may be null) around the path; the
// from, return and go-home events (null: none) are passed first, last and last but one. result
// becomes 0 on success.
void         MF_add_pre_and_post_path(OPR* operation, RING_header_s* list, int mode,
                                      RING_header_s* startEvents, RING_header_s* endEvents,
                                      PATH_event* from, PATH_event* returnEvent, PATH_event* goHome,
                                      bool on, int* result);
RING_node_s* PATH_add_convert_mce_gotos(RING_header_s* list, int mode, RING_header_s* startEvents,
                                        RING_header_s* endEvents, double feed,
                                        const double mcsTransposed[9], int value,
                                        const double position[3], const double axis[3],
                                        double extra);

// An operation's own output: the preparations before its events are output (the first makes its
// output ring, the second points it at the path it writes to), its output ring, and the finish
// (which frees the ring). The ring is the operation's, kept for the session; null before the
// first preparation and after the finish.
void           OPR_prepare_output(OPR* operation);
void           OPR_prepare_output_path(OPR* operation, PATH_entity* path);
RING_header_s* OPR_ask_output_ring(const OPR* operation);
void           OPR_finish_output(OPR* operation, int mode);

// The contact-output flag of a path entity for the session (false unless set).
void PATH_set_contact_output(PATH_entity* path, bool on);
bool PATH_ask_contact_output(const PATH_entity* path);

// What the last display filter of the session was given and painted.
struct MF_DISP_record_s
{
  MF_DISP_paint_data_s paint;
  int                  painted = 0;
  int                  filters = 0; // display filters made in the session
};
const MF_DISP_record_s& MF_DISP_ask_last();
void                    MF_DISP_reset_for_testing();

// The time filter's total (path length of feed and rapid motions) of a group; 0 when none.
double MF_ask_toolpath_time_for_ncoptim(const PARAM* group);
// Debug filters' event count in the session.
int MF_ask_debug_count();
