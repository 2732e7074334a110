/*
 * Journals object changes as a stack of steps, one per mark, and undoes them by replaying the
 * entries backwards. Writes, creations and deletions append to the newest step. Undoing walks from
 * there down to the mark's own step, then rebuilds the reference indexes and drops the pending
 * update log. While replaying is set no step is current, so what the store does on the way is not
 * journalled.
 */
#include "om/Undo.h"

#include "om/ObjectStore.h"
#include "om/Store.h"
#include "sys/Error.h"

#include <algorithm>
#include <unordered_set>

namespace Vorn::OM
{
namespace
{
enum class EntryKind
{
  Modified,
  Created,
  Deleted,
};

struct Entry
{
  EntryKind      kind;
  ObjectSnapshot snap; // Created: tag only
};

struct Step
{
  MarkInfo                  mark;
  std::vector<Entry>        entries;
  // Tags noted as modified or created in this step. A second write finds its tag here and takes no
  // new snapshot, so the values from before the first write are the ones kept.
  std::unordered_set<tag_t> logged;
};

struct Journal
{
  std::vector<Step> steps;
  int               nextMark  = 1;
  bool              replaying = false;

  Step* current() { return steps.empty() || replaying ? nullptr : &steps.back(); }
};

Journal& journal()
{
  static Journal* j = new Journal();
  return *j;
}
} // namespace

void OM__log(Object* object)
{
  Step* step = journal().current();
  if (!object || !step)
    return;
  if (!step->logged.insert(object->Tag()).second)
    return;
  step->entries.push_back(Entry{EntryKind::Modified, Store::Get().snapshot(object)});
}

bool IsLoggedForUndo(const Object* object)
{
  Step* step = journal().current();
  return object && step && step->logged.count(object->Tag()) != 0;
}

void JournalCreated(const Object* object)
{
  Step* step = journal().current();
  if (!step)
    return;
  ObjectSnapshot snap;
  snap.tag = object->Tag();
  // A new object needs no snapshot of its own: undo removes it.
  step->logged.insert(snap.tag);
  step->entries.push_back(Entry{EntryKind::Created, std::move(snap)});
}

void JournalDeleted(const ObjectSnapshot& snap)
{
  Step* step = journal().current();
  if (!step)
    return;
  step->entries.push_back(Entry{EntryKind::Deleted, snap});
}

void JournalReset()
{
  // nextMark goes on counting, so a mark id from before the reset matches no later step.
  journal().steps.clear();
}

bool JournalReplaying()
{
  return journal().replaying;
}
} // namespace Vorn::OM

using namespace Vorn::OM;

namespace
{
int findStep(UNDO_mark_t mark)
{
  const auto& steps = journal().steps;
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i].mark.id == mark)
      return static_cast<int>(i);
  return -1;
}
} // namespace

int UNDO_set_mark(UNDO_mark_visibility_t visibility, const char* name, UNDO_mark_t* mark)
{
  Journal& j = journal();
  Step     step;
  step.mark = MarkInfo{j.nextMark++, name ? name : "", visibility == UNDO_visible};
  j.steps.push_back(std::move(step));
  if (mark)
    *mark = j.steps.back().mark.id;
  return 0;
}

int UNDO_undo_to_mark(UNDO_mark_t mark)
{
  Journal&  j     = journal();
  const int first = findStep(mark);
  if (first < 0)
    return kErrorBadMark;
  Store&                    store = Store::Get();
  std::unordered_set<tag_t> touched;
  std::vector<tag_t>        revived;
  j.replaying = true;
  // Newest first: an object created and then deleted after the mark is revived by its Deleted
  // entry and then freed by its Created one, so it ends up gone.
  for (int s = static_cast<int>(j.steps.size()) - 1; s >= first; --s)
  {
    std::vector<Entry>& entries = j.steps[static_cast<std::size_t>(s)].entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    {
      switch (it->kind)
      {
      case EntryKind::Modified:
        if (Object* o = store.find(it->snap.tag))
        {
          store.restoreValues(o, it->snap);
          touched.insert(o->Tag());
        }
        break;
      case EntryKind::Created:
        if (Object* o = store.find(it->snap.tag))
        {
          UpdateLogForget(o->Tag());
          store.free(o);
          touched.erase(it->snap.tag);
        }
        break;
      case EntryKind::Deleted:
        if (!store.find(it->snap.tag))
        {
          const tag_t tag = store.revive(it->snap)->Tag();
          touched.insert(tag);
          // May name an object that an older Created entry frees again; the loop that calls
          // on_undo_allocate looks each tag up once more and skips it.
          revived.push_back(tag);
        }
        break;
      }
    }
  }
  // References to objects that came back are indexed only once every object is there again.
  for (tag_t tag : touched)
    if (Object* o = store.find(tag))
      store.reindexObject(o);
  j.replaying = false;
  // What the update log still holds refers to the work just undone.
  UpdateLogDropPending();
  // With marks 1, 2 and 3 set, undoing to 2 gives first = 1 and keeps two steps: mark 3 is gone,
  // mark 2 stays with an empty step and can be undone to again.
  j.steps.resize(static_cast<std::size_t>(first) + 1);
  j.steps.back().entries.clear();
  j.steps.back().logged.clear();
  // Objects that came back hear of it once the journal is consistent again; what they do then
  // (leave a collection, forget a cached instance) is logged in the step of the mark.
  for (tag_t tag : revived)
    if (auto* m = dynamic_cast<MethodicObject*>(store.find(tag)))
      m->on_undo_allocate();
  return 0;
}

int UNDO_delete_mark(UNDO_mark_t mark)
{
  Journal&  j = journal();
  const int i = findStep(mark);
  if (i < 0)
    return kErrorBadMark;
  // The entries go behind those of the step before, keeping the time order that backward replay
  // needs. An object logged in both steps is restored twice, and the older values win because they
  // come last. The first step has nothing before it, so its entries are dropped with it.
  if (i > 0)
  {
    Step& before = j.steps[static_cast<std::size_t>(i) - 1];
    Step& step   = j.steps[static_cast<std::size_t>(i)];
    for (Entry& e : step.entries)
      before.entries.push_back(std::move(e));
    before.logged.insert(step.logged.begin(), step.logged.end());
  }
  j.steps.erase(j.steps.begin() + i);
  return 0;
}

std::vector<MarkInfo> UNDO_ask_marks()
{
  std::vector<MarkInfo> out;
  for (const Step& s : journal().steps)
    out.push_back(s.mark);
  return out;
}
