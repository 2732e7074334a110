/*
 * Runs tool-path events through chains of filters. A chain is a ring list whose nodes hold
 * MF_filter_s records; the adding functions supply each record's pass function and data, and
 * MF_pass_path hands a path's events one by one to MF_pass_event. The path sums, the debug count
 * and the last display record are static and shared by all chains, so they outlive any single
 * list. Output rings are kept by operation tag from OPR_prepare_output until OPR_finish_output.
 */
#include "cam/MotionFilter.h"

#include "cam/Opr.h"
#include "cam/Param.h"
#include "om/ObjectStore.h"

#include <cmath>
#include <map>

namespace
{
MF_DISP_record_s& lastDisplay()
{
  static MF_DISP_record_s record;
  return record;
}
std::map<const PARAM*, double>& pathTimes()
{
  static std::map<const PARAM*, double> times;
  return times;
}
int& debugCount()
{
  static int count = 0;
  return count;
}

// Installed as the ring's data delete function. The filter's own data goes first, through the
// function stored with it; data without such a function is left alone.
void freeFilter(void* data)
{
  auto* filter = static_cast<MF_filter_s*>(data);
  if (filter && filter->free)
    filter->free(filter->data);
  delete filter;
}

RING_node_s* addFilter(RING_header_s* list, const char* name, MF_pass_fn_t pass, void* data,
                       MF_free_fn_t free)
{
  // Ownership of data passes in with the call, so without a list it is freed here and callers can
  // hand over a fresh allocation unchecked.
  if (!list)
  {
    if (free)
      free(data);
    return nullptr;
  }
  auto* filter = new MF_filter_s{name, pass, data, free};
  return RING_insert_after(list, nullptr, filter);
}

int passOn(MF_filter_s*, CEVENT_t*)
{
  return 1;
}

struct WriteData
{
  PATH_entity* path;
};
int writeToPath(MF_filter_s* filter, CEVENT_t* event)
{
  auto* data = static_cast<WriteData*>(filter->data);
  // A duplicate is stored so that the source path keeps its own event. If add_event turns the
  // duplicate down, nothing else holds it, and it is deleted here.
  if (data->path && event->event)
    if (auto* copy = dynamic_cast<PATH_event*>(event->event->create_dup()))
      if (!data->path->add_event(copy))
        OM_delete_object(copy);
  return 1;
}

struct TimeData
{
  const PARAM*          group;
  bool                  hasLast = false;
  std::array<double, 3> last{};
};
// Sums the straight-line distance between successive motion ends, with no feed rate applied. Ends
// (0,0,0), (3,4,0) and (3,4,12) add 5 and then 12, giving 17. The first motion only sets the
// starting point, and other events leave that point untouched.
int addTime(MF_filter_s* filter, CEVENT_t* event)
{
  auto* data = static_cast<TimeData*>(filter->data);
  if (!event->isMotion)
    return 1;
  if (data->hasLast)
  {
    double length = 0.0;
    for (int i = 0; i < 3; ++i)
      length += (event->motion.end[i] - data->last[i]) * (event->motion.end[i] - data->last[i]);
    pathTimes()[data->group] += std::sqrt(length);
  }
  data->last    = event->motion.end;
  data->hasLast = true;
  return 1;
}

struct DisplayData
{
  MF_DISP_callback_t   callback;
  MF_DISP_paint_data_s paint;
  RING_node_s*         node = nullptr;
};
int paint(MF_filter_s* filter, CEVENT_t* event)
{
  auto* data = static_cast<DisplayData*>(filter->data);
  if (data->callback)
    data->callback(event, data->node);
  // Counted even when there is no callback to call.
  ++lastDisplay().painted;
  return 1;
}

int countEvent(MF_filter_s*, CEVENT_t*)
{
  ++debugCount();
  return 1;
}

template <class T> void deleteAs(void* data)
{
  delete static_cast<T*>(data);
}

// The motion fields are filled only for a PATH_motion, so filters must test isMotion before using
// them.
CEVENT_t eventOf(PATH_event* event)
{
  CEVENT_t c;
  c.event = event;
  if (auto* motion = dynamic_cast<PATH_motion*>(event))
  {
    c.isMotion   = true;
    c.motion     = motion->ask_record();
    c.motionType = motion->ask_motion_type();
  }
  return c;
}

// The events are borrowed: deleting this record drops the pointers and leaves the events
// themselves alone.
struct PrePostData
{
  std::vector<PATH_event*> start, end;
};
} // namespace

