/*
 * Moves CAM objects between groups of a setup view, or pastes copies of them. Cutting unlinks
 * objects from their parents and notes their tags on the clipboard of their setup; pasting turns
 * target and mode into a Placement, checks that the group accepts the objects, then inserts them
 * and takes them off the clipboard. Pasting with reference shares the placement step but needs no
 * earlier cut: it copies the sources one by one and deletes the copies made so far if one fails.
 * Clipboards and the copy buffer are static, so they outlast the single calls.
 */
#include "cam/Clipboard.h"

#include "cam/CamErrors.h"
#include "cam/CamNames.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "sys/Error.h"
#include "sys/Ring.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

using namespace Vorn::CamHost;

namespace
{
// Keyed by setup tag. A std::map keeps its elements in place when others are added, so a pointer
// from SETUP_ask_clipboard stays valid while further setups get theirs.
std::map<tag_t, SETUP_clipboard>& clipboards()
{
  static std::map<tag_t, SETUP_clipboard> c;
  return c;
}

std::vector<tag_t>& copyBuffer()
{
  static std::vector<tag_t> b;
  return b;
}

PARAM* paramOf(tag_t t)
{
  return dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(t));
}

SETUP* setupOf(const PARAM* object)
{
  return object ? SETUP_ask_setup_in_part(PART_ask_part_of_object(object->Tag())) : nullptr;
}

// Where pasted objects go: the group they join and the member they follow (mode 0) or none.
struct Placement
{
  NCGRP* group = nullptr;
  PARAM* after = nullptr;
  // When true, after is not used and the objects become the last members of group.
  bool   atEnd = true;
};

// Turns target and mode into a Placement and returns 0 or an error code. With mode 1 the target
// itself must be a group; with mode 0 its parent in the view must be one, so a target without a
// parent there is refused.
int placement(SETUP* setup, int view, tag_t target, int mode, Placement* out)
{
  if (view < 0 || view >= SETUP_view_count)
    return kErrorBadView;
  PARAM* t = paramOf(target);
  if (!t || (mode != 0 && mode != 1))
    return kErrorClipboard;
  if (mode == 1)
  {
    out->group = dynamic_cast<NCGRP*>(t);
    return out->group ? 0 : kErrorRefused;
  }
  out->group = dynamic_cast<NCGRP*>(setup->ask_parent_in_view(t, view));
  out->after = t;
  out->atEnd = false;
  return out->group ? 0 : kErrorRefused;
}

// Places the objects as the placement says, all or none.
int place(const Placement& p, const std::vector<PARAM*>& objects)
{
  // Every object is checked before the first one moves, so a refusal found here leaves the groups
  // unchanged.
  for (PARAM* o : objects)
    if (!p.group->CanAccept(o, nullptr))
      return kErrorRefused;
  // The anchor moves on to each placed object to keep the given order: pasting A and B after T
  // gives T, A, B, whereas anchoring both at T would give T, B, A.
  PARAM* anchor = p.after;
  for (PARAM* o : objects)
  {
    const bool done = p.atEnd ? p.group->insert(nullptr, o) : p.group->append(anchor, o);
    if (!done)
      return kErrorRefused;
    anchor = o;
  }
  return 0;
}

// Hands the result to the caller, who may pass null for either output. The array comes from malloc
// because SETUP_free_pasted releases it with free, and it has room for at least one tag so that an
// empty result does not ask for zero bytes.
void answer(const std::vector<PARAM*>& objects, int* count, tag_t** tags)
{
  if (count)
    *count = static_cast<int>(objects.size());
  if (tags)
  {
    *tags =
        static_cast<tag_t*>(std::malloc(sizeof(tag_t) * std::max<std::size_t>(1, objects.size())));
    for (std::size_t i = 0; i < objects.size(); ++i)
      (*tags)[i] = objects[i]->Tag();
  }
}
} // namespace

void SETUP_clipboard::Add(tag_t object)
{
  if (!Holds(object))
    m_objects.push_back(object);
}

