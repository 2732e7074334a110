/*
 * Keeps a group's ordered member tags and its members' parent slots in agreement, and walks the
 * tree they form. Inserting, appending and PARAM::set_nth_parent lead to place, which asks
 * CanAccept, takes the object out of its former group, writes the new list and then sets the slot.
 * Taking a member out updates both sides in remove_from_member_list. The deep queries resolve the
 * stored tags on each call and recurse into subgroups, so they depend on can_accept_object
 * refusing cycles. The acceptance table is one static list shared by the groups, and rows can be
 * added while the program runs.
 */
#include "cam/Ncgrp.h"

#include "cam/Opr.h"
#include "cam/ToolPath.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "om/Update.h"
#include "sys/ListingWindow.h"
#include "sys/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

using Vorn::UString;
using Vorn::CamHost::kParamChangedFlag;

int                   NCGRP::ThisClassId = 0;
Vorn::OM::AttributeId NCGRP::m_membersAttId;
int                   NCTASK::ThisClassId        = 0;
int                   NCGRP_null::ThisClassId    = 0;
int                   NCMTHD::ThisClassId        = 0;
int                   NCGEOM::ThisClassId        = 0;
int                   MILL_geom::ThisClassId     = 0;
int                   NCGEOM_orient::ThisClassId = 0;
int                   NCGEOM_featr::ThisClassId  = 0;
int                   NCMCT::ThisClassId         = 0;

namespace
{
// An operation is a PARAM too, so the order decides: an OPR offered to an NCTASK stops at the
// accepting row, while an object of none of the classes listed before it falls through to the
// PARAM row and gets that refusal. A PARAM row moved up would hide the rows of the same parent
// below it.
std::vector<NCGRP_acceptance_row>& acceptanceTable()
{
  // Most specific pairs first: the first row whose classes match decides.
  static std::vector<NCGRP_acceptance_row> t = {
      {"NCGRP_null", "OPR", nullptr},
      {"NCGRP_null", "PARAM", "The unused items group holds operations only."},
      {"NCTASK", "NCTASK", nullptr},
      {"NCTASK", "NCGRP_null", nullptr},
      {"NCTASK", "OPR", nullptr},
      {"NCTASK", "PARAM", "A program group holds program groups and operations only."},
      {"NCMTHD", "NCMTHD", nullptr},
      {"NCMTHD", "OPR", nullptr},
      {"NCMTHD", "PARAM", "A method group holds method groups and operations only."},
      {"NCGEOM", "NCGEOM", nullptr},
      {"NCGEOM", "OPR", nullptr},
      {"NCGEOM", "PARAM", "A geometry group holds geometry groups and operations only."},
      {"NCMCT", "NCMCT", nullptr},
      {"NCMCT", "CUTTER", nullptr},
      {"NCMCT", "PARAM", "A machine group holds machine groups and tools only."},
      {"CUTTER", "OPR", nullptr},
      {"CUTTER", "PARAM", "A tool holds the operations that use it only."},
  };
  return t;
}

// Subclasses match as well, so the NCGEOM rows also cover MILL_geom. A name that is not registered
// matches nothing, and its row is passed over.
bool isOfClassNamed(const Vorn::OM::Object* object, const char* className)
{
  const Vorn::OM::ClassInfo* info = Vorn::OM::FindClassByName(className);
  return info && Vorn::OM::IsSubClass(object->ClassId(), info->classId);
}

// The caller's buffer must hold NCGRP_reason_length bytes. A text of 300 bytes is cut to its first
// 255, which leaves the last byte for the 0.
void writeReason(char* buffer, const UString& text)
{
  if (!buffer)
    return;
  const std::size_t n = std::min<std::size_t>(std::strlen(text.utf8()), NCGRP_reason_length - 1);
  std::memcpy(buffer, text.utf8(), n);
  buffer[n] = '\0';
}

bool isOperation(const PARAM* p)
{
  return dynamic_cast<const OPR*>(p) != nullptr;
}

bool matchesKind(const PARAM* p, int kind)
{
  switch (kind)
  {
  case NCGRP_member_group:
    return !isOperation(p);
  case NCGRP_member_operation:
    return isOperation(p);
  // A kind outside the enum counts as NCGRP_member_any.
  default:
    return true;
  }
}
} // namespace

