// The feature geometry group's checks of its features, its reaction to changed parameters and the
// customer's exits it runs.
#include "feature_groups/FBM_geom.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/RuleLanguage.h"
#include "cam/Setup.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/FBM_geom_tool_axis.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "kernel/GeometryFactory.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_update_information.h"
#include "om/Callback.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Dirr.h"
#include "part/Occurrence.h"
#include "sys/Assert.h"
#include "sys/UString.h"
#include "sys/Vector3.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vorn
{
namespace
{
constexpr int           kAxisNotFixed       = 29;
constexpr int           kAxisOfDirection    = 1;
constexpr int           kSolidBodyType      = 70;
constexpr std::uint32_t kFeatureChangedFlag = 0x80000;

// Both switches hold for the whole process, not for one group.
bool g_updateNotification = true;
bool g_bootExit           = true;

FBM_geom_manager_services& services()
{
  // Built on first call, so services can be registered during static initialisation whatever the
  // order of the source files. Until then its functions are unset and no exit counts as defined.
  static FBM_geom_manager_services registered;
  return registered;
}

bool isDefined(const char* function)
{
  return services().isDqFunction && services().isDqFunction(function);
}

// Runs the customer's own variant of an exit when defined, else the standard one when defined;
// false when neither is.
bool runExit(FBM_geom* group, const char* custom, const char* standard)
{
  const char* chosen = isDefined(custom) ? custom : isDefined(standard) ? standard : nullptr;
  if (!chosen || !services().executeDqExit)
    return false;
  // For example "kt_fbm_boot(self:);", run on the group. The true answer says that an exit was
  // started, not what came of it.
  const std::string call = std::string(chosen) + "(self:);";
  services().executeDqExit(group, call.c_str());
  return true;
}

// Length of the difference of two vectors, meant for unit vectors: close to the angle in radians
// when they nearly agree, and 2 when they are opposite. A reversed direction therefore does not
// match an axis.
double distance(const Math::Vector3& a, const double b[3])
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

std::string groupName(const FBM_geom* group)
{
  return group->GetUserObjectName().str();
}
} // namespace

void FBM_geom_register_manager_services(const FBM_geom_manager_services& given)
{
  // Replaces the whole set; a function left empty in the new one is no longer available.
  services() = given;
}

const FBM_geom_manager_services& FBM_geom_ask_manager_services()
{
  return services();
}

// Answers the former setting so that a caller can restore it afterwards.
bool FBM_geom_set_update_notification(bool on)
{
  const bool before    = g_updateNotification;
  g_updateNotification = on;
  return before;
}

bool FBM_geom_ask_update_notification()
{
  return g_updateNotification;
}

void FBM_geom_reset_boot_exit_for_testing()
{
  g_bootExit = true;
}

// ---- checks ----

bool FBM_geom::CheckMcsCriteria(Cam::IFeature* feature)
{
  auto* ncfeat = feature
                     ? dynamic_cast<NCFEAT*>(const_cast<OM::Object*>(feature->GetBaseOMObject()))
                     : nullptr;
  if (!ERROR_ASSERT_MSG(ncfeat != nullptr, "pFeature != nullptr") || !ncfeat)
    return false;
  // Without a tool axis type, or with one that is not fixed, there is no axis to hold the feature
  // against, so it fits.
  if (!IsIndexDefined(kToolAxisTypeIndex))
    return true;
  double axis[3] = {0, 0, 1};
  if (FBM_geom_ask_tool_axis(this, axis) == kAxisNotFixed)
    return true;
  // Access vectors the group keeps on the feature decide alone: the tool must come along one.
  const int          count = ncfeat->ask_num_map_tags(this, kAccessVectorMapIndex);
  // A negative count would turn into a huge size in the cast, hence the lower bound of 0.
  std::vector<tag_t> vectors(static_cast<std::size_t>(std::max(count, 0)));
  int                given = 0;
  if (count > 0)
    ncfeat->ask_map_tags(this, kAccessVectorMapIndex, vectors.data(), &given);
  bool seen = false;
  // Bounded by both numbers: entries past given were not filled, and entries past count do not
  // exist.
  for (int i = 0; i < given && i < count; ++i)
  {
    if (!vectors[static_cast<std::size_t>(i)])
      continue;
    // Null tags do not count as vectors. If all are null the decision falls to the feature's own
    // directions, as if none were kept.
    seen = true;
    if (distance(DIRR_ask_direction(vectors[static_cast<std::size_t>(i)]), axis) <=
        FBM_geom_axis_tolerance())
      return true;
  }
  if (seen)
    return false;
  // Else the feature's own directions; a feature whose directions cannot be read does not fit.
  std::vector<Math::Vector3> directions;
  std::vector<Math::Point3>  points;
  if (ncfeat->ask_vectors(directions, points) != 0)
    return false;
  // No direction at all means nothing contradicts the axis. Otherwise one matching direction is
  // enough.
  if (directions.empty())
    return true;
  return std::any_of(directions.begin(), directions.end(),
                     [&](const Math::Vector3& direction)
                     { return distance(direction, axis) <= FBM_geom_axis_tolerance(); });
}

bool FBM_geom::CheckWorkpieceCriteria(Cam::IFeature* feature)
{
  if (!feature)
    return false;
  std::vector<tag_t> bodies = GetGeometry(kPartGeometryIndex, kSolidBodyType, 0);
  // Turned into real occurrences so that the tags can be compared with the body tag of the
  // feature.
  for (tag_t& body : bodies)
    body = OCC_ask_real_occurrence(body);
  const auto* geometry = Cam::Schema::GetInterface<Cam::IGeometry>(
      const_cast<OM::Object*>(feature->GetBaseOMObject()));
  if (!ERROR_ASSERT_MSG(geometry != nullptr, "pGeometry != nullptr") || !geometry)
    return false;
  const auto  body = geometry->GetPartBody();
  const tag_t tag  = body ? body->GetTag() : NULL_TAG;
  // A feature that names no body cannot contradict the workpiece and passes. One that does name a
  // body fails when the group has no part geometry, because the list searched is then empty.
  if (!tag)
    return true;
  return std::find(bodies.begin(), bodies.end(), tag) != bodies.end();
}

bool FBM_geom::CheckProcessCriteria(const std::vector<tag_t>& operations)
{
  // A turning operation machines the part on a lathe; features of a milling group do not fit it.
  for (const tag_t tag : operations)
    if (const OM::Object* object = OM_ask_object_of_tag(tag);
        object && OM::IsSubClass(object->ClassId(), TOPR::ThisClassId))
      return false;
  return true;
}

// Runs the checks that depend on the changed index, or all of them for kAllCriteria; an index with
// no check of its own passes.
bool FBM_geom::CheckClassificationCriteria(Cam::IFeature* feature, int index)
{
  std::vector<tag_t> operations;
  GetOperations(operations);
  std::vector<Cam::IFeature*> features;
  GetFeatures(features);
  UString        reason;
  FBM_geom_data* data   = existingData();
  bool           result = true;
  switch (index)
  {
  case kToolAxisTypeIndex:
  case kFixedAxisIndex:
    result = CheckMcsCriteria(feature);
    break;
  case kPartGeometryIndex:
    result = CheckWorkpieceCriteria(feature);
    break;
  case kGroupDataIndex:
    // A group without features has no class yet, so any feature passes this part.
    result = (features.empty() || !data ||
              data->CheckParameterClassificationCriteria(feature, reason)) &&
             CheckProcessCriteria(operations);
    break;
  case kAllCriteria:
    result = (features.empty() || !data ||
              data->CheckParameterClassificationCriteria(feature, reason)) &&
             CheckMcsCriteria(feature) && CheckWorkpieceCriteria(feature) &&
             CheckProcessCriteria(operations);
    break;
  default:
    break;
  }
  // Only the parameter check fills in the reason, so a failure of axis, workpiece or process
  // writes no line here.
  if (!result && !reason.empty() && feature)
  {
    const UString line =
        UString::Format("Feature %s of the feature group %s fails to pass %s criterion.",
                        feature->GetFeatureName().utf8(), groupName(this).c_str(), reason.utf8());
    MFM_write_update_information(line.utf8());
  }
  return result;
}

void FBM_geom::MarkFeature(Cam::IFeature* feature, Status status)
{
  if (status != kSuspected || !feature)
    return;
  // If the group does not give up the feature, its operations keep it as well and nothing is
  // reported.
  if (!DoRemoveFeature(feature))
    return;
  // The feature's operations give it up with the group: they would machine it along an axis the
  // group no longer has.
  RemoveFromOperations(feature);
  const UString line = UString::Format("Feature %s is removed from the feature group %s.",
                                       feature->GetFeatureName().utf8(), groupName(this).c_str());
  MFM_write_update_information(line.utf8());
}

// ---- update ----

void FBM_geom::insert_to_update_list(PARAM_gen_index_t generation, int index)
{
  // The base class logs the change first. The feature checks and the word to the members follow
  // only while updates are wanted.
  PARAM::insert_to_update_list(generation, index);
  if (!PARAM_ask_need_update())
    return;
  std::vector<Cam::IFeature*> features;
  switch (index)
  {
  case kToolAxisTypeIndex:
    // A fixed axis is checked once its direction is given (1202).
    if (ask_int_value(kToolAxisTypeIndex) != kAxisOfDirection)
      GetFeatures(features);
    break;
  case kFixedAxisIndex:
  case kPartGeometryIndex:
    GetFeatures(features);
    break;
  default:
    // A change of the group data (5200) re-checks no feature here: the host's update log does not
    // tell which records logged it.
    break;
  }
  // Walks the vector collected above, not the group's lists, because MarkFeature takes features
  // out of the group on the way.
  for (Cam::IFeature* feature : features)
    if (feature)
      MarkFeature(feature,
                  CheckClassificationCriteria(feature, index) ? kNotSuspected : kSuspected);

  std::vector<PARAM*> members;
  NCGRP_build_compressed_list(this, members);
  for (PARAM* member : members)
  {
    // A member that holds its own value of the index is not concerned by the group's; every other
    // one (the class default or no value of its own, read from the group, or no such index at
    // all) is told.
    if (member->ask_param_status(index) == 1)
      continue;
    OPR::OprInsertToUpdateList(member, generation, index, this);
    // For a change of the group data the member's link object, if it has one, is logged for update
    // too.
    if (index == kGroupDataIndex)
      if (const tag_t link = KLINK_ask_klink_of_object(member->Tag()))
        UPDATE_log_entity_to_update(link);
  }
}

void FBM_geom::OnParamIndexChange(int index)
{
  insert_to_update_list(PARAM_gen_parameters, index);
}

bool FBM_geom::notify_on_obj_updated(PARAM*, PARAM_gen_index_t)
{
  // The switch silences only the callback; the features are logged as changed either way.
  if (g_updateNotification)
    if (const int reason = CALLBACK_ask_reason_number("cam object update"); reason > 0)
      CALLBACK_call_list(reason, this);
  std::vector<Cam::IFeature*> features;
  GetFeatures(features);
  for (Cam::IFeature* feature : features)
    if (auto* object = dynamic_cast<OM::MethodicObject*>(
            const_cast<OM::Object*>(feature ? feature->GetBaseOMObject() : nullptr)))
      UPDATE_log_object_changed(object, kFeatureChangedFlag);
  return true;
}

// ---- exits ----

void FBM_geom::UserExitPostProcess()
{
  if (is_object_kbe_adopted())
    runExit(this, "kt_fbm_postProcessCustomFunction", "kt_fbm_postProcess");
}

// True when the exit left the number of members as it was, which includes no exit being defined;
// false when that number changed.
bool FBM_geom_run_post_create_exit(FBM_geom* group)
{
  if (!group)
    return true;
  const std::size_t before = group->ask_member_list().size();
  runExit(group, "kt_fbm_postCreateCustomFunction", "kt_fbm_postCreate");
  return group->ask_member_list().size() == before;
}

// Runs the boot exit for the first adopted group only. Null groups and groups not adopted leave
// the switch on for a later one, but an adopted group turns it off even when no exit is defined.
void FBM_geom_run_boot_exit(FBM_geom* group)
{
  if (!g_bootExit || !group || !group->is_object_kbe_adopted())
    return;
  runExit(group, "kt_fbm_bootCustomFunction", "kt_fbm_boot");
  g_bootExit = false;
}

// Searches depth first through all levels below the group. The group itself is not part of its
// subtree.
bool FBM_geom_is_in_subtree(const PARAM* group, const PARAM* object)
{
  if (!group || !object)
    return false;
  for (const PARAM* member : group->ask_member_list())
    if (member == object || FBM_geom_is_in_subtree(member, object))
      return true;
  return false;
}

bool FBM_geom_reparent_by_name(FBM_geom* group, PARAM* parent, const char* name)
{
  if (!group || !parent)
    return false;
  // A name takes precedence over the given parent and is looked up from the geometry root; a null
  // or empty name keeps the parent. The parent must be given in both cases.
  PARAM* target = parent;
  if (name && *name)
  {
    NCGRP* root = SETUP_ask_geom_root();
    target      = root ? root->ask_object_of_name(name) : nullptr;
    if (!target)
      ERROR_ASSERT_MSG(target != nullptr,
                       UString::Format("Parent object with name %s does not exist", name).utf8());
  }
  auto* into = dynamic_cast<NCGRP*>(target);
  // Refuses a target that is no group, which covers a name not found, and one that already has the
  // group somewhere below it. With the group under W and W under the target, the group stays in W.
  if (!into || FBM_geom_is_in_subtree(into, group))
    return false;
  return into->insert(nullptr, group);
}
} // namespace Vorn
