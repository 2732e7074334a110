/*
 * Stores what a feature group knows about its features and answers questions about them. Features
 * sit in one or more lists, each spoken for by a representative, and most queries first find the
 * right list and then ask it. The criteria are attributes referenced by this object; the first
 * feature put into a group without filled lists gives them their values, and later features can be
 * compared with them. Criteria in the older form play no part in that comparison until the
 * conversion has turned them into attributes. The function at the end finds a group's data object
 * through its parameter or makes one.
 */
#include "feature_groups/FBM_geom_data.h"

#include "cam/Param.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_LIST.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/AttributeFactory.h"
#include "part/Part.h"
#include "sys/Assert.h"
#include "sys/Mach.h"

#include <cstdio>

namespace Vorn
{
namespace
{
// Stored as the name of the data object, in the place where the feature type name otherwise
// stands, so a group has either one type name or this marker.
constexpr const char* kMultipleTypes = "MULTIPLE_TYPES";
// The group parameter that holds the tag of its data object.
constexpr int kGroupDataParameter = 5200;

// A null tag and an object of another class both end as null, so callers need a single test.
NCFEAT* ncfeatOf(tag_t tag)
{
  return tag ? dynamic_cast<NCFEAT*>(OM_ask_object_of_tag(tag)) : nullptr;
}

// Null in gives null out, which the class test in InsertAttribute then refuses like any other
// unsuitable object.
OM::Object* objectOf(const Cam::IAttribute* attribute)
{
  return attribute ? const_cast<Cam::IAttribute*>(attribute)->GetBaseOMObject() : nullptr;
}
} // namespace

void FBM_geom_data::init_object(tag_t owner)
{
  RM_entity::init_object(owner);
}

FBM_geom_data* FBM_geom_dataFactory::object(tag_t owner)
{
  auto* data = Cam::Schema::NewObject<FBM_geom_data>();
  data->init_object(owner ? owner : Part::Context::GetCoreWorkPartTag());
  return data;
}

// A void pointer loses its type, so it must already point at the exact interface asked for. The
// cast through IFeatureSetMutator names the base path to take. The null test comes first because a
// string_view must not be built from a null pointer.
void* FBM_geom_data::GetInterfaceByName(const char* name)
{
  if (name && std::string_view(name) == Cam::IAttributeSetMutator::kInterfaceName)
    return static_cast<Cam::IAttributeSetMutator*>(static_cast<Cam::IFeatureSetMutator*>(this));
  return Generated::GetInterfaceByName(name);
}

// The same answer as the lookup by name; a change to one of the two has to be made in the other as
// well.
void* FBM_geom_data::GetInterfaceByTypeInfo(const std::type_info& type)
{
  if (type == typeid(Cam::IAttributeSetMutator))
    return static_cast<Cam::IAttributeSetMutator*>(static_cast<Cam::IFeatureSetMutator*>(this));
  return Generated::GetInterfaceByTypeInfo(type);
}

// ---- IFeatureSet ----

Cam::IAttribute* FBM_geom_data::GetAttributeByName(const UString& name) const
{
  // With several attributes of one name the one at the lowest index wins.
  for (int i = 0; i < GetAttributeCount(); ++i)
    if (Cam::IAttribute* attribute = GetAttribute(i); attribute && attribute->GetName() == name)
      return attribute;
  return nullptr;
}

Cam::IAttribute* FBM_geom_data::GetAttribute(int index) const
{
  // There is no range test here; the loops of this class keep the index below GetAttributeCount().
  return Cam::Schema::GetInterface<Cam::IAttribute>(
      Cam::Schema::GetReferenceElement(this, m_attributesAttId, index));
}

int FBM_geom_data::GetAttributeCount() const
{
  return static_cast<int>(m_attributes.size());
}

std::vector<Cam::IFeature*> FBM_geom_data::GetFeatures() const
{
  std::vector<tag_t> tags;
  ask_feature_list(tags);
  std::vector<Cam::IFeature*> features;
  for (const tag_t tag : tags)
  {
    OM::Object* object = OM_ask_object_of_tag(tag);
    // A tag without an object still takes a slot, as null, so the result runs parallel to the tag
    // list and callers must test each element.
    features.push_back(object ? Cam::Schema::GetInterface<Cam::IFeature>(object) : nullptr);
  }
  return features;
}

// ---- IFeatureSetMutator ----

bool FBM_geom_data::InsertAttribute(Cam::IAttribute* attribute)
{
  OM::Object* object = objectOf(attribute);
  // The cast of a null object is null too, so a missing attribute is refused here as well.
  if (!dynamic_cast<Cam::Attribute*>(object))
    return false;
  // Only the tag counts as a duplicate: two different attributes of the same name are both
  // accepted.
  for (const tag_t present : m_attributes)
    if (present == object->Tag())
      return false;
  // The current size is the index just past the last element, so this appends.
  Cam::Schema::SetReferenceElement(this, m_attributesAttId, static_cast<int>(m_attributes.size()),
                                   object);
  return true;
}

// Takes only the reference out of the array. The attribute object lives on, and a caller that
// wants it gone must fetch it beforehand and log it for deletion, as SetClassificationAttributes
// does.
bool FBM_geom_data::RemoveAttribute(int index)
{
  if (index < 0 || index >= GetAttributeCount())
    return false;
  OM::OM__log(this);
  OM_remove_elems(this, m_attributesAttId, index, 1);
  return true;
}

bool FBM_geom_data::InsertFeature(Cam::IFeature* feature)
{
  auto* ncfeat = feature ? dynamic_cast<NCFEAT*>(feature->GetBaseOMObject()) : nullptr;
  if (!ncfeat)
    return false;
  // The feature joins the first list that holds anything, whatever its type. Null means that no
  // list has a feature, and then a new list is made.
  NCFEAT_LIST* list = GetFeatureList();
  if (!list)
  {
    list = NCFEAT_LISTFactory::object(Part::Context::GetCoreWorkPartTag());
    OM::TagVla::SetTwoWayTagValue(this, ncfeat_listsAttId, static_cast<int>(ncfeat_lists.size()),
                                  list->Tag());
    // Reached only for the first feature of a new list: the criteria take their values from it.
    // Features added to a filled list leave the criteria as they are.
    update_classification_data(ncfeat->Tag());
  }
  list->append_to_feature_list(ncfeat->Tag());
  return true;
}

bool FBM_geom_data::RemoveFeature(Cam::IFeature* feature)
{
  // The plain test repeats the assertion so that the method returns whatever the assertion
  // facility answers. The same pattern guards the other contracts below.
  if (!ERROR_ASSERT(feature != nullptr) || !feature)
    return false;
  auto* ncfeat = dynamic_cast<NCFEAT*>(feature->GetBaseOMObject());
  if (!ncfeat)
    return false;
  NCFEAT_LIST* list = GetNcfeatListOfNcfeat(ncfeat->Tag());
  if (!ERROR_ASSERT_MSG(list != nullptr, "The feature to be removed is not in the feature list.") ||
      !list)
    return false;
  list->remove_from_feature_list(ncfeat->Tag());
  // A list that has run empty is dropped from the group. The search goes by tag because lists()
  // skips entries, so positions there need not match the array. The loop must stop after the
  // removal, since the later elements have moved down by one.
  if (list->ask_num_of_features() == 0)
    for (std::size_t i = 0; i < ncfeat_lists.size(); ++i)
      if (ncfeat_lists[i] == list->Tag())
      {
        OM::OM__log(this);
        OM_remove_elems(this, ncfeat_listsAttId, static_cast<int>(i), 1);
        break;
      }
  return true;
}

// ---- lists ----

std::vector<NCFEAT_LIST*> FBM_geom_data::lists() const
{
  // Null tags and tags that give no list object are left out. Lists already logged for deletion
  // are still included, unlike in ask_rep_features.
  std::vector<NCFEAT_LIST*> out;
  for (const tag_t tag : ncfeat_lists)
    if (tag)
      if (auto* list = dynamic_cast<NCFEAT_LIST*>(OM_ask_object_of_tag(tag)))
        out.push_back(list);
  return out;
}

tag_t FBM_geom_data::GetFeatureList(int index) const
{
  // The index counts in the stored array, null entries included, not in the result of lists().
  return index >= 0 && index < GetNumberOfFeatureLists() ? ncfeat_lists[index] : NULL_TAG;
}

NCFEAT_LIST* FBM_geom_data::GetFeatureList() const
{
  // Null means that there are no lists or that all of them are empty; InsertFeature relies on this
  // to decide when to make a new one.
  for (NCFEAT_LIST* list : lists())
    if (list->ask_num_of_features() != 0)
      return list;
  return nullptr;
}

NCFEAT_LIST* FBM_geom_data::GetNcfeatListOfNcfeat(tag_t ncfeat) const
{
  if (!ncfeat)
    return nullptr;
  for (NCFEAT_LIST* list : lists())
    if (list->is_member_of_list(ncfeat))
      return list;
  return nullptr;
}

NCFEAT_LIST* FBM_geom_data::GetNcfeatListOfType(int classId) const
{
  // Only the representative is tested, and it stands for its whole list. A class derived from the
  // wanted one matches too, and the first match ends the search.
  for (NCFEAT_LIST* list : lists())
  {
    OM::Object* rep = OM_ask_object_of_tag(list->ask_representative_feature());
    if (rep && OM::IsSubClass(rep->ClassId(), classId))
      return list;
  }
  return nullptr;
}

int FBM_geom_data::GetFeaturesOfType(int classId, std::vector<tag_t>& tags) const
{
  NCFEAT_LIST* list = GetNcfeatListOfType(classId);
  if (!list)
    return 0;
  // The clearing waits until a list is found: when none matches, the result is 0 and the caller's
  // vector keeps its earlier content.
  tags.clear();
  list->ask_feature_list(tags);
  return static_cast<int>(tags.size());
}

void FBM_geom_data::ask_rep_features(std::vector<tag_t>& tags) const
{
  // Adds to the vector without clearing it. Lists logged for deletion are passed over here, and
  // since ask_feature_list and GetFeatures start from these representatives, the features of such
  // lists vanish from them as well.
  for (const tag_t tag : ncfeat_lists)
  {
    if (!tag || UPDATE_is_entity_logged_to_delete(tag))
      continue;
    auto* list = dynamic_cast<NCFEAT_LIST*>(OM_ask_object_of_tag(tag));
    if (const tag_t rep = list ? list->ask_representative_feature() : NULL_TAG)
      tags.push_back(rep);
  }
}

int FBM_geom_data::ask_num_of_rep_features() const
{
  std::vector<tag_t> reps;
  ask_rep_features(reps);
  return static_cast<int>(reps.size());
}

void FBM_geom_data::ask_feature_list(std::vector<tag_t>& tags) const
{
  std::vector<tag_t> reps;
  ask_rep_features(reps);
  // Goes from each representative back to its list instead of over lists(), which keeps the
  // deletion filter. A list without a representative adds nothing. Two lists with 3 and 2 features
  // give 5 tags, list after list.
  for (const tag_t rep : reps)
    if (NCFEAT_LIST* list = GetNcfeatListOfNcfeat(rep))
      list->ask_feature_list(tags);
}

int FBM_geom_data::ask_num_of_feature_list() const
{
  std::vector<tag_t> tags;
  ask_feature_list(tags);
  return static_cast<int>(tags.size());
}

// Adds all features that share a list with the given one; a feature in no list leaves the vector
// untouched.
void FBM_geom_data::ask_nc_features(tag_t ncfeat, std::vector<tag_t>& tags) const
{
  if (NCFEAT_LIST* list = GetNcfeatListOfNcfeat(ncfeat))
    list->ask_feature_list(tags);
}

int FBM_geom_data::ask_num_of_features(tag_t ncfeat) const
{
  NCFEAT_LIST* list = GetNcfeatListOfNcfeat(ncfeat);
  return list ? list->ask_num_of_features() : 0;
}

tag_t FBM_geom_data::ask_rep_feature_of_ncfeat(tag_t ncfeat) const
{
  NCFEAT_LIST* list = GetNcfeatListOfNcfeat(ncfeat);
  return list ? list->ask_representative_feature() : NULL_TAG;
}

bool FBM_geom_data::is_so_from_rep_featr(tag_t tag) const
{
  for (NCFEAT_LIST* list : lists())
    if (list->is_so_from_rep_featr(tag))
      return true;
  return false;
}

int FBM_geom_data::has_suppressed_geom() const
{
  for (NCFEAT_LIST* list : lists())
    if (list->has_suppressed_geom())
      return 1;
  return 0;
}

tag_t FBM_geom_data::ask_working_feature() const
{
  // A working feature that was set takes precedence even when it is about to be deleted: the
  // answer is then null, with no fallback to the lists.
  if (working_ncfeat)
    return UPDATE_is_entity_logged_to_delete(working_ncfeat) ? NULL_TAG : working_ncfeat;
  // Without a working feature only the first list is looked at; if that entry is null or being
  // deleted, later lists are not tried.
  if (ncfeat_lists.empty() || !ncfeat_lists[0] ||
      UPDATE_is_entity_logged_to_delete(ncfeat_lists[0]))
    return NULL_TAG;
  auto* list = dynamic_cast<NCFEAT_LIST*>(OM_ask_object_of_tag(ncfeat_lists[0]));
  return list ? list->ask_representative_feature() : NULL_TAG;
}

void FBM_geom_data::set_working_feature(tag_t feature)
{
  working_ncfeat = feature;
}

// ---- map tags ----

bool FBM_geom_data::set_map_tags(PARAM* param, tag_t ncfeat, int index, const tag_t* tags,
                                 int count)
{
  if (NCFEAT* feature = ncfeatOf(ncfeat))
    feature->set_map_tags(param, index, tags, count);
  return false;
}

void FBM_geom_data::append_map_tag(PARAM* param, tag_t ncfeat, int index, tag_t tag)
{
  if (NCFEAT* feature = ncfeatOf(ncfeat))
    feature->append_map_tag(param, index, tag);
}

int FBM_geom_data::ask_num_of_map_tags(PARAM* param, tag_t ncfeat, int index) const
{
  const NCFEAT* feature = ncfeatOf(ncfeat);
  return feature ? feature->ask_num_map_tags(param, index) : 0;
}

void FBM_geom_data::ask_map_tags(PARAM* param, tag_t ncfeat, int index, tag_t* tags) const
{
  int count = 0;
  if (const NCFEAT* feature = ncfeatOf(ncfeat))
    feature->ask_map_tags(param, index, tags, &count);
}

tag_t FBM_geom_data::ask_next_map_tag(PARAM* param, tag_t ncfeat, int index, tag_t tag) const
{
  const NCFEAT* feature = ncfeatOf(ncfeat);
  if (!feature)
    return NULL_TAG;
  const int p = feature->ask_map_tag_nth(param, index, tag);
  // With 3 tags and the given one at position 1, 1 < 2 holds and the tag at position 2 is
  // returned; from position 2 the test fails and the answer is null.
  return p < feature->ask_num_map_tags(param, index) - 1
             ? feature->ask_nth_map_tag(param, index, p + 1)
             : NULL_TAG;
}

tag_t FBM_geom_data::ask_prev_map_tag(PARAM* param, tag_t ncfeat, int index, tag_t tag) const
{
  const NCFEAT* feature = ncfeatOf(ncfeat);
  if (!feature)
    return NULL_TAG;
  const int p = feature->ask_map_tag_nth(param, index, tag);
  // The first tag has no predecessor, so position 0 gives null, as does a negative position.
  return p >= 1 ? feature->ask_nth_map_tag(param, index, p - 1) : NULL_TAG;
}

void FBM_geom_data::remove_map_by_tag(PARAM* param, tag_t ncfeat, int index, tag_t tag)
{
  NCFEAT* feature = ncfeatOf(ncfeat);
  if (!feature)
    return;
  const int p = feature->ask_map_tag_nth(param, index, tag);
  // A tag that is not in the map ends the call before the update runs and before the parameter is
  // marked for regeneration.
  if (p < 0)
    return;
  feature->remove_nth_map_tag(param, index, p);
  UPDATE_do_update_hidden();
  if (param)
    param->set_update_record(PARAM_gen_regenerate);
}

void FBM_geom_data::remove_map_by_index(PARAM* param, tag_t ncfeat, int index)
{
  NCFEAT* feature = ncfeatOf(ncfeat);
  if (!feature)
    return;
  feature->remove_map_by_index(param, index);
  UPDATE_do_update_hidden();
  if (param)
    param->set_update_record(PARAM_gen_regenerate);
}

// Runs the hidden update like the two removals above but leaves the update record of the parameter
// alone; a caller that needs regeneration has to ask for it.
void FBM_geom_data::remove_map_by_param(PARAM* param, tag_t ncfeat)
{
  NCFEAT* feature = ncfeatOf(ncfeat);
  if (!feature)
    return;
  feature->remove_map_by_param(param);
  UPDATE_do_update_hidden();
}

bool FBM_geom_data::has_map_tags(PARAM* param, int index) const
{
  // GetFeatures may hand out null entries, hence the test before the cast.
  for (Cam::IFeature* feature : GetFeatures())
    if (const auto* ncfeat = feature ? dynamic_cast<NCFEAT*>(feature->GetBaseOMObject()) : nullptr;
        ncfeat && ncfeat->ask_num_map_tags(param, index) > 0)
      return true;
  return false;
}

void FBM_geom_data::set_update_status(int status)
{
  Cam::Schema::SetMember(this, update_flag, status);
}

// ---- alternate groups ----

std::string FBM_geom_data::ask_ago_name(int index) const
{
  const int len = ask_number_of_agos();
  if (!ERROR_ASSERT(index >= 0 && index < len) || index < 0 || index >= len)
    return {};
  return ago_names[index];
}

UString FBM_geom_data::ask_ago_query(int index) const
{
  // Measured on the queries' own array: names and queries grow separately, so an index valid for a
  // name may have no query.
  const int len = static_cast<int>(ago_queries.size());
  if (!ERROR_ASSERT(index >= 0 && index < len) || index < 0 || index >= len)
    return {};
  return ago_queries[index];
}

void FBM_geom_data::set_ago_name(const char* name, int index)
{
  if (!ERROR_ASSERT(index >= 0) || index < 0)
    return;
  OM::OM__log(this);
  // Writing past the end fills the gap with empty names: with 2 names, setting index 4 gives 5
  // entries, of which 2 and 3 are empty. The queries are not resized along with them.
  if (static_cast<int>(ago_names.size()) < index + 1)
    ago_names.resize(index + 1);
  ago_names[index] = name ? name : "";
}

void FBM_geom_data::set_ago_query(const UString& query, int index)
{
  if (!ERROR_ASSERT(index >= 0) || index < 0)
    return;
  OM::OM__log(this);
  if (static_cast<int>(ago_queries.size()) < index + 1)
    ago_queries.resize(index + 1);
  ago_queries[index] = query;
}

void FBM_geom_data::set_ago_names(const char* const* names, int count)
{
  if (!ERROR_ASSERT(count >= 0) || count < 0)
    return;
  OM::OM__log(this);
  ago_names.clear();
  // The count rules: a null array or a null entry still yields an entry, so the positions of the
  // other names hold.
  for (int i = 0; i < count; ++i)
    ago_names.emplace_back(names && names[i] ? names[i] : "");
}

void FBM_geom_data::set_ago_queries(const UString* queries, int count)
{
  if (!ERROR_ASSERT(count >= 0) || count < 0)
    return;
  OM::OM__log(this);
  // A null array makes an empty range here, and the resize then supplies the entries: null with
  // count 2 gives two empty queries.
  ago_queries.assign(queries, queries + (queries ? count : 0));
  ago_queries.resize(count);
}

std::string FBM_geom_data::ask_next_ago_name()
{
  char name[32];
  // The prefix has 10 characters and an int at most 11, so with the terminator 22 of the 32 bytes
  // suffice.
  std::snprintf(name, sizeof name, "ALT_GROUP_%d", next_ago_name_index);
  // The counter is kept in the object and moves on with each call, whether or not the name is
  // used: 3 gives ALT_GROUP_3 and the next call ALT_GROUP_4. The names in use are not consulted.
  Cam::Schema::SetMember(this, next_ago_name_index, next_ago_name_index + 1);
  return name;
}

// ---- classification ----

void FBM_geom_data::set_feature_classification(RING_header_s* ring)
{
  // The pointer is stored as it is; the ring is neither copied nor released here.
  current_classification = ring;
}

void FBM_geom_data::SetAllowMultipleTypes(bool allow)
{
  // Either setting overwrites the name, so a feature type name held there is lost and must be set
  // again when the group goes back to a single type.
  SetName(UString(allow ? kMultipleTypes : ""));
}

bool FBM_geom_data::IsAllowMultipleTypes() const
{
  return GetName() == UString(kMultipleTypes);
}

void FBM_geom_data::SetClassificationAttributes(tag_t ncfeat, const std::vector<UString>& names)
{
  // Clears the old criteria from the last to the first, so no remaining index shifts. Each object
  // is fetched before its reference is removed, because afterwards the index no longer leads to
  // it.
  while (GetAttributeCount() > 0)
  {
    OM::Object* attribute =
        Cam::Schema::GetReferenceElement(this, m_attributesAttId, GetAttributeCount() - 1);
    RemoveAttribute(GetAttributeCount() - 1);
    if (attribute)
      UPDATE_log_object_to_delete(attribute);
  }
  // Without a given feature the first representative serves as the source. If there is none
  // either, the group ends up without criteria, as the old ones are already gone.
  if (!ncfeat)
  {
    std::vector<tag_t> reps;
    ask_rep_features(reps);
    ncfeat = reps.empty() ? NULL_TAG : reps.front();
  }
  NCFEAT* feature = ncfeatOf(ncfeat);
  if (!feature)
    return;
  // Names the feature does not have are skipped. The criteria are copies, so the deletion loop
  // above never removes a feature's own attributes on a later call.
  for (const UString& name : names)
    if (Cam::IAttribute* attribute = feature->GetAttributeByName(name))
      if (Cam::Attribute* copy = attribute->CreateCopy(this))
        InsertAttribute(copy);
}

void FBM_geom_data::update_classification_data(tag_t ncfeat)
{
  NCFEAT* feature = ncfeatOf(ncfeat);
  // The feature is tested inside the loop, so a null feature raises no assertion in a group
  // without criteria. A criterion the feature has no attribute for keeps its value.
  for (int i = 0; i < GetAttributeCount(); ++i)
  {
    Cam::IAttribute* criterion = GetAttribute(i);
    if (!ERROR_ASSERT(criterion != nullptr) || !criterion)
      continue;
    if (!ERROR_ASSERT(feature != nullptr) || !feature)
      return;
    if (const Cam::IAttribute* own = feature->GetAttributeByName(criterion->GetName()))
      criterion->TakeOverValue(own);
  }
}

// Stops at the first mismatch. The return value decides, not the reason: a null feature and a
// differing value kind both give false with an empty reason.
bool FBM_geom_data::CheckParameterClassificationCriteria(Cam::IFeature* feature,
                                                         UString&       reason) const
{
  reason = UString();
  if (!feature)
    return false;
  // The name of this object is the expected feature type; the comparison is skipped when the name
  // holds the marker for multiple types.
  if (!IsAllowMultipleTypes() && feature->GetType() != GetName())
  {
    reason = UString("feature type changed");
    return false;
  }
  for (int i = 0; i < GetAttributeCount(); ++i)
  {
    const Cam::IAttribute* criterion = GetAttribute(i);
    if (!ERROR_ASSERT(criterion != nullptr) || !criterion)
      continue;
    const Cam::IAttribute* own = feature->GetAttributeByName(criterion->GetName());
    if (!own)
    {
      reason = criterion->GetName();
      return false;
    }
    // A criterion with a value demands an equal value. One without a value only asks that the
    // feature has an attribute of that name and of the same value kind.
    if (criterion->GetValue() != nullptr)
    {
      if (!Cam::IsEqual(criterion, own, 1e-10))
      {
        reason = own->GetName();
        return false;
      }
    }
    else if (criterion->GetValueType() != own->GetValueType())
      return false;
  }
  return true;
}

// Criteria of older parts: each becomes an attribute of its value kind under its old name, with
// its value when it had one (a double that is no number stays without value).
bool FBM_geom_data::Convert2ZQ8()
{
  // Nothing to convert gives false. A successful run empties the old arrays, so a second call ends
  // here.
  const int n = Cam::Schema::GetArrayCount(this, classification_dataAttId);
  if (n <= 0)
    return false;
  for (int i = 0; i < n; ++i)
  {
    auto* old =
        Cam::Schema::GetReferenceElementAs<FBM_geom_classf_data>(this, classification_dataAttId, i);
    if (!old)
      continue;
    const UString   name      = old->GetName();
    const int       type      = old->GetType();
    // The old type number is cast straight to the value kind, so the numbering of both has to
    // agree: 0 integer, 1 double, 2 string, 3 logical, as the branches below use it.
    Cam::Attribute* attribute = Cam::AttributeOverrideFactory::CreateAttribute(
        this, Cam::TransformAttributeName(name), static_cast<Cam::IValue::ValueType>(type));
    if (!attribute)
      continue;
    if (old->HasValue())
    {
      int     i32 = 0;
      double  d   = 0.0;
      UString s;
      bool    b = false;
      if (type == 0 && old->GetIntegerValue(i32))
        Cam::SetIntegerAttributeValue(attribute, i32);
      else if (type == 1 && old->GetDoubleValue(d) && MACH_classify_double(&d) != 4 &&
               MACH_classify_double(&d) != 5)
        Cam::SetDoubleAttributeValue(attribute, d);
      else if (type == 2 && old->GetStringValue(s) && !s.empty())
        Cam::SetUStringAttributeValue(attribute, s);
      else if (type == 3 && old->GetBoolValue(b))
        Cam::SetBoolAttributeValue(attribute, b);
    }
    // Creation used the transformed name. The old one is put back because criteria find a
    // feature's attribute by exactly this name.
    attribute->SetName(name);
    InsertAttribute(attribute);
  }
  // The old objects go only after all of them have been read. Counting down keeps the lower
  // indices valid should a deletion shorten the array.
  for (int i = n - 1; i >= 0; --i)
    if (OM::Object* old = Cam::Schema::GetReferenceElement(this, classification_dataAttId, i))
      OM_delete_object(old);
  UPDATE_do_update_hidden();
  OM::OM__log(this);
  classification_data.clear();
  classification_crit.clear();
  return true;
}

bool FBM_geom_int_value::GetIntegerValue(int& out) const
{
  out = value;
  return true;
}
bool FBM_geom_double_value::GetDoubleValue(double& out) const
{
  out = value;
  return true;
}
bool FBM_geom_string_value::GetStringValue(UString& out) const
{
  // The conversion goes through c_str(), so the text ends at its first null character.
  out = UString(value.c_str());
  return true;
}
bool FBM_geom_logical_value::GetBoolValue(bool& out) const
{
  out = value;
  return true;
}

FBM_geom_ago_map* FBM_geom_ago_map::Create(const char* text)
{
  auto* map = Cam::Schema::NewObject<FBM_geom_ago_map>();
  map->set_name(text);
  return map;
}

tag_t FBM_geom_ago_map::ask_opr(int index) const
{
  return index >= 0 && index < ask_number_of_oprs() ? opr_list[index] : NULL_TAG;
}

void FBM_geom_ago_map::set_opr(tag_t opr, int index, bool replace)
{
  if (!ERROR_ASSERT(index >= 0) || index < 0)
    return;
  // An index past the end extends the list whatever replace says: with 2 operations, index 4 gives
  // 5 slots, and slots 2 and 3 hold null tags. Within the list, replace decides between
  // overwriting the slot and inserting before it, which moves the later operations up by one.
  if (ask_number_of_oprs() < index + 1)
  {
    opr_list.resize(index + 1, NULL_TAG);
    opr_list[index] = opr;
  }
  else if (!replace)
    opr_list.insert(opr_list.begin() + index, opr);
  else
    opr_list[index] = opr;
}

void FBM_geom_ago_map::set_oprs(const tag_t* oprs, int count)
{
  if (!ERROR_ASSERT(count >= 0) || count < 0)
    return;
  // A null array with count 3 leaves three null tags, which delete_null_oprs can take out.
  opr_list.assign(oprs, oprs + (oprs ? count : 0));
  opr_list.resize(count, NULL_TAG);
}

void FBM_geom_ago_map::delete_null_oprs()
{
  // Closing the gaps changes positions: an operation at 2 behind one null slot moves to 1, so
  // indices taken earlier no longer hold.
  std::erase(opr_list, NULL_TAG);
}

// Answers null only for a null group. Asking has a side effect: when the parameter gives no usable
// data object, a new one is made in the work part and the parameter is set to it.
FBM_geom_data* FBM_geom_ask_fbm_geom_data(PARAM* group)
{
  if (!group)
    return nullptr;
  tag_t tag = NULL_TAG;
  if (group->ask_eid_value(kGroupDataParameter, &tag) && tag)
    if (auto* data = dynamic_cast<FBM_geom_data*>(OM_ask_object_of_tag(tag)))
      return data;
  FBM_geom_data* data = FBM_geom_dataFactory::object(Part::Context::GetCoreWorkPartTag());
  // Without this the next call would not find the new object and would make another.
  group->set_eid_value(kGroupDataParameter, data->Tag());
  return data;
}
} // namespace Vorn
