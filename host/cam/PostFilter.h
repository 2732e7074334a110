#pragma once
// The postprocessor's motion filters: the chain that carries a tool path, event by event, into a
// running postprocessor (cam/Post.h). They are filters of the host's motion-filter lists
// (cam/MotionFilter.h) that see the whole node: a filter here handles an event and hands it, or
// events of its own, to its successor (MF_output_event(event, node->next)); past the last node an
// event is gone. The events they take are postprocessor events (CEVENT_post_s, a CEVENT_t with
// the kind, feed and data the postprocessor needs), made by PATH_entity_event_to_cevent from the
// path's events or by the filters themselves: a list that holds these filters is fed through
// MF_output_event only. Their data live in the list's memory pool (MF_ask_pool) and go with it.
//
// The filters, in the order a program output adds them:
//   start filter         begins the path (MF_output_start_path sends the start-of-path event 412)
//   path tag, cutter compensation, goto conversion, end filter, arc combining, look-ahead,
//   cutter-diameter look-ahead, canned-cycle preparation, solution switch
//                        pass every event on unchanged (this 3-axis machine needs none of them)
//   pre and post path    after the start-of-path event: the user-defined start events, then the
//                        from point; before the end-of-path event (413): the return point, the
//                        go-home point, then the user-defined end events
//   transform            turns positions and axes by a 3 x 4 transform
//   map to MCS           gives positions and axes in the current MCS of the machine-control data
//                        (read for every event, so a change of MCS on the way takes effect), in
//                        output units (the data's unit factor; feeds and cycle lengths too)
//   progress             counts the events into the run's progress record
//   event generator      raises the postprocessor's handler events (cam/Post.h)
//   CLSF writer          writes tool positions as CLSF lines instead of NC blocks
// A filter that is added switched off (its `on` argument 0) is not added at all.
//
// Kinds of events: 100 motion, 406 go-home, 412 start of path, 413 end of path, 227 a text marker
// (its text), 627 canned-cycle start and 628 its end, 630 start of a member operation (its
// object), 200 a postprocessor event by name (its text: MOM_post_output_cevent).

#include "cam/MotionFilter.h"
#include "cam/PostData.h"
#include "cam/ToolPath.h"

struct RING_header_s;
struct RING_node_s;
struct CMEM_pool_s;
class MOM_POST;
class CUTTER;
class OPR;
class PARAM;

// The feed of a motion, in part units (the map-to-MCS filter gives it in output units).
struct FEED_content_s
{
  double value;      // 0: rapid
  int    unit;       // Vorn::CamHost::ParamUnit: 3 per minute, 4 per revolution
  int    motionType; // the path's motion type it is the feed of
};

struct CEVENT_post_s : CEVENT_t
{
  int            type            = 0;
  FEED_content_s feed            = {};
  int            pointGiven      = 0; // 406: the go-home point is given
  int            usePreviousAxis = 0; // 100 and 406: keep the tool axis of the move before
  double         depth = 0.0, clearance = 0.0, step = 0.0; // 627
  char           text[133] = {};                           // 227, 200, 627 (the cycle's name)
  tag_t          object    = NULL_TAG;                     // 630: the operation
};

// An empty event of the type (all other fields zero).
CEVENT_post_s MF_make_cevent(int type);
// The event of a path event: motion (with feed when given; null leaves the feed zero), cycle
// start and end, a marker or user-defined event (227 with the event's name). False for none.
bool PATH_entity_event_to_cevent(const PATH_event* event, const FEED_content_s* feed,
                                 CEVENT_post_s* out);

using MF_filter_fn_t = int (*)(CEVENT_t* event, RING_node_s* node);

// The list's memory pool, made on first need as the list's filter "memory pool" (which passes
// every event on) and deleted with the list.
CMEM_pool_s* MF_ask_pool(RING_header_s* ring);
// A filter node at the end of the chain; the data is null until MF__add_data_structure.
RING_node_s* MF__add_filter(RING_header_s* ring, MF_filter_fn_t fn, const char* name);
// Attaches data of a kind to the node (the data stays the caller's or lives in the ring's pool).
void        MF__add_data_structure(RING_node_s* node, int kind, void* data);
void*       MF__ask_data_structure(const RING_node_s* node, int kind); // null when of another kind
const char* MF_ask_filter_name(const RING_node_s* node);
// Hands the event to the node's filter; 1, and nothing happens past the last node (node null).
int MF_output_event(CEVENT_t* event, RING_node_s* node);
// The start-of-path event (412) and the end-of-path event (413) through the whole chain.
void MF_output_start_path(RING_header_s* ring);
void MF_output_end_path(RING_header_s* ring);
// A postprocessor event of that name (type 200) to the node's successor.
void MOM_post_output_cevent(const char* name, RING_node_s* node);

