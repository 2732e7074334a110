/*
 * Builds and runs the ring of filters that motion events pass through on their way to the
 * postprocessor or a CLSF. Each filter function may change an event, add others or drop it, and
 * hands it on itself by calling MF_output_event with the next node. Filters see events in ring
 * order, so a change made by one is what the later ones read. Their data lives in a memory pool
 * that is itself held by a node of the ring. The remaining functions turn path events into filter
 * events, define the output parameters and answer questions about feeds, tools and machine types.
 */
#include "cam/PostFilter.h"

#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Param.h"
#include "cam/Post.h"
#include "om/ObjectStore.h"
#include "part/Curves.h"
#include "part/Part.h"
#include "part/ScalarPoint.h"
#include "sys/Error.h"
#include "sys/Memory.h"
#include "sys/Ring.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

using Vorn::CamHost::ParamDescriptor;
using namespace Vorn::CamHost;

namespace
{
// A filter of this file: the function that sees the node, its node, its data of a kind and a
// functor it owns.
struct NodeFilter
{
  // Has to hand the event on itself; trampoline ignores its int result.
  MF_filter_fn_t               fn;
  // The ring node that holds this filter, from which fn finds its data and the next node.
  RING_node_s*                 node;
  // Tells what data points to and is compared before the pointer is given out.
  int                          kind;
  // Not freed with the filter, since the data attached in this file comes from the ring's pool.
  void*                        data;
  // Owned and deleted by freeNodeFilter; null unless the filter was added by MF_add_filter.
  Vorn::Cam::MotionFilterFtor* ftor;
};

// Returning 0 ends the loop in MF_output_event. With 1 the loop would go on to the next node too,
// and the later filters would get the event twice.
int trampoline(MF_filter_s* filter, CEVENT_t* event)
{
  auto* nf = static_cast<NodeFilter*>(filter->data);
  nf->fn(event, nf->node);
  return 0; // the filter handed the event on itself
}

void freeNodeFilter(void* data)
{
  auto* nf = static_cast<NodeFilter*>(data);
  delete nf->ftor;
  delete nf;
}

// The comparison of the pass function is what makes the cast valid: a node such as the pool's
// keeps something else in data and gives null here.
NodeFilter* filterOf(const RING_node_s* node)
{
  MF_filter_s* filter = MF_ask_filter(node);
  return filter && filter->pass == &trampoline ? static_cast<NodeFilter*>(filter->data) : nullptr;
}

// The cast is not checked, so every event sent through these filters must really be a
// CEVENT_post_s.
CEVENT_post_s* post(CEVENT_t* event)
{
  return static_cast<CEVENT_post_s*>(event);
}

// T{} starts the record with flags false and pointers null, which the filters count on. The memory
// goes with the pool, and nothing here runs a destructor for it.
template <class T> T* poolNew(RING_header_s* ring)
{
  return new (CMEM_private_alloc_in_pool(MF_ask_pool(ring), sizeof(T))) T{};
}

int passOn(CEVENT_t* event, RING_node_s* node)
{
  return MF_output_event(event, node->next);
}

// Adds a named stage that hands events on unchanged; a null ring or an on of 0 adds none.
void addPassing(RING_header_s* ring, int on, const char* name)
{
  if (ring && on)
    MF__add_filter(ring, &passOn, name);
}

// ---- pre and post path ----
constexpr int kKindPrePost = 101;
// The two lists are borrowed and must live as long as events are sent through the ring. The three
// single events are copies, each meaningful only when its flag is set.
struct PrePost
{
  RING_header_s* startEvents;
  RING_header_s* endEvents;
  CEVENT_post_s  from, back, gohome;
  bool           hasFrom, hasBack, hasGohome;
};

// Sends a copy of each event, because later filters such as transformEvent write into the event
// they get and would otherwise alter the list itself.
void outputList(RING_header_s* events, RING_node_s* next)
{
  for (RING_node_s* n = events ? events->first : nullptr; n; n = n->next)
  {
    CEVENT_post_s copy = *static_cast<CEVENT_post_s*>(n->data);
    MF_output_event(&copy, next);
  }
}

// Wraps the path in the extra events. The order that leaves this filter is 412, start events,
// from, the path's own events, back, go home, end events, 413.
int prePost(CEVENT_t* base, RING_node_s* node)
{
  CEVENT_post_s* event = post(base);
  auto*          data  = static_cast<PrePost*>(MF__ask_data_structure(node, kKindPrePost));
  if (event->type == 412)
  {
    MF_output_event(event, node->next);
    outputList(data->startEvents, node->next);
    if (data->hasFrom)
    {
      CEVENT_post_s from = data->from;
      MF_output_event(&from, node->next);
    }
    return 1;
  }
  // The additions go out ahead of the 413 event itself, so the handler gets them before
  // end_of_path.
  if (event->type == 413)
  {
    if (data->hasBack)
    {
      CEVENT_post_s back = data->back;
      MF_output_event(&back, node->next);
    }
    if (data->hasGohome)
    {
      CEVENT_post_s gohome = data->gohome;
      MF_output_event(&gohome, node->next);
    }
    outputList(data->endEvents, node->next);
  }
  return MF_output_event(event, node->next);
}

// ---- transform and map to the MCS ----
constexpr int kKindTransform = 102;
constexpr int kKindMap       = 103;

// The matrix has three rows of four with the translation in the fourth column. With a first row of
// 1 0 0 10, a point at x = 5 moves to 15, while a direction skips the translation and keeps its x.
void apply(const double t[12], std::array<double, 3>& p, bool point)
{
  // Every row needs all three old values, and p is overwritten row by row.
  const std::array<double, 3> v = p;
  for (int r = 0; r < 3; ++r)
    p[r] = t[4 * r] * v[0] + t[4 * r + 1] * v[1] + t[4 * r + 2] * v[2] + (point ? t[4 * r + 3] : 0);
}

// Works on the event in place. Only types 100 and 406 have their position and tool axis
// transformed; the depth, clearance and step of a 627 event stay as they are.
int transformEvent(CEVENT_t* base, RING_node_s* node)
{
  CEVENT_post_s* event = post(base);
  const auto*    t     = static_cast<const double*>(MF__ask_data_structure(node, kKindTransform));
  if (event->type == 100 || event->type == 406)
  {
    apply(t, event->motion.end, true);
    apply(t, event->motion.toolAxis, false);
  }
  return MF_output_event(event, node->next);
}

struct MapData
{
  MOM_POST* mom;
  // Used when there is no running postprocessor or its own MCS has no orientation.
  double    mcs[12];
};

// Absolute to MCS: the offset from the origin on each of the MCS's axes.
void toMcs(const double mcs[12], std::array<double, 3>& p, bool point, double factor)
{
  // v keeps the offsets while p is overwritten. With an origin at x = 10, axes parallel to the
  // absolute ones and a factor of 1/25.4, x = 35.4 becomes 25.4 and then 1.0.
  const double v[3] = {p[0] - (point ? mcs[0] : 0), p[1] - (point ? mcs[1] : 0),
                       p[2] - (point ? mcs[2] : 0)};
  for (int r = 0; r < 3; ++r)
    p[r] = (mcs[3 + 3 * r] * v[0] + mcs[4 + 3 * r] * v[1] + mcs[5 + 3 * r] * v[2]) *
           (point ? factor : 1.0);
}

// Asks for the run's MCE_data_s at every event, so a new MCS or unit factor takes effect from the
// next event on.
int mapToMcs(CEVENT_t* base, RING_node_s* node)
{
  CEVENT_post_s*    event  = post(base);
  auto*             data   = static_cast<MapData*>(MF__ask_data_structure(node, kKindMap));
  const MCE_data_s* mce    = data->mom && data->mom->is_running() ? data->mom->ask_mce() : nullptr;
  const double*     mcs    = data->mcs;
  double            factor = 1.0;
  if (mce)
  {
    factor     = mce->unitFactor > 0 ? mce->unitFactor : 1.0;
    bool given = false;
    // Only the nine axis values are tested, because an origin of 0 0 0 is valid. If all nine are
    // zero the record has not been given an MCS and the filter's own is used.
    for (int i = 3; i < 12 && !given; ++i)
      given = mce->mcs[i] != 0.0;
    if (given)
      mcs = mce->mcs;
  }
  if (event->type == 100 || event->type == 406)
  {
    toMcs(mcs, event->motion.end, true, factor);
    toMcs(mcs, event->motion.toolAxis, false, 1.0);
    // The feed contains a length and changes with the units: 254 per minute at a factor of 1/25.4
    // becomes 10. The tool axis above is a direction and is not scaled.
    event->feed.value *= factor;
  }
  else if (event->type == 627)
  {
    // These are lengths rather than positions, so only the unit factor applies to them.
    event->depth *= factor;
    event->clearance *= factor;
    event->step *= factor;
  }
  return MF_output_event(event, node->next);
}

// ---- functors ----
int runFtor(CEVENT_t* event, RING_node_s* node)
{
  (*filterOf(node)->ftor)(event);
  // The functor has already run, so later filters see whatever it changed in the event.
  return MF_output_event(event, node->next);
}

// ---- the event generator and the CLSF writer ----
constexpr int kKindGenerator = 104;
constexpr int kKindClsf      = 105;
// What the generator remembers between events. cycle is a copy of the last 627 event and counts
// only while inCycle is set.
struct Generator
{
  MOM_POST*           mom;
  TASK_tl_chng_stat_t toolChange;
  // Borrowed from the caller; null turns tool changes off. Passing the same record for the next
  // operation keeps an unchanged tool from being output again.
  MCE_tool_use_s*     toolUse;
  bool                clsf;
  CEVENT_post_s       cycle;
  bool                inCycle;
};

// Must run before raise_event, since the handler's procedure finds the position in these
// variables.
void setPosition(MOM_POST* mom, const CEVENT_post_s* event)
{
  mom->set_doubles("pos", event->motion.end.data(), 3);
  mom->set_doubles("tool_axis", event->motion.toolAxis.data(), 3);
  mom->set_int("motion_type", event->motionType);
  mom->set_double("feed_rate", event->feed.value);
}

// Raises tool_change only when the tool's name differs from the last one used. Starting from an
// empty record, operations with tools T1, T1, T2 raise it twice, with tool_number 1 and then 2:
// the number is the count of changes and is not read from the tool. An empty tool name does
// nothing.
void toolChange(Generator* g)
{
  MCE_data_s* mce = g->mom->ask_mce();
  if (!g->toolChange || !*mce->toolName || !g->toolUse ||
      std::strcmp(mce->toolName, g->toolUse->lastTool) == 0)
    return;
  MOM_copy_text(g->toolUse->lastTool, mce->toolName);
  ++g->toolUse->toolChanges;
  g->mom->set_int("tool_number", g->toolUse->toolChanges);
  g->mom->raise_event("tool_change");
}

// Sets variables, raises the matching handler event and hands the event on. With clsf set, only
// the tool change at 412 is done. Types not listed, such as the 227 events made by
// PATH_entity_event_to_cevent, raise nothing but still reach the next filter.
int generate(CEVENT_t* base, RING_node_s* node)
{
  CEVENT_post_s* event = post(base);
  auto*          g     = static_cast<Generator*>(MF__ask_data_structure(node, kKindGenerator));
  MOM_POST*      mom   = g->mom;
  if (!g->clsf)
    switch (event->type)
    {
    case 412:
      mom->raise_event("start_of_path");
      toolChange(g);
      break;
    case 413:
      mom->raise_event("end_of_path");
      break;
    case 100:
      setPosition(mom, event);
      // Motion type 14 is a cycle move only between a 627 and a 628 event; elsewhere it is raised
      // as linear_move.
      if (event->motionType == 14 && g->inCycle)
      {
        std::array<double, 3> top = event->motion.end, axis = event->motion.toolAxis;
        double                rapidTo[3], feedTo[3];
        for (int i = 0; i < 3; ++i)
        {
          // Both points lie on the tool axis through the programmed point. With z = 0, axis 0 0 1,
          // clearance 3 and depth 10, the rapid ends at z = 3 and the feed at z = -10.
          rapidTo[i] = top[i] + axis[i] * g->cycle.clearance;
          feedTo[i]  = top[i] - axis[i] * g->cycle.depth;
        }
        mom->set_doubles("cycle_rapid_to_pos", rapidTo, 3);
        mom->set_doubles("cycle_feed_to_pos", feedTo, 3);
        mom->raise_event("cycle_move");
      }
      else
        mom->raise_event(event->motionType == 1    ? "rapid_move"
                         : event->motionType == 12 ? "from_move"
                         : event->motionType == 9  ? "return_move"
                                                   : "linear_move");
      break;
    case 406:
      setPosition(mom, event);
      mom->set_int("gohome_point_given", event->pointGiven);
      mom->set_int("gohome_previous_axis", event->usePreviousAxis);
      mom->raise_event("gohome_move");
      break;
    case 627:
      // A copy is needed because the event may be a local variable of its sender, gone by the time
      // the cycle's motions arrive.
      g->cycle   = *event;
      g->inCycle = true;
      mom->set_string("cycle_name", event->text);
      mom->set_double("cycle_depth", event->depth);
      mom->set_double("cycle_clearance", event->clearance);
      mom->set_double("cycle_step", event->step);
      mom->raise_event("cycle_start");
      break;
    case 628:
      g->inCycle = false;
      mom->raise_event("cycle_off");
      break;
    case 630:
      // If the tag does not lead to an operation, operation_name is not set here but the event is
      // raised all the same.
      if (auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(event->object)))
        mom->set_string("operation_name", operation->ask_name().utf8());
      mom->raise_event("start_of_operation");
      break;
    case 200:
      // The text is the name of the event to raise, as MOM_post_output_cevent puts it there.
      mom->raise_event(event->text);
      break;
    default:
      break;
    }
  else if (event->type == 412)
    toolChange(g);
  return MF_output_event(event, node->next);
}