// The block keeps its own order but goes before the rows already there, so the pairs of a later
// call win over those of an earlier one.
void NCGRP_add_acceptance_rows(const std::vector<NCGRP_acceptance_row>& rows)
{
  auto& t = acceptanceTable();
  t.insert(t.begin(), rows.begin(), rows.end());
}

// Tags that do not resolve to a PARAM are left out, so the result can be shorter than
// GetNumMembers, which counts the stored tags. The vector is a copy: a loop over it is not
// disturbed when the group's list changes.
std::vector<PARAM*> NCGRP::ask_member_list() const
{
  std::vector<PARAM*> out;
  for (tag_t t : m_members)
    if (PARAM* p = Vorn::OM::TagToTypedPointer<PARAM>(t))
      out.push_back(p);
  return out;
}

std::vector<PARAM*> NCGRP::ask_active_member_list() const
{
  std::vector<PARAM*> out;
  for (PARAM* p : ask_member_list())
    if (!p->ask_logical_value(116))
      out.push_back(p);
  return out;
}

int NCGRP::ask_opr_count() const
{
  int n = 0;
  for (PARAM* p : ask_member_list())
    n += isOperation(p) ? 1 : 0;
  return n;
}

// The place of prev is looked up anew on each call: with members A, B, C and prev B the scan
// starts at C. A prev that is no longer a member ends the walk with null, so fetch the next object
// before removing the current one.
PARAM* NCGRP::ask_next_obj_in_list(int kind, const PARAM* prev) const
{
  const std::vector<PARAM*> members = ask_member_list();
  auto                      it      = members.begin();
  if (prev)
  {
    it = std::find(members.begin(), members.end(), prev);
    if (it == members.end())
      return nullptr;
    ++it;
  }
  for (; it != members.end(); ++it)
    if (matchesKind(*it, kind))
      return *it;
  return nullptr;
}

OPR* NCGRP::ask_next_opr(const OPR* prev) const
{
  // The static_cast holds because this kind lets through only objects whose dynamic_cast to OPR
  // succeeds.
  return static_cast<OPR*>(ask_next_obj_in_list(NCGRP_member_operation, prev));
}

bool NCGRP::is_in_list(const PARAM* object) const
{
  return object && std::find(m_members.begin(), m_members.end(), object->Tag()) != m_members.end();
}

// The group itself is not tested, which is why can_accept_object compares the object with this
// separately.
bool NCGRP::is_in_extended_list(const PARAM* object) const
{
  if (!object)
    return false;
  for (PARAM* p : ask_member_list())
  {
    if (p == object)
      return true;
    if (auto* g = dynamic_cast<NCGRP*>(p); g && g->is_in_extended_list(object))
      return true;
  }
  return false;
}

// Appends without clearing out, so the operations of several groups can be gathered in one vector.
void NCGRP::GetAllOperations(std::vector<OPR*>& out) const
{
  for (PARAM* p : ask_member_list())
  {
    if (auto* op = dynamic_cast<OPR*>(p))
      out.push_back(op);
    else if (auto* g = dynamic_cast<NCGRP*>(p))
      g->GetAllOperations(out);
  }
}

// A subgroup is searched to its bottom before the next sibling is looked at: with members G, X and
// another X inside G, the one inside G is returned.
PARAM* NCGRP::ask_object_of_name(const char* name) const
{
  if (!name)
    return nullptr;
  for (PARAM* p : ask_member_list())
  {
    if (std::strcmp(p->GetName().utf8(), name) == 0)
      return p;
    if (auto* g = dynamic_cast<NCGRP*>(p))
      if (PARAM* found = g->ask_object_of_name(name))
        return found;
  }
  return nullptr;
}

