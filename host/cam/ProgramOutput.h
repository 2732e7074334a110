#pragma once
// The NC program of a setup: its program view walked in program order and each entry's path fed,
// event by event, through a chain of motion filters (cam/MotionFilter.h) into a running
// postprocessor (cam/Post.h), between the handler's "start_of_program" and "end_of_program".
//
// An operation is output by the host's own chain: start, pre and post path (its from, return and
// go-home points), map to its MCS, event generator; each motion with the feed of its motion type
// from the operation's feed table. A program-order group (a group the machining-features library
// says is one) is output as one unit by the library's output of groups, registered with
// CAM_set_group_output_services; its members are not output on their own. Until the library
// registers, a program-order group cannot be told from a program group and its members are
// output one by one. The machine-control data of the run carry over from one entry to the next.
//
// An error raised on the way ends the run: the chain of the entry is deleted and the error goes
// on to the caller, who closes the postprocessor without success (no output file).

#include "cam/PostData.h"

struct RING_header_s;
class MOM_POST;
class PARAM;
class SETUP;

struct CAM_group_output_services_s
{
  bool (*isGroup)(const PARAM* object) = nullptr;
  // Sets the postprocessor's variables of the group and builds its chain into *ring (left null
  // when the group outputs nothing).
  void (*initGenerateProgram)(PARAM* group, MOM_POST* mom, TASK_tl_chng_stat_t toolChange,
                              MCE_tool_use_s* toolUse, bool first, bool second,
                              SETUP_opr_env_data_t* env, RING_header_s** ring,
                              PROGRESS_s** progress)    = nullptr;
  void (*outputPath)(PARAM* group, RING_header_s* ring) = nullptr;
  // The group's own listing of its postprocessed path into file (instruction 0: a new file).
  void (*listPath)(PARAM* group, int instruction, const char* file) = nullptr;
};
void CAM_set_group_output_services(const CAM_group_output_services_s&);
const CAM_group_output_services_s& CAM_ask_group_output_services();

struct CAM_program_output_s
{
  int operations = 0; // output on their own
  int groups     = 0; // program-order groups output as one unit
};

// Part units (from the work part) and output units (the definition data's "IN" or "MM", else the
// part's) into the machine-control data, with the unit factor between them and the postprocessor's
// variables part_unit (182) and output_unit.
void CAM_set_output_units(MOM_POST* mom, tag_t part);

// The program of the setup into the running postprocessor. Raises what the chain raises.
CAM_program_output_s CAM_output_program(SETUP* setup, MOM_POST* mom);
