/*
 * Turns a program-order group's combined path into postprocessor or CLSF output through a ring of
 * filters. NCOPTIM_init_generate_program creates the ring, and buildChain sets the postprocessor
 * variables and MCE data before adding the filters in the order events are to meet them.
 * NCOPTIM_output_path then converts the stored path events and sends them in at the ring's first
 * node. Ending the path and deleting the ring is left to the caller; NCOPTIM_list_path shows the
 * complete sequence with a postprocessor of its own. The group's first member supplies the machine
 * type, MCS and initial feeds, since the group itself is not an operation.
 */
#include "optimisation/output/ncoptim_output.h"

#include "optimisation/NCOPTIM.h"
#include "optimisation/output/ncoptim_multimcs.h"

#include "cam/CamSession.h"
#include "cam/Cutter.h"
#include "cam/LatheWedmClasses.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Post.h"
#include "cam/ProgramOutput.h"
#include "cam/Setup.h"
#include "cam/ToolPath.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Dirr.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Log.h"
#include "sys/Memory.h"
#include "sys/Ring.h"

#include <strings.h>

#include <array>
#include <cstring>
#include <new>
#include <string>

namespace
{
constexpr int kParamSuppressed = 116;

template <class T> T* poolNew(CMEM_pool_s* pool)
{
  // The braces value-initialise the object, so plain fields start at zero. Nothing here runs a
  // destructor later; the memory goes with the pool.
  return new (CMEM_private_alloc_in_pool(pool, sizeof(T))) T{};
}

OPR* firstMember(const Vorn::NCOPTIM* group)
{
  return group ? group->ask_next_opr(nullptr) : nullptr;
}

// A switch of the group that is off when its status is 2 and on only when it reads 1.
bool isOn(const PARAM* object, int index)
{
  return object->ask_param_status(index) != 2 && object->ask_int_value(index) == 1;
}

tag_t tagOf(const PARAM* object, int index)
{
  tag_t tag = NULL_TAG;
  return object->ask_eid_value(index, &tag) ? tag : NULL_TAG;
}

// Origin and rows of the operation's MCS (the MCS group's coordinate system); the part's frame
// when it has none.
void mcsOf(const OPR* operation, double mcs[12])
{
  // Layout of every 12-element MCS here: the origin in 0 to 2, then the X, Y and Z axes as rows of
  // three. It is set first so that a missing group or coordinate system leaves a usable frame.
  static constexpr double kFrame[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(mcs, kFrame, sizeof kFrame);
  const NCGEOM_orient* group = NCOPTIM_ask_operation_mcs_group(operation);
  const tag_t          csys  = group ? tagOf(group, 59) : NULL_TAG;
  if (csys != NULL_TAG)
    CSYS_ask_matrix_and_origin(csys, mcs + 3, mcs);
}

std::array<double, 3> mcsZ(const OPR* operation)
{
  double mcs[12];
  mcsOf(operation, mcs);
  // Elements 9 to 11 are the third row, the Z axis.
  return {mcs[9], mcs[10], mcs[11]};
}

bool pointOf(const PARAM* object, int index, std::array<double, 3>& point)
{
  double xyz[3];
  // The caller's point is written only on success.
  if (!ES_ask_coordinates_of_point(tagOf(object, index), xyz))
    return false;
  point = {xyz[0], xyz[1], xyz[2]};
  return true;
}

bool directionOf(const PARAM* object, int index, std::array<double, 3>& axis)
{
  const tag_t direction = tagOf(object, index);
  // On failure the caller's axis stays as it was, which lets callers preset a default before
  // asking.
  if (direction == NULL_TAG || !TAG_ask_pointer_of_tag(direction))
    return false;
  const Vorn::Math::Vector3 v = DIRR_ask_direction(direction);
  axis                        = {v.X(), v.Y(), v.Z()};
  return true;
}

std::string memberNames(const Vorn::NCOPTIM* group)
{
  std::string names;
  // Suppressed members are left out: A, a suppressed B and C give "A C". The loop below cuts the
  // blank that follows the last name.
  for (OPR* member = group->ask_next_opr(nullptr); member; member = group->ask_next_opr(member))
    if (!member->ask_logical_value(kParamSuppressed))
      names += member->ask_name().str() + " ";
  while (!names.empty() && names.back() == ' ')
    names.pop_back();
  return names;
}

void setMachineMode(MCE_data_s* mce, int machineType)
{
  // The old mode has to be saved before it is overwritten; buildChain compares the two to decide
  // whether "machine_mode" is raised.
  MOM_copy_text(mce->previousMachineMode, mce->machineMode);
  MOM_copy_text(mce->machineMode, NCOPTIM_ask_machine_mode(machineType));
  mce->millMode = machineType == 1;
  mce->turnMode = machineType == 2 || machineType == 5;
  mce->wedmMode = machineType == 4;
}

void outputTool(Vorn::NCOPTIM* group, CUTTER* tool, MOM_POST* mom, MCE_data_s* mce,
                const MOM_POST_def_data_s* def, TASK_tl_chng_stat_t toolChange, int machineType)
{
  if (!tool)
  {
    // The absence of a tool is reported whatever the tool-change status is, and -1 stands for no
    // turret.
    mom->set_var(310, 0);
    mce->turret = -1;
    return;
  }
  // Without a tool change the tool variables keep their values and, above all, the change time is
  // not added to the total again.
  if (toolChange == 0)
    return;
  NCOPTIM_set_tool_parameter_flags(tool, mom);
  CUTTER_add_vars(tool, mom);
  mom->set_var(310, 1);
  MOM_copy_text(mce->toolName, tool->ask_name().utf8());
  mom->set_var(286, mce->toolName);
  MOM_copy_text(mce->toolTypeName, PARAM_ask_name_of_type(tool).utf8());
  mom->set_var(317, mce->toolTypeName);
  int turret = -1;
  // A turret number is taken only for machine type 5, when parameter 1045 is not switched off and
  // can be read; in the other cases it is -1.
  mce->turret =
      machineType == 5 && tool->ask_param_status(1045) != 2 && tool->ask_int_value(1045, &turret)
          ? turret
          : -1;
  mce->toolChangeTime = def->toolChangeTime;
  // The total accumulates over calls that share this MCE block, while toolChangeTime holds just
  // the latest change.
  mce->toolChangeTotal += def->toolChangeTime;
  mom->set_var(77, mce->toolChangeTime);
  mom->set_var(124, mce->toolChangeTotal);
  (void)group;
}

// The machine's MCS of the first member (own, or main for special output) and its tags.
void takeMcs(OPR* first, MOM_POST* mom, MCE_data_s* mce, const MOM_POST_def_data_s* def)
{
  // Postprocessor output always asks for the inherited MCS; CLSF output does so only when the
  // variable is on. The main MCS below follows the same pattern, but additionally needs special to
  // be 1.
  const bool inherited =
      !def->clsfOutput || MOM_POST_determine_ON_OFF(mom, "sys_use_inherited_mcs");
  tag_t own = NULL_TAG, main = NULL_TAG;
  int   special = 0;
  MOM_POST_ask_csys_data(first, mom, &own, &special, &main, inherited);
  mce->ownMcs  = own;
  mce->mainMcs = main;
  tag_t used   = own;
  if (special == 1 && (!def->clsfOutput || MOM_POST_determine_ON_OFF(mom, "sys_use_main_mcs")))
    used = main;
  static constexpr double kFrame[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(mce->mcs, kFrame, sizeof kFrame);
  if (used != NULL_TAG)
    CSYS_ask_matrix_and_origin(used, mce->mcs + 3, mce->mcs);
  // Output starts with previous and current MCS equal, so the first operation does not look like a
  // change.
  std::memcpy(mce->previousMcs, mce->mcs, sizeof mce->mcs);
}

// 4 x 4 of an MCS (axes as columns, origin last) and of a 3 x 4 transform.
void toMatrix4(const double mcs[12], double m[16])
{
  for (int r = 0; r < 3; ++r)
  {
    // Transposes rows into columns: the Z axis in mcs[9], mcs[10], mcs[11] lands in m[2], m[6],
    // m[10], and the origin in m[3], m[7], m[11].
    for (int c = 0; c < 3; ++c)
      m[4 * r + c] = mcs[3 + 3 * c + r];
    m[4 * r + 3] = mcs[r];
  }
  m[12] = m[13] = m[14] = 0.0;
  m[15]                 = 1.0;
}
void transform4(const double t[12], double m[16])
{
  // The 3 x 4 input is stored by rows, so it fills the first three rows directly and only the last
  // row is missing.
  std::memcpy(m, t, 12 * sizeof(double));
  m[12] = m[13] = m[14] = 0.0;
  m[15]                 = 1.0;
}

// The MCS moved by the environment's transform, written to "msys_origin" and "msys_matrix".
void patternMcs(MOM_POST* mom, MCE_data_s* mce, const SETUP_opr_env_data_t* env)
{
  double m[16], t[16];
  toMatrix4(mce->mcs, m);
  transform4(env->transform, t);
  // The product replaces m. Only the two variables receive the moved MCS; mce->mcs stays unmoved
  // for the filters set up later.
  MTX4_multiply(t, m, m);
  double origin[3], matrix[9];
  for (int r = 0; r < 3; ++r)
  {
    origin[r] = m[4 * r + 3];
    // Back from columns to rows, the reverse of toMatrix4.
    for (int c = 0; c < 3; ++c)
      matrix[3 * c + r] = m[4 * r + c];
  }
  mom->set_doubles("msys_origin", origin, 3);
  mom->set_doubles("msys_matrix", matrix, 9);
}

void patternVariables(MOM_POST* mom, const MCE_data_s* mce, const SETUP_opr_env_data_t* env)
{
  double matrix[12], origin[3];
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
      matrix[3 * r + c] = env->transform[4 * r + c];
    // The shift is the fourth column of the transform and is brought to output units: with a
    // factor of 25.4, a shift of 2 becomes 50.8. The rotation has no unit and is copied as it is.
    origin[r] = env->transform[4 * r + 3] * mce->unitFactor;
  }
  // The variables take 12 values, of which the rotation fills nine; the rest must not stay
  // uninitialised.
  matrix[9] = matrix[10] = matrix[11] = 0.0;
  // The source variables are written only while the first counter is 0, so later instances keep
  // them as their reference.
  if (mce->patternCounters[0] == 0)
  {
    mom->set_doubles("pattern_source_csys_matrix", matrix, 12);
    mom->set_doubles("pattern_source_csys_origin", origin, 3);
  }
  mom->set_doubles("pattern_csys_matrix", matrix, 12);
  mom->set_doubles("pattern_csys_origin", origin, 3);
  mom->set_doubles("pattern_instance_csys_matrix", matrix, 12);
}

void buildChain(Vorn::NCOPTIM* group, OPR* first, MOM_POST* mom, TASK_tl_chng_stat_t toolChange,
                MCE_tool_use_s* toolUse, bool firstFlag, bool secondFlag, SETUP_opr_env_data_t* env,
                RING_header_s* ring, PROGRESS_s** progress)
{
  // The order matters throughout: variables and MCE data come first because handlers and filters
  // read them, then the filters in the sequence events pass through them, and the start of the
  // path last. The three events come from the ring's pool so that pointers handed to the chain
  // stay valid after this function returns.
  CMEM_pool_s*               pool   = MF_ask_pool(ring);
  CEVENT_post_s*             from   = poolNew<CEVENT_post_s>(pool);
  CEVENT_post_s*             back   = poolNew<CEVENT_post_s>(pool);
  CEVENT_post_s*             gohome = poolNew<CEVENT_post_s>(pool);
  MCE_data_s*                mce    = mom->ask_mce();
  const MOM_POST_def_data_s* def    = mom->ask_def_data();
  mce->groupOutput                  = 1;
  mce->millMode                     = 0;

  mom->set_var(185, group->ask_name().utf8());
  mom->set_string("optimized_group_operation_name_list", memberNames(group).c_str());

  const int type     = OPR_ask_type(first);
  mce->operationType = type;
  mom->set_var(163, type);
  mom->set_int("operation_type_enum", type);

  const int machineType = OPR_ask_machine_type(first);
  setMachineMode(mce, machineType);

  // A null result, from no tool or one that is not a CUTTER, takes the no-tool branch of
  // outputTool.
  CUTTER* tool = dynamic_cast<CUTTER*>(group->ask_tool_used());
  outputTool(group, tool, mom, mce, def, toolChange, machineType);
  if (OPR_IsAdditive(first))
    mom->set_string("tool_path_type", "variable_axis");
  OPR_generate_head_mom(tool, mom);
  OPR_set_tool_parameters(group, mom, toolUse, toolChange, true);

  // Works on the pair that setMachineMode has just stored; upper and lower case count as equal.
  // Going from "MILL" to "TURN" sets variable 192 to "MILL" and raises the event.
  if (strcasecmp(mce->machineMode, mce->previousMachineMode) != 0)
  {
    mom->set_var(192, mce->previousMachineMode);
    mom->raise_event("machine_mode");
    std::string handler;
    // The handler of "machine_mode" may ask for another event handler through this variable. It is
    // unset after loading, so that the next mode change does not load the same one again.
    if (mom->ask_string("load_event_handler", &handler))
    {
      mom->source_event_handler(handler);
      MOM_POST_reload_kinematics(mom);
      mom->unset_var("load_event_handler");
    }
  }
  mce->headPending = 0;
  NCOPTIM_ask_tool_tolerance_data(first, tool, mce->unitFactor, mce->toolTolerance);

  // Must run before patternMcs, which starts from mce->mcs, and before the filters that are given
  // this array.
  takeMcs(first, mom, mce, def);
  const bool patterning =
      Toggles::MfgCore::ProcessPatterning::IsEnabled() && NCOPTIM_is_pattern_output(env);
  // Chooses between two ways to output a pattern: with instances the MCS variables are moved and
  // the path stays, otherwise a transform filter further down moves the path itself.
  const bool instances = first->ask_logical_value(8332) && !NCOPTIM_is_tpb_simulation(mom);
  if (patterning && instances)
    patternMcs(mom, mce, env);
  mom->set_var(333, CP_ask_force_load_and_turret_tool());

  PATH_add_start_filter(ring, 1, mom, env, firstFlag, secondFlag, false);
  // Both lists stay null when the group has no user-defined path for that end, and are passed on
  // like that.
  RING_header_s *startEvents = nullptr, *endEvents = nullptr;
  NCOPTIM_ask_cevent_lists_of_ud_paths(pool, group, &startEvents, &endEvents);
  MF_add_path_tag(ring, 1);
  // With the solution switch on, the from, return and go-home points and the user-defined events
  // are not added here.
  if (!mce->solutionSwitch)
  {
    // Each of the three is either the pool event, now filled, or null when the group does not ask
    // for that point.
    const CEVENT_post_s* home   = NCOPTIM_get_gohome_point(group, first, gohome);
    const CEVENT_post_s* ret    = NCOPTIM_get_return_point(group, first, back);
    const CEVENT_post_s* frm    = NCOPTIM_get_from_point(group, first, from);
    int                  result = 0;
    MF_add_pre_and_post_path(first, ring, 1, startEvents, endEvents, frm, ret, home,
                             machineType != 5, &result);
  }
  MF_add_mce_cutcom(ring, 1, startEvents);
  FEED_content_s feed{};
  OPR_ask_feed_from_table(first, 1, 0, &feed);
  PATH_add_convert_mce_gotos(ring, 1, startEvents, endEvents, &feed, mce->mcs + 3, 0, 1.0);
  // Asking for the members has a side effect: it sets the own, main and parent MCS tags in the MCE
  // data from the first member's group, over those takeMcs stored.
  NCOPTIM_add_multimcs_filter(ring, 1, mom, NCOPTIM_ask_multimcs_members(group, mom, pool));
  PATH_add_end_filter(ring, 1, mom, env);
  if (patterning)
  {
    if (mce->patternCounters[0] != mce->patternCounters[1])
      patternVariables(mom, mce, env);
    if (!instances && PATH_get_transform_flag(env))
      MF_add_transform_path(ring, env->transform);
  }
  // Is given the same mce->mcs array that the multi-MCS filter rewrites at a change of group, and
  // is added after that filter.
  MF_add_map_to_mcs(ring, 1, mce->mcs, mom);
  PATH_add_rdahed_css_dia(ring, 1, first, mom, toolUse, toolChange);
  if (type == 3000 || type == 600)
    Vorn::Cam::CannedCycleOutputPreProcess(ring, group, mom);
  // Arc combination, look-ahead and progress serve the postprocessor only; CLSF output gets its
  // own writer at the end of the chain instead.
  if (!def->clsfOutput)
  {
    PATH_add_combine_arcs(ring, 1, mom, mce, first);
    PATH_add_rdahed_nxt_mot(ring, def->lookAhead, mom, first);
    if (progress && *progress)
      MF_add_filter(ring, new Vorn::Cam::MomProgressFtor(*progress, mom));
    if (mce->solutionSwitch)
      MF_add_filter(ring, new Vorn::Cam::MomSwitchSolutionFtor(mom));
  }
  if (env && env->transformFlag)
    MF_add_transform_path(ring, env->transform);
  int settings[8];
  OPR_ask_output_settings(first, settings);
  PATH_add_event_generator(ring, 1, toolChange, mom, toolUse, settings, first, false);
  const int places = CP_ask_clsf_decimal_place();
  // Only 0 to 6 places are taken as given: 3 stays 3, while -1 or 9 becomes 7.
  mom->set_var(31, places >= 0 && places <= 6 ? places : 7);
  if (def->clsfOutput)
  {
    const int contact = group->is_output_contact();
    MF_add_write_to_clsf(ring, 1, settings, mce->toolTolerance, mce, type, mom,
                         contact == 1   ? 1
                         : contact == 2 ? 2
                                        : 0);
  }
  // Sent only when the chain is complete, so the start of the path meets all the filters added
  // above.
  MF_output_start_path(ring);
}
} // namespace

const char* NCOPTIM_ask_machine_mode(int machineType)
{
  // Indexed by machine type: 1 and 3 share "MILL", 2 and 5 share "TURN". The bound of 8 below must
  // follow the table's length.
  static const char* const kModes[] = {"UNDEFINED", "MILL", "TURN",  "MILL",
                                       "WEDM",      "TURN", "LASER", "UNDEFINED"};
  // A machine type outside the table (a damaged operation gives a negative one) has no mode.
  return machineType >= 0 && machineType < 8 ? kModes[machineType] : "UNDEFINED";
}

void NCOPTIM_init_generate_program(Vorn::NCOPTIM* group, MOM_POST* mom,
                                   TASK_tl_chng_stat_t toolChange, MCE_tool_use_s* toolUse,
                                   bool first, bool second, SETUP_opr_env_data_t* env,
                                   RING_header_s** ring, PROGRESS_s** progress)
{
  OPR* member = firstMember(group);
  // On this return *ring is not written, so the caller has to preset it to null to tell whether a
  // ring was made.
  if (!group || !mom || !ring || !group->has_path() || !member)
    return;
  *ring = MF_create_mf_list();
  try
  {
    buildChain(group, member, mom, toolChange, toolUse, first, second, env, *ring, progress);
  }
  catch (...)
  {
    Vorn::Error::Exception error =
        Vorn::Error::Severe::Convert(std::current_exception(), "ncoptim", 1199);
    // A half-built ring is deleted here and the caller's pointer cleared, so that the caller does
    // not delete it a second time.
    MF_delete_mf_list(*ring);
    *ring = nullptr;
    error.Rethrow();
  }
}

void NCOPTIM_output_path(Vorn::NCOPTIM* group, RING_header_s* ring)
{
  NCOPTIM_output_path(group, ring, nullptr);
}

void NCOPTIM_output_path(Vorn::NCOPTIM* group, RING_header_s* ring,
                         Vorn::Cam::ILoopInterruptor* interruptor)
{
  // The operation whose feeds apply. It starts as the first member and moves on with each type 630
  // event that refers to an operation; an event of another object leaves it unchanged.
  OPR*         current = firstMember(group);
  PATH_entity* path    = group ? group->ask_path() : nullptr;
  if (!ring || !path || !current)
    return;
  for (PATH_event* event : path->ask_events())
  {
    CERR_raise_on_abort();
    if (interruptor && interruptor->IsInterrupted())
    {
      // An interruption ends the output with a plain return: events already sent stay sent, and
      // the caller gets no status.
      interruptor->Acknowledge();
      return;
    }
    FEED_content_s feed{};
    const bool     fed = NCOPTIM_ask_event_feed(group, current, event, &feed);
    CEVENT_post_s  cevent;
    // An event that cannot be converted is dropped without ending the path.
    if (!PATH_entity_event_to_cevent(event, fed ? &feed : nullptr, &cevent))
      continue;
    // The change takes effect from the next event on, because the feed of this one was looked up
    // above.
    if (cevent.type == 630)
      if (auto* operation = dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(cevent.object)))
        current = operation;
    // Entering at the first node sends the event through the whole chain.
    MF_output_event(&cevent, ring->first);
  }
}