// A filter of the caller's: called for every event before it is passed on; owned by the chain.
namespace Vorn::Cam
{
class MotionFilterFtor
{
public:
  virtual ~MotionFilterFtor()           = default;
  virtual void operator()(CEVENT_t* ev) = 0;
};
// Counts the events into the progress record.
class MomProgressFtor : public MotionFilterFtor
{
public:
  MomProgressFtor(PROGRESS_s* progress, MOM_POST* mom) : m_progress(progress), m_mom(mom) {}
  void operator()(CEVENT_t* event) override;

private:
  PROGRESS_s* m_progress;
  MOM_POST*   m_mom;
};
// Switches the machine between its kinematic solutions where the data ask for it; this 3-axis
// machine has one, so the events pass as they are.
class MomSwitchSolutionFtor : public MotionFilterFtor
{
public:
  explicit MomSwitchSolutionFtor(MOM_POST* mom) : m_mom(mom) {}
  void operator()(CEVENT_t*) override {}

private:
  [[maybe_unused]] MOM_POST* m_mom;
};
// Canned cycles as the machine takes them: this post takes them whole.
void CannedCycleOutputPreProcess(RING_header_s* ring, PARAM* group, MOM_POST* mom);
} // namespace Vorn::Cam
void MF_add_filter(RING_header_s* ring, Vorn::Cam::MotionFilterFtor* filter);

void PATH_add_start_filter(RING_header_s* ring, int on, MOM_POST* mom, SETUP_opr_env_data_t* env,
                           bool first, bool second, bool third);
void MF_add_path_tag(RING_header_s* ring, int on);
// From, return and go-home events may be null (none); the event lists are rings of CEVENT_post_s
// (null: none). *result is 0 when the filter was added.
void MF_add_pre_and_post_path(OPR* operation, RING_header_s* ring, int on,
                              RING_header_s* startEvents, RING_header_s* endEvents,
                              const CEVENT_post_s* from, const CEVENT_post_s* back,
                              const CEVENT_post_s* gohome, bool addMoves, int* result);
void MF_add_mce_cutcom(RING_header_s* ring, int on, RING_header_s* startEvents);
void PATH_add_convert_mce_gotos(RING_header_s* ring, int on, RING_header_s* startEvents,
                                RING_header_s* endEvents, const FEED_content_s* feed,
                                const double matrix[9], int mode, double factor);
void PATH_add_end_filter(RING_header_s* ring, int on, MOM_POST* mom, SETUP_opr_env_data_t* env);
bool PATH_get_transform_flag(const SETUP_opr_env_data_t* env);
void MF_add_transform_path(RING_header_s* ring, const double transform[12]);
// mcs: origin and rows as MCE_data_s keeps them; the filter follows the data's current MCS.
void MF_add_map_to_mcs(RING_header_s* ring, int on, const double mcs[12], MOM_POST* mom);
void PATH_add_rdahed_css_dia(RING_header_s* ring, int on, OPR* operation, MOM_POST* mom,
                             MCE_tool_use_s* toolUse, TASK_tl_chng_stat_t toolChange);
void PATH_add_combine_arcs(RING_header_s* ring, int on, MOM_POST* mom, MCE_data_s* mce,
                           OPR* operation);
void PATH_add_rdahed_nxt_mot(RING_header_s* ring, int lookAhead, MOM_POST* mom, OPR* operation);
void PATH_add_event_generator(RING_header_s* ring, int on, TASK_tl_chng_stat_t toolChange,
                              MOM_POST* mom, MCE_tool_use_s* toolUse, const int* outputSettings,
                              OPR* operation, bool simulation);
void MF_add_write_to_clsf(RING_header_s* ring, int on, const int* outputSettings,
                          const double toolTolerance[5], MCE_data_s* mce, int operationType,
                          MOM_POST* mom, int contact);

