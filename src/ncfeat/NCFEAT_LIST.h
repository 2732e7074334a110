#pragma once
// Vorn::NCFEAT_LIST: a persistent list of NC feature records that are machined alike. Element 0
// is the representative; the smart-object map tags that a CAM object keeps for the list are kept
// in step on every member, translated from the representative to each member.
//
// Members are record tags in insertion order, each at most once. Deleting a member takes it out
// of the list; deleting the last member deletes the list. The list never deletes a record.

#include "foundation/schema/Schema.h"

#include <vector>

class PARAM;

namespace Vorn
{
class NCFEAT;

class NCFEAT_LIST : public Cam::Schema::Generated<NCFEAT_LIST, CSO>
{
  MF_SCHEMA_CLASS(NCFEAT_LIST);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_LIST";
  static int                   ThisClassId;
  static OM::AttributeId       feature_listAttId;

  static constexpr int kEntityType    = 111;
  static constexpr int kEntitySubtype = 14;

  int ask_entity_type() const override { return kEntityType; }
  int ask_entity_subtype() const override { return kEntitySubtype; }

  void init_object(tag_t owner);

  virtual int  ask_num_of_features() const;
  virtual void ask_feature_list(std::vector<tag_t>& features) const; // appends, in order
  // Appends a record that is not yet a member and logs it changed (flag 1).
  virtual void append_to_feature_list(tag_t feature);
  // Removes the first occurrence, keeping the order of the others. A tag that is not a member
  // changes nothing; with checking on it is reported as a failed assertion.
  virtual void remove_from_feature_list(tag_t feature);
  virtual bool is_member_of_list(tag_t tag) const;
  // Empties the list without touching its records.
  virtual void empty_list_wo_feature_delete();

  // Element 0, or 0 when the list is empty or that record is 0 or logged for deletion.
  virtual tag_t ask_representative_feature() const;
  // Whether the tag is a smart object one of whose (indirect) parents is a live entity of the
  // representative. False for 0, for any other tag and without a representative.
  virtual bool is_so_from_rep_featr(tag_t tag) const;

  // Map tags of a CAM object for the list: the representative's tags are the reference and each
  // member keeps them translated into itself (NCFEAT::map_smart_tag). After a change the PARAM
  // is told to regenerate.
  virtual bool set_map_tags(PARAM* param, int index, const tag_t* tags, int count);
  virtual void remove_map_by_tag(PARAM* param, int index, tag_t tag);
  virtual void remove_map_by_index(PARAM* param, int index);
  virtual void remove_map_by_param(PARAM* param);
  virtual int  ask_num_map_tags(PARAM* param, int index) const;
  // tags must hold ask_num_map_tags(param, index) elements.
  virtual void ask_map_tags(PARAM* param, int index, tag_t* tags) const;
  virtual void append_map_tag(PARAM* param, int index, tag_t tag);
  // The representative's tag before tag under the index: the last one for tag 0 or a tag not in
  // the list, 0 before the first or for a tag that is_so_from_rep_featr refuses.
  virtual tag_t ask_prev_map_tag(PARAM* param, int index, tag_t tag) const;
  // The tag after it: the first one for tag 0 or a tag not in the list, 0 after the last or for a
  // tag that is_so_from_rep_featr refuses.
  virtual tag_t ask_next_map_tag(PARAM* param, int index, tag_t tag) const;

  virtual bool has_suppressed_geom() const;
  // Removes every suppressed member, in order.
  virtual void remove_suppressed_geom();
  // Highlights every member temporarily in the part's geometry colour; nothing for mode 3 (the
  // host's "do not display").
  virtual void display(int mode);

  OM::UpdateResult update() override { return OM::UpdateResult::Updated; }

protected:
  NCFEAT_LIST() = default;

  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEAT_LISTSchema();

  int                  positionOf(tag_t tag) const;
  NCFEAT*              representative() const;
  std::vector<NCFEAT*> members() const;

  std::vector<tag_t> feature_list;
};

struct NCFEAT_LISTFactory
{
  // A new, empty list owned by owner (the work part for the feature geometry groups).
  static NCFEAT_LIST* object(tag_t owner);
};
} // namespace Vorn
