#pragma once
// Postprocessor output of a program-order group.
//
// A program-order group is output as one unit: its members' combined path is fed, event by
// event, through one chain of the host's motion filters that ends in the postprocessor. These
// module functions, called by the host's program output (and by the group's own listing), set
// the postprocessor's variables for the group (its name, members, operation type, machine mode,
// tool and MCS), build that chain with the group's from, return and go-home events and its
// multi-MCS filter, and feed the path with each member's feeds. They decide nothing about the
// order of the members: that is the group's.
//
// Ownership. The ring made by NCOPTIM_init_generate_program is the caller's: it feeds it
// (NCOPTIM_output_path) and deletes it (MF_delete_mf_list); the member record of the multi-MCS
// filter and the filters' data live in the ring's pool and go with it. The machine-control data
// of the postprocessor carry over from one group or operation to the next, which is how a change
// of machine mode is seen.
//
// Failure. An error while the chain is built is raised again as the host's severe error (source
// "ncoptim", line 1199) after the ring was deleted and the caller's ring pointer set to null; a
// listing that fails closes its postprocessor without output and raises the error again.

#include "cam/PostData.h"
#include "cam/PostFilter.h"

struct CMEM_pool_s;
struct RING_header_s;
class CUTTER;
class MOM_POST;
class NCGEOM_orient;
class OPR;
class PATH_event;
struct NCOPTIM_multimcs_members_s;

namespace Vorn
{
class NCOPTIM;
}

// The machine mode of a machine type: "UNDEFINED", "MILL", "TURN", "MILL", "WEDM", "TURN",
// "LASER" for 0 to 6; "UNDEFINED" for any other (also a negative type).
const char* NCOPTIM_ask_machine_mode(int machineType);

void NCOPTIM_init_generate_program(Vorn::NCOPTIM* group, MOM_POST* mom,
                                   TASK_tl_chng_stat_t toolChange, MCE_tool_use_s* toolUse,
                                   bool first, bool second, SETUP_opr_env_data_t* env,
                                   RING_header_s** ring, PROGRESS_s** progress);
void NCOPTIM_output_path(Vorn::NCOPTIM* group, RING_header_s* ring);
void NCOPTIM_output_path(Vorn::NCOPTIM* group, RING_header_s* ring,
                         Vorn::Cam::ILoopInterruptor* interruptor);
void NCOPTIM_output_path_event(Vorn::NCOPTIM* group, PATH_event* event, RING_header_s* ring);
bool NCOPTIM_ask_event_feed(Vorn::NCOPTIM* group, OPR* operation, PATH_event* event,
                            FEED_content_s* feed);
void NCOPTIM_ask_cevent_lists_of_ud_paths(CMEM_pool_s* pool, Vorn::NCOPTIM* group,
                                          RING_header_s** start, RING_header_s** end);
CEVENT_post_s* NCOPTIM_get_from_point(Vorn::NCOPTIM* group, OPR* operation, CEVENT_post_s* event);
CEVENT_post_s* NCOPTIM_get_return_point(Vorn::NCOPTIM* group, OPR* operation, CEVENT_post_s* event);
CEVENT_post_s* NCOPTIM_get_gohome_point(Vorn::NCOPTIM* group, OPR* operation, CEVENT_post_s* event);
// Lists the group's postprocessed output into file with the session's postprocessor (instruction
// 0 removes an older file first); the body of the group's list_path.
void NCOPTIM_list_path(Vorn::NCOPTIM* group, int instruction, const char* file);

// Helpers of the output, exported with it.
void NCOPTIM_ask_tool_tolerance_data(OPR* first, CUTTER* tool, double factor, double data[5]);
void NCOPTIM_set_tool_parameter_flags(CUTTER* tool, MOM_POST* mom);
bool NCOPTIM_is_tpb_simulation(MOM_POST* mom);
bool NCOPTIM_is_pattern_output(const SETUP_opr_env_data_t* env);
// The orientation (MCS) group above the operation in the geometry view; null when none before the
// geometry root.
NCGEOM_orient* NCOPTIM_ask_operation_mcs_group(const OPR* operation);
// The member record of the multi-MCS filter from the group's generation snapshot, in the pool.
NCOPTIM_multimcs_members_s* NCOPTIM_ask_multimcs_members(Vorn::NCOPTIM* group, MOM_POST* mom,
                                                         CMEM_pool_s* pool);