// The feed table of an operation: the feed of a motion type (rapid 1 has value 0; 2 cut, 14
// cycle motion, 12 approach, 9 return: the operation's feed parameters 7121 cut, 7123 approach,
// 7125 return, 7126 cycle; an approach, return or cycle feed that is not set is the cut feed,
// and a cut feed not set is 250 mm or 10 inches per minute). shape is the motion's shape kind
// (unused by this table). False for a null operation or feed.
bool OPR_ask_feed_from_table(const OPR* operation, int motionType, int shape, FEED_content_s* feed);

// The position of a point of the part (a wireframe point or a point of three scalars), part
// units; false for a tag that names neither.
bool ES_ask_coordinates_of_point(tag_t point, double xyz[3]);

namespace Vorn::CamHost
{
// The parameters the program output reads: on operations and program groups the from point (27
// status, 1 on; 29 axis given; 1205 point, 1215 axis), the return point (32 status; 33 axis from
// the MCS; 1204 point), the go-home point (34 mode: 1 point and axis 1206/1216, 2 none (the
// default), 3 the from point and axis, 4 the machine zero; 36 axis given), 121 and 122 the
// user-defined start and end events; on operations the feed table (7121, 7123, 7125, 7126), the
// in and out tolerance 109, contact output 2401, patterned output 8332 and the machine type 8205;
// on MCS groups the
// fixture offset 62, the special output 2410 and their start and end events 121, 122; on tools
// the turret 1045.
void DefinePostOutputParameters();
} // namespace Vorn::CamHost

// ---- what the output of a program asks of the host's objects and settings ----

// The events of a user-defined path entity (PATH_entity, by tag) as a ring of CEVENT_post_s in the
// pool; null when the tag names no path or the path has no events.
RING_header_s* PATH_ud_ask_cevent_list(tag_t path, CMEM_pool_s* pool);

// The machine type an operation is made for: its integer parameter 8205 when set, else 2 for
// turning (TROPR), 4 for wire EDM (WEOP) and 1 (mill) for every other class.
int OPR_ask_machine_type(const OPR* operation);
// The operation's output settings (8 integers, all 0 on this host: no extra output).
void OPR_ask_output_settings(const OPR* operation, int settings[8]);
// Whether the operation adds material; no class of this host does.
bool OPR_IsAdditive(const OPR* operation);
// The head of a tool change: the tool's diameter (tool_diameter) and length (tool_length) in the
// postprocessor; nothing for a null tool.
void OPR_generate_head_mom(const CUTTER* tool, MOM_POST* mom);
// The tool-change state and the number of tool changes so far (tool_change_state,
// tool_changes) in the postprocessor.
void OPR_set_tool_parameters(PARAM* object, MOM_POST* mom, MCE_tool_use_s* toolUse,
                             TASK_tl_chng_stat_t toolChange, bool output);
// The tool's own variables: tool_corner_radius (1005) and tool_flutes (1017) when set.
void CUTTER_add_vars(const CUTTER* tool, MOM_POST* mom);
// The tool's data: diameter (1000, drills 1176 when unset), corner radius (1005) and lower radius
// (1013), part units, 0 for what is not set.
void CUTTER_ask_tool_data(const CUTTER* tool, double data[3]);

// Customer defaults of the output: forced load of turret tools (0) and the decimal places of a
// CLSF (4).
int CP_ask_force_load_and_turret_tool();
int CP_ask_clsf_decimal_place();

// 4 x 4 transforms (rows; the last row 0 0 0 1): out = a . b (out may be a or b).
void MTX4_multiply(const double a[16], const double b[16], double out[16]);

// The user's abort of a long output: CERR_raise_on_abort raises kErrorAborted once the user asked
// for it (CERR_set_abort) until it is cleared.
void                 CERR_set_abort(bool abort);
void                 CERR_raise_on_abort();
inline constexpr int kErrorAborted = 3650041;

// Removes a file; false when there was none or it cannot be removed.
bool CAM_FILE_remove(const char* file);

namespace Toggles::MfgCore::ProcessPatterning
{
// Patterned output of operations: off unless switched on for the session.
bool IsEnabled();
void SetEnabled(bool enabled);
} // namespace Toggles::MfgCore::ProcessPatterning

namespace Vorn::Cam
{
// A long loop's check for the user's interruption (a cancel button): once it answers true the
// loop acknowledges it and stops.
class ILoopInterruptor
{
public:
  virtual bool IsInterrupted() = 0;
  virtual void Acknowledge()   = 0;

protected:
  ILoopInterruptor()          = default;
  virtual ~ILoopInterruptor() = default;
};
} // namespace Vorn::Cam