struct Clsf
{
  MOM_POST* mom;
};

// Writes the lines for motions, go home, cycles and type 200 events, then hands the event on. The
// path's start and end events, 412 and 413, write nothing.
int writeClsf(CEVENT_t* base, RING_node_s* node)
{
  CEVENT_post_s* event = post(base);
  auto*          data  = static_cast<Clsf*>(MF__ask_data_structure(node, kKindClsf));
  // snprintf cuts a longer line to 255 characters instead of writing past the end.
  char           line[256];
  switch (event->type)
  {
  case 100:
    // A rapid writes RAPID and no feed. Another motion at feed 250 writes FEDRAT/250.0000 and then
    // its GOTO line, and one with a feed of 0 writes the GOTO line alone.
    if (event->motionType == 1)
      data->mom->output_line("RAPID");
    else if (event->feed.value > 0)
    {
      std::snprintf(line, sizeof line, "FEDRAT/%.4f", event->feed.value);
      data->mom->output_line(line);
    }
    std::snprintf(line, sizeof line, "GOTO/%.4f,%.4f,%.4f,%.6f,%.6f,%.6f", event->motion.end[0],
                  event->motion.end[1], event->motion.end[2], event->motion.toolAxis[0],
                  event->motion.toolAxis[1], event->motion.toolAxis[2]);
    data->mom->output_line(line);
    break;
  case 406:
    data->mom->output_line("GOHOME");
    break;
  case 627:
    std::snprintf(line, sizeof line, "CYCLE/%s,DEPTH,%.4f,RAPTO,%.4f,STEP,%.4f", event->text,
                  event->depth, event->clearance, event->step);
    data->mom->output_line(line);
    break;
  case 628:
    data->mom->output_line("CYCLE/OFF");
    break;
  case 200:
    data->mom->output_line(std::string("$$ ") + event->text);
    break;
  default:
    break;
  }
  return MF_output_event(event, node->next);
}
} // namespace

