#pragma once
// Undo marks of the host object model.
//
// A mark starts an undo step. Until the next mark, the first write to an object (OM__log, which
// every write call of the object model makes and the library's own setters make before writing
// a member) keeps a snapshot of all its attribute values, optional values and host data; objects
// created in the step are noted, and deleted ones are kept whole. Undoing to a mark puts back the
// values logged since the mark, removes objects created since it (no hooks run: they never
// existed) and brings deleted ones back under their old tags, after which references and reverse
// references are exactly as they were at the mark. The mark itself stays; delete it to keep the
// work (its step then joins the step before it).
//
// Undoing also empties the update log of changes, updates and deletions not yet run: they belong
// to the work undone. While no mark is set, nothing is journalled: there is nothing to undo to.
//
// The calls answer 0 on success and kErrorBadMark for a mark that does not exist.

#include "om/OmTypes.h"

#include <string>
#include <vector>

namespace Vorn::OM
{
class Object;
// Logs the object for undo unless it is already logged in the current undo step.
void OM__log(Object* object);
bool IsLoggedForUndo(const Object* object);

struct MarkInfo
{
  int         id;
  std::string name;
  bool        visible;
};
} // namespace Vorn::OM

using UNDO_mark_t = int;
enum UNDO_mark_visibility_t
{
  UNDO_invisible = 0,
  UNDO_visible   = 1,
};

int UNDO_set_mark(UNDO_mark_visibility_t visibility, const char* name, UNDO_mark_t* mark);
int UNDO_undo_to_mark(UNDO_mark_t mark);
int UNDO_delete_mark(UNDO_mark_t mark);
// Marks in the order they were set.
std::vector<Vorn::OM::MarkInfo> UNDO_ask_marks();

using Vorn::OM::OM__log;