void NCOPTIM_output_path_event(Vorn::NCOPTIM* group, PATH_event* event, RING_header_s* ring)
{
  OPR* first = firstMember(group);
  if (!group || !event || !ring || !group->ask_path() || !first)
    return;
  FEED_content_s feed{};
  // A single event has no history, so its feed comes from the first member, not from the operation
  // it may belong to in the path.
  const bool     fed = NCOPTIM_ask_event_feed(group, first, event, &feed);
  CEVENT_post_s  cevent;
  if (PATH_entity_event_to_cevent(event, fed ? &feed : nullptr, &cevent))
    MF_output_event(&cevent, ring->first);
}

bool NCOPTIM_ask_event_feed(Vorn::NCOPTIM* group, OPR* operation, PATH_event* event,
                            FEED_content_s* feed)
{
  if (!group || !group->ask_path() || !feed)
    return false;
  const auto* motion = dynamic_cast<const PATH_motion*>(event);
  // A null event or one that is not a motion also gives type 0. It clears the feed, whereas the
  // other failures leave it untouched. Past that test motion cannot be null.
  const int   type   = motion ? motion->ask_motion_type() : 0;
  if (type == 0)
  {
    *feed = FEED_content_s{};
    return false;
  }
  if (!operation)
    return false;
  return OPR_ask_feed_from_table(operation, type, motion->ask_record().kind, feed);
}

