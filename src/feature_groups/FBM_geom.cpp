/*
 * Implements the geometry groups that hold machining features, the type name and criteria deciding
 * which features fit, and the link from feature changes to the group's operations. The feature
 * list, type name and criteria live in a separate FBM_geom_data object, found through the tag in
 * parameter kGroupDataIndex. Queries look it up with existingData and cope with its absence, while
 * several setters get it from FBM_geom_ask_fbm_geom_data. InsertFeature and RemoveFeature change
 * that data first, then the operations, and then list the group for update. FeatureProcessGeometry
 * keeps a knowledge library name and a process status.
 */
#include "feature_groups/FBM_geom.h"

#include "cam/Opr.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/FBM_geom_tool_axis.h"
#include "feature_sets/Cam_FeatureContainerUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_module_functions.h"
#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "om/Undo.h"
#include "part/Display.h"
#include "sys/Assert.h"
#include "sys/Error.h"
#include "sys/Vector3.h"

#include <algorithm>
#include <cstdio>

namespace Vorn
{
namespace
{
// The feature geometry groups are hole and boss groups to the host.
constexpr int kGeometryType = Cam::FeatureGeometry::kGeometryTypeCylindrical;
// What the feature type name is cut to in the older calls' buffers.
constexpr std::size_t kNameBytes = 400;
constexpr std::size_t kNameChars = 133;
// The value of ask_param_status for a parameter that has not been set; its logical value is not
// read then.
constexpr int         kUnset     = 2;
constexpr int         kHighlight = 2, kUnhighlight = 3;

// Two criteria match on name, ignoring case, and value type. Their values are not compared, and a
// null never matches, not even another null.
bool sameCriterion(const Cam::IAttribute* a, const Cam::IAttribute* b)
{
  return a && b && a->GetName().equal_i(b->GetName()) && a->GetValueType() == b->GetValueType();
}

Cam::IFeature* featureOf(tag_t tag)
{
  OM::Object* object = tag ? OM_ask_object_of_tag(tag) : nullptr;
  return object ? Cam::Schema::GetInterface<Cam::IFeature>(object) : nullptr;
}

// Matches the exact class only, not its subclasses. The id 0 matches nothing, so a class whose id
// has not been assigned cannot match by accident. The object must not be null.
bool isClass(const PARAM* object, int classId)
{
  return classId != 0 && object->ClassId() == classId;
}

// Looks the class up by name at run time and includes subclasses; a name that is not registered
// gives false.
bool derivesFrom(const PARAM* object, const char* className)
{
  const OM::ClassInfo* info = OM::FindClassByName(className);
  return info && OM::IsSubClass(object->ClassId(), info->classId);
}
} // namespace

// Never creates the data. Null covers an unreadable parameter, a null tag and a tag whose object
// is not an FBM_geom_data, so callers need a single null check.
FBM_geom_data* FBM_geom::existingData() const
{
  tag_t tag = NULL_TAG;
  if (!ask_eid_value(kGroupDataIndex, &tag) || !tag)
    return nullptr;
  return dynamic_cast<FBM_geom_data*>(OM_ask_object_of_tag(tag));
}

// Asks only whether the tag is loaded and does not fetch the object, unlike existingData.
bool FBM_geom::has_fbm_geom_data() const
{
  tag_t tag = NULL_TAG;
  return ask_eid_value(kGroupDataIndex, &tag) && tag && TAG_ask_tag_loaded(tag);
}

// ---- names, display and parameters ----

bool FBM_geom::ask_feature_name(char* buffer) const
{
  if (!buffer)
    return false;
  // Cleared before the name is looked up, so a caller that ignores a false result still reads an
  // empty string. The buffer must hold kNameBytes bytes.
  buffer[0]          = '\0';
  const UString name = GetFeatureTypeName();
  if (name.empty())
    return false;
  name.to_locale_truncated(buffer, kNameBytes, kNameChars);
  return true;
}

void FBM_geom::set_feature_name(const char* name)
{
  SetFeatureTypeName(UString::FromLocale(name ? name : ""));
}

UString FBM_geom::GetFeatureTypeName() const
{
  const FBM_geom_data* data = existingData();
  return data ? data->GetName() : UString();
}

void FBM_geom::SetFeatureTypeName(const UString& name)
{
  FBM_geom_ask_fbm_geom_data(this)->SetName(name);
}

void FBM_geom::SetAllowMultipleTypes(bool allow)
{
  if (FBM_geom_data* data = existingData())
    data->SetAllowMultipleTypes(allow);
}

bool FBM_geom::IsAllowMultipleTypes() const
{
  const FBM_geom_data* data = existingData();
  return data && data->IsAllowMultipleTypes();
}

void FBM_geom::ask_help_context(char* buffer, int size) const
{
  if (!buffer || size <= 0)
    return;
  // snprintf cuts the context to size - 1 characters and terminates it in either case.
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s",
                is_manual_hole() ? "UI_CAM_FBM_MANUAL_HOLE_GROUP" : "UI_CAM_FBM_GEOM_GROUP");
}