// Climbs by slot 0, the single parent a group has. The set of visited groups ends the climb if the
// parent chain ever leads back to a group already passed.
NCGRP* NCGRP::ask_root() const
{
  const NCGRP*           g = this;
  std::set<const NCGRP*> seen;
  while (seen.insert(g).second)
  {
    auto* parent = dynamic_cast<NCGRP*>(g->ask_nth_parent(0));
    if (!parent)
      break;
    g = parent;
  }
  return const_cast<NCGRP*>(g);
}

// The first test that fails supplies the text. The cycle test searches the whole depth, since a
// group placed under its own descendant would make the recursive queries endless. An object with a
// negative ask_view skips the view test and is judged by the table alone; a method group offered
// to a program group is stopped by the view test before the table is read.
bool NCGRP::can_accept_object(const PARAM* object, char* reason) const
{
  if (reason)
    reason[0] = '\0';
  UString why;
  if (!object)
    why = UString("No object given.");
  else if (object == this)
    why = UString("An object cannot be a member of itself.");
  else if (auto* g = dynamic_cast<const NCGRP*>(object); g && g->is_in_extended_list(this))
    why = UString::Format("%s cannot be moved into its own member %s.", object->GetName().utf8(),
                          GetName().utf8());
  else if (object->ask_view() >= 0 && object->ask_view() != ask_view())
    why = UString::Format("%s belongs to another view than %s.", object->GetName().utf8(),
                          GetName().utf8());
  else
  {
    for (const NCGRP_acceptance_row& row : acceptanceTable())
      if (isOfClassNamed(this, row.parentClass) && isOfClassNamed(object, row.memberClass))
      {
        if (!row.refusal)
          return true;
        why = UString(row.refusal);
        break;
      }
    if (why.empty())
      why = UString::Format("%s cannot be the parent of %s.", GetName().utf8(),
                            object->GetName().utf8());
  }
  writeReason(reason, why);
  return false;
}

// Calls the virtual can_accept_object, so a library group's own rules also govern every placement
// made through place.
bool NCGRP::CanAccept(const PARAM* object, UString* reason) const
{
  char       buffer[NCGRP_reason_length];
  const bool ok = can_accept_object(object, buffer);
  if (reason)
    *reason = ok ? UString() : UString(buffer);
  return ok;
}

// Every refusal is decided before the first change, so a false return leaves both groups and the
// object as they were.
bool NCGRP::place(PARAM* anchor, PARAM* object, bool after, UString* reason)
{
  if (!CanAccept(object, reason))
    return false;
  // An object cannot be its own neighbour, since it is erased before the anchor is looked up. It
  // is treated as having no anchor: insert(A, A) on A, B gives B, A.
  if (anchor == object)
    anchor = nullptr;
  if (anchor && !is_in_list(anchor))
  {
    if (reason)
      *reason =
          UString::Format("%s is not a member of %s.", anchor->GetName().utf8(), GetName().utf8());
    return false;
  }
  const int slot = object->ask_parent_index_of_view(static_cast<SETUP_view_t>(ask_view()));
  if (slot < 0)
  {
    if (reason)
      *reason = UString::Format("%s does not live in the view of %s.", object->GetName().utf8(),
                                GetName().utf8());
    return false;
  }
  // The former group clears the parent slot that is set again below. When the former group is this
  // one, the erase below does the move instead.
  if (auto* former = dynamic_cast<NCGRP*>(object->ask_nth_parent(slot)); former && former != this)
    former->remove_from_member_list(object);

  Vorn::OM::OM__log(this);
  std::vector<tag_t> members = m_members;
  // Erasing first keeps a move within the group from listing the object twice. Appending C after A
  // in A, B, C goes through A, B to A, C, B. The anchor is still found, as it is a member and not
  // the object.
  members.erase(std::remove(members.begin(), members.end(), object->Tag()), members.end());
  auto at = members.end();
  if (anchor)
  {
    at = std::find(members.begin(), members.end(), anchor->Tag());
    if (after)
      ++at;
  }
  else if (after)
    at = members.begin();
  members.insert(at, object->Tag());
  Vorn::OM::Value value;
  for (tag_t t : members)
    value.items.emplace_back(t);
  // The list and the slot must change together; code that reads both sides does not belong between
  // these two calls.
  Vorn::OM::SetAttributeValue(this, m_membersAttId, value);
  object->setParentSlot(slot, Tag());
  UPDATE_log_object_changed(this, kParamChangedFlag);
  UPDATE_log_object_changed(object, kParamChangedFlag);
  return true;
}