void NCOPTIM_ask_cevent_lists_of_ud_paths(CMEM_pool_s* pool, Vorn::NCOPTIM* group,
                                          RING_header_s** start, RING_header_s** end)
{
  if (!group)
    return;
  // Parameter 121 holds the start path and 122 the end path. A null out pointer is skipped, and
  // one without a list is not written, so callers initialise both.
  for (const auto& [index, out] : {std::pair<int, RING_header_s**>{121, start}, {122, end}})
    if (out)
      if (RING_header_s* events = PATH_ud_ask_cevent_list(tagOf(group, index), pool))
        *out = events;
}

CEVENT_post_s* NCOPTIM_get_from_point(Vorn::NCOPTIM* group, OPR* operation, CEVENT_post_s* event)
{
  // Null means that no FROM event is wanted. The event is written only after the point has been
  // found.
  if (!group || !operation || !event || !isOn(group, 27))
    return nullptr;
  std::array<double, 3> point{};
  if (!pointOf(group, 1205, point))
    return nullptr;
  *event                 = MF_make_cevent(100);
  event->motion.end      = point;
  // The MCS Z axis is set first as the default: directionOf leaves it in place when parameter 1215
  // gives no direction, and the note reports that.
  event->motion.toolAxis = mcsZ(operation);
  if (group->ask_int_value(29) == 1 && !directionOf(group, 1215, event->motion.toolAxis))
    ERROR_note("%s%44s%s", "The FROM tool axis vector not found.", "",
               "Default to MCS Z-axis.  Please respecify the FROM tool axis.");
  event->motionType = 12;
  OPR_ask_feed_from_table(operation, 12, 0, &event->feed);
  return event;
}

