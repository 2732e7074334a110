/*
 * Walks a setup's program view depth first and turns each entry's tool path into events pushed
 * through a filter chain into the postprocessor. Operations get a chain built here, while
 * program-order groups go through function pointers registered from outside. The postprocessor's
 * machine-control block and one tool-use record are shared by the whole walk, so each operation
 * rewrites the MCS and the tool names before its chain is built. A chain lives for one entry and
 * is deleted whether its output succeeds or raises.
 */
#include "cam/ProgramOutput.h"

#include "cam/Cutter.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Post.h"
#include "cam/PostFilter.h"
#include "cam/Setup.h"
#include "part/Csystem.h"
#include "part/Part.h"
#include "sys/Ring.h"

#include <cstring>

namespace
{
CAM_group_output_services_s& services()
{
  static CAM_group_output_services_s registered;
  return registered;
}

// mcs holds the origin in elements 0 to 2 and the matrix in 3 to 11; without a coordinate system
// that is a zero origin and the identity. previousMcs gets the same values.
void readMcs(MCE_data_s* mce, tag_t csys)
{
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
  if (csys != NULL_TAG)
    CSYS_ask_matrix_and_origin(csys, matrix, origin);
  std::memcpy(mce->mcs, origin, sizeof origin);
  std::memcpy(mce->mcs + 3, matrix, sizeof matrix);
  std::memcpy(mce->previousMcs, mce->mcs, sizeof mce->mcs);
}

bool pointOf(const PARAM* operation, int index, std::array<double, 3>& point)
{
  tag_t tag = NULL_TAG;
  if (!operation->ask_eid_value(index, &tag) || tag == NULL_TAG)
    return false;
  double xyz[3];
  if (!ES_ask_coordinates_of_point(tag, xyz))
    return false;
  point = {xyz[0], xyz[1], xyz[2]};
  return true;
}

// The operation's own from, return and go-home points: a from or return point when its status is
// on and its point is given, the go-home point of mode 1 (its point) or 4 (the machine zero).
struct Points
{
  CEVENT_post_s from, back, gohome;
  bool          hasFrom = false, hasBack = false, hasGohome = false;
};

// Needs mce->mcs filled by readMcs first: elements 9 to 11, the last three of the matrix, become
// the tool axis of the from and return points, (0, 0, 1) for the identity.
Points pointsOf(const OPR* operation, const MCE_data_s* mce)
{
  Points points;
  points.from = points.back = MF_make_cevent(100);
  points.gohome             = MF_make_cevent(406);
  const std::array<double, 3> z{mce->mcs[9], mce->mcs[10], mce->mcs[11]};
  if (operation->ask_int_value(27) == 1 && pointOf(operation, 1205, points.from.motion.end))
  {
    points.hasFrom              = true;
    points.from.motion.toolAxis = z;
    points.from.motionType      = 12;
    OPR_ask_feed_from_table(operation, 12, 0, &points.from.feed);
  }
  if (operation->ask_int_value(32) == 1 && pointOf(operation, 1204, points.back.motion.end))
  {
    points.hasBack              = true;
    points.back.motion.toolAxis = z;
    points.back.motionType      = 9;
    OPR_ask_feed_from_table(operation, 9, 0, &points.back.feed);
  }
  const int mode = operation->ask_int_value(34);
  // Mode 4 needs no point, so pointGiven stays as MF_make_cevent left it.
  if (mode == 4)
    points.hasGohome = true;
  else if (mode == 1 && pointOf(operation, 1206, points.gohome.motion.end))
  {
    points.hasGohome              = true;
    points.gohome.pointGiven      = 1;
    points.gohome.usePreviousAxis = 1;
  }
  return points;
}

void outputOperation(OPR* operation, MOM_POST* mom, MCE_tool_use_s* toolUse)
{
  MCE_data_s* mce = mom->ask_mce();
  tag_t       own = NULL_TAG, main = NULL_TAG;
  int         special = 0;
  if (MOM_POST_ask_csys_data(operation, mom, &own, &special, &main, true))
  {
    mce->ownMcs  = own;
    mce->mainMcs = main;
  }
  // A special output of 1 selects the main MCS. With no MCS group both tags are still NULL_TAG and
  // readMcs uses the identity.
  readMcs(mce, special == 1 ? main : own);
  mom->set_string("group_name", "");
  mom->set_string("operation_name", operation->ask_name().utf8());
  const CUTTER* tool = operation->ask_cutter();
  MOM_copy_text(mce->toolName, tool ? tool->ask_name().utf8() : "");
  MOM_copy_text(mce->toolTypeName, tool ? tool->ClassName() : "");
  mom->set_var(286, mce->toolName);
  mom->set_var(317, mce->toolTypeName);
  mom->set_var(310, tool ? 1 : 0);

  RING_header_s* ring = MF_create_mf_list();
  try
  {
    const Points points = pointsOf(operation, mce);
    int          result = 0;
    PATH_add_start_filter(ring, 1, mom, nullptr, false, false, false);
    MF_add_pre_and_post_path(operation, ring, 1, nullptr, nullptr,
                             points.hasFrom ? &points.from : nullptr,
                             points.hasBack ? &points.back : nullptr,
                             points.hasGohome ? &points.gohome : nullptr, true, &result);
    MF_add_map_to_mcs(ring, 1, mce->mcs, mom);
    PATH_add_event_generator(ring, 1, 1, mom, toolUse, nullptr, operation, false);
    if (mom->ask_def_data()->clsfOutput)
      MF_add_write_to_clsf(ring, 1, nullptr, mce->toolTolerance, mce, 0, mom, 0);
    MF_output_start_path(ring);
    // An operation without a tool path still sends the start and the end of a path.
    for (PATH_event* event : OPR_ask_tool_path(operation)
                                 ? OPR_ask_tool_path(operation)->ask_events()
                                 : std::vector<PATH_event*>())
    {
      FEED_content_s feed{};
      const auto*    motion = dynamic_cast<const PATH_motion*>(event);
      // Only motions have a feed to look up; other events pass null. An event that
      // PATH_entity_event_to_cevent turns down is left out.
      if (motion)
        OPR_ask_feed_from_table(operation, motion->ask_motion_type(), motion->ask_record().kind,
                                &feed);
      CEVENT_post_s cevent;
      if (PATH_entity_event_to_cevent(event, motion ? &feed : nullptr, &cevent))
        MF_output_event(&cevent, ring->first);
    }
    MF_output_end_path(ring);
  }
  catch (...)
  {
    // The chain is a raw pointer that nothing else here frees, so it must go before the error
    // travels on.
    MF_delete_mf_list(ring);
    throw;
  }
  MF_delete_mf_list(ring);
}

void outputGroup(PARAM* group, MOM_POST* mom, MCE_tool_use_s* toolUse)
{
  RING_header_s* ring = nullptr;
  services().initGenerateProgram(group, mom, 1, toolUse, false, false, nullptr, &ring, nullptr);
  if (!ring)
    return;
  try
  {
    services().outputPath(group, ring);
    MF_output_end_path(ring);
  }
  catch (...)
  {
    MF_delete_mf_list(ring);
    throw;
  }
  MF_delete_mf_list(ring);
}

// The group service is asked before the casts, since a program-order group that is also an NCGRP
// would otherwise be walked into and its members output singly. It is used only when all three
// functions needed are registered. The entry none is skipped at each level.
void walk(NCGRP* program, const NCGRP* none, MOM_POST* mom, MCE_tool_use_s* toolUse,
          CAM_program_output_s& result)
{
  const CAM_group_output_services_s& s = services();
  for (PARAM* member : program->ask_member_list())
  {
    if (member == none)
      continue;
    if (s.isGroup && s.initGenerateProgram && s.outputPath && s.isGroup(member))
    {
      outputGroup(member, mom, toolUse);
      ++result.groups;
    }
    else if (auto* operation = dynamic_cast<OPR*>(member))
    {
      outputOperation(operation, mom, toolUse);
      ++result.operations;
    }
    else if (auto* group = dynamic_cast<NCGRP*>(member))
      walk(group, none, mom, toolUse, result);
  }
}
} // namespace