bool NCGRP::insert(PARAM* before, PARAM* object, UString* reason)
{
  return place(before, object, false, reason);
}

bool NCGRP::append(PARAM* after, PARAM* object, UString* reason)
{
  return place(after, object, true, reason);
}

bool NCGRP::cut(PARAM* member, PARAM* /*other*/)
{
  return remove_from_member_list(member);
}

// The operations are collected before any path is made, so generating does not run inside the walk
// of the tree. The answer is 1 even for a group without operations.
int NCGRP::generate()
{
  std::vector<OPR*> operations;
  GetAllOperations(operations);
  for (OPR* operation : operations)
    OPR_generate_tool_path(operation);
  return 1;
}

bool NCGRP::notify_on_obj_updated(PARAM* /*member*/, int /*kind*/)
{
  return false;
}

int NCGRP::display(int /*mode*/)
{
  return 1;
}

void NCGRP::ask_help_context(char* buffer, int size) const
{
  if (!buffer || size <= 0)
    return;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", ClassName());
}

void NCGRP::dump() const
{
  base_ListWin_OutputPrintf("%s (%s): %d members\n", GetName().utf8(), ClassName(),
                            GetNumMembers());
}

Vorn::OM::AttributeId NCGEOM_featr::m_geometryTypeAttId;

// With NULL_TAG the owner step is skipped and InitCreate runs alone.
void NCGEOM_featr::init_object(tag_t owner, int geometryType)
{
  if (owner != NULL_TAG)
    Vorn::OM::TaggedObject::init_object(owner);
  InitCreate(UString());
  m_geometryType = geometryType;
}

// A null object is refused by is_in_list. The slot is emptied only while it still names this
// group, so a parent set by someone else is not lost.
bool NCGRP::remove_from_member_list(PARAM* object)
{
  if (!is_in_list(object))
    return false;
  Vorn::OM::OM__log(this);
  OM_remove_reference(this, m_membersAttId, object);
  const int slot = object->ask_parent_index_of_view(static_cast<SETUP_view_t>(ask_view()));
  if (slot >= 0 && object->ask_nth_parent(slot) == this)
    object->setParentSlot(slot, NULL_TAG);
  UPDATE_log_object_changed(this, kParamChangedFlag);
  return true;
}

// Empties the list directly instead of removing member by member, so the objects it named keep
// their parent slots.
void NCGRP::dropCopiedLinks()
{
  PARAM::dropCopiedLinks();
  Vorn::OM::SetAttributeValue(this, m_membersAttId, Vorn::OM::Value{});
}

// Succeeds only when n is the slot that belongs to the parent's view. Going through insert applies
// the acceptance rules and updates both member lists; the object lands at the end. A null parent
// is refused, so this cannot detach an object.
bool PARAM::set_nth_parent(int n, NCGRP* parent)
{
  if (!parent || parent->ask_view() < 0 ||
      ask_parent_index_of_view(static_cast<SETUP_view_t>(parent->ask_view())) != n)
    return false;
  return parent->insert(nullptr, this);
}

// Entries already in out when the call starts count as seen too, and a subgroup found there is not
// entered again, so its members are not added through it.
void NCGRP_build_compressed_list(const NCGRP* group, std::vector<PARAM*>& out)
{
  if (!group)
    return;
  for (PARAM* member : group->ask_member_list())
  {
    if (std::find(out.begin(), out.end(), member) != out.end())
      continue;
    out.push_back(member);
    if (const auto* subgroup = dynamic_cast<const NCGRP*>(member))
      NCGRP_build_compressed_list(subgroup, out);
  }
}

tag_t NCGEOM_get_tag_of_geom_index(const PARAM* object, int index)
{
  if (!object)
    return NULL_TAG;
  const std::vector<tag_t> tags = object->GetGeometry(index, -1, -1);
  for (const tag_t tag : tags)
    if (tag)
      return tag;
  return NULL_TAG;
}
