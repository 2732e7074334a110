/*
 * Builds a part's CAM setup, finds it again later, and reads or fills its four views. SETUP_create
 * makes the root groups and the null program group, which the order walks start from and
 * AddOperation uses as defaults. The program order is the base of the setup order, which adds what
 * the other walks find beyond it. The free root queries go through the current setup, a file-wide
 * tag that gives way to the work part's setup when it no longer resolves.
 */
#include "cam/Setup.h"

#include "cam/Cutter.h"
#include "cam/Opr.h"
#include "cam/ToolRetrieval.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Part.h"
#include "sys/Error.h"

#include <algorithm>
#include <set>
#include <unordered_map>

using Vorn::UString;
using namespace Vorn::CamHost;

int                   SETUP::ThisClassId = 0;
Vorn::OM::AttributeId SETUP::m_rootsAttId, SETUP::m_taskNullAttId, SETUP::m_machineModelAttId,
    SETUP::m_featureManagerConfigAttId;

namespace
{
// Kept as a tag and not as a pointer, so that SETUP_ask_current_setup notices when the setup no
// longer resolves.
tag_t g_currentSetup = NULL_TAG;
} // namespace

NCGRP* SETUP::ask_root(int view) const
{
  if (view < 0 || view >= SETUP_view_count)
    ERROR_RAISE(kErrorBadView, "view %d outside 0 .. %d", view, SETUP_view_count - 1);
  return Vorn::OM::TagToTypedPointer<NCGRP>(m_roots[static_cast<std::size_t>(view)]);
}

NCGRP* SETUP::ask_task_null() const
{
  return Vorn::OM::TagToTypedPointer<NCGRP>(m_taskNull);
}

void SETUP::GetProgramOrder(std::vector<OPR*>& out) const
{
  out.clear();
  NCGRP* root = ask_root(SETUP_program_view);
  if (!root)
    return;
  const NCGRP* none = ask_task_null();
  for (PARAM* member : root->ask_member_list())
  {
    // The null group is passed over as a whole; GetAllOperations fetches its operations
    // separately.
    if (member == none)
      continue;
    // An operation directly under the root is taken at its place, and a group appends its own
    // operations, so member order holds across both kinds.
    if (auto* op = dynamic_cast<OPR*>(member))
      out.push_back(op);
    else if (auto* g = dynamic_cast<NCGRP*>(member))
      g->GetAllOperations(out);
  }
}

void SETUP::GetAllOperations(std::vector<OPR*>& out) const
{
  GetProgramOrder(out);
  // Seeded with the program order, so an operation met again in a later view keeps its first
  // place. With A, B in program order, C in the null group and A, C, D under the method root, the
  // result is A, B, C, D.
  std::set<const OPR*> seen(out.begin(), out.end());
  auto                 add = [&](const std::vector<OPR*>& ops)
  {
    for (OPR* op : ops)
      if (seen.insert(op).second)
        out.push_back(op);
  };
  std::vector<OPR*> more;
  if (const NCGRP* none = ask_task_null())
    none->GetAllOperations(more);
  add(more);
  for (int view = SETUP_method_view; view < SETUP_view_count; ++view)
  {
    more.clear();
    if (const NCGRP* root = ask_root(view))
      root->GetAllOperations(more);
    add(more);
  }
}

PARAM* SETUP::ask_parent_in_view(const PARAM* object, int view) const
{
  // The view is checked before the object, so a bad view raises even when the object is null.
  if (view < 0 || view >= SETUP_view_count)
    ERROR_RAISE(kErrorBadView, "view %d outside 0 .. %d", view, SETUP_view_count - 1);
  if (!object)
    return nullptr;
  // The object itself maps the view to one of its parent slots; a negative slot means it has no
  // parent there.
  const int slot = object->ask_parent_index_of_view(static_cast<SETUP_view_t>(view));
  return slot < 0 ? nullptr : object->ask_nth_parent(slot);
}

bool SETUP::AddOperation(OPR* operation, NCGRP* program, NCGRP* method, NCGRP* geometry,
                         CUTTER* tool, UString* reason)
{
  // Indexed by view, from program to machine. The tool alone has no default, and both loops below
  // skip a null entry.
  NCGRP* parents[SETUP_view_count] = {program ? program : ask_task_null(),
                                      method ? method : ask_root(SETUP_method_view),
                                      geometry ? geometry : ask_root(SETUP_geometry_view), tool};
  // Check every view before changing any, so that a refusal keeps nothing.
  for (NCGRP* parent : parents)
    if (parent && !parent->CanAccept(operation, reason))
      return false;
  for (NCGRP* parent : parents)
    if (parent && !parent->insert(nullptr, operation, reason))
      return false;
  // The thread a tap defines goes with it to the operation, unless the operation has a set.
  tag_t held = NULL_TAG;
  // An existing set wins: the tool's set is written only if the operation knows index 7455 and
  // reading it fails or gives NULL_TAG.
  if (Vorn::Cam::ToolAttributeSet* thread = CUTTER_ask_attribute_set(tool))
    if (operation->HasIndex(7455) && (!operation->ask_eid_value(7455, &held) || held == NULL_TAG))
      operation->set_eid_value(7455, thread->Tag());
  return true;
}