namespace
{
int paintOperationEvent(CEVENT_t*, RING_node_s*)
{
  return 1;
}
} // namespace

MF_DISP_callback_t OPR_ask_display_callback(const OPR* operation)
{
  return operation ? &paintOperationEvent : nullptr;
}

RING_header_s* MF_create_mf_list()
{
  RING_header_s* list = RING_create_private(nullptr, 0, __FILE__, __LINE__);
  // Without this, deleting the list would not release the filter records through freeFilter.
  RING_set_node_main_data_delfunc(list, &freeFilter);
  return list;
}

void MF_delete_mf_list(RING_header_s* list)
{
  if (list)
    RING_delete(list);
}

int MF_pass_event(RING_header_s* list, PATH_event* event)
{
  if (!list || !event)
    return 0;
  // One CEVENT_t serves the whole chain, so a change one filter makes to it is seen by the filters
  // after it.
  CEVENT_t c    = eventOf(event);
  int      seen = 0;
  for (RING_node_s* node = list->first; node; node = node->next)
  {
    auto* filter = static_cast<MF_filter_s*>(node->data);
    // Counted before the call, so the filter that stops the event is included: if the second of
    // three returns 0, the result is 2.
    ++seen;
    if (filter && filter->pass && filter->pass(filter, &c) != 1)
      break;
  }
  return seen;
}

int MF_pass_path(RING_header_s* list, PATH_entity* path)
{
  if (!list || !path)
    return 0;
  int count = 0;
  for (PATH_event* event : path->ask_events())
  {
    // The result is ignored: an event stopped by a filter still counts, and the next event starts
    // again at the first filter.
    MF_pass_event(list, event);
    ++count;
  }
  return count;
}

// The new nodes point to the same filter records, not to copies, so both lists feed the same data.
// Take the nodes out with MF_unshare_filters before deleting either list; otherwise freeFilter
// could reach one record twice.
std::vector<RING_node_s*> MF_share_filters(RING_header_s* to, RING_header_s* from)
{
  std::vector<RING_node_s*> added;
  // Sharing a list with itself would add nodes to the very list being walked.
  if (!to || !from || to == from)
    return added;
  for (RING_node_s* node = from->first; node; node = node->next)
    added.push_back(RING_insert_after(to, nullptr, node->data));
  return added;
}

void MF_unshare_filters(RING_header_s* to, const std::vector<RING_node_s*>& nodes)
{
  if (!to)
    return;
  for (RING_node_s* node : nodes)
    RING_disconnect_node(to, node);
}

MF_filter_s* MF_ask_filter(const RING_node_s* node)
{
  return node ? static_cast<MF_filter_s*>(node->data) : nullptr;
}

RING_node_s* MF_add_udc(RING_header_s* list)
{
  return addFilter(list, "udc", &passOn, nullptr, nullptr);
}

RING_node_s* MF_add_toolpath_time_calculation_for_ncoptim(RING_header_s* list, PARAM* group)
{
  // Adding a filter for a group restarts its sum, discarding what an earlier run left.
  if (group)
    pathTimes()[group] = 0.0;
  return addFilter(list, "time", &addTime, new TimeData{group}, &deleteAs<TimeData>);
}

RING_node_s* MF_add_write_to_path_with_des(RING_header_s* list, int /*mode*/, OPR* /*operation*/,
                                           PATH_entity*   path, int /*option*/)
{
  return addFilter(list, "write to path", &writeToPath, new WriteData{path}, &deleteAs<WriteData>);
}

RING_node_s* MF_add_debug(RING_header_s* list)
{
  return addFilter(list, "debug", &countEvent, nullptr, nullptr);
}

RING_node_s* MF_DISP_add_display_filter(RING_header_s* list, MF_DISP_callback_t callback,
                                        const MF_DISP_paint_data_s* paintData, OPR* operation)
{
  // Checked here as well as in addFilter, which would free data on a null list while the lines
  // below still use it.
  if (!list)
    return nullptr;
  auto* data = new DisplayData{callback, paintData ? *paintData : MF_DISP_paint_data_s{}};
  data->paint.operation    = operation;
  RING_node_s* node        = addFilter(list, "display", &paint, data, &deleteAs<DisplayData>);
  // The node exists only after the filter is added, yet paint must hand it to the callback, so it
  // is filled in afterwards.
  data->node               = node;
  MF_DISP_record_s& record = lastDisplay();
  record.paint             = data->paint;
  // The painted count restarts with each new display filter, while the number of filters keeps
  // growing until the reset.
  record.painted           = 0;
  ++record.filters;
  return node;
}

