#pragma once
// The setup clipboard: cutting CAM objects out of a view and pasting them elsewhere, or pasting
// copies that keep the references of their sources.
//
// SETUP_cut takes each object out of its parent in the view and keeps it on the setup's clipboard
// (it lives on, with its members: a cut program group keeps its operations). SETUP_paste puts cut
// objects back into the view: paste mode 1 as the last members of the target, in the order given;
// mode 0 directly after the target in the target's parent. Only objects on the clipboard can be
// pasted; pasting takes them off it. SETUP_paste_with_reference pastes copies of the objects
// instead (the objects stay where they are): each copy is named like its source with a free
// suffix, keeps its source's parameters, and an operation's copy keeps its source's parents in
// the other three views (the same tool, method and geometry). An object whose parent in the view
// is pasted too goes into that parent's copy, so a group pasted with its members keeps them. A
// copy pasted into another part is made in that part (a feature operation's copy then machines
// no features) and takes that part's groups of the same names in the other views (the view's
// root, or the null program group, when there is none). Copies are recorded in the copy
// context. Every change goes through the groups' membership calls, so it is one undoable change
// of the part.
//
// Results: 0 when done; kErrorBadView for a view outside 0 .. 3, kErrorClipboard for an object
// that is not on the clipboard (SETUP_paste) or a bad tag, count or mode, kErrorRefused when the
// target refuses an object. A refused paste pastes nothing; the objects stay on the clipboard.

#include "cam/Setup.h"

#include <vector>

struct RING_header_s;

// The setup's clipboard object: the objects cut and not pasted yet.
class SETUP_clipboard
{
public:
  void                      Reset() { m_objects.clear(); }
  void                      Add(tag_t object);
  bool                      Holds(tag_t object) const;
  void                      Remove(tag_t object);
  const std::vector<tag_t>& Objects() const { return m_objects; }

private:
  std::vector<tag_t> m_objects;
};

// The clipboard of a setup (made on first use; it lasts as long as the session's setup does).
SETUP_clipboard* SETUP_ask_clipboard(const SETUP* setup);

int SETUP_cut(int view, int count, const tag_t* objects);
int SETUP_paste(tag_t setup, int view, int count, const tag_t* objects, tag_t target, int pasteMode,
                bool notify, int* pastedCount, tag_t** pasted);
int SETUP_paste_with_reference(tag_t setup, int view, int count, const tag_t* objects, tag_t target,
                               int pasteMode, bool notify, int* pastedCount, tag_t** pasted);
// Frees a pasted-tag list.
void SETUP_free_pasted(tag_t* pasted);
// Appends a pasted object to a selection ring (the object's tag as the node's data).
void SETUP_append_pasted_obj_to_selection(RING_header_s* ring, tag_t object);

// The host copy buffer: the objects a paste with reference copies.
void                      CAM_clipboard_set_copy_buffer(const tag_t* objects, int count);
const std::vector<tag_t>& CAM_clipboard_ask_copy_buffer();
