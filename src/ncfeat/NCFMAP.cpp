/*
 * Keeps tag lists and integers as child objects in two reference arrays, and finds an entry by
 * scanning its array for the stored key. Reads go through FindMapData or FindIntData and turn a
 * missing entry into a neutral answer. Tag writes go through findOrCreateMapData, which keeps an
 * index from getting a second list, and set_int_data does the same for integers. Work on the tags
 * themselves is passed on to the list object.
 */
#include "ncfeat/NCFMAP.h"

#include "cam/Param.h"
#include "ncfeat/NCFINT_data.h"
#include "ncfeat/NCFMAP_data.h"
#include "om/ObjectStore.h"
#include "om/Update.h"

namespace Vorn
{
int             NCFMAP::ThisClassId = 0;
OM::AttributeId NCFMAP::paramAttId, NCFMAP::map_dataAttId, NCFMAP::int_dataAttId;

PARAM* NCFMAP::ask_param() const
{
  // The cast also gives null when the referenced object is not a PARAM.
  return dynamic_cast<PARAM*>(OM::GetReferencedObject(this, paramAttId));
}

void NCFMAP::set_param(PARAM* value)
{
  OM::SetReferencedObject(this, paramAttId, static_cast<const OM::Object*>(value));
}

NCFMAP_data* NCFMAP::FindMapData(int index) const
{
  const int n = ask_num_map_data();
  for (int i = 0; i < n; ++i)
  {
    NCFMAP_data* data = ask_nth_map_data(i);
    // An element that yields no list object is skipped, so a gap in the array does not end the
    // search.
    if (data && data->ask_index() == index)
      return data;
  }
  return nullptr;
}

NCFINT_data* NCFMAP::FindIntData(int key) const
{
  const int n = Cam::Schema::GetArrayCount(this, int_dataAttId);
  for (int i = 0; i < n; ++i)
  {
    auto* data = Cam::Schema::GetReferenceElementAs<NCFINT_data>(this, int_dataAttId, i);
    if (data && data->ask_index() == key)
      return data;
  }
  return nullptr;
}

NCFMAP_data* NCFMAP::findOrCreateMapData(int index)
{
  if (NCFMAP_data* data = FindMapData(index))
    return data;
  NCFMAP_data* data = NCFMAP_dataFactory::object(Tag());
  data->set_index(index);
  // The current count is the first free position, so the list is appended: with two lists present
  // it goes to position 2. Its index is set beforehand, because later lookups recognise it by that
  // alone.
  Cam::Schema::SetReferenceElement(this, map_dataAttId, ask_num_map_data(), data);
  return data;
}

void NCFMAP::set_map_tags(int index, const tag_t* tags, int count)
{
  findOrCreateMapData(index)->set_tags(tags, count);
}

void NCFMAP::ask_map_tags(int index, tag_t* tags, int* count) const
{
  *count = 0;
  if (const NCFMAP_data* data = FindMapData(index))
    data->ask_tags(tags, count);
}

void NCFMAP::remove_map_by_index(int index)
{
  if (NCFMAP_data* data = FindMapData(index))
    UPDATE_log_object_to_delete(data);
}

void NCFMAP::remove_nth_map_tag(int index, int position)
{
  if (NCFMAP_data* data = FindMapData(index))
    data->remove_nth_tag(position);
}

int NCFMAP::ask_num_map_data() const
{
  return Cam::Schema::GetArrayCount(this, map_dataAttId);
}

NCFMAP_data* NCFMAP::ask_nth_map_data(int position) const
{
  // Only an empty map is caught here; in a map with lists the position goes to the array access
  // unchecked.
  if (ask_num_map_data() == 0)
    return nullptr;
  return Cam::Schema::GetReferenceElementAs<NCFMAP_data>(this, map_dataAttId, position);
}

int NCFMAP::ask_num_map_tags(int index) const
{
  const NCFMAP_data* data = FindMapData(index);
  return data ? data->ask_num_tags() : 0;
}

void NCFMAP::append_map_tag(int index, tag_t tag)
{
  findOrCreateMapData(index)->append_tag(tag);
}

int NCFMAP::ask_map_tag_nth(int index, tag_t tag) const
{
  const NCFMAP_data* data = FindMapData(index);
  // The answer -1 covers both an index without a list and a list without the tag.
  return data ? data->ask_tag_nth(tag) : -1;
}

tag_t NCFMAP::ask_nth_map_tag(int index, int position) const
{
  const NCFMAP_data* data = FindMapData(index);
  return data ? data->ask_nth_tag(position) : NULL_TAG;
}

int NCFMAP::ask_int_data(int key) const
{
  const NCFINT_data* data = FindIntData(key);
  // A stored value of -1 reads the same as a missing key.
  return data ? data->ask_status() : -1;
}

bool NCFMAP::set_int_data(int key, int value)
{
  // An existing integer is overwritten in place, so the array grows only for a new key. Both paths
  // return true.
  NCFINT_data* data = FindIntData(key);
  if (!data)
  {
    data = NCFINT_dataFactory::object(Tag());
    data->set_index(key);
    data->set_status(value);
    Cam::Schema::SetReferenceElement(this, int_dataAttId,
                                     Cam::Schema::GetArrayCount(this, int_dataAttId), data);
    return true;
  }
  data->set_status(value);
  return true;
}

// The map is worth nothing without its PARAM: it is deleted with it. Other references keep the
// host's default.
void NCFMAP::implement_on_reference_deleted(OM::MethodicObject* /*object*/,
                                            const OM::AttributeId& attribute,
                                            OM::MethodicObject* /*deleted*/,
                                            OM_deleted_ref_action_t* action)
{
  if (attribute == paramAttId)
    *action = OM_deleted_ref_delete_referrer;
}

NCFMAP* NCFMAPFactory::object(tag_t owner)
{
  NCFMAP* map = Cam::Schema::NewObject<NCFMAP>();
  map->init_object(owner);
  return map;
}
} // namespace Vorn
