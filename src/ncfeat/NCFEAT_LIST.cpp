/*
 * Stores an ordered array of feature record tags and spreads map-tag edits over the records behind
 * them. Element 0 is the reference: the map methods locate or check a tag in it, then either
 * translate the tag for each member or reuse its position there. This works only while the
 * members' map lists stay parallel, so an edit must reach the whole list and not a single record.
 * Most map edits end by marking the PARAM for regeneration.
 */
#include "ncfeat/NCFEAT_LIST.h"

#include "cam/Param.h"
#include "ncfeat/NCFEAT.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartColour.h"
#include "part/SmartObject.h"
#include "sys/Assert.h"

namespace
{
// Change flag with which a new member is reported to its referrers.
constexpr std::uint32_t kMemberChanged = 1;
// Parents of smart parents too (SO_ask_parents).
constexpr int kAllParents = 20;
} // namespace

namespace Vorn
{
int             NCFEAT_LIST::ThisClassId = 0;
OM::AttributeId NCFEAT_LIST::feature_listAttId;

void NCFEAT_LIST::init_object(tag_t owner)
{
  RM_entity::init_object(owner);
}

int NCFEAT_LIST::ask_num_of_features() const
{
  return OM_vask_array_length(this, feature_listAttId);
}

void NCFEAT_LIST::ask_feature_list(std::vector<tag_t>& features) const
{
  const int n = ask_num_of_features();
  for (int i = 0; i < n; ++i)
    features.push_back(OM::TagVla::GetTagValue(this, feature_listAttId, i));
}

void NCFEAT_LIST::append_to_feature_list(tag_t feature)
{
  if (is_member_of_list(feature))
    return;
  // The current length is the index of the new element, so with three members the tag goes to
  // index 3 and the array grows by one.
  OM::TagVla::SetTwoWayTagValue(this, feature_listAttId, ask_num_of_features(), feature);
  // Read after the store, so the first record added is its own representative and the copy is
  // skipped. Later records go through copy_map_data with element 0.
  NCFEAT* rep   = representative();
  auto*   added = OM::TagToTypedPointer<NCFEAT>(feature);
  if (rep && added && rep != added)
    rep->copy_map_data(added);
  UPDATE_log_entity_changed(feature, kMemberChanged);
}

// There is no fallback to element 1: while element 0 is logged for deletion the list counts as
// having no representative, and callers must handle the null.
tag_t NCFEAT_LIST::ask_representative_feature() const
{
  if (ask_num_of_features() == 0)
    return NULL_TAG;
  const tag_t first = OM::TagVla::GetTagValue(this, feature_listAttId, 0);
  if (first == NULL_TAG || UPDATE_is_entity_logged_to_delete(first))
    return NULL_TAG;
  return first;
}

NCFEAT* NCFEAT_LIST::representative() const
{
  return OM::TagToTypedPointer<NCFEAT>(ask_representative_feature());
}

// Tags that do not resolve to an NCFEAT are left out, so an index into the result is not
// necessarily a position in the stored array. The result is a snapshot and stays usable while the
// array shrinks.
std::vector<NCFEAT*> NCFEAT_LIST::members() const
{
  std::vector<tag_t> tags;
  ask_feature_list(tags);
  std::vector<NCFEAT*> out;
  for (tag_t tag : tags)
    if (auto* record = OM::TagToTypedPointer<NCFEAT>(tag))
      out.push_back(record);
  return out;
}

bool NCFEAT_LIST::is_so_from_rep_featr(tag_t tag) const
{
  NCFEAT* rep = representative();
  if (tag == NULL_TAG || !rep || !SO_is_so(tag))
    return false;
  std::vector<tag_t> parents;
  SO_ask_parents(tag, kAllParents, parents);
  // One live parent that belongs to the representative is enough; parents in another state are
  // passed over.
  for (tag_t parent : parents)
    if (PART_ask_entity_state(parent) == PART_state_alive && rep->is_entity_member(parent))
      return true;
  return false;
}

namespace
{
void regenerate(PARAM* param)
{
  if (param)
    param->set_update_record(PARAM_gen_regenerate);
}
} // namespace

bool NCFEAT_LIST::set_map_tags(PARAM* param, int index, const tag_t* tags, int count)
{
  // Old tags go first, so the call replaces rather than appends. With a count below 1 this removal
  // is the whole job.
  remove_map_by_index(param, index);
  if (count < 1)
    return true;
  NCFEAT* rep = representative();
  for (NCFEAT* member : members())
  {
    // Each member needs a fresh copy because the translation overwrites it in place. Null tags and
    // tags that are not smart objects are passed on as given.
    std::vector<tag_t> translated(tags, tags + count);
    for (tag_t& tag : translated)
      if (tag != NULL_TAG && SO_is_so(tag) && rep)
        tag = rep->map_smart_tag(tag, member);
    member->set_map_tags(param, index, translated.data(), count);
  }
  regenerate(param);
  return true;
}

void NCFEAT_LIST::remove_map_by_tag(PARAM* param, int index, tag_t tag)
{
  NCFEAT* rep = representative();
  if (!rep)
    return;
  // Members hold translated tags, so the tag can be searched only in the representative; its
  // position then addresses the counterpart in the others. Look it up before the loop, which also
  // removes it from the representative.
  const int position = rep->ask_map_tag_nth(param, index, tag);
  if (position < 0)
    return;
  for (NCFEAT* member : members())
    member->remove_nth_map_tag(param, index, position);
  UPDATE_do_update();
  regenerate(param);
}

void NCFEAT_LIST::remove_map_by_index(PARAM* param, int index)
{
  NCFEAT* rep = representative();
  // The representative's count speaks for the whole list: zero there ends the call without an
  // update or a regeneration.
  if (!rep || rep->ask_num_map_tags(param, index) == 0)
    return;
  for (NCFEAT* member : members())
    member->remove_map_by_index(param, index);
  UPDATE_do_update();
  regenerate(param);
}

// Does not consult the representative, so it also reaches the members while element 0 is logged
// for deletion.
void NCFEAT_LIST::remove_map_by_param(PARAM* param)
{
  for (NCFEAT* member : members())
    member->remove_map_by_param(param);
  UPDATE_do_update();
}

int NCFEAT_LIST::ask_num_map_tags(PARAM* param, int index) const
{
  NCFEAT* rep = representative();
  return rep ? rep->ask_num_map_tags(param, index) : 0;
}

// Without a representative the caller's array is left untouched.
void NCFEAT_LIST::ask_map_tags(PARAM* param, int index, tag_t* tags) const
{
  int count = 0;
  if (NCFEAT* rep = representative())
    rep->ask_map_tags(param, index, tags, &count);
}

void NCFEAT_LIST::append_map_tag(PARAM* param, int index, tag_t tag)
{
  if (tag == NULL_TAG || !is_so_from_rep_featr(tag))
    return;
  // Not checked for null because is_so_from_rep_featr has already returned false when there is no
  // representative.
  NCFEAT* rep = representative();
  if (rep->ask_map_tag_nth(param, index, tag) >= 0)
    return;
  for (NCFEAT* member : members())
    member->append_map_tag(param, index, rep->map_smart_tag(tag, member));
  regenerate(param);
}

tag_t NCFEAT_LIST::ask_next_map_tag(PARAM* param, int index, tag_t tag) const
{
  NCFEAT* rep = representative();
  if (!rep || (tag != NULL_TAG && !is_so_from_rep_featr(tag)))
    return NULL_TAG;
  const int count = rep->ask_num_map_tags(param, index);
  if (count == 0)
    return NULL_TAG;
  // Position -1 stands for "before the first", so the null tag yields element 0. With three tags,
  // position 1 yields element 2 and position 2 yields null.
  const int position = tag == NULL_TAG ? -1 : rep->ask_map_tag_nth(param, index, tag);
  if (position >= count - 1)
    return NULL_TAG;
  return rep->ask_nth_map_tag(param, index, position + 1);
}

tag_t NCFEAT_LIST::ask_prev_map_tag(PARAM* param, int index, tag_t tag) const
{
  NCFEAT* rep = representative();
  if (!rep || (tag != NULL_TAG && !is_so_from_rep_featr(tag)))
    return NULL_TAG;
  const int count = rep->ask_num_map_tags(param, index);
  if (count == 0)
    return NULL_TAG;
  const int position = tag == NULL_TAG ? -1 : rep->ask_map_tag_nth(param, index, tag);
  if (position == 0)
    return NULL_TAG;
  // A negative position wraps to the end: with three tags the null tag yields element 2, position
  // 2 yields element 1, and position 0 has already returned null.
  return rep->ask_nth_map_tag(param, index, position < 0 ? count - 1 : position - 1);
}

bool NCFEAT_LIST::has_suppressed_geom() const
{
  for (NCFEAT* member : members())
    if (member->IsSuppressed())
      return true;
  return false;
}

void NCFEAT_LIST::remove_suppressed_geom()
{
  // Iterates over the snapshot from members(), since each removal shifts the later elements of the
  // stored array. The removal looks the position up anew from the tag.
  for (NCFEAT* member : members())
    if (member->IsSuppressed())
      remove_from_feature_list(member->Tag());
}

void NCFEAT_LIST::display(int mode)
{
  constexpr int kDoNotDisplay = 3;
  if (mode == kDoNotDisplay)
    return;
  // The colour comes from the part that holds the list object, and is the same for each member.
  const int colour = CP_ask_part_geom_color(PART_ask_part_of_object(Tag()));
  for (NCFEAT* member : members())
    member->temp_highlight(colour, true);
}

// Linear search that returns the first match or -1; membership and removal both rest on it.
int NCFEAT_LIST::positionOf(tag_t tag) const
{
  const int n = ask_num_of_features();
  for (int i = 0; i < n; ++i)
    if (OM::TagVla::GetTagValue(this, feature_listAttId, i) == tag)
      return i;
  return -1;
}

bool NCFEAT_LIST::is_member_of_list(tag_t tag) const
{
  return positionOf(tag) >= 0;
}

void NCFEAT_LIST::remove_from_feature_list(tag_t feature)
{
  const int  position = positionOf(feature);
  const bool found    = position >= 0;
  ERROR_ASSERT_MSG(found, "The feature to be removed is not found in feature list.");
  if (found)
    OM_remove_elems(this, feature_listAttId, position, 1);
}

void NCFEAT_LIST::empty_list_wo_feature_delete()
{
  OM_vset_array_length(this, feature_listAttId, 0);
}

// A list of one record goes with it; a longer list only loses the element.
void NCFEAT_LIST::implement_on_reference_deleted(OM::MethodicObject* /*object*/,
                                                 const OM::AttributeId&   attribute,
                                                 OM::MethodicObject*      deleted,
                                                 OM_deleted_ref_action_t* action)
{
  // For another attribute *action keeps the value the caller gave it.
  if (!(attribute == feature_listAttId))
    return;
  const tag_t tagDeletedNcfeat = deleted ? deleted->Tag() : NULL_TAG;
  // The array still contains the deleted record here, so a count of 1 means it was the last member
  // and the list goes too. With two members, 2 < 2 is false and just the element is removed.
  if (is_member_of_list(tagDeletedNcfeat))
  {
    *action = ask_num_of_features() < 2 ? OM_deleted_ref_delete_referrer : OM_deleted_ref_remove;
    return;
  }
  ERROR_ASSERT(!this->is_member_of_list(tagDeletedNcfeat));
  *action = OM_deleted_ref_remove;
}

NCFEAT_LIST* NCFEAT_LISTFactory::object(tag_t owner)
{
  NCFEAT_LIST* list = Cam::Schema::NewObject<NCFEAT_LIST>();
  list->init_object(owner);
  return list;
}
} // namespace Vorn