CEVENT_post_s MF_make_cevent(int type)
{
  CEVENT_post_s event;
  event.type = type;
  return event;
}

// Starts from a fresh event and fills it by the class of the path event. Motions, canned cycle
// starts, operation starts and type 628 keep their type; the rest become 227 with the event's name
// as text. False means a null event or out, and nothing is written then.
bool PATH_entity_event_to_cevent(const PATH_event* event, const FEED_content_s* feed,
                                 CEVENT_post_s* out)
{
  if (!event || !out)
    return false;
  *out       = MF_make_cevent(event->ask_event_type());
  // Only the pointer is kept, so the path event must outlive any use made of it through out.
  out->event = const_cast<PATH_event*>(event);
  if (const auto* motion = dynamic_cast<const PATH_motion*>(event))
  {
    out->isMotion   = true;
    out->motion     = motion->ask_record();
    out->motionType = motion->ask_motion_type();
    if (feed)
      out->feed = *feed;
    return true;
  }
  if (const auto* cycle = dynamic_cast<const CycleCannedStartEvent*>(event))
  {
    out->depth     = cycle->m_depth;
    out->clearance = cycle->m_clearance;
    out->step      = cycle->m_step;
    MOM_copy_text(out->text, cycle->ask_event_name().utf8());
    return true;
  }
  if (const auto* start = dynamic_cast<const PATH_opr_start*>(event))
  {
    out->object = start->m_operation;
    return true;
  }
  if (event->ask_event_type() == 628)
    return true;
  out->type = 227;
  MOM_copy_text(out->text, event->ask_event_name().utf8());
  return true;
}