CEVENT_post_s* NCOPTIM_get_return_point(Vorn::NCOPTIM* group, OPR* operation, CEVENT_post_s* event)
{
  if (!group || !event || !isOn(group, 32))
    return nullptr;
  std::array<double, 3> point{};
  if (!pointOf(group, 1204, point))
    return nullptr;
  *event            = MF_make_cevent(100);
  event->motion.end = point;
  // With parameter 33 at 1 the axis is the MCS Z axis; any other value leaves a zero vector.
  event->motion.toolAxis =
      group->ask_int_value(33) == 1 && operation ? mcsZ(operation) : std::array<double, 3>{};
  event->motionType = 9;
  OPR_ask_feed_from_table(operation, 9, 0, &event->feed);
  return event;
}

CEVENT_post_s* NCOPTIM_get_gohome_point(Vorn::NCOPTIM* group, OPR*, CEVENT_post_s* event)
{
  if (!group || !event || group->ask_param_status(34) == 2)
    return nullptr;
  // Mode 1 uses the group's own point 1206 and axis 1216, mode 3 reuses the FROM point 1205 and
  // axis 1215, and mode 4 sends event 406 without a point. Other values give no event.
  const int mode = group->ask_int_value(34);
  if (mode == 4)
  {
    *event = MF_make_cevent(406);
    return event;
  }
  if (mode != 1 && mode != 3)
    return nullptr;
  std::array<double, 3> point{};
  if (!pointOf(group, mode == 1 ? 1206 : 1205, point))
    return nullptr;
  *event            = MF_make_cevent(406);
  event->motion.end = point;
  event->pointGiven = 1;
  // The previous tool axis is used when parameter 36 is 0, and also as the fallback when the axis
  // asked for is missing.
  if (group->ask_int_value(36) == 0)
    event->usePreviousAxis = 1;
  else if (!directionOf(group, mode == 1 ? 1216 : 1215, event->motion.toolAxis))
  {
    event->usePreviousAxis = 1;
    ERROR_note("%s%44s%s", "The GOHOME axis vector not found.", "",
               "Default to previous tool axis.  Please specify the GOHOME axis vector.");
  }
  return event;
}

