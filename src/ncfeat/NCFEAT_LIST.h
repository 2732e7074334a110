#pragma once
// Vorn::NCFEAT_LIST: a persistent list of NC feature records that are machined alike. Element 0
// is the representative; the smart-object map tags that a CAM object keeps for the list are kept
// in step on every member, translated from the representative to each member.
//
// Members are record tags in insertion order, each at most once. Deleting a member takes it out
// of the list; deleting the last member deletes the list. The list never deletes a record.

#include "foundation/schema/Schema.h"

#include <vector>

namespace Vorn
{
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

  OM::UpdateResult update() override { return OM::UpdateResult::Ok; }

protected:
  NCFEAT_LIST() = default;

  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEAT_LISTSchema();

  int positionOf(tag_t tag) const;

  std::vector<tag_t> feature_list;
};

struct NCFEAT_LISTFactory
{
  // A new, empty list owned by owner (the work part for the feature geometry groups).
  static NCFEAT_LIST* object(tag_t owner);
};
} // namespace Vorn