namespace
{
void deletePool(void* pool)
{
  CMEM_private_delete_pool(static_cast<CMEM_pool_s*>(pool));
}
// Returning 1 makes MF_output_event move on to the next node, so the pool's node does not stop
// events.
int keepPool(MF_filter_s*, CEVENT_t*)
{
  return 1;
}
} // namespace

// Recognises an existing pool by its keepPool function; otherwise it creates one and inserts it as
// a filter node, so a ring gets a single pool. deletePool frees the pool along with that filter,
// and no filter data may be used afterwards.
CMEM_pool_s* MF_ask_pool(RING_header_s* ring)
{
  if (!ring)
    return nullptr;
  for (RING_node_s* n = ring->first; n; n = n->next)
    if (MF_filter_s* filter = MF_ask_filter(n); filter && filter->pass == &keepPool)
      return static_cast<CMEM_pool_s*>(filter->data);
  CMEM_pool_s* pool = CMEM_private_create_pool(4096, "motion filters");
  RING_insert_after(ring, nullptr, new MF_filter_s{"memory pool", &keepPool, pool, &deletePool});
  return pool;
}

RING_node_s* MF__add_filter(RING_header_s* ring, MF_filter_fn_t fn, const char* name)
{
  if (!ring || !fn)
    return nullptr;
  // The node is known only once the insert returns, so it is filled in below, before any event can
  // be sent.
  auto*        nf   = new NodeFilter{fn, nullptr, 0, nullptr, nullptr};
  RING_node_s* node = RING_insert_after(
      ring, nullptr, new MF_filter_s{name ? name : "", &trampoline, nf, &freeNodeFilter});
  nf->node = node;
  return node;
}