SETUP* SETUP_create()
{
  const tag_t part = CONTEXT_ask_work_part();
  // Tested before anything is created, so a refused call adds no objects to the part.
  if (part != NULL_TAG && SETUP_ask_setup_in_part(part))
    ERROR_RAISE(kErrorRefused, "the part already has a CAM setup");
  auto* setup = static_cast<SETUP*>(PARAM_create(SETUP::ThisClassId, UString("SETUP")));
  struct RootSpec
  {
    int         classId;
    const char* name;
  };
  // The rows must stay in view order, because the loop uses the view number as index into both
  // this table and the roots attribute.
  const RootSpec roots[SETUP_view_count] = {{NCTASK::ThisClassId, "NC_PROGRAM"},
                                            {NCMTHD::ThisClassId, "METHOD"},
                                            {NCGEOM::ThisClassId, "GEOMETRY"},
                                            {NCMCT::ThisClassId, "GENERIC_MACHINE"}};
  Vorn::OM::OM__log(setup);
  for (int view = 0; view < SETUP_view_count; ++view)
  {
    PARAM* root = PARAM_create(roots[view].classId, UString(roots[view].name));
    root->init_object(setup->Tag());
    // The attribute is written back as a whole, so its present value is read first: at view 2,
    // slots 0 and 1 already hold roots that must survive.
    Vorn::OM::Value v = Vorn::OM::GetAttributeValue(setup, SETUP::m_rootsAttId);
    v.items[static_cast<std::size_t>(view)] = root->Tag();
    Vorn::OM::SetAttributeValue(setup, SETUP::m_rootsAttId, v);
  }
  auto* none = static_cast<NCGRP*>(PARAM_create(NCGRP_null::ThisClassId, UString("NONE")));
  none->init_object(setup->Tag());
  Vorn::OM::SetReferencedObject(setup, SETUP::m_taskNullAttId, none);
  // Needs the program root made in the loop above.
  setup->ask_root(SETUP_program_view)->insert(nullptr, none);
  return setup;
}

SETUP* SETUP_ask_setup_in_part(tag_t part)
{
  if (part == NULL_TAG)
    return nullptr;
  // A part holds one setup at most (SETUP_create refuses a second): the one found last stands
  // while it lives in that part, so the walk over every object of the session is made once.
  static std::unordered_map<tag_t, tag_t> found;
  // A remembered tag counts only while it resolves to a setup that still lives in this part.
  // Otherwise the entry is dropped and the walk below searches again.
  if (auto it = found.find(part); it != found.end())
  {
    if (auto* s = Vorn::OM::TagToTypedPointer<SETUP>(it->second);
        s && PART_ask_part_of_object(it->second) == part)
      return s;
    found.erase(it);
  }
  for (tag_t t : PART_cycle_objects(part, SETUP::ThisClassId))
    if (auto* s = Vorn::OM::TagToTypedPointer<SETUP>(t))
    {
      found[part] = t;
      return s;
    }
  // The lack of a setup is not remembered, so a setup created later is found by the next call.
  return nullptr;
}

SETUP* SETUP_ask_current_setup()
{
  if (auto* s = Vorn::OM::TagToTypedPointer<SETUP>(g_currentSetup))
    return s;
  return SETUP_ask_setup_in_part(CONTEXT_ask_work_part());
}

void SETUP_set_current_setup(SETUP* setup)
{
  // Null clears the choice, and later queries turn to the work part's setup.
  g_currentSetup = setup ? setup->Tag() : NULL_TAG;
}

namespace
{
NCGRP* currentRoot(int view)
{
  // Without a setup the answer is null and not an error, and the four root queries below pass that
  // on to their callers.
  SETUP* s = SETUP_ask_current_setup();
  return s ? s->ask_root(view) : nullptr;
}
} // namespace

NCGRP* SETUP_ask_task_root()
{
  return currentRoot(SETUP_program_view);
}

NCGRP* SETUP_ask_mthd_root()
{
  return currentRoot(SETUP_method_view);
}

NCGRP* SETUP_ask_geom_root()
{
  return currentRoot(SETUP_geometry_view);
}

NCGRP* SETUP_ask_mct_root()
{
  return currentRoot(SETUP_machine_view);
}

NCGRP* SETUP_ask_task_null()
{
  SETUP* s = SETUP_ask_current_setup();
  return s ? s->ask_task_null() : nullptr;
}

tag_t SETUP_ask_feature_manager_config(const SETUP* setup)
{
  // A null setup reads the same as a setup with no configuration attached.
  return setup ? Vorn::OM::GetReferencedTag(setup, SETUP::m_featureManagerConfigAttId) : NULL_TAG;
}

void SETUP_set_feature_manager_config(SETUP* setup, tag_t config)
{
  if (setup)
    Vorn::OM::SetReferencedObject(setup, SETUP::m_featureManagerConfigAttId, config);
}
