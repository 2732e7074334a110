/*
 * Holds an ordered tag array whose elements are read and written through the host's array
 * functions, not through the vector member. Removal takes two routes: a live tag is logged for
 * deletion and its element stays for now, while a null element is cut out directly. Counts and
 * positions therefore still include logged tags until the update has run.
 */
#include "ncfeat/NCFMAP_data.h"

#include "om/ObjectStore.h"
#include "om/Update.h"

#include <algorithm>

namespace Vorn
{
int             NCFMAP_data::ThisClassId = 0;
OM::AttributeId NCFMAP_data::smart_tagsAttId, NCFMAP_data::indexAttId;

int NCFMAP_data::ask_index() const
{
  return index;
}

void NCFMAP_data::set_index(int value)
{
  Cam::Schema::SetMember(this, index, value);
}

void NCFMAP_data::ask_tags(tag_t* tags, int* count) const
{
  const int n = ask_num_tags();
  for (int i = 0; i < n; ++i)
    tags[i] = OM::TagVla::GetTagValue(this, smart_tagsAttId, i);
  *count = n;
}

void NCFMAP_data::set_tags(const tag_t* tags, int count)
{
  // A negative count is taken as 0, which makes the call clear the list.
  const std::vector<tag_t> wanted(tags, tags + std::max(count, 0));
  // A smart object that stays in the list must not be deleted with the ones it replaces.
  for (int i = ask_num_tags() - 1; i >= 0; --i)
  {
    const tag_t old = OM::TagVla::GetTagValue(this, smart_tagsAttId, i);
    if (old != NULL_TAG && std::find(wanted.begin(), wanted.end(), old) == wanted.end())
      UPDATE_log_entity_to_delete(old);
  }
  for (int i = 0; i < static_cast<int>(wanted.size()); ++i)
    OM::TagVla::SetTwoWayTagValue(this, smart_tagsAttId, i, wanted[static_cast<std::size_t>(i)]);
  // Runs backwards so that a removal does not shift positions still to be visited. Live tags stay:
  // going from A, B, C to A logs C and B, and their elements remain until the update.
  for (int i = ask_num_tags() - 1; i >= static_cast<int>(wanted.size()); --i)
    if (OM::TagVla::GetTagValue(this, smart_tagsAttId, i) == NULL_TAG)
      OM_remove_elems(this, smart_tagsAttId, i, 1);
}

int NCFMAP_data::ask_num_tags() const
{
  return OM_vask_array_length(this, smart_tagsAttId);
}

void NCFMAP_data::remove_nth_tag(int position)
{
  const tag_t tag = OM::TagVla::GetTagValue(this, smart_tagsAttId, position);
  if (tag != NULL_TAG)
    UPDATE_log_entity_to_delete(tag);
  else
    OM_remove_elems(this, smart_tagsAttId, position, 1);
}

void NCFMAP_data::append_tag(tag_t tag)
{
  // Writing at the position equal to the length adds one element at the end.
  OM::TagVla::SetTwoWayTagValue(this, smart_tagsAttId, ask_num_tags(), tag);
}

int NCFMAP_data::ask_tag_nth(tag_t tag) const
{
  const int n = ask_num_tags();
  // With duplicates the lowest position is returned.
  for (int i = 0; i < n; ++i)
    if (OM::TagVla::GetTagValue(this, smart_tagsAttId, i) == tag)
      return i;
  return -1;
}

tag_t NCFMAP_data::ask_nth_tag(int position) const
{
  if (ask_num_tags() == 0)
    return NULL_TAG;
  return OM::TagVla::GetTagValue(this, smart_tagsAttId, position);
}

NCFMAP_data* NCFMAP_dataFactory::object(tag_t owner)
{
  NCFMAP_data* data = Cam::Schema::NewObject<NCFMAP_data>();
  data->init_object(owner);
  return data;
}
} // namespace Vorn