// A node has one slot: a second call replaces both kind and data and does not free the earlier
// data.
void MF__add_data_structure(RING_node_s* node, int kind, void* data)
{
  if (NodeFilter* filter = filterOf(node))
  {
    filter->kind = kind;
    filter->data = data;
  }
}

// Another kind gives null instead of a pointer that would be cast to the wrong type. The filters
// here use the result without a test, so data must be attached before the first event is sent.
void* MF__ask_data_structure(const RING_node_s* node, int kind)
{
  const NodeFilter* filter = filterOf(node);
  return filter && filter->kind == kind ? filter->data : nullptr;
}

// The text belongs to the filter and is gone when the filter is deleted.
const char* MF_ask_filter_name(const RING_node_s* node)
{
  const MF_filter_s* filter = MF_ask_filter(node);
  return filter ? filter->name.c_str() : "";
}

// Offers the event to one node after another until a filter returns something other than 1. The
// pool's node returns 1 and is stepped over, while trampoline returns 0 because its function has
// already called this for the next node. The result is 1 in either case, so it does not tell
// whether a filter used the event.
int MF_output_event(CEVENT_t* event, RING_node_s* node)
{
  for (RING_node_s* n = event ? node : nullptr; n; n = n->next)
    if (MF_filter_s* filter = MF_ask_filter(n);
        filter && filter->pass && filter->pass(filter, event) != 1)
      break;
  return 1;
}

// Enters at the first node so that the whole ring sees it. Send it before the path's own events:
// it triggers the start events in prePost and the tool change in generate.
void MF_output_start_path(RING_header_s* ring)
{
  CEVENT_post_s event = MF_make_cevent(412);
  if (ring)
    MF_output_event(&event, ring->first);
}

void MF_output_end_path(RING_header_s* ring)
{
  CEVENT_post_s event = MF_make_cevent(413);
  if (ring)
    MF_output_event(&event, ring->first);
}

// Enters behind the given node, so neither that node nor those before it see the event.
void MOM_post_output_cevent(const char* name, RING_node_s* node)
{
  CEVENT_post_s event = MF_make_cevent(200);
  MOM_copy_text(event.text, name);
  if (node)
    MF_output_event(&event, node->next);
}

// Counts every event that reaches its node, the path's start and end included, whether or not it
// leads to output.
void Vorn::Cam::MomProgressFtor::operator()(CEVENT_t*)
{
  if (m_progress)
    ++m_progress->events;
}

void Vorn::Cam::CannedCycleOutputPreProcess(RING_header_s* ring, PARAM*, MOM_POST*)
{
  addPassing(ring, 1, "canned cycles");
}

// Takes over the functor in every case: the ring's filter deletes it later, or it is deleted here
// when it could not be added. The caller must not use it to free it again.
void MF_add_filter(RING_header_s* ring, Vorn::Cam::MotionFilterFtor* filter)
{
  RING_node_s* node = ring && filter ? MF__add_filter(ring, &runFtor, "functor") : nullptr;
  if (node)
    filterOf(node)->ftor = filter;
  else
    delete filter;
}

void PATH_add_start_filter(RING_header_s* ring, int on, MOM_POST*, SETUP_opr_env_data_t*, bool,
                           bool, bool)
{
  addPassing(ring, on, "start");
}

void MF_add_path_tag(RING_header_s* ring, int on)
{
  addPassing(ring, on, "path tag");
}

void MF_add_pre_and_post_path(OPR*, RING_header_s* ring, int on, RING_header_s* startEvents,
                              RING_header_s* endEvents, const CEVENT_post_s* from,
                              const CEVENT_post_s* back, const CEVENT_post_s* gohome, bool,
                              int* result)
{
  // The result is 1 until the filter has really been added and 0 after that.
  if (result)
    *result = 1;
  if (!ring || !on)
    return;
  auto* data        = poolNew<PrePost>(ring);
  data->startEvents = startEvents;
  data->endEvents   = endEvents;
  // This is an assignment, not a comparison: the flag is stored and tested in one step.
  if ((data->hasFrom = from != nullptr))
    data->from = *from;
  if ((data->hasBack = back != nullptr))
    data->back = *back;
  if ((data->hasGohome = gohome != nullptr))
    data->gohome = *gohome;
  MF__add_data_structure(MF__add_filter(ring, &prePost, "pre and post path"), kKindPrePost, data);
  if (result)
    *result = 0;
}