bool SETUP_clipboard::Holds(tag_t object) const
{
  return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

void SETUP_clipboard::Remove(tag_t object)
{
  m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
}

SETUP_clipboard* SETUP_ask_clipboard(const SETUP* setup)
{
  // The index operator makes an empty clipboard the first time a setup is asked for.
  return setup ? &clipboards()[setup->Tag()] : nullptr;
}

int SETUP_cut(int view, int count, const tag_t* objects)
{
  if (view < 0 || view >= SETUP_view_count)
    return kErrorBadView;
  if (count < 0 || (count > 0 && !objects))
    return kErrorClipboard;
  // Looks up all objects before cutting any, so one bad tag leaves the view and the clipboards
  // unchanged.
  std::vector<PARAM*> cut;
  for (int i = 0; i < count; ++i)
  {
    PARAM* o = paramOf(objects[i]);
    SETUP* s = setupOf(o);
    if (!o || !s)
      return kErrorClipboard;
    cut.push_back(o);
  }
  for (PARAM* o : cut)
  {
    // Looked up per object, so objects of different setups land on their own setups' clipboards.
    SETUP* s = setupOf(o);
    // An object without a parent group in this view has nothing to leave, but still goes on the
    // clipboard.
    if (auto* parent = dynamic_cast<NCGRP*>(s->ask_parent_in_view(o, view)))
      parent->remove_from_member_list(o);
    SETUP_ask_clipboard(s)->Add(o->Tag());
  }
  return 0;
}

int SETUP_paste(tag_t setupTag, int view, int count, const tag_t* objects, tag_t target,
                int pasteMode, bool /*notify*/, int* pastedCount, tag_t** pasted)
{
  // The outputs are reset first, so every error return leaves a count of 0 and a null list.
  if (pastedCount)
    *pastedCount = 0;
  if (pasted)
    *pasted = nullptr;
  auto* setup = dynamic_cast<SETUP*>(TAG_ask_pointer_of_tag(setupTag));
  if (!setup || count < 0 || (count > 0 && !objects))
    return kErrorClipboard;
  Placement p;
  if (const int code = placement(setup, view, target, pasteMode, &p))
    return code;
  SETUP_clipboard*    clip = SETUP_ask_clipboard(setup);
  std::vector<PARAM*> items;
  for (int i = 0; i < count; ++i)
  {
    PARAM* o = paramOf(objects[i]);
    if (!o || !clip->Holds(objects[i]))
      return kErrorClipboard;
    items.push_back(o);
  }
  if (const int code = place(p, items))
    return code;
  // Done only after the placement succeeded; a refused paste must leave the objects available for
  // another try.
  for (PARAM* o : items)
    clip->Remove(o->Tag());
  answer(items, pastedCount, pasted);
  return 0;
}

namespace
{
// A copy of a pasted object in the target's part: in the source's own part as the source's
// duplicate, in another part as a copy made there (the copy context records the pair either way).
PARAM* pastedCopy(const PARAM* source, tag_t targetPart)
{
  if (PART_ask_part_of_object(source->Tag()) == targetPart)
    return source->create_dup_and_name(nullptr);
  Vorn::Part::Context::CoreContextStateSaver saver;
  saver.SetRootPart(targetPart);
  char chosen[CAM_default_name_buffer];
  CAM_ask_default_name(source->ClassId(), source->GetName().utf8(), chosen);
  return source->CreateDup(chosen, nullptr);
}

// The group an operation's copy uses in another view: its source's own in the same part; in
// another part the group of the same name there, else the view's root (the null program group
// in the program view).
NCGRP* otherViewParent(SETUP* targetSetup, const PARAM* source, int view, bool samePart)
{
  SETUP* sourceSetup = setupOf(source);
  auto*  parent =
      sourceSetup ? dynamic_cast<NCGRP*>(sourceSetup->ask_parent_in_view(source, view)) : nullptr;
  // Null when the source has no parent group in the view; the caller then makes no insertion
  // there.
  if (!parent || samePart)
    return parent;
  NCGRP* root = targetSetup->ask_root(view);
  // The root is compared by itself before it is asked for an object of that name.
  if (root && root->GetName() == parent->GetName())
    return root;
  if (auto* named =
          root ? dynamic_cast<NCGRP*>(root->ask_object_of_name(parent->GetName().utf8())) : nullptr)
    return named;
  return view == SETUP_program_view ? targetSetup->ask_task_null() : root;
}
} // namespace

int SETUP_paste_with_reference(tag_t setupTag, int view, int count, const tag_t* objects,
                               tag_t target, int pasteMode, bool /*notify*/, int* pastedCount,
                               tag_t** pasted)
{
  if (pastedCount)
    *pastedCount = 0;
  if (pasted)
    *pasted = nullptr;
  auto* setup = dynamic_cast<SETUP*>(TAG_ask_pointer_of_tag(setupTag));
  if (!setup || count < 0 || (count > 0 && !objects))
    return kErrorClipboard;
  Placement p;
  if (const int code = placement(setup, view, target, pasteMode, &p))
    return code;
  std::vector<PARAM*> sources;
  for (int i = 0; i < count; ++i)
  {
    PARAM* o = paramOf(objects[i]);
    // Any tag that leads to a PARAM will do; unlike SETUP_paste, the clipboard is not consulted.
    if (!o)
      return kErrorClipboard;
    sources.push_back(o);
  }
  // An object whose parent in the view is pasted too goes into that parent's copy, so a group
  // pasted with its members keeps them; only the others go to the target.
  const auto pastedParent = [&](const PARAM* source) -> std::ptrdiff_t
  {
    SETUP*      sourceSetup = setupOf(source);
    const auto* parent      = sourceSetup ? sourceSetup->ask_parent_in_view(source, view) : nullptr;
    const auto  found       = std::find(sources.begin(), sources.end(), parent);
    return found != sources.end() && *found != source ? found - sources.begin() : -1;
  };
  // Only objects bound for the target are checked against it, and before any copy exists, so a
  // refusal here has nothing to undo.
  for (PARAM* o : sources)
    if (pastedParent(o) < 0 && !p.group->CanAccept(o, nullptr))
      return kErrorRefused;
  const tag_t         targetPart  = PART_ask_part_of_object(p.group->Tag());
  SETUP*              targetSetup = SETUP_ask_setup_in_part(targetPart);
  // Runs parallel to sources, so an index from pastedParent also finds the parent's copy. Entries
  // stay null until their copy is made, and undo skips those.
  std::vector<PARAM*> copies(sources.size(), nullptr);
  const auto          undo = [&]()
  {
    for (PARAM* c : copies)
      if (c)
        c->delete_object();
  };
  PARAM* anchor = p.after;
  for (std::size_t i = 0; i < sources.size(); ++i)
  {
    PARAM* source = sources[i];
    PARAM* copy   = nullptr;
    try
    {
      copy = pastedCopy(source, targetPart);
    }
    catch (...)
    {
      undo();
      throw;
    }
    // Stored before any insertion, so that undo also deletes this copy if its placement fails.
    copies[i]           = copy;
    const bool samePart = PART_ask_part_of_object(source->Tag()) == targetPart;
    // An operation's copy uses what its source uses in the other views.
    if (dynamic_cast<OPR*>(source) && targetSetup)
      for (int v = 0; v < SETUP_view_count; ++v)
        if (v != view)
          if (NCGRP* parent = otherViewParent(targetSetup, source, v, samePart))
            parent->insert(nullptr, copy);
    const std::ptrdiff_t within = pastedParent(source);
    bool                 done   = false;
    if (within >= 0)
    {
      // The parent's copy must already exist, so a group has to precede its members in objects:
      // with G, A the copy of A goes into copies[0], but with A, G the entry for G is still null
      // and the paste is undone and refused.
      auto* group = dynamic_cast<NCGRP*>(copies[static_cast<std::size_t>(within)]);
      done        = group && group->insert(nullptr, copy);
    }
    else
    {
      done   = p.atEnd ? p.group->insert(nullptr, copy) : p.group->append(anchor, copy);
      // Moves on only for copies placed in the target's group. Pasting G, its member A, and H
      // after T therefore puts the copy of H right after that of G.
      anchor = copy;
    }
    if (!done)
    {
      undo();
      return kErrorRefused;
    }
    // A feature operation's copy machines its source's features, each with its own in-process
    // feature.
    if (auto* operation = dynamic_cast<Vorn::Cam::FeatureOperation*>(copy))
      operation->Refresh();
  }
  // Lists the copies in the order of the sources, including those that went into a pasted group's
  // copy.
  answer(copies, pastedCount, pasted);
  return 0;
}

void SETUP_free_pasted(tag_t* pasted)
{
  std::free(pasted);
}

void SETUP_append_pasted_obj_to_selection(RING_header_s* ring, tag_t object)
{
  // The tag's value itself is stored in the pointer, so the node's data must be cast back to an
  // integer and never dereferenced or freed.
  if (ring)
    RING_insert_after(ring, nullptr, reinterpret_cast<void*>(static_cast<std::uintptr_t>(object)));
}

void CAM_clipboard_set_copy_buffer(const tag_t* objects, int count)
{
  // Null objects or a count of 0 or less give an empty range, which clears the buffer.
  copyBuffer().assign(objects, objects + (objects && count > 0 ? count : 0));
}

const std::vector<tag_t>& CAM_clipboard_ask_copy_buffer()
{
  // A reference to the live buffer, so its contents change with the next
  // CAM_clipboard_set_copy_buffer.
  return copyBuffer();
}