void NCOPTIM_ask_tool_tolerance_data(OPR* first, CUTTER* tool, double factor, double data[5])
{
  // Without a tool the first two values keep what the caller had in them; the three tolerance
  // values are written in any case.
  if (tool)
  {
    double tooling[3];
    CUTTER_ask_tool_data(tool, tooling);
    data[0] = tooling[0] * factor;
    // Cutter type 8 takes the third tool value in place of the second.
    data[1] = (CUTTER_ask_type(tool) == 8 ? tooling[2] : tooling[1]) * factor;
  }
  double tolerance[2] = {0.0, 0.0};
  if (first)
    first->ask_2d_value(109, tolerance);
  // The two parts are stored as shares of their sum: 0.03 and 0.01 give data[2] = 0.25, data[3] =
  // 0.75 and data[4] = 0.04 times the factor. A sum of practically zero would make the division
  // meaningless, so the shares are then 0.5 each. Shares need no unit factor because it would
  // cancel.
  const double sum = tolerance[0] + tolerance[1];
  data[2]          = sum > 1e-10 ? tolerance[1] / sum : 0.5;
  data[3]          = sum > 1e-10 ? tolerance[0] / sum : 0.5;
  data[4]          = sum * factor;
}

void NCOPTIM_set_tool_parameter_flags(CUTTER* tool, MOM_POST* mom)
{
  // Pairs of variable and tool parameter: the variable becomes 1 when the tool defines the
  // parameter, otherwise 0, and all are 0 for a null tool.
  for (const auto& [variable, index] :
       {std::pair<int, int>{240, 1040}, {289, 1038}, {327, 1034}, {322, 1035}, {324, 1036}})
    mom->set_var(variable, tool && tool->IsIndexDefined(index) ? 1 : 0);
}