void MF_add_mce_cutcom(RING_header_s* ring, int on, RING_header_s*)
{
  addPassing(ring, on, "cutter compensation");
}

void PATH_add_convert_mce_gotos(RING_header_s* ring, int on, RING_header_s*, RING_header_s*,
                                const FEED_content_s*, const double*, int, double)
{
  addPassing(ring, on, "goto conversion");
}

void PATH_add_end_filter(RING_header_s* ring, int on, MOM_POST*, SETUP_opr_env_data_t*)
{
  addPassing(ring, on, "end");
}

bool PATH_get_transform_flag(const SETUP_opr_env_data_t* env)
{
  return env && env->transformFlag;
}

void MF_add_transform_path(RING_header_s* ring, const double transform[12])
{
  if (!ring || !transform)
    return;
  auto* data =
      static_cast<double*>(CMEM_private_alloc_in_pool(MF_ask_pool(ring), 12 * sizeof(double)));
  // The numbers are copied into the pool, so the caller's array may go out of scope.
  std::memcpy(data, transform, 12 * sizeof(double));
  MF__add_data_structure(MF__add_filter(ring, &transformEvent, "transform"), kKindTransform, data);
}

void MF_add_map_to_mcs(RING_header_s* ring, int on, const double mcs[12], MOM_POST* mom)
{
  if (!ring || !on)
    return;
  auto* data = poolNew<MapData>(ring);
  data->mom  = mom;
  // Without an MCS the axes become the absolute ones. The rows start at 3, 6 and 9, so the ones go
  // to 3, 7 and 11, and the origin is already zero from poolNew.
  if (mcs)
    std::memcpy(data->mcs, mcs, sizeof data->mcs);
  else
    data->mcs[3] = data->mcs[7] = data->mcs[11] = 1.0;
  MF__add_data_structure(MF__add_filter(ring, &mapToMcs, "map to MCS"), kKindMap, data);
}

void PATH_add_rdahed_css_dia(RING_header_s* ring, int on, OPR*, MOM_POST*, MCE_tool_use_s*,
                             TASK_tl_chng_stat_t)
{
  addPassing(ring, on, "cutter diameter look-ahead");
}

void PATH_add_combine_arcs(RING_header_s* ring, int on, MOM_POST*, MCE_data_s*, OPR*)
{
  addPassing(ring, on, "arc combining");
}

void PATH_add_rdahed_nxt_mot(RING_header_s* ring, int lookAhead, MOM_POST*, OPR*)
{
  addPassing(ring, lookAhead, "look-ahead");
}

void PATH_add_event_generator(RING_header_s* ring, int on, TASK_tl_chng_stat_t toolChange,
                              MOM_POST* mom, MCE_tool_use_s* toolUse, const int*, OPR*, bool)
{
  if (!ring || !on || !mom)
    return;
  auto* data       = poolNew<Generator>(ring);
  data->mom        = mom;
  data->toolChange = toolChange;
  data->toolUse    = toolUse;
  // Settled once, when the filter is added. is_running is asked first because ask_def_data raises
  // on a definition that is not running.
  data->clsf       = mom->is_running() && mom->ask_def_data()->clsfOutput;
  MF__add_data_structure(MF__add_filter(ring, &generate, "event generator"), kKindGenerator, data);
}

void MF_add_write_to_clsf(RING_header_s* ring, int on, const int*, const double*, MCE_data_s*, int,
                          MOM_POST* mom, int)
{
  if (!ring || !on || !mom)
    return;
  auto* data = poolNew<Clsf>(ring);
  data->mom  = mom;
  MF__add_data_structure(MF__add_filter(ring, &writeClsf, "CLSF writer"), kKindClsf, data);
}