void MF_add_pre_and_post_path(OPR* /*operation*/, RING_header_s* list, int /*mode*/,
                              RING_header_s* startEvents, RING_header_s* endEvents,
                              PATH_event* from, PATH_event* returnEvent, PATH_event* goHome,
                              bool /*on*/, int* result)
{
  // Set before the early return, so the caller learns of a missing list: 1 without a list, 0 with
  // one.
  if (result)
    *result = list ? 0 : 1;
  if (!list)
    return;
  // The stand-in passes the start events ahead of the path and the end events after it when the
  // path is output; here they are only kept with the filter for that run.
  auto* data = new PrePostData;
  // Order matters in both lists: the from event comes ahead of the start events, and the return
  // and go-home events follow the end events, in that sequence.
  if (from)
    data->start.push_back(from);
  for (RING_node_s* n = startEvents ? startEvents->first : nullptr; n; n = n->next)
    data->start.push_back(static_cast<PATH_event*>(n->data));
  for (RING_node_s* n = endEvents ? endEvents->first : nullptr; n; n = n->next)
    data->end.push_back(static_cast<PATH_event*>(n->data));
  if (returnEvent)
    data->end.push_back(returnEvent);
  if (goHome)
    data->end.push_back(goHome);
  addFilter(list, "pre and post path", &passOn, data, &deleteAs<PrePostData>);
}

RING_node_s* PATH_add_convert_mce_gotos(RING_header_s* list, int /*mode*/,
                                        RING_header_s* /*startEvents*/,
                                        RING_header_s* /*endEvents*/, double /*feed*/,
                                        const double* /*mcsTransposed*/, int /*value*/,
                                        const double* /*position*/, const double* /*axis*/,
                                        double /*extra*/)
{
  return addFilter(list, "goto conversion", &passOn, nullptr, nullptr);
}

namespace
{
std::map<tag_t, RING_header_s*>& outputRings()
{
  static std::map<tag_t, RING_header_s*> rings;
  return rings;
}
std::map<tag_t, bool>& contactFlags()
{
  static std::map<tag_t, bool> flags;
  return flags;
}
} // namespace

void OPR_prepare_output(OPR* operation)
{
  if (!operation)
    return;
  // The reference is to the map's own slot, null when just created. A repeated call finds the ring
  // there and keeps it with its filters.
  RING_header_s*& ring = outputRings()[operation->Tag()];
  if (!ring)
    ring = MF_create_mf_list();
}

void OPR_prepare_output_path(OPR* operation, PATH_entity* /*path*/)
{
  OPR_prepare_output(operation);
}

RING_header_s* OPR_ask_output_ring(const OPR* operation)
{
  if (!operation)
    return nullptr;
  // Uses find rather than the index operator, so asking does not create an empty entry.
  const auto found = outputRings().find(operation->Tag());
  return found == outputRings().end() ? nullptr : found->second;
}

void OPR_finish_output(OPR* operation, int /*mode*/)
{
  if (!operation)
    return;
  const auto found = outputRings().find(operation->Tag());
  if (found == outputRings().end())
    return;
  // Frees the ring and its filters, so pointers got from OPR_ask_output_ring are invalid from here
  // on. Erasing the entry lets a later prepare start with a new ring.
  MF_delete_mf_list(found->second);
  outputRings().erase(found);
}

void PATH_set_contact_output(PATH_entity* path, bool on)
{
  if (path)
    contactFlags()[path->Tag()] = on;
}

bool PATH_ask_contact_output(const PATH_entity* path)
{
  // A null path and a path never set both end up as end(), which answers false.
  const auto found = path ? contactFlags().find(path->Tag()) : contactFlags().end();
  return found != contactFlags().end() && found->second;
}

const MF_DISP_record_s& MF_DISP_ask_last()
{
  return lastDisplay();
}

// Clears the display record, debug count and path sums; output rings and contact flags stay as
// they are.
void MF_DISP_reset_for_testing()
{
  lastDisplay() = MF_DISP_record_s{};
  debugCount()  = 0;
  pathTimes().clear();
}

double MF_ask_toolpath_time_for_ncoptim(const PARAM* group)
{
  // A group without an entry gives 0.0, the same as one whose sum was just restarted.
  const auto found = pathTimes().find(group);
  return found == pathTimes().end() ? 0.0 : found->second;
}

int MF_ask_debug_count()
{
  return debugCount();
}
