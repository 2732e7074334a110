/*
 * Watches the event stream of a combined path and, at a marker that changes the MCS group, inserts
 * the output for that change before passing the marker on. NCOPTIM_multimcs_is_mcs_change keeps
 * the state: it moves the current group to previous and stores the new one, and the helpers then
 * read both from the same data block. The test must therefore run before them, once per event.
 * Inserted path events go to the node's successor, so they do not come back through this filter.
 */
#include "optimisation/output/ncoptim_multimcs.h"

#include "cam/Ncgrp.h"
#include "cam/Post.h"
#include "cam/PostFilter.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "sys/Memory.h"
#include "sys/Ring.h"

#include <cstring>
#include <new>

namespace
{
constexpr int kParamMcs           = 59;
constexpr int kParamFixtureOffset = 62;
constexpr int kEventMarker        = 227;
constexpr int kEventEndOfPath     = 413;

NCOPTIM_multimcs_data_s* dataOf(RING_node_s* node)
{
  return static_cast<NCOPTIM_multimcs_data_s*>(
      MF__ask_data_structure(node, kNcoptimMultiMcsDataKind));
}

// The member's name of a marker; null for any other event.
const char* markedMember(const CEVENT_t* base)
{
  const auto*       event  = static_cast<const CEVENT_post_s*>(base);
  // sizeof counts the terminating zero, hence the minus one: eight characters are compared, and
  // "NCOPTIM_DRILL" yields "DRILL".
  const std::size_t prefix = sizeof kNcoptimMarkerPrefix - 1;
  if (!event || event->type != kEventMarker ||
      std::strncmp(event->text, kNcoptimMarkerPrefix, prefix) != 0)
    return nullptr;
  return event->text + prefix;
}

// The current MCS group's coordinate system as the machine's current and previous MCS, and its
// origin in output units when they are not the part's.
void takeMcs(NCOPTIM_multimcs_data_s* data)
{
  MOM_POST* mom = data->mom;
  if (!mom || !mom->is_running())
    return;
  MCE_data_s* mce  = mom->ask_mce();
  tag_t       csys = NULL_TAG;
  if (data->current && data->current->ask_eid_value(kParamMcs, &csys) && csys != NULL_TAG)
  {
    double matrix[9], origin[3];
    if (CSYS_ask_matrix_and_origin(csys, matrix, origin) == 0)
    {
      // The block holds the origin in elements 0 to 2 and the matrix in 3 to 11; copying it to
      // previousMcs as well leaves no difference between the two.
      std::memcpy(mce->mcs, origin, sizeof origin);
      std::memcpy(mce->mcs + 3, matrix, sizeof matrix);
      std::memcpy(mce->previousMcs, mce->mcs, sizeof mce->mcs);
    }
  }
  if (std::strcmp(mce->outputUnits, mce->partUnits) != 0)
  {
    const double origin[3] = {mce->mcs[0] * mce->unitFactor, mce->mcs[1] * mce->unitFactor,
                              mce->mcs[2] * mce->unitFactor};
    mom->set_doubles("msys_origin", origin, 3);
  }
}
} // namespace

RING_node_s* NCOPTIM_add_multimcs_filter(RING_header_s* ring, int enabled, MOM_POST* mom,
                                         const NCOPTIM_multimcs_members_s* members)
{
  if (!enabled || !ring)
    return nullptr;
  RING_node_s* node = MF__add_filter(ring, &NCOPTIM_multimcs_filter, "multiple MCS");
  auto* data = new (CMEM_private_alloc_in_pool(MF_ask_pool(ring), sizeof(NCOPTIM_multimcs_data_s)))
      NCOPTIM_multimcs_data_s{mom, members, nullptr, nullptr, nullptr};
  MF__add_data_structure(node, kNcoptimMultiMcsDataKind, data);
  return node;
}

bool NCOPTIM_multimcs_is_mcs_change(NCOPTIM_multimcs_data_s* data, const CEVENT_t* event)
{
  const char* name = markedMember(event);
  if (!name || !data || !data->members)
    return false;
  if (data->currentName && std::strcmp(data->currentName, name) == 0)
    return false;
  // The first entry of that name wins, and an unknown name leaves the state untouched. With
  // members A and B under G1 and C under G2, marker A answers true (null to G1), B false (previous
  // and current are both G1) and C true.
  for (int i = 0; i < data->members->count; ++i)
    if (data->members->names[i] && std::strcmp(data->members->names[i], name) == 0)
    {
      // Points at the record's copy, not at the event's text, which need not outlast this call.
      data->currentName = data->members->names[i];
      data->previous    = data->current;
      data->current     = data->members->groups[i];
      return data->current != data->previous;
    }
  return false;
}

void NCOPTIM_output_ud_path_events(const NCGEOM_orient* group, int parameter, RING_node_s* node)
{
  tag_t path = NULL_TAG;
  if (!group || !group->HasIndex(parameter) || !group->ask_eid_value(parameter, &path) ||
      path == NULL_TAG)
    return;
  auto* entity = dynamic_cast<PATH_entity*>(TAG_ask_pointer_of_tag(path));
  for (PATH_event* event : entity ? entity->ask_events() : std::vector<PATH_event*>())
  {
    CEVENT_post_s cevent;
    if (PATH_entity_event_to_cevent(event, nullptr, &cevent))
      MF_output_event(&cevent, node->next);
  }
}

void NCOPTIM_output_fixture_offset(NCOPTIM_multimcs_data_s* data, RING_node_s* node)
{
  MOM_POST* mom    = data->mom;
  tag_t     ownNow = NULL_TAG, mainNow = NULL_TAG, ownBefore = NULL_TAG, mainBefore = NULL_TAG;
  int       specialNow = 0, specialBefore = 0;
  if (data->current &&
      !MOM_POST_ask_csys_data(data->current, mom, &ownNow, &specialNow, &mainNow, false))
    return;
  if (data->previous &&
      !MOM_POST_ask_csys_data(data->previous, mom, &ownBefore, &specialBefore, &mainBefore, false))
    return;
  // Two different groups can share their coordinate systems; then no event is due.
  if (ownNow == ownBefore && mainNow == mainBefore)
    return;
  // The variable and the MCE tags are set before "set_csys" goes out, so its handler meets the new
  // values.
  if (data->current)
    mom->set_int("fixture_offset_value", data->current->ask_int_value(kParamFixtureOffset));
  MCE_data_s* mce = mom->ask_mce();
  const tag_t up  = data->current ? MOM_POST_ask_parent_csys_tag(data->current) : NULL_TAG;
  mce->ownMcs     = ownNow;
  mce->mainMcs    = mainNow;
  mce->parentMcs  = up != NULL_TAG ? up : ownNow;
  MOM_post_output_cevent("set_csys", node);
}

int NCOPTIM_multimcs_filter(CEVENT_t* event, RING_node_s* node)
{
  NCOPTIM_multimcs_data_s* data = dataOf(node);
  if (data && NCOPTIM_multimcs_is_mcs_change(data, event))
  {
    // The old group's end events must precede the new group's start events, and both precede the
    // new MCS. At the first marker previous is null and gives no events.
    NCOPTIM_output_ud_path_events(data->previous, 122, node);
    NCOPTIM_output_ud_path_events(data->current, 121, node);
    takeMcs(data);
    NCOPTIM_output_fixture_offset(data, node);
  }
  else if (data && event && static_cast<CEVENT_post_s*>(event)->type == kEventEndOfPath)
    NCOPTIM_output_ud_path_events(data->current, 122, node);
  // For event 413 the last group's end events have just gone out above, as no later marker would
  // release them.
  return MF_output_event(event, node->next);
}