bool NCOPTIM_is_tpb_simulation(MOM_POST* mom)
{
  std::string value;
  // Only the exact text "1" counts; an unset variable or a null postprocessor answers false.
  return mom && mom->ask_string("tpb_simulation", &value) && value == "1";
}

bool NCOPTIM_is_pattern_output(const SETUP_opr_env_data_t* env)
{
  return env && env->patterning;
}

NCGEOM_orient* NCOPTIM_ask_operation_mcs_group(const OPR* operation)
{
  if (!operation)
    return nullptr;
  SETUP*       setup = SETUP_ask_current_setup();
  const PARAM* stop  = setup ? setup->ask_root(SETUP_geometry_view) : nullptr;
  PARAM* at = operation->ask_nth_parent(operation->ask_parent_index_of_view(SETUP_geometry_view));
  if (at == stop)
    return nullptr;
  // Climbs from the operation's parent in the geometry view, so the nearest MCS group wins: an
  // inner MCS below an outer one is the answer. The root of the view ends the search and is not
  // returned itself.
  for (; at && at != stop; at = at->ask_nth_parent(0))
    if (auto* mcs = dynamic_cast<NCGEOM_orient*>(at))
      return mcs;
  return nullptr;
}

NCOPTIM_multimcs_members_s* NCOPTIM_ask_multimcs_members(Vorn::NCOPTIM* group, MOM_POST* mom,
                                                         CMEM_pool_s* pool)
{
  auto*                      record = poolNew<NCOPTIM_multimcs_members_s>(pool);
  std::vector<tag_t>         tags;
  std::vector<Vorn::UString> names;
  group->ask_tag_vla(5560, &tags);
  group->ask_string_vla(5561, &names);
  // The names decide the count. If there are fewer tags than names, the extra members get a null
  // group.
  record->count = static_cast<int>(names.size());
  // One entry more than needed, so a group without names still asks for a non-zero size.
  record->names = static_cast<const char**>(
      CMEM_private_alloc_in_pool(pool, (names.size() + 1) * sizeof(const char*)));
  record->groups = static_cast<NCGEOM_orient**>(
      CMEM_private_alloc_in_pool(pool, (names.size() + 1) * sizeof(NCGEOM_orient*)));
  for (std::size_t i = 0; i < names.size(); ++i)
  {
    const std::string& name = names[i].str();
    char*              text = static_cast<char*>(CMEM_private_alloc_in_pool(pool, name.size() + 1));
    // The text is copied with its terminating zero because the names vector ends with this
    // function while the filter reads the record during output.
    std::memcpy(text, name.c_str(), name.size() + 1);
    record->names[i] = text;
    auto* operation =
        i < tags.size() ? dynamic_cast<OPR*>(TAG_ask_pointer_of_tag(tags[i])) : nullptr;
    record->groups[i] = operation ? NCOPTIM_ask_operation_mcs_group(operation) : nullptr;
  }
  // The MCE data starts with the first member's coordinate systems, since no set_csys has been
  // output yet; if they cannot be read, the earlier tags stay.
  if (record->count > 0 && record->groups[0])
  {
    MCE_data_s* mce = mom->ask_mce();
    tag_t       own = NULL_TAG, main = NULL_TAG;
    int         special = 0;
    if (MOM_POST_ask_csys_data(record->groups[0], mom, &own, &special, &main, true))
    {
      mce->ownMcs    = own;
      mce->mainMcs   = main;
      mce->parentMcs = MOM_POST_ask_parent_csys_tag(record->groups[0]);
    }
  }
  return record;
}

