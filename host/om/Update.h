#pragma once
// The host's update log.
//
// Changes, updates and deletions are logged and run together by UPDATE_do_update:
//   1. every object logged changed (flags of several reports are or-ed) has each referrer's
//      notify_on_update called with the referrer's attribute and the flags; a referrer that sets
//      *pass is itself logged changed with the same flags (each object is reported at most once
//      per set of flags in one update, so reference cycles end);
//   2. every object logged to be updated runs update() once per UPDATE_do_update, however often it
//      was logged, also when it was logged by another update of the same run; entities that are
//      asleep or have "got dumb" are not updated, and an out-of-date one whose update answers
//      UpdateResult 0 or 1 is alive again, one answering 3 stays out of date (the numbers are
//      explained at UpdateResult in OmTypes.h; entity states in part/Part.h);
//   3. every object logged for deletion is deleted with its owned sub-objects: destroy() runs on
//      it, then each referrer's on_reference_deleted, and the referrer's reference is cut as the
//      action code asks (OmTypes.h); the object is then gone (undo can bring it back).
// Steps 1 to 3 repeat until nothing is left, then the update-end callbacks run. A call of
// UPDATE_do_update from inside an update does nothing: the running update takes up whatever was
// logged. UPDATE_do_update_hidden does the same without display (there is no display here).

#include "om/OmTypes.h"

#include <cstdint>

namespace Vorn::OM
{
class MethodicObject;
class Object;
} // namespace Vorn::OM

void UPDATE_log_object_changed(Vorn::OM::Object* object, std::uint32_t flags);
void UPDATE_log_entity_changed(tag_t entity, std::uint32_t flags);
void UPDATE_log_object_to_delete(Vorn::OM::Object* object);
void UPDATE_log_entity_to_delete(tag_t entity);
// Takes back a deletion logged and not yet run (the object's foreign entity came back).
void UPDATE_cancel_object_deletion(Vorn::OM::Object* object);
void UPDATE_log_object_to_update(Vorn::OM::Object* object);
void UPDATE_log_entity_to_update(tag_t entity);

void UPDATE_do_update();
void UPDATE_do_update_hidden();
// The update lock: while it is set, UPDATE_do_update and UPDATE_do_update_hidden run nothing and
// what is logged waits for the first update after the lock is released. Off at start.
void UPDATE_set_lock_state(bool locked);
bool UPDATE_ask_lock_state();

bool UPDATE_is_object_logged_to_delete(const Vorn::OM::Object* object);
bool UPDATE_is_entity_logged_to_delete(tag_t entity);
// Logged in any way (changed, to update, to delete) and not yet run.
bool UPDATE_is_object_logged(const Vorn::OM::Object* object);
bool UPDATE_is_entity_logged(tag_t entity);
bool UPDATE_is_in_update();
// update() ran on the entity in the current or the last update.
bool UPDATE_is_entity_updated(tag_t entity);

// Called at the end of each UPDATE_do_update (also of a hidden one); the handle is removed with
// CALLBACK_remove_function.
using UPDATE_end_cb_t = void (*)(void* clientData);
void* UPDATE_add_update_end_cb(UPDATE_end_cb_t callback, void* clientData);