bool FBM_geom::is_manual_hole() const
{
  return ask_param_status(kManualHoleIndex) != kUnset && ask_logical_value(kManualHoleIndex);
}

// Also accepts a null group, which gives false. HasIndex comes first in the second test because an
// arbitrary PARAM need not have this parameter at all.
bool HMOP_is_manual_hole(const PARAM* group)
{
  if (const auto* geometry = dynamic_cast<const FBM_geom*>(group))
    return geometry->is_manual_hole();
  // A hole-making operation is a manual hole operation by the same parameter of its own.
  return group && group->HasIndex(FBM_geom::kManualHoleIndex) &&
         group->ask_param_status(FBM_geom::kManualHoleIndex) != kUnset &&
         group->ask_logical_value(FBM_geom::kManualHoleIndex);
}

// Appends to the caller's list: *count is read as well as written and must be initialised. With
// *count at 2 on entry, the nine indices go to indices[2] to indices[10] and *count ends at 11. A
// null indices only counts, which lets a caller size its array first.
void FBM_geom::ask_required_parameters(int* count, int* indices) const
{
  if (!count)
    return;
  // The feature geometry group needs its feature set, the machine coordinate system its frame and
  // tool axis.
  for (const int index :
       {Cam::FeatureGeometry::kFeatureSetIndex, kMcsIndex, kToolAxisTypeIndex, kFixedAxisIndex,
        kGroupDataIndex, kRequiredIndex, kParentNameIndex, kTemplateTypesIndex, kManualHoleIndex})
  {
    if (indices)
      indices[*count] = index;
    ++*count;
  }
}

int FBM_geom::display(int mode)
{
  if (FBM_geom_data* data = existingData())
    Cam::FeatureContainerUtils::DisplayFeatures(data, mode);
  return 1;
}

void FBM_geom::highlight(const Display::IHighlightContext& context)
{
  display(context.IsHighlight() ? kHighlight : kUnhighlight);
}

void FBM_geom::dump() const
{
  Cam::FeatureGeometry::dump();
  // The listing is an optional hook of the manager services, so it is tested before the call. It
  // takes a non-const group, hence the cast.
  if (FBM_geom_ask_manager_services().writeGroupListing)
    FBM_geom_ask_manager_services().writeGroupListing(const_cast<FBM_geom*>(this));
}

// The copy takes over the feature type name but none of the features or criteria. It is created
// without an owner and gets its name through TemporaryNameUString.
FBM_geom* FBM_geom::create_dup(const char* name) const
{
  FBM_geom* copy = Create(NULL_TAG);
  copy->SetName(TemporaryNameUString(name ? name : ""));
  const FBM_geom_data* data = existingData();
  FBM_geom_ask_fbm_geom_data(copy)->SetName(data ? data->GetName() : UString());
  return copy;
}

// Missing data is asserted and then answered with regenerate, so the group counts as out of date
// rather than current.
PARAM_gen_index_t FBM_geom::ask_update_status() const
{
  const FBM_geom_data* data = existingData();
  if (!ERROR_ASSERT(data != nullptr) || !data)
    return PARAM_gen_regenerate;
  return static_cast<PARAM_gen_index_t>(data->ask_update_status());
}

void FBM_geom::set_update_status(PARAM_gen_index_t status)
{
  FBM_geom_data* data = existingData();
  if (ERROR_ASSERT(data != nullptr) && data)
    data->set_update_status(status);
}

int FBM_geom::has_suppressed_geom() const
{
  const FBM_geom_data* data = existingData();
  return data ? data->has_suppressed_geom() : 0;
}