// Looks for the motion type's own feed, then the cut feed 7121, then a fixed value. A return
// motion (type 9) without 7125 on an operation whose cut feed is 300 gets 300. A rapid (type 1)
// takes no value from the operation, and false means only a null argument.
bool OPR_ask_feed_from_table(const OPR* operation, int motionType, int, FEED_content_s* feed)
{
  if (!operation || !feed)
    return false;
  *feed            = FEED_content_s{};
  feed->motionType = motionType;
  feed->unit       = Vorn::CamHost::kUnitPerMinute;
  if (motionType == 1)
    return true;
  double    value = 0.0;
  int       unit  = Vorn::CamHost::kUnitPerMinute;
  // A 0 means the motion type has no feed of its own and goes straight to the cut feed.
  const int own   = motionType == 12 ? 7123 : motionType == 9 ? 7125 : motionType == 14 ? 7126 : 0;
  if (!(own && operation->ask_feed_value(own, &value, &unit)) &&
      !operation->ask_feed_value(7121, &value, &unit))
  {
    // The last resort is 10 per minute for an inch part and 250 otherwise, also when there is no
    // work part.
    const tag_t work = CONTEXT_ask_work_part();
    value            = work != NULL_TAG && PART_ask_units(work) == PART_inches ? 10.0 : 250.0;
    unit             = Vorn::CamHost::kUnitPerMinute;
  }
  feed->value = value;
  feed->unit  = unit;
  return true;
}

void Vorn::CamHost::DefinePostOutputParameters()
{
  // Builds one integer, tag or other descriptor; value matters only when withDefault is true.
  const auto row =
      [](int index, const char* name, int type, bool withDefault = false, int value = 0)
  {
    ParamDescriptor d;
    d.index      = index;
    d.name       = name;
    d.type       = type;
    d.hasDefault = withDefault;
    if (withDefault)
      d.defaultValue.ints = {value};
    return d;
  };
  const std::vector<ParamDescriptor> points = {
      row(27, "From Status", kParamInteger, true, 0),
      row(29, "From Axis Given", kParamInteger, true, 0),
      row(1205, "From Point", kParamTag),
      row(1215, "From Axis", kParamTag),
      row(32, "Return Status", kParamInteger, true, 0),
      row(33, "Return Axis From MCS", kParamInteger, true, 0),
      row(1204, "Return Point", kParamTag),
      row(34, "Go Home Mode", kParamInteger, true, 2),
      row(36, "Go Home Axis Given", kParamInteger, true, 0),
      row(1206, "Go Home Point", kParamTag),
      row(1216, "Go Home Axis", kParamTag),
      row(121, "Start Event", kParamTag),
      row(122, "End Event", kParamTag)};
  // Operations and NCTASK objects get the same list, so a start, return or go home setting has the
  // same number on both.
  PARAM_define_class_params(OPR::ThisClassId, points);
  PARAM_define_class_params(NCTASK::ThisClassId, points);
  // 8205 is defined without a default, and OPR_ask_machine_type goes by the operation's class when
  // no value is found. The four feeds are those read by OPR_ask_feed_from_table.
  PARAM_define_class_params(
      OPR::ThisClassId, {row(7121, "Cut Feed", kParamFeed), row(7123, "Approach Feed", kParamFeed),
                         row(7125, "Return Feed", kParamFeed), row(7126, "Cycle Feed", kParamFeed),
                         row(109, "Intol Outtol", kParamTwoDoubles),
                         row(2401, "Contact Output", kParamInteger, true, 0),
                         row(8205, "Machine Type", kParamInteger),
                         row(8332, "Pattern Instance Output", kParamLogical, true, 0)});
  PARAM_define_class_params(NCGEOM_orient::ThisClassId,
                            {row(62, "Fixture Offset", kParamInteger, true, 0),
                             row(2410, "Special Output", kParamInteger, true, 0),
                             row(121, "Start Event", kParamTag), row(122, "End Event", kParamTag)});
  PARAM_define_class_params(CUTTER::ThisClassId, {row(1045, "Turret", kParamInteger)});
}

// Returns false for a null tag, a tag without an object or an object whose position cannot be
// read. xyz is written only after the position has been obtained, so it is unchanged on false.
bool ES_ask_coordinates_of_point(tag_t point, double xyz[3])
{
  if (point == NULL_TAG || !TAG_ask_pointer_of_tag(point))
    return false;
  try
  {
    // Two kinds of point objects are accepted, and each has its own query function.
    const Vorn::Math::Point3 p = ES_ask_entity_type(point) == ES_point_type
                                     ? PT_ask_position(point)
                                     : POINT_ask_coordinates(point);
    xyz[0]                     = p.X();
    xyz[1]                     = p.Y();
    xyz[2]                     = p.Z();
    return true;
  }
  catch (const Vorn::Error::Exception&)
  {
    return false;
  }
}