void CAM_set_group_output_services(const CAM_group_output_services_s& s)
{
  services() = s;
}

const CAM_group_output_services_s& CAM_ask_group_output_services()
{
  return services();
}

// Feed units follow the part, not the output. An inch part with a definition in "MM" gets part
// units IN, output units MM, feed IPM and factor 25.4; a millimetre part with "IN" gets 1/25.4. A
// null part counts as millimetres.
void CAM_set_output_units(MOM_POST* mom, tag_t part)
{
  MCE_data_s*       mce   = mom->ask_mce();
  const bool        inch  = part != NULL_TAG && PART_ask_units(part) == PART_inches;
  const char*       units = inch ? "IN" : "MM";
  const std::string def   = mom->ask_def_data()->units;
  MOM_copy_text(mce->partUnits, units);
  MOM_copy_text(mce->outputUnits, def == "IN" || def == "MM" ? def.c_str() : units);
  MOM_copy_text(mce->feedUnits, inch ? "IPM" : "MMPM");
  MOM_copy_text(mce->feedRateUnits, inch ? "IPM" : "MMPM");
  const std::string out = mce->outputUnits;
  mce->unitFactor       = out == "MM" && inch ? 25.4 : out == "IN" && !inch ? 1.0 / 25.4 : 1.0;
  mom->set_var(182, units);
  mom->set_string("output_unit", mce->outputUnits);
}

CAM_program_output_s CAM_output_program(SETUP* setup, MOM_POST* mom)
{
  CAM_program_output_s result;
  MCE_tool_use_s       toolUse{};
  mom->raise_event("start_of_program");
  // Without a setup or a root nothing is walked, yet both program events are raised and the counts
  // stay 0.
  if (auto* root = setup ? setup->ask_root(SETUP_program_view) : nullptr)
    walk(root, setup->ask_task_null(), mom, &toolUse, result);
  mom->raise_event("end_of_program");
  return result;
}