void FBM_geom::remove_suppressed_geom()
{
  std::vector<Cam::IFeature*> features;
  GetFeatures(features);
  bool removed = false;
  for (Cam::IFeature* feature : features)
    if (feature && feature->IsSuppressed())
      removed = DoRemoveFeature(feature) || removed;
  if (removed)
    insert_to_update_list(PARAM_gen_parameters, kGroupDataIndex);
}

void FBM_geom::set_feature_classification(RING_header_s* ring)
{
  if (FBM_geom_data* data = existingData())
    data->set_feature_classification(ring);
}

RING_header_s* FBM_geom::ask_feature_classification() const
{
  const FBM_geom_data* data = existingData();
  return data ? data->ask_feature_classification() : nullptr;
}

void FBM_geom::update_classification_data(tag_t ncfeat)
{
  FBM_geom_ask_fbm_geom_data(this)->update_classification_data(ncfeat);
}

void FBM_geom::ask_rep_features(std::vector<tag_t>& tags) const
{
  if (const FBM_geom_data* data = existingData())
    data->ask_rep_features(tags);
}

int FBM_geom::ask_num_of_rep_features() const
{
  const FBM_geom_data* data = existingData();
  return data ? data->ask_num_of_rep_features() : 0;
}

int FBM_geom::GetToolAxis(Math::Vector3& axis) const
{
  // Preset to +Z, which is the axis returned if FBM_geom_ask_tool_axis leaves the array unchanged.
  double    direction[3] = {0, 0, 1};
  const int type         = FBM_geom_ask_tool_axis(this, direction);
  axis                   = Math::Vector3(direction[0], direction[1], direction[2]);
  return type;
}

bool FBM_geom::Convert2ZQ8()
{
  FBM_geom_data* data = existingData();
  return data && data->Convert2ZQ8();
}

// ---- criteria ----

void FBM_geom::GetClassificationCriteria(std::vector<Cam::IAttribute*>& out) const
{
  const Cam::IFeatureSet* set = GetFeatureSet();
  if (!set)
    return;
  for (int i = 0; i < set->GetAttributeCount(); ++i)
    out.push_back(set->GetAttribute(i));
}

// Makes the group's criteria match the given ones by name and type, leaving those already present
// untouched with their values. With DIAMETER and DEPTH present and depth and THREAD given, all of
// equal types, DIAMETER is removed, DEPTH stays and a copy of THREAD is added.
void FBM_geom::SetClassificationCriteria(const std::vector<Cam::IAttribute*>& criteria)
{
  FBM_geom_data*             data    = FBM_geom_ask_fbm_geom_data(this);
  Cam::IAttributeSetMutator* mutator = data;
  if (!ERROR_ASSERT_MSG(mutator != nullptr, "pClassificationMutator") || !mutator)
    return;
  // Runs from the last index down, because removing an attribute shifts the ones after it.
  for (int i = data->GetAttributeCount() - 1; i >= 0; --i)
  {
    const Cam::IAttribute* own = data->GetAttribute(i);
    if (std::none_of(criteria.begin(), criteria.end(),
                     [&](const Cam::IAttribute* given) { return sameCriterion(own, given); }))
      mutator->RemoveAttribute(i);
  }
  // Read again after the removals, so the insertion below compares against what is left.
  std::vector<Cam::IAttribute*> kept;
  GetClassificationCriteria(kept);
  for (const Cam::IAttribute* given : criteria)
    if (given &&
        std::none_of(kept.begin(), kept.end(),
                     [&](const Cam::IAttribute* own) { return sameCriterion(own, given); }))
      if (Cam::Attribute* copy = given->CreateCopy(this))
        mutator->InsertAttribute(copy);
}

void FBM_geom::SetClassificationAttributes(tag_t ncfeat, const std::vector<UString>& names)
{
  FBM_geom_ask_fbm_geom_data(this)->SetClassificationAttributes(ncfeat, names);
}

// ---- features ----

void FBM_geom::GetFeatures(std::vector<Cam::IFeature*>& features) const
{
  const FBM_geom_data* data = existingData();
  if (!data)
    return;
  std::vector<tag_t> tags;
  data->ask_feature_list(tags);
  for (const tag_t tag : tags)
  {
    if (!ERROR_ASSERT_MSG(tag != NULL_TAG, "vecFeatTags[i] != NULL_TAG") || !tag)
      continue;
    // A tag without a feature is skipped. That is expected while the tag is not loaded, so the
    // assertion fires only for a loaded object that does not offer the feature interface.
    if (Cam::IFeature* feature = featureOf(tag))
      features.push_back(feature);
    else
      ERROR_ASSERT_MSG(!TAG_ask_tag_loaded(tag), "! TAG_ask_tag_loaded(vecFeatTags[i])");
  }
}