// The ring and its events lie in the given pool and are valid only as long as it is. The node data
// are CEVENT_post_s records, as outputList expects. No feed is passed in, and a path without
// events gives null just as an unknown path does.
RING_header_s* PATH_ud_ask_cevent_list(tag_t path, CMEM_pool_s* pool)
{
  auto* entity = dynamic_cast<PATH_entity*>(TAG_ask_pointer_of_tag(path));
  if (!entity || !pool || entity->ask_num_events() == 0)
    return nullptr;
  RING_header_s* ring = RING_create_in_pool_private(nullptr, 0, pool, __FILE__, __LINE__);
  for (PATH_event* event : entity->ask_events())
  {
    auto* cevent = new (CMEM_private_alloc_in_pool(pool, sizeof(CEVENT_post_s))) CEVENT_post_s{};
    if (PATH_entity_event_to_cevent(event, nullptr, cevent))
      RING_insert_after(ring, nullptr, cevent);
  }
  return ring;
}

// A value stored in 8205 takes precedence over the class of the operation. Without one, TROPR
// gives 2, WEOP gives 4 and the others 1; a null operation gives 0.
int OPR_ask_machine_type(const OPR* operation)
{
  int type = 0;
  if (!operation)
    return 0;
  if (operation->ask_int_value(8205, &type))
    return type;
  if (dynamic_cast<const TROPR*>(operation))
    return 2;
  if (dynamic_cast<const WEOP*>(operation))
    return 4;
  return 1;
}

void OPR_ask_output_settings(const OPR*, int settings[8])
{
  for (int i = 0; i < 8; ++i)
    settings[i] = 0;
}

bool OPR_IsAdditive(const OPR*)
{
  return false;
}

void OPR_generate_head_mom(const CUTTER* tool, MOM_POST* mom)
{
  if (!tool || !mom)
    return;
  double data[3];
  CUTTER_ask_tool_data(tool, data);
  mom->set_double("tool_diameter", data[0]);
  mom->set_double("tool_length", tool->ask_double_value(1001));
}

void OPR_set_tool_parameters(PARAM*, MOM_POST* mom, MCE_tool_use_s* toolUse,
                             TASK_tl_chng_stat_t toolChange, bool)
{
  if (!mom)
    return;
  mom->set_int("tool_change_state", toolChange);
  mom->set_int("tool_changes", toolUse ? toolUse->toolChanges : 0);
}

// Zeroed first, so a null tool gives three zeros. data must have room for three values: the
// diameter, the value of 1005 (the corner radius) and that of 1013.
void CUTTER_ask_tool_data(const CUTTER* tool, double data[3])
{
  data[0] = data[1] = data[2] = 0.0;
  if (!tool)
    return;
  // 1176 is asked only when the tool has no value for 1000.
  if (!tool->ask_double_value(1000, &data[0]))
    tool->ask_double_value(1176, &data[0]);
  tool->ask_double_value(1005, &data[1]);
  tool->ask_double_value(1013, &data[2]);
}

int CP_ask_force_load_and_turret_tool()
{
  return 0;
}

// Agrees with the four decimals in writeClsf, but the formats there are written out, so a change
// here does not alter its lines.
int CP_ask_clsf_decimal_place()
{
  return 4;
}

// Matrices are stored row by row, and for column vectors the product applies b first and then a.
// Two shifts along x by 1 and 2 give 1 * 2 + 1 * 1 = 3 at index 3.
void MTX4_multiply(const double a[16], const double b[16], double out[16])
{
  // Collected in a local array so that out may be the same array as a or b.
  double r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
    {
      r[4 * i + j] = 0.0;
      for (int k = 0; k < 4; ++k)
        r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    }
  std::memcpy(out, r, sizeof r);
}

namespace
{
// One flag for the whole process, shared by the two CERR functions below.
bool& abortFlag()
{
  static bool flag = false;
  return flag;
}
bool& patterning()
{
  static bool enabled = false;
  return enabled;
}
} // namespace

void CERR_set_abort(bool abort)
{
  abortFlag() = abort;
}

// Raising does not clear the flag, so every further call raises too until CERR_set_abort(false).
void CERR_raise_on_abort()
{
  if (abortFlag())
    ERROR_RAISE(kErrorAborted, "the output was aborted by the user");
}

// False also when the file does not exist, since std::remove reports that as a failure.
bool CAM_FILE_remove(const char* file)
{
  return file && std::remove(file) == 0;
}

bool Toggles::MfgCore::ProcessPatterning::IsEnabled()
{
  return patterning();
}
void Toggles::MfgCore::ProcessPatterning::SetEnabled(bool enabled)
{
  patterning() = enabled;
}

// A variable is set only when the tool has the value; otherwise it is left as it was.
void CUTTER_add_vars(const CUTTER* tool, MOM_POST* mom)
{
  double radius = 0.0;
  int    flutes = 0;
  if (tool && mom && tool->ask_double_value(1005, &radius))
    mom->set_double("tool_corner_radius", radius);
  if (tool && mom && tool->ask_int_value(1017, &flutes))
    mom->set_int("tool_flutes", flutes);
}
