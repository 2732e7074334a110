#pragma once
// Vorn::NCFMAP_data: one tag list of a per-operation feature map, the smart objects that a feature
// contributes to one CAM object under one map index, in order.
//
// The list never frees a smart object itself: replacing or removing a live tag logs that entity
// for deletion, and the host's update takes the deleted entity's element out of the list. Tags are
// 32-bit host tags (0 = none); positions are 0-based.

#include "foundation/schema/Schema.h"

#include <vector>

namespace Vorn
{
class NCFMAP_data : public Cam::Schema::Generated<NCFMAP_data, OM::TaggedObject>
{
  MF_SCHEMA_CLASS(NCFMAP_data);

public:
  static constexpr const char* kClassName = "Vorn::NCFMAP_data";
  static int                   ThisClassId;
  static OM::AttributeId       smart_tagsAttId, indexAttId;

  virtual int  ask_index() const;
  virtual void set_index(int index);
  // Copies every tag in order into tags, which must hold ask_num_tags() elements; *count is the
  // number copied (0 for an empty list).
  virtual void ask_tags(tag_t* tags, int* count) const;
  // Logs the live tags of the list that are not among the new ones for deletion (last to first),
  // then writes the new tags from position 0 on. Null elements beyond the new tags go at once.
  virtual void set_tags(const tag_t* tags, int count);
  virtual int  ask_num_tags() const;
  // A live tag is only logged for deletion (the update removes its element); a null element is
  // removed at once. Raises the host's index error for a position outside the list.
  virtual void  remove_nth_tag(int position);
  virtual void  append_tag(tag_t tag);
  virtual int   ask_tag_nth(tag_t tag) const;    // -1 when absent
  virtual tag_t ask_nth_tag(int position) const; // 0 for an empty list; index error beyond it

protected:
  NCFMAP_data() = default;

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  std::vector<tag_t> smart_tags;
  int                index = 0;
};

struct NCFMAP_dataFactory
{
  // A new list owned by owner (its map); the caller sets the index.
  static NCFMAP_data* object(tag_t owner);
};
} // namespace Vorn