Cam::IFeatureSet* FBM_geom::GetFeatureSet() const
{
  FBM_geom_data* data = existingData();
  return data ? static_cast<Cam::IFeatureSet*>(data) : nullptr;
}

bool FBM_geom::IsMember(Cam::IFeature* feature) const
{
  std::vector<Cam::IFeature*> features;
  GetFeatures(features);
  return feature && std::find(features.begin(), features.end(), feature) != features.end();
}

// Changes the group's data only; InsertFeature adds the operations and the update. A feature that
// is already a member is refused, which keeps the list free of duplicates.
bool FBM_geom::DoInsertFeature(Cam::IFeature* feature)
{
  if (!ERROR_ASSERT_MSG(feature != nullptr, "pFeature != nullptr") || !feature)
    return false;
  if (IsMember(feature))
    return false;
  return FBM_geom_ask_fbm_geom_data(this)->InsertFeature(feature);
}

bool FBM_geom::DoRemoveFeature(Cam::IFeature* feature)
{
  if (!ERROR_ASSERT_MSG(feature != nullptr, "pFeature != nullptr") || !feature)
    return false;
  if (!IsMember(feature))
    return false;
  // Only features backed by an NCFEAT have this link to the group, and it is cut before the data
  // drops the feature.
  if (auto* ncfeat = dynamic_cast<NCFEAT*>(const_cast<OM::Object*>(feature->GetBaseOMObject())))
    NCFEAT_remove_from_params(ncfeat, this);
  // Needs no null check: IsMember was true, and without data the group has no members.
  return existingData()->RemoveFeature(feature);
}

// In a group limited to one type, the first feature decides that type: its type name and
// classification data are taken over while the group is still empty. False means either that the
// feature was refused, or that it was inserted but AddToOperations returned false; the update is
// listed only in the second case.
bool FBM_geom::InsertFeature(Cam::IFeature* feature)
{
  if (feature && !IsAllowMultipleTypes())
  {
    std::vector<Cam::IFeature*> features;
    GetFeatures(features);
    if (features.empty())
    {
      FBM_geom_ask_fbm_geom_data(this)->SetName(feature->GetType());
      update_classification_data(feature->GetTag());
    }
  }
  if (!DoInsertFeature(feature))
    return false;
  const bool result = AddToOperations(feature);
  insert_to_update_list(PARAM_gen_parameters, kGroupDataIndex);
  return result;
}

bool FBM_geom::RemoveFeature(Cam::IFeature* feature)
{
  // The operations are left alone when the group itself did not drop the feature. The update below
  // is listed either way.
  const bool result = DoRemoveFeature(feature) && RemoveFromOperations(feature);
  insert_to_update_list(PARAM_gen_parameters, kGroupDataIndex);
  return result;
}

// Reorders the group through the base class, then brings each feature operation's in-process
// features into the same order. For the sequence B, A and an operation holding a, b, made from A
// and B, the new order is b, a.
bool FBM_geom::ReorderFeatureSequence(const std::vector<Cam::IFeature*>& sequence)
{
  Cam::FeatureGeometry::ReorderFeatureSequence(sequence);
  std::vector<tag_t> operations;
  GetOperations(operations);
  for (const tag_t tag : operations)
  {
    auto* operation = dynamic_cast<Cam::FeatureOperation*>(OM_ask_object_of_tag(tag));
    if (!operation)
      continue;
    const std::vector<OM::Object*> own = operation->GetInProcessFeatures();
    std::vector<OM::Object*>       ordered;
    for (const Cam::IFeature* feature : sequence)
      for (OM::Object* inProcess : own)
      {
        const auto* face = Cam::Schema::GetInterface<Cam::IInProcessFeature>(inProcess);
        const Cam::IMachiningFeature* machined = face ? face->GetFeature() : nullptr;
        // Features are compared by their underlying object, not by interface pointer. The search
        // in ordered keeps an in-process feature from being listed twice when the sequence repeats
        // a feature.
        if (feature && machined && machined->GetBaseOMObject() == feature->GetBaseOMObject() &&
            std::find(ordered.begin(), ordered.end(), inProcess) == ordered.end())
        {
          ordered.push_back(inProcess);
          break;
        }
      }
    operation->SetInProcessFeatureOrder(ordered);
  }
  return true;
}

