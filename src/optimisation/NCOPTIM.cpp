/*
 * Implements a group that treats its member operations as one unit with a tool path of its own.
 * The group holds the path by tag, and display, generation, unloading and the search for the last
 * tool position resolve that tag through ask_path. The update status ties these together: a change
 * of members marks the group for regeneration, and a generation that ends with a path marks it
 * accepted again. Display and generation hold an exception back until their clean-up has run.
 * Output goes through services that may be unset.
 */
#include "optimisation/NCOPTIM.h"

#include "cam/App.h"
#include "cam/MotionFilter.h"
#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "om/Callback.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "optimisation/NCOPTIM_trav.h"
#include "optimisation/ncoptim.h"
#include "optimisation/ncoptim_output_services.h"
#include "sys/Error.h"
#include "sys/RunMode.h"

#include <cstdio>
#include <exception>

namespace Vorn
{
namespace
{
constexpr int kErrorUnloadPath = 1850012;

OPR* asOperation(PARAM* object)
{
  return dynamic_cast<OPR*>(object);
}
} // namespace

bool NCOPTIM::isSuppressed(const PARAM* member) const
{
  bool suppressed = false;
  // A member counts as suppressed only if the value could be read and is true; a null member or a
  // failed read means not suppressed.
  return member && member->ask_logical_value(kSuppressed, &suppressed) && suppressed;
}

// ---- path entity ----

PATH_entity* NCOPTIM::ask_path() const
{
  // A tag alone is not enough: the path exists only if the tag leads to a PATH_entity. load_path
  // relies on this difference to drop a stale tag.
  return dynamic_cast<PATH_entity*>(TAG_ask_pointer_of_tag(toolpath));
}

bool NCOPTIM::has_path() const
{
  return ask_path() != nullptr;
}

void NCOPTIM::set_path(PATH_entity* path)
{
  // The reference is the group's one relationship to its path: setting another replaces it.
  OM::SetReferencedObject(this, toolpathAttId, path ? path->Tag() : NULL_TAG);
}

bool NCOPTIM::delete_path()
{
  PATH_entity* path = ask_path();
  if (!path)
    return true;
  try
  {
    // The reference goes first, so the group never points at a deleted path. If the deletion then
    // throws, the reference is already cleared, the error is reported here and the update status
    // stays as it was.
    set_path(nullptr);
    OM_delete_object(path);
    set_update_record(PARAM_gen_regenerate);
  }
  catch (Error::Exception& error)
  {
    error.Stamp(__FILE__, __LINE__);
    error.Report();
  }
  // A deleted path and a failed deletion both answer false: only "there was none" is true.
  return false;
}

PATH_entity* NCOPTIM::ask_3D_ipw() const
{
  // The stand-in's paths carry no in-process workpiece of their own.
  return nullptr;
}

void NCOPTIM::ask_tool_axis(int* type, double axis[3]) const
{
  if (type)
    *type = 3;
  if (axis)
  {
    axis[0] = 0.0;
    axis[1] = 0.0;
    axis[2] = 1.0;
  }
}

void NCOPTIM::set_display_filter(RING_header_s* ring)
{
  // The first operation supplies the display callback, so a group without operations adds no
  // filter.
  OPR* first = ask_next_opr(nullptr);
  if (!first)
    return;
  const double offset[3] = {0.0, 0.0, 0.0};
  NCOPTIM_add_display_filter(this, ring, !KOLT_in_batch(), false, offset,
                             OPR_ask_display_callback(first), true);
}

int NCOPTIM::list_path(const char* instruction, const char* file)
{
  const auto& output = NcoptimOutputServices::Get().listPath;
  return output ? output(this, instruction, file) : 0;
}

int NCOPTIM::display_path()
{
  if (!has_path())
    return 0;
  // Runs before the output because it may drop a path tag that no longer resolves.
  load_path();
  PARAM* tool = ask_tool_used();
  if (tool)
    tool->load();
  RING_header_s*     ring = MF_create_mf_list();
  // An exception from the output waits here until the ring is deleted and the tool unloaded.
  // Rethrowing inside the handlers would skip both steps.
  std::exception_ptr held;
  try
  {
    set_display_filter(ring);
    if (const auto& output = NcoptimOutputServices::Get().outputPath)
      output(this, ring);
  }
  catch (Error::Exception& error)
  {
    // Stamped before it is copied, so the held copy carries this position as well.
    error.Stamp(__FILE__, __LINE__);
    held = std::make_exception_ptr(error);
  }
  catch (...)
  {
    held = std::current_exception();
  }
  MF_delete_mf_list(ring);
  if (tool)
    tool->unload_data();
  if (held)
    std::rethrow_exception(held);
  return 1;
}

void NCOPTIM::load_path()
{
  // A path that cannot be used any more (gone with its part's data) is dropped.
  if (toolpath != NULL_TAG && !ask_path())
    set_path(nullptr);
}

void NCOPTIM::unload_path()
{
  PATH_entity* path = ask_path();
  if (!path)
    return;
  try
  {
    path->unload_data();
  }
  catch (Error::Exception& error)
  {
    // The original error is stamped here, but the caller sees only kErrorUnloadPath.
    error.Stamp(__FILE__, __LINE__);
    ERROR_raise(__FILE__, __LINE__, kErrorUnloadPath, "Fail to unload path");
  }
}

PARAM* NCOPTIM::ask_tool_used() const
{
  return nullptr;
}

bool NCOPTIM::ask_last_tool_position(double point[3], double axis[3]) const
{
  // The class must be exactly NCTASK; under a parent of a derived class there is no answer.
  const PARAM* parent = ask_parent();
  if (!parent || parent->ClassId() != NCTASK::ThisClassId)
    return false;
  // The program flattened depth first: nested plain program groups in place, operations and
  // program-order groups as entries.
  std::vector<PARAM*> entries;
  // The lambda receives itself as a parameter because it cannot name itself. A nested
  // program-order group becomes one entry and is not descended into, since it is asked for its own
  // path.
  const auto          flatten = [&entries](const NCGRP* task, const auto& self) -> void
  {
    for (PARAM* member : task->ask_member_list())
    {
      if (!member)
        continue;
      if (member->ClassId() == NCTASK::ThisClassId)
        self(static_cast<const NCGRP*>(member), self);
      else if (dynamic_cast<OPR*>(member) || dynamic_cast<NCOPTIM*>(member))
        entries.push_back(member);
    }
  };
  flatten(static_cast<const NCGRP*>(parent), flatten);
  // The entries are walked from the back, and nothing counts until this group is met. For a
  // program A, (B, this), C the entries are A, B, this, C: C is passed over, then B is asked and,
  // if it has no last position, A.
  bool metThis = false;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
  {
    if (!metThis)
    {
      metThis = *it == this;
      continue;
    }
    const PATH_entity* path = nullptr;
    if (auto* group = dynamic_cast<NCOPTIM*>(*it))
      path = group->ask_path();
    else
      path = OPR_ask_tool_path(static_cast<OPR*>(*it));
    if (path && PATH_ask_last_position(path, point, axis))
      return true;
  }
  return false;
}

// ---- generate cycle ----

void NCOPTIM::pre_generate() {}

void NCOPTIM::post_generate() {}

int NCOPTIM::generate_path()
{
  // Does no work of its own here; generate ignores the returned value and judges success by
  // has_path.
  return 1;
}

int NCOPTIM::generate()
{
  // Without operations the call counts as done, and the update status is not touched.
  if (ask_opr_count() == 0)
    return 1;
  ABORT_clear_abort();
  // Remembers whether the data was loaded by this call, so that a group the caller had loaded
  // stays loaded.
  const bool loadedHere = !is_loaded();
  if (loadedHere)
    load();
  pre_generate();
  // A failure in generate_path must not skip post_generate or the unloading, so it is converted,
  // held and rethrown after them. The rethrow comes before the status reset, which leaves a failed
  // group marked for regeneration.
  std::exception_ptr held;
  try
  {
    generate_path();
  }
  catch (...)
  {
    Error::Exception severe = Error::Severe::Convert(std::current_exception(), __FILE__, __LINE__);
    severe.Stamp(__FILE__, __LINE__);
    held = std::make_exception_ptr(severe);
  }
  post_generate();
  if (loadedHere)
    unload_data();
  if (held)
    std::rethrow_exception(held);
  // Kind 2 turns the status from regenerate to accepted and leaves other states alone. Without a
  // path the group stays due for regeneration.
  if (has_path())
    reset_update_list(2);
  return 1;
}

// ---- non-cutting moves ----

Cam::Ncm* NCOPTIM::GetNcmCase(int index) const
{
  if (index < 0 || index >= kNcmCaseCount)
    return nullptr;
  Cam::Ncm* list[kNcmCaseCount] = {};
  GetNcmList(list);
  return list[index];
}

void NCOPTIM::GetNcmList(Cam::Ncm* list[kNcmCaseCount]) const
{
  // The stored list may be shorter than kNcmCaseCount; the slots beyond it become null, so the
  // caller's array is always filled completely.
  std::vector<tag_t> tags;
  ask_tag_vla(kNcmCases, &tags);
  for (int i = 0; i < kNcmCaseCount; ++i)
    list[i] = i < static_cast<int>(tags.size())
                  ? dynamic_cast<Cam::Ncm*>(TAG_ask_pointer_of_tag(tags[static_cast<size_t>(i)]))
                  : nullptr;
}

void NCOPTIM::SetNcmList(Cam::Ncm* const list[kNcmCaseCount])
{
  // Every case gets a slot, with NULL_TAG for a missing one. Leaving out the empty cases would
  // shift the later ones to a wrong index in GetNcmList.
  std::vector<tag_t> tags(kNcmCaseCount, NULL_TAG);
  for (int i = 0; i < kNcmCaseCount; ++i)
    tags[static_cast<size_t>(i)] = list[i] ? list[i]->Tag() : NULL_TAG;
  set_tag_vla(kNcmCases, tags);
}

// ---- settings of the members ----

int NCOPTIM::is_output_contact() const
{
  // Suppressed operations are asked too, unlike in GetFirstOperation; one nonzero answer is
  // enough.
  for (OPR* operation = ask_next_opr(nullptr); operation; operation = ask_next_opr(operation))
  {
    int contact = 0;
    if (operation->ask_int_value(kContactOutput, &contact) && contact != 0)
      return 1;
  }
  return 0;
}

OPR* NCOPTIM::GetFirstOperation() const
{
  for (OPR* operation = ask_next_opr(nullptr); operation; operation = ask_next_opr(operation))
    if (!isSuppressed(operation))
      return operation;
  return nullptr;
}

void NCOPTIM::GetMcs(tag_t* csys) const
{
  // Without an unsuppressed operation csys is not written, so the caller should set it beforehand.
  // GetInOutTolerance behaves the same way.
  if (const OPR* first = GetFirstOperation(); first && csys)
    *csys = OPR_ask_mcs(first);
}

void NCOPTIM::GetInOutTolerance(double tolerance[2]) const
{
  if (const OPR* first = GetFirstOperation())
    first->ask_2d_value(kInOutTolerance, tolerance);
}

bool NCOPTIM::CanAcceptObjects(int count, const tag_t* tags,
                               std::vector<UString>* /*messages*/) const
{
  // All or nothing: an empty list is refused, and so is a list with one object that
  // can_accept_object turns down.
  if (count < 1 || !tags)
    return false;
  for (int i = 0; i < count; ++i)
  {
    auto* object = dynamic_cast<PARAM*>(OM_ask_object_of_tag(tags[i]));
    if (!can_accept_object(object, nullptr))
      return false;
  }
  return true;
}

void NCOPTIM::GetOperations(std::vector<OPR*>& operations) const
{
  // Appends to what the vector already holds, and includes suppressed operations.
  for (OPR* operation = ask_next_opr(nullptr); operation; operation = ask_next_opr(operation))
    operations.push_back(operation);
}

// ---- the host's operations ----

const char* NCOPTIM::ask_ui_class_name() const
{
  return CAM_ask_ui_comp_run_old_style_dialogs() ? nullptr : "Vorn::CamUI::ProgramOrderGroup";
}

void NCOPTIM::ask_help_context(char* buffer, int size) const
{
  if (buffer && size > 0)
    std::snprintf(buffer, static_cast<size_t>(size), "%s", "UI_CAM_NCOPTIM_GROUP");
}

void NCOPTIM::add_vars(MOM* mom)
{
  const auto& output = NcoptimOutputServices::Get();
  if (OPR* first = ask_next_opr(nullptr); first && output.addOperationVars)
    output.addOperationVars(first, mom);
  if (auto* traverse = dynamic_cast<NCOPTIM_trav*>(this))
    traverse->addToolAxisTypeVariable(mom);
  if (output.addGroupVars)
    output.addGroupVars(this, mom);
}

bool NCOPTIM::load()
{
  const bool loaded = CSO::load();
  // The tag is tested as well as the path: has_path is false for a stale tag, and that is the case
  // load_path has to clean up.
  if (has_path() || toolpath != NULL_TAG)
    load_path();
  return loaded;
}

void NCOPTIM::delete_object()
{
  // The path is deleted while the group still exists, because delete_path writes the group's
  // reference and status. The base deletion therefore comes last.
  if (is_loaded())
    unload_data();
  if (has_path())
    delete_path();
  NCTASK::delete_object();
}

bool NCOPTIM::append(PARAM* after, PARAM* object, UString* reason)
{
  const bool appended = NCTASK::append(after, object, reason);
  // A refused change leaves the members and the status as they were; insert and the two removals
  // follow the same rule.
  if (appended)
    set_update_record(PARAM_gen_regenerate);
  return appended;
}

bool NCOPTIM::insert(PARAM* before, PARAM* object, UString* reason)
{
  const bool inserted = NCTASK::insert(before, object, reason);
  if (inserted)
    set_update_record(PARAM_gen_regenerate);
  return inserted;
}

bool NCOPTIM::remove_from_list(PARAM* object)
{
  const bool removed = NCTASK::remove_from_list(object);
  if (removed)
    set_update_record(PARAM_gen_regenerate);
  return removed;
}

bool NCOPTIM::remove_from_member_list(PARAM* object)
{
  const bool removed = NCTASK::remove_from_member_list(object);
  if (removed)
  {
    set_update_record(PARAM_gen_regenerate);
    // The operation that left the group is marked for regeneration too, not only the group.
    if (OPR* operation = asOperation(object))
      operation->set_update_record(PARAM_gen_regenerate);
  }
  return removed;
}

int NCOPTIM::display(int /*mode*/)
{
  // The members' own display: the host's operations show nothing of their own here.
  return 1;
}

void NCOPTIM::insert_to_update_list(int kind, int index)
{
  if (CAM_env_interop_path() && !PARAM_ask_need_update())
    return;
  // Kind 3 takes the real kind from the descriptor row of the index; without a row it becomes 0
  // and nothing happens.
  if (kind == 3)
  {
    const CamHost::ParamDescriptor* row = ask_descriptor(index);
    kind                                = row ? row->updateKind : 0;
  }
  // Kind 2 always asks for regeneration. Kind 1 sets accepted only from a status below 1, so it
  // cannot take back a pending regeneration.
  if (kind == 2)
    set_update_record(PARAM_gen_regenerate);
  else if (kind == 1 && ask_update_status() < 1)
    set_update_record(PARAM_gen_accepted);
}

void NCOPTIM::reset_update_list(int kind)
{
  if (kind == 2)
  {
    if (ask_update_status() == PARAM_gen_regenerate)
      set_update_record(PARAM_gen_accepted);
  }
  else if (kind == 1)
    set_update_record(PARAM_gen_generated);
}

void NCOPTIM::set_update_record(PARAM_gen_index_t status)
{
  // Read before the base call overwrites it, because the transition value below is set only on a
  // real change to regenerate and not when the status is set again.
  const PARAM_gen_index_t before = ask_update_status();
  NCTASK::set_update_record(status);
  // The base has run the "cam object update" callbacks already when the status changed.
  if (before != status && status == PARAM_gen_regenerate && HasIndex(kTransitionStatus))
    set_int_value(kTransitionStatus, 2);
}

bool NCOPTIM::notify_on_obj_updated(PARAM* member, int /*kind*/)
{
  // Ends early when the group is already due, so several members changing in turn raise one
  // notice. The membership test comes before the member is asked for its status.
  if (ask_update_status() == PARAM_gen_regenerate || !is_in_list(member) || isSuppressed(member) ||
      member->ask_update_status() != PARAM_gen_regenerate)
    return false;
  const PARAM_gen_index_t status = ask_update_status();
  // In states 5 and 6 the status is kept, but the change is still logged and the callbacks still
  // run.
  if (status != 5 && status != 6)
    set_update_record(PARAM_gen_regenerate);
  OM::OM__log(this);
  UPDATE_log_object_changed(this, CamHost::kParamChangedFlag);
  const int reason = CALLBACK_register_reason(CALLBACK_reason_cam_object_update);
  CALLBACK_call_list(reason, this);
  return true;
}

int NCOPTIM::has_suppressed_geom() const
{
  // The first nonzero answer of a member group is passed on unchanged. remove_suppressed_geom acts
  // only on groups that answer exactly 1.
  for (PARAM* member : ask_member_list())
    if (auto* group = dynamic_cast<NCGRP*>(member))
      if (const int answer = group->has_suppressed_geom())
        return answer;
  return 0;
}

void NCOPTIM::remove_suppressed_geom()
{
  for (PARAM* member : ask_member_list())
    if (auto* group = dynamic_cast<NCGRP*>(member); group && group->has_suppressed_geom() == 1)
      group->remove_suppressed_geom();
}

Cam::NcoptimToolPathDisplay* NCOPTIM::GetPathDisplay() const
{
  return reinterpret_cast<Cam::NcoptimToolPathDisplay*>(TAG_ask_pointer_of_tag(m_pathDisplay));
}

void NCOPTIM::SetPathDisplay(Cam::NcoptimToolPathDisplay* display)
{
  OM::SetReferencedObject(this, m_pathDisplayAttId,
                          display ? reinterpret_cast<OM::Object*>(display)->Tag() : NULL_TAG);
}

void NCOPTIM::ImplementCopyFrom(RM_entity* source)
{
  auto* from = dynamic_cast<NCOPTIM*>(source);
  for (PARAM* member : ask_member_list())
    if (OPR* operation = asOperation(member))
    {
      // The status is saved before the operation gets its new parent and put back afterwards, so
      // the move does not alter it.
      const PARAM_gen_index_t status = operation->ask_update_status();
      if (operation->set_nth_parent(1, this))
        operation->set_update_record(status);
    }
  if (!from)
    return;
  // The copy refers to the same path entity as the source; no second path is made here. The
  // source's status is set last, so it overrides what the earlier steps did to the group's status.
  set_path(from->ask_path());
  OM::SetReferencedObject(this, m_pathDisplayAttId, from->m_pathDisplay);
  set_update_record(from->ask_update_status());
}

} // namespace Vorn
