/*
 * Collects changed, to-update and to-delete tags in one process-wide log and runs them in rounds
 * until the three lists are empty. Each round first tells referrers of the changes, then runs a
 * single update and starts over; deletions wait until no change or update is left. Hooks called on
 * the way may log more work, which the running loop picks up, while a nested run returns at once.
 * Work is held by tag, so an object that died after it was logged is skipped.
 */
#include "om/Update.h"

#include "om/Callback.h"
#include "om/ObjectStore.h"
#include "om/Store.h"
#include "om/Undo.h"
#include "sys/Error.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

void* CallbackAdd(int reason, std::function<void(int, void*)> call);

namespace Vorn::OM
{
namespace
{
constexpr std::uint8_t kStateAlive     = 0;
constexpr std::uint8_t kStateAsleep    = 1;
constexpr std::uint8_t kStateOutOfDate = 3;
constexpr std::uint8_t kStateGotDumb   = 4;

// changed and toDelete each have a set that mirrors their tags. List and set must change together:
// a tag left in the set alone would make later logging of that object have no effect.
struct UpdateLog
{
  std::vector<std::pair<tag_t, std::uint32_t>> changed; // merged per tag, in logging order
  std::unordered_set<tag_t>                    changedTags; // changed's tags, asked without a scan
  std::vector<tag_t>                           toUpdate;
  std::vector<tag_t>                           toDelete;
  std::unordered_set<tag_t>                    toDeleteSet; // toDelete's tags, asked without a scan
  std::unordered_set<tag_t>                    updated;     // in the current or last update
  std::set<std::pair<tag_t, std::uint32_t>>    notified;    // this update: cycles end
  bool                                         inUpdate = false;
};

UpdateLog& log()
{
  static UpdateLog* l = new UpdateLog();
  return *l;
}

template <class T> bool contains(const std::vector<T>& v, const T& x)
{
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Cuts holder's reference to target as the action says.
void applyAction(Object* holder, const AttributeId& attribute, tag_t target,
                 OM_deleted_ref_action_t action)
{
  Store&                      store      = Store::Get();
  Value                       v          = store.readValue(holder, attribute);
  const AttributeDescription& row        = AttributeRow(attribute);
  // Single and fixed members keep their slots, so the reference becomes NULL_TAG there whatever
  // the action. Otherwise the list closes up, unless OM_deleted_ref_null is asked on a row that is
  // not a link set: {5, 7, 9} losing 7 becomes {5, 9}, or {5, NULL_TAG, 9} with that action.
  const bool                  keepsSlots = row.member && (row.member.ops->shape == Shape::Single ||
                                         row.member.ops->shape == Shape::Fixed);
  const bool                  nullInPlace =
      action == OM_deleted_ref_null && TypeCodeOf(row.typeWord) != kTypeLinkSet;
  Value next;
  bool  changed = false;
  for (const Scalar& s : v.items)
  {
    if (std::get<tag_t>(s) == target)
    {
      changed = true;
      if (keepsSlots || nullInPlace)
        next.items.emplace_back(NULL_TAG);
    }
    else
      next.items.push_back(s);
  }
  // The holder is logged before the write so that undo has the list with target still in it. If a
  // hook has already cut the reference, nothing is journalled or written.
  if (changed)
  {
    OM__log(holder);
    store.writeValue(holder, attribute, next);
  }
}

// Lists the object before its owned sub-objects, depth first. seen ends ownership cycles and keeps
// a sub-object reached twice from being listed twice; DeleteObjectsNow goes on to use it as the
// set of doomed tags.
void collectOwned(Object* object, std::vector<tag_t>& out, std::unordered_set<tag_t>& seen)
{
  if (!object || !seen.insert(object->Tag()).second)
    return;
  out.push_back(object->Tag());
  for (const AttributeId& id : AttributesOf(object->ClassId()))
  {
    const AttributeDescription& row = AttributeRow(id);
    if (!(row.flags & kAttOwnedSubObject) || !IsReferenceRow(row))
      continue;
    for (const Scalar& s : Store::Get().readValue(object, id).items)
      collectOwned(TAG_ask_pointer_of_tag(std::get<tag_t>(s)), out, seen);
  }
}
} // namespace

// Works in separate passes over the whole doomed set: journal, disconnect, destroy, cut references
// from outside, free. No destroy() of this batch is called before the last disconnect(), and
// freeing comes last so that referrers' hooks can still be handed the dying object.
void DeleteObjectsNow(const std::vector<tag_t>& tags)
{
  Store&                    store = Store::Get();
  std::vector<tag_t>        doomed;
  std::unordered_set<tag_t> isDoomed;
  for (tag_t t : tags)
    collectOwned(store.find(t), doomed, isDoomed);
  if (doomed.empty())
    return;
  // Snapshots first, so that undo brings back each object as it was before any hook ran.
  for (tag_t t : doomed)
    JournalDeleted(store.snapshot(store.find(t)));
  for (tag_t t : doomed)
    if (auto* m = dynamic_cast<MethodicObject*>(store.find(t)))
      m->disconnect();
  for (tag_t t : doomed)
    if (auto* m = dynamic_cast<MethodicObject*>(store.find(t)))
      m->destroy();
  for (tag_t t : doomed)
  {
    Object* dead = store.find(t);
    if (!dead)
      continue;
    // A copy, because the hooks and writes below can change the store's referrer list while the
    // loop runs.
    std::vector<std::pair<tag_t, AttributeId>> referrers;
    if (const auto* list = store.referrersOf(t))
      referrers.assign(list->begin(), list->end());
    for (const auto& [holderTag, attribute] : referrers)
    {
      Object* holder = store.find(holderTag);
      // A holder that is doomed too gets no hook and no cut: its references go when it is freed.
      if (!holder || isDoomed.count(holderTag))
        continue;
      // Stands for holders that are not methodic and for hooks that leave the action untouched.
      OM_deleted_ref_action_t action   = OM_deleted_ref_remove;
      auto*                   methodic = dynamic_cast<MethodicObject*>(holder);
      if (methodic)
        methodic->on_reference_deleted(methodic, attribute, dynamic_cast<MethodicObject*>(dead),
                                       &action);
      holder = store.find(holderTag); // the hook may have deleted it at once
      if (!holder)
        continue;
      applyAction(holder, attribute, t, action);
      switch (action)
      {
      case OM_deleted_ref_delete_referrer:
        // Only logged, not deleted here: a running update takes it up in a later round, otherwise
        // it waits for the next one.
        UPDATE_log_object_to_delete(holder);
        break;
      case OM_deleted_ref_update_referrer:
        UPDATE_log_object_to_update(holder);
        break;
      case OM_deleted_ref_remove:
      case OM_deleted_ref_null:
        break;
      }
    }
  }
  for (tag_t t : doomed)
    if (Object* dead = store.find(t))
    {
      UpdateLogForget(t);
      store.free(dead);
    }
}

// The sets are asked first, so a tag that is not logged costs no scan of changed or toDelete;
// toUpdate has no set and is scanned each time. updated and notified keep the tag.
void UpdateLogForget(tag_t tag)
{
  UpdateLog& l = log();
  if (l.changedTags.erase(tag))
    l.changed.erase(std::remove_if(l.changed.begin(), l.changed.end(),
                                   [&](const auto& c) { return c.first == tag; }),
                    l.changed.end());
  l.toUpdate.erase(std::remove(l.toUpdate.begin(), l.toUpdate.end(), tag), l.toUpdate.end());
  if (l.toDeleteSet.erase(tag))
    l.toDelete.erase(std::remove(l.toDelete.begin(), l.toDelete.end(), tag), l.toDelete.end());
}

// Unlike UpdateLogReset, leaves updated, notified and inUpdate alone, so a call from inside a run
// does not break that run's bookkeeping.
void UpdateLogDropPending()
{
  UpdateLog& l = log();
  l.changed.clear();
  l.changedTags.clear();
  l.toUpdate.clear();
  l.toDelete.clear();
  l.toDeleteSet.clear();
}

void UpdateLogReset()
{
  UpdateLog& l = log();
  l.changed.clear();
  l.changedTags.clear();
  l.toUpdate.clear();
  l.toDelete.clear();
  l.toDeleteSet.clear();
  l.updated.clear();
  l.notified.clear();
  l.inUpdate = false;
}

namespace
{
void runUpdate()
{
  UpdateLog& l = log();
  if (l.inUpdate)
    return;
  l.inUpdate = true;
  // Cleared at the start of a run rather than at its end, so UPDATE_is_entity_updated still
  // answers for the last run in between.
  l.updated.clear();
  l.notified.clear();
  Store& store = Store::Get();
  try
  {
    while (!l.changed.empty() || !l.toUpdate.empty() || !l.toDelete.empty())
    {
      while (!l.changed.empty())
      {
        const auto [tag, flags] = l.changed.front();
        // Taken out of the list and the set before a hook runs, so that a hook can log the same
        // object again as a new entry.
        l.changed.erase(l.changed.begin());
        l.changedTags.erase(tag);
        // The pair counts, not the tag alone: an object told with flags 1 is told again with flags
        // 3, but not a second time with 1.
        if (!l.notified.insert({tag, flags}).second)
          continue;
        auto* changedObject = dynamic_cast<MethodicObject*>(store.find(tag));
        if (!changedObject)
          continue;
        std::vector<std::pair<tag_t, AttributeId>> referrers;
        if (const auto* list = store.referrersOf(tag))
          referrers.assign(list->begin(), list->end());
        for (const auto& [holderTag, attribute] : referrers)
        {
          auto* holder = dynamic_cast<MethodicObject*>(store.find(holderTag));
          if (!holder)
            continue;
          bool pass = false;
          // If A and B refer to each other and both pass, a change of A with flags 1 logs B, and B
          // logs A again; that second {A, 1} is already in notified, so the chain ends.
          holder->notify_on_update(holder, attribute, changedObject, ChangedFlags(flags), &pass);
          if (pass && store.find(holderTag))
            UPDATE_log_object_changed(holder, flags);
        }
      }
      if (!l.toUpdate.empty())
      {
        const tag_t tag = l.toUpdate.front();
        l.toUpdate.erase(l.toUpdate.begin());
        // Marked before update() runs, so an object that logs itself from its own update is turned
        // away by UPDATE_log_object_to_update.
        if (l.updated.insert(tag).second)
          if (auto* m = dynamic_cast<MethodicObject*>(store.find(tag)))
          {
            // Entity states (Part.h): asleep and "got dumb" entities are not updated; an out of
            // date one is alive again once its update answers a result that counts up to date.
            if (ObjectAccess::State(*m) == kStateAsleep || ObjectAccess::State(*m) == kStateGotDumb)
              continue;
            const UpdateResult result = m->update();
            // The update may have deleted the object (a record that took over a refound one).
            if (auto* still = store.find(tag);
                still && IsUpToDateAfter(result) && ObjectAccess::State(*still) == kStateOutOfDate)
              ObjectAccess::State(*still) = kStateAlive;
          }
        continue; // changes logged by the update are told before the next update runs
      }
      if (!l.toDelete.empty())
      {
        std::vector<tag_t> now;
        // The batch is taken out first, so deletions logged by its hooks gather in the emptied
        // list for the next round. From here on UPDATE_cancel_object_deletion no longer reaches
        // the objects of this batch.
        now.swap(l.toDelete);
        l.toDeleteSet.clear();
        DeleteObjectsNow(now);
      }
    }
  }
  catch (...)
  {
    // Left set, the flag would make later runs return at once. Work still in the lists stays for
    // the next run, and the update-end callbacks are not called.
    l.inUpdate = false;
    throw;
  }
  l.inUpdate = false;
  // The flag is down by now, so an update started from a callback is a full run and not a nested
  // call that does nothing.
  CALLBACK_call_list(CALLBACK_ask_reason_number(CALLBACK_reason_update_end), nullptr);
}
} // namespace
} // namespace Vorn::OM

using namespace Vorn::OM;

void UPDATE_log_object_changed(Object* object, std::uint32_t flags)
{
  if (!object)
    return;
  // An object logged for the first time goes to the end; one logged before has its flags merged,
  // looked for from the end, where the object changed last nearly always is (a reader that sets
  // the parameters of many new objects one after the other logs each again and again).
  UpdateLog& l = log();
  if (l.changedTags.insert(object->Tag()).second)
  {
    l.changed.emplace_back(object->Tag(), flags);
    return;
  }
  for (auto c = l.changed.rbegin(); c != l.changed.rend(); ++c)
    if (c->first == object->Tag())
    {
      // Flags 1 followed by 4 leave a single entry with 5, still at its old place in the list.
      c->second |= flags;
      return;
    }
}

void UPDATE_log_entity_changed(tag_t entity, std::uint32_t flags)
{
  UPDATE_log_object_changed(TAG_ask_pointer_of_tag(entity), flags);
}

void UPDATE_log_object_to_delete(Object* object)
{
  if (object && log().toDeleteSet.insert(object->Tag()).second)
    log().toDelete.push_back(object->Tag());
}

void UPDATE_cancel_object_deletion(Object* object)
{
  if (!object)
    return;
  if (!log().toDeleteSet.erase(object->Tag()))
    return;
  auto& l = log().toDelete;
  l.erase(std::remove(l.begin(), l.end(), object->Tag()), l.end());
}

void UPDATE_log_entity_to_delete(tag_t entity)
{
  UPDATE_log_object_to_delete(TAG_ask_pointer_of_tag(entity));
}

void UPDATE_log_object_to_update(Object* object)
{
  if (!object)
    return;
  UpdateLog& l = log();
  // updated keeps the last run's tags between runs, so inUpdate must be asked too; otherwise an
  // object updated last time could not be logged for the next run.
  if (l.inUpdate && l.updated.count(object->Tag()))
    return; // once per update
  if (!contains(l.toUpdate, object->Tag()))
    l.toUpdate.push_back(object->Tag());
}

void UPDATE_log_entity_to_update(tag_t entity)
{
  UPDATE_log_object_to_update(TAG_ask_pointer_of_tag(entity));
}

namespace
{
bool& updateLocked()
{
  static bool locked = false;
  return locked;
}
} // namespace

void UPDATE_set_lock_state(bool locked)
{
  // Read only when a run is about to start: setting the lock from a hook does not stop the run in
  // progress.
  updateLocked() = locked;
}
bool UPDATE_ask_lock_state()
{
  return updateLocked();
}

void UPDATE_do_update()
{
  if (!updateLocked())
    runUpdate();
}
void UPDATE_do_update_hidden()
{
  if (!updateLocked())
    runUpdate();
}

bool UPDATE_is_object_logged_to_delete(const Object* object)
{
  return object && UPDATE_is_entity_logged_to_delete(object->Tag());
}

bool UPDATE_is_entity_logged_to_delete(tag_t entity)
{
  return entity != NULL_TAG && log().toDeleteSet.count(entity) != 0;
}

bool UPDATE_is_object_logged(const Object* object)
{
  return object && UPDATE_is_entity_logged(object->Tag());
}

// Work leaves its list before its hooks run, so an object being updated or deleted at this moment
// answers false unless it is logged again.
bool UPDATE_is_entity_logged(tag_t entity)
{
  const UpdateLog& l = log();
  return entity != NULL_TAG &&
         (l.toDeleteSet.count(entity) || contains(l.toUpdate, entity) || l.changedTags.count(entity));
}

bool UPDATE_is_in_update()
{
  return log().inUpdate;
}

bool UPDATE_is_entity_updated(tag_t entity)
{
  return log().updated.count(entity) != 0;
}

void* UPDATE_add_update_end_cb(UPDATE_end_cb_t callback, void* clientData)
{
  if (!callback)
    return nullptr;
  // The lambda drops the reason and call data and passes clientData on as a bare pointer, so what
  // it points to must live as long as the callback stays registered.
  return CallbackAdd(CALLBACK_ask_reason_number(CALLBACK_reason_update_end),
                     [callback, clientData](int, void*) { callback(clientData); });
}