// Without group data nothing is accepted. Unless multiple types are allowed, the feature's name
// must equal the group's type name exactly before the criteria are checked. InsertFeature does not
// call this test.
bool FBM_geom::can_accept_ncfeat(NCFEAT* ncfeat)
{
  if (!ERROR_ASSERT_MSG(ncfeat != nullptr, "pFeature != nullptr") || !ncfeat)
    return false;
  if (!existingData())
    return false;
  if (!IsAllowMultipleTypes() && ncfeat->GetName() != GetFeatureTypeName())
    return false;
  return CheckClassificationCriteria(ncfeat, kAllCriteria);
}

// Decides whether an operation or group may be placed under this one. The reason is filled in only
// for a cavity milling operation with its own boundaries; other refusals leave it empty. A given
// buffer must hold NCGRP_reason_length bytes.
bool FBM_geom::can_accept_object(const PARAM* object, char* reason) const
{
  if (reason)
    reason[0] = '\0';
  if (!object)
    return false;
  // A manual hole group takes hole-making operations of exactly this class, and none of the later
  // rules apply to it.
  if (is_manual_hole())
    return isClass(object, HMOP::ThisClassId);
  if (const auto* operation = dynamic_cast<const OPR*>(object))
  {
    if (operation->IsGeomLinked())
      return false;
    if (isClass(object, HMOP::ThisClassId) || isClass(object, PMOP_fb::ThisClassId) ||
        isClass(object, UDMOP::ThisClassId) || isClass(object, UDLOP::ThisClassId) ||
        isClass(object, UDWOP::ThisClassId) ||
        dynamic_cast<const Cam::FeatureOperation*>(object) != nullptr ||
        dynamic_cast<const PMOP_fc*>(object) != nullptr)
      return true;
    if (isClass(object, PMOP_cv::ThisClassId))
    {
      // Cavity milling takes its area from the features here; its own boundaries would fight them.
      for (const int boundary : {3003, 3004, 3005, 3006})
        if (NCGEOM_get_tag_of_geom_index(object, boundary) != NULL_TAG)
        {
          if (reason)
            std::snprintf(reason, NCGRP_reason_length, "%s",
                          "Operation should not have boundary. \n Remove boundary from operation.");
          return false;
        }
      return true;
    }
    // An operation ends here, so the class names below are tried only for objects that are not
    // operations.
    return false;
  }
  for (const char* name : {"WEDM_ext", "WEDM_int", "WEDM_open", "WEDM_nocore", "WEDM_feature",
                           "MILL_area", "MILL_bnd"})
    if (derivesFrom(object, name))
      return true;
  return false;
}

// InitCreate has to follow NewObject, since it gives the new group its owner and geometry type.
FBM_geom* FBM_geom::Create(tag_t owner)
{
  auto* group = Cam::Schema::NewObject<FBM_geom>();
  group->InitCreate(owner, kGeometryType);
  return group;
}

void FeatureProcessGeometry::SetKnowledgeLibrary(const char* library)
{
  // Logged before the member changes, so that undo can restore the old value; SetProcessStatus
  // keeps the same order.
  OM::OM__log(this);
  m_knowledgeLibrary = UString(library ? library : "");
}

void FeatureProcessGeometry::SetProcessStatus(Status status)
{
  OM::OM__log(this);
  m_processStatus = status;
}

void FeatureProcessGeometry::init_object(tag_t owner)
{
  m_processStatus = kNotSuspected;
  InitCreate(owner, kGeometryType);
}

FeatureProcessGeometry* FeatureProcessGeometry::Create(tag_t owner)
{
  auto* group = Cam::Schema::NewObject<FeatureProcessGeometry>();
  group->init_object(owner);
  return group;
}

// Copies neither the knowledge library nor the process status: the new group starts as
// kNotSuspected. With a null name it keeps whatever name creation gave it.
FeatureProcessGeometry* FeatureProcessGeometry::create_dup(const char* name) const
{
  FeatureProcessGeometry* copy = Create(NULL_TAG);
  if (name)
    copy->SetName(UString(name));
  return copy;
}
} // namespace Vorn