void NCOPTIM_list_path(Vorn::NCOPTIM* group, int instruction, const char* file)
{
  if (!group || !file)
    return;
  // The pool holds the MCE and definition data that the postprocessor is given, so it may be
  // deleted only after the postprocessor is closed. toolUse is on the heap and is deleted on both
  // ways out.
  CMEM_pool_s* pool    = CMEM_private_create_pool(4096, "MCE_init_exps");
  auto*        mce     = poolNew<MCE_data_s>(pool);
  auto*        def     = poolNew<MOM_POST_def_data_s>(pool);
  auto*        toolUse = new MCE_tool_use_s{};
  const tag_t  part    = CONTEXT_ask_work_part();
  // Copies of the session's postprocessor files, as long as the host keeps a file name.
  const std::string handler = MOM_POST_ask_event_handler().substr(0, 3469);
  const MOM_POST*   session = MOM_POST_ask_current();
  const std::string definition =
      (session ? session->ask_file() : MOM_POST_bundled_file()).substr(0, 3469);
  // Only instruction 0 removes an existing file first.
  if (instruction == 0)
    CAM_FILE_remove(file);
  MOM_POST* mom = nullptr;
  try
  {
    mom = MOM_POST_create(handler, definition, file);
    // Has to precede the chain, whose construction reads both blocks back through ask_mce and
    // ask_def_data.
    mom->receive_data_blocks(def, mce);
    MOM_POST_init_kinematic_data(mom);
    mom->set_var(181, PART_ask_filename_of_part(part).c_str());
    CAM_set_output_units(mom, part);

    mom->raise_event("start_of_program");
    RING_header_s* ring = nullptr;
    // Tool change 1 makes the tool data go out; the null environment means no pattern output. If
    // the group has no path, ring stays null and the listing has just the start and end of
    // program.
    NCOPTIM_init_generate_program(group, mom, 1, toolUse, false, false, nullptr, &ring, nullptr);
    if (ring)
    {
      try
      {
        NCOPTIM_output_path(group, ring);
        MF_output_end_path(ring);
      }
      catch (...)
      {
        // Deletes the ring before the outer handler closes the postprocessor, then lets that
        // handler do the rest of the cleanup.
        MF_delete_mf_list(ring);
        throw;
      }
      MF_delete_mf_list(ring);
    }
    mom->raise_event("end_of_program");
  }
  catch (...)
  {
    Vorn::Error::Exception error =
        Vorn::Error::Severe::Convert(std::current_exception(), "ncoptim_definitions", 456);
    MOM_POST_close(mom, false);
    CMEM_private_delete_pool(pool);
    delete toolUse;
    error.Rethrow();
  }
  MOM_POST_close(mom, true);
  CMEM_private_delete_pool(pool);
  delete toolUse;
}
