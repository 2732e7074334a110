#pragma once
// Vorn::NCFMAP: what one feature record keeps for one CAM object that uses it (an operation or a
// geometry group, a PARAM): smart-object tag lists by map index and integers by key.
//
// A map holds at most one tag list per index and one integer per key: every write looks for the
// existing one first and creates it, owned by the map, only when there is none. The map is owned
// by its PARAM and goes with it: when the PARAM is deleted the host deletes the map too. Lookups
// that find nothing answer 0, -1 or an empty result; positions beyond a list raise the host's
// index error.

#include "foundation/schema/Schema.h"

class PARAM;

namespace Vorn
{
class NCFMAP_data;
class NCFINT_data;

class NCFMAP : public Cam::Schema::Generated<NCFMAP, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(NCFMAP);

public:
  static constexpr const char* kClassName = "Vorn::NCFMAP";
  static int                   ThisClassId;
  static OM::AttributeId       paramAttId, map_dataAttId, int_dataAttId;

  // Integer key of the operation status.
  static constexpr int kOperationStatusKey = 4;

  virtual PARAM* ask_param() const;
  virtual void   set_param(PARAM* param);
  // Replaces the tags of the index (NCFMAP_data::set_tags), creating its list when needed.
  virtual void set_map_tags(int index, const tag_t* tags, int count);
  // tags must hold ask_num_map_tags(index) elements; *count 0 when the index has no list.
  virtual void ask_map_tags(int index, tag_t* tags, int* count) const;
  // Logs the index's list for deletion; the update deletes it and takes it out of the map.
  virtual void         remove_map_by_index(int index);
  virtual void         remove_nth_map_tag(int index, int position);
  virtual int          ask_num_map_data() const;
  virtual NCFMAP_data* ask_nth_map_data(int position) const; // null when the map has no list
  virtual int          ask_num_map_tags(int index) const;
  virtual void         append_map_tag(int index, tag_t tag);
  virtual int          ask_map_tag_nth(int index, tag_t tag) const;    // -1 when missing
  virtual tag_t        ask_nth_map_tag(int index, int position) const; // 0 without a list
  virtual int          ask_int_data(int key) const;                    // -1 when missing
  virtual bool         set_int_data(int key, int value);

  // The list or integer of the index, or null; the first match in creation order.
  NCFMAP_data* FindMapData(int index) const;
  NCFINT_data* FindIntData(int key) const;

protected:
  NCFMAP() = default;

  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  NCFMAP_data* findOrCreateMapData(int index);

  tag_t              param = NULL_TAG;
  std::vector<tag_t> map_data;
  std::vector<tag_t> int_data;
};

struct NCFMAPFactory
{
  // A new map owned by owner (the PARAM it is for); the caller sets the PARAM.
  static NCFMAP* object(tag_t owner);
};
} // namespace Vorn
