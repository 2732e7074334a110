#include "ncfeat/NCFEAT_LIST.h"

#include "om/ObjectStore.h"
#include "om/Update.h"
#include "sys/Assert.h"

namespace
{
// Change flag with which a new member is reported to its referrers.
constexpr std::uint32_t kMemberChanged = 1;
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
  OM::TagVla::SetTwoWayTagValue(this, feature_listAttId, ask_num_of_features(), feature);
  UPDATE_log_entity_changed(feature, kMemberChanged);
}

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
  if (!(attribute == feature_listAttId))
    return;
  const tag_t tagDeletedNcfeat = deleted ? deleted->Tag() : NULL_TAG;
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
