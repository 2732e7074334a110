// The feature process group: the feature geometry group a rule-based feature process starts from.
// It keeps, for the session, whether each of its features still fits it (a status per feature) and
// whether its process is consistent with its features (the process status), and it hands the
// feature manager's selection to process generation with a listing file the user can read after.
#include "feature_groups/FBM_geom.h"
#include "feature_groups/FBM_geom_data.h"
#include "feature_groups/FBM_geom_tool_axis.h"
#include "feature_groups/fbm_geom_process.h"
#include "feature_groups/fbm_geom_template.h"
#include "feature_groups/mfm.h"

#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "cam/Preferences.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_McsDirection.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_update_information.h"
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "process/Cam_FeatureProcessMediator.h"
#include "process/Cam_IFeatureProcessMediator.h"
#include "sys/Assert.h"
#include "sys/L10N.h"
#include "sys/ListingWindow.h"
#include "sys/Memory.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <set>

namespace Vorn
{
namespace
{
// Largest length of the difference between two axis vectors at which they still count as the same
// direction.
constexpr double kAxisTolerance   = 1e-6;
constexpr int    kWantedParent    = 5225;
constexpr int    kTemplateType    = 105;
constexpr int    kTemplateSubtype = 106;

// While this is null, CreateFeatureProcesses falls back to Cam::CreateFeatureProcessGeneration, so
// setting a null maker restores the default generator.
FeatureProcessGenerationMaker g_maker = nullptr;
std::string                   g_listingFile;

// Returns null for a null group, for an unset or null parameter 5200, and for a tag whose object
// is of another class, so callers need one null check only.
FBM_geom_data* dataOf(const PARAM* group)
{
  tag_t data = NULL_TAG;
  return group && group->ask_eid_value(5200, &data) && data
             ? dynamic_cast<FBM_geom_data*>(OM_ask_object_of_tag(data))
             : nullptr;
}

std::vector<Cam::IFeature*> featuresOf(const PARAM* group)
{
  FBM_geom_data* data = dataOf(group);
  return data ? data->GetFeatures() : std::vector<Cam::IFeature*>();
}

double distance(const Math::Vector3& a, const Math::Vector3& b)
{
  return (a - b).Length();
}

// A null feature, or one that cannot give its axis, is treated as pointing along +Z. The axis is
// set again after a failed query so that nothing the query may have written is used.
Math::Vector3 zAxisOf(const Cam::IFeature* feature)
{
  Math::Vector3 axis(0.0, 0.0, 1.0);
  if (feature && !feature->GetAxisZ(axis))
    axis = Math::Vector3(0.0, 0.0, 1.0);
  return axis;
}

// The group must not be null here, unlike in dataOf; the callers pass this.
UString stringParameter(const PARAM* group, int index)
{
  UString text;
  group->ask_string_value(index, &text);
  return text;
}

} // namespace

void FBM_geom_set_generation_maker(FeatureProcessGenerationMaker maker)
{
  g_maker = maker;
}

// Names the file of the last run whose listing device could be selected. It is empty until then,
// and a later run that fails to select its device leaves the earlier name in place.
const std::string& FBM_geom_ask_process_listing_file()
{
  return g_listingFile;
}

// ---- adoption and exits ------------------------------------------------------------------------

bool FeatureProcessGeometry::AdoptWithTemplate(PARAM* tmpl)
{
  // An unadopted template ends the call before the group is touched. Otherwise the group is
  // adopted first and the boot exit runs on the adopted group.
  if (!tmpl || !tmpl->is_object_kbe_adopted())
    return false;
  FBM_geom_adopt_template_rules(this, tmpl);
  FBM_geom_run_boot_exit(this);
  return true;
}

void FeatureProcessGeometry::AdoptWithoutTemplate()
{
  adopt_object_into_kbe();
  FBM_geom_run_boot_exit(this);
}

// Does nothing for a group that was never adopted, so CreateProcessFromTemplate can call it
// whatever AdoptWithTemplate returned.
void FeatureProcessGeometry::UserExitPostCreate()
{
  if (is_object_kbe_adopted())
    FBM_geom_run_post_create_exit(this);
}

bool FeatureProcessGeometry::SetGeometryParent(PARAM* parent)
{
  return FBM_geom_reparent_by_name(this, parent, stringParameter(this, kWantedParent));
}

// ---- statuses ----------------------------------------------------------------------------------

FeatureProcessGeometry::FeatureStatusMap* FeatureProcessGeometry::CacheFeatureStatus()
{
  if (!m_featureStatusCache)
    m_featureStatusCache = std::make_shared<FeatureStatusMap>();
  FeatureStatusMap& map = *m_featureStatusCache;
  // An empty map counts as unfilled, so a group without features is looked at again on each call.
  // A filled map is returned as it is, which keeps statuses set by hand from being overwritten by
  // a new check.
  if (!map.empty())
    return &map;
  for (Cam::IFeature* feature : featuresOf(this))
    map[feature->GetTag()] = CheckClassificationCriteria(feature, -1) ? kNotSuspected : kSuspected;
  return &map;
}

// Reading a status may build the whole cache. kNoStatus is the answer for a null feature and for a
// feature the cache does not know.
FBM_geom::Status FeatureProcessGeometry::GetFeatureStatus(Cam::IFeature* feature)
{
  if (!feature)
    return kNoStatus;
  FeatureStatusMap* map = m_featureStatusCache ? m_featureStatusCache.get() : CacheFeatureStatus();
  if (!ERROR_ASSERT_MSG(map != nullptr, "Group feature status is not cached"))
    return kNoStatus;
  const auto found = map->find(feature->GetTag());
  return found == map->end() ? kNoStatus : static_cast<Status>(found->second);
}

bool FeatureProcessGeometry::SetFeatureStatus(Cam::IFeature* feature, Status status)
{
  if (!feature)
    return false;
  // The first write fills the cache for all current features before it stores this one. Starting
  // from a bare map instead would leave the other members at kNoStatus, since later reads do not
  // refill an existing cache.
  FeatureStatusMap* map = m_featureStatusCache ? m_featureStatusCache.get() : CacheFeatureStatus();
  if (map)
    (*map)[feature->GetTag()] = status;
  return true;
}

// Sets one feature's status and derives the process status from it: a single suspected member is
// enough to make the process suspected.
void FeatureProcessGeometry::MarkFeature(Cam::IFeature* feature, Status status)
{
  // The old status has to be read before it is overwritten, because the update message is written
  // only for a real change.
  const Status old = GetFeatureStatus(feature);
  SetFeatureStatus(feature, status);
  if (feature && old != status)
  {
    const UString text = UString::Format(
        "Feature %s is %s in the feature group %s.", feature->GetFeatureName().utf8(),
        status == kSuspected ? "suspected" : "not suspected", GetUserObjectName().utf8());
    MFM_write_update_information(text.utf8());
  }
  if (status == kSuspected)
  {
    SetProcessStatus(kSuspected);
    return;
  }
  // One feature being cleared does not clear the process. With members A and B both suspected,
  // marking A as not suspected still finds B in the loop and puts the process back to suspected.
  SetProcessStatus(kNotSuspected);
  for (Cam::IFeature* member : featuresOf(this))
    if (GetFeatureStatus(member) == kSuspected)
    {
      SetProcessStatus(kSuspected);
      break;
    }
}

// ---- features ----------------------------------------------------------------------------------

bool FeatureProcessGeometry::DoInsertFeature(Cam::IFeature* feature)
{
  // The base class decides whether the feature goes in; a refused feature changes neither the
  // cache nor the process status.
  if (!FBM_geom::DoInsertFeature(feature))
    return false;
  // A feature that was just accepted starts as fitting, whatever a cache built by this very call
  // found for it. The process is suspected because it was made before this feature arrived.
  SetFeatureStatus(feature, kNotSuspected);
  SetProcessStatus(kSuspected);
  return true;
}

bool FeatureProcessGeometry::DoRemoveFeature(Cam::IFeature* feature)
{
  if (!FBM_geom::DoRemoveFeature(feature))
    return false;
  SetProcessStatus(kSuspected);
  // Without a cache there is nothing to forget. With one, the entry has to go, or the removed
  // feature would go on reporting its last status.
  if (m_featureStatusCache)
    m_featureStatusCache->erase(feature->GetTag());
  DistributeGeometry();
  return true;
}

void FeatureProcessGeometry::DistributeGeometry()
{
  Cam::FeatureGeometry::DistributeGeometry();
  SetProcessStatus(kNotSuspected);
}

bool FeatureProcessGeometry::CheckClassificationCriteria(Cam::IFeature* feature, int kind)
{
  return FBM_geom::CheckClassificationCriteria(feature, kind);
}

// Tells whether the feature can be machined along the group's tool axis and points the same way as
// the feature already first in the group.
bool FeatureProcessGeometry::CheckMcsCriteria(Cam::IFeature* feature)
{
  double     axis[3] = {0.0, 0.0, 1.0};
  const int  type    = FBM_geom_ask_tool_axis(this, axis);
  const auto f       = zAxisOf(feature);
  if (type == Cam::McsDirection::PARAM_tlaxis_type_all)
  {
    // Without a coordinate system above the group every direction is allowed.
    const PARAM*            orient = GetParentOfClass(NCGEOM_orient::ThisClassId);
    const Cam::McsDirection mcs    = orient ? Cam::McsDirection(orient) : Cam::McsDirection();
    return mcs.IsDirectionAllowed(Math::Point3(0.0, 0.0, 0.0), f);
  }
  // A feature that can be flipped may also lie against the tool axis. With tool (0,0,1) and
  // feature axis (0,0,-1) the reversed tool matches exactly and is taken; without the flip the
  // distance would be 2 and the feature refused.
  Math::Vector3 tool(axis[0], axis[1], axis[2]);
  if (dynamic_cast<NCFEAT*>(feature) && feature->CanFlipDirection() &&
      distance(-tool, f) <= kAxisTolerance)
    tool = -tool;
  if (distance(tool, f) > kAxisTolerance)
    return false;
  // The flip does not allow mixed directions in one group: if the first feature points along
  // (0,0,1), a flipped one along (0,0,-1) is 2 away from it and fails. An empty group has nothing
  // to compare with.
  const std::vector<Cam::IFeature*> features = featuresOf(this);
  return features.empty() || distance(zAxisOf(features.front()), f) <= kAxisTolerance;
}

// Asks in a fixed order: generic feature operations are accepted at once, then the mediator
// decides for the pairs it handles, and the base class decides for the rest.
bool FeatureProcessGeometry::can_accept_object(const PARAM* object, char* reason) const
{
  if (reason)
    reason[0] = '\0';
  if (dynamic_cast<const Cam::GenericFeatureOperation*>(object))
    return true;
  if (Cam::IFeatureProcessMediator* mediator = Cam::FeatureProcessMediatorFactory::GetMediator();
      mediator && mediator->IsParentingMediated(this, object))
  {
    UString    why;
    const bool accepted = mediator->CanAcceptChild(this, object, why);
    // Writes at most 132 characters and the terminator, so the caller's buffer must hold 133
    // bytes. Longer reasons are cut.
    if (reason)
      std::snprintf(reason, 133, "%s", why.utf8());
    return accepted;
  }
  return FBM_geom::can_accept_object(object, reason);
}

// ---- lifetime ----------------------------------------------------------------------------------

OM::UpdateResult FeatureProcessGeometry::update()
{
  // Drops cached statuses of features that have left the group by another way than
  // DoRemoveFeature. With cached tags 11, 12, 13 and members 11 and 13, only 12 goes. A cache that
  // was not built stays unbuilt.
  if (m_featureStatusCache)
  {
    std::set<tag_t> members;
    for (Cam::IFeature* feature : featuresOf(this))
      members.insert(feature->GetTag());
    // The loop has no increment of its own: erase returns the entry after the erased one, and the
    // erased iterator must not be advanced.
    for (auto entry = m_featureStatusCache->begin(); entry != m_featureStatusCache->end();)
      entry = members.count(entry->first) ? std::next(entry) : m_featureStatusCache->erase(entry);
  }
  return FBM_geom::update();
}

// Statuses set by hand are lost with the cache; the next status request derives them anew from the
// classification criteria.
void FeatureProcessGeometry::implement_disconnect()
{
  m_featureStatusCache.reset();
}

void FeatureProcessGeometry::cascade_disconnect()
{
  implement_disconnect();
  FBM_geom::cascade_disconnect();
}

// ---- processes ---------------------------------------------------------------------------------

void FeatureProcessGeometry::init_template_data(const PARAM* tmpl)
{
  // The list of created objects is needed for the call only and is dropped here.
  std::vector<OM::Object*> created;
  CreateFeatureProcesses(const_cast<PARAM*>(tmpl), created);
}

// Generates processes for the features selected in the feature manager, not for the members of the
// group passed in. The result tells whether created holds anything, so entries the caller put
// there beforehand count too.
bool FeatureProcessGeometry::CreateFeatureProcesses(PARAM* group, std::vector<OM::Object*>& created)
{
  if (!dynamic_cast<FeatureProcessGeometry*>(group))
    return !created.empty();
  // The window state is read before the listing device is switched below, as it helps to choose
  // that device.
  const bool        windowOpen = LISTUI_ask_uf_lwin_open();
  const std::string file       = MFM_create_unique_file("fbm_process", 47);
  // The listing goes back to the window also when the generator throws: output of later jobs
  // must not vanish into this run's file.
  struct DeviceReset
  {
    ~DeviceReset()
    {
      LISTWIN_close_output();
      LISTWIN_select_device(0, "");
    }
  } deviceReset;
  if (!file.empty())
  {
    // The condition groups as (windowOpen || preference != 0) ? 2 : 1. A closed window with
    // preference 0 gives device 1; an open window gives 2 whatever the preference says.
    const int device = windowOpen || CCD_ask_display_info_window() != 0 ? 2 : 1;
    if (LISTWIN_select_device(device, file.c_str()))
      g_listingFile = file;
    BASE_LISTWIN_open_device();
    base_ListWin_OutputPrintf("\nTemplate Type and Subtype: %s, %s\n",
                              stringParameter(this, kTemplateType).utf8(),
                              stringParameter(this, kTemplateSubtype).utf8());
    FeatureProcessGenerationMaker make = g_maker ? g_maker : &Cam::CreateFeatureProcessGeneration;
    // The generator is destroyed at the end of this block, before deviceReset, so lines it lists
    // while being destroyed still reach the file.
    std::unique_ptr<Cam::IFeatureProcessGeneration> generator(
        make(group, &base_ListWin_OutputLine, &base_ListWin_AddLine));
    if (generator)
    {
      FBM_geom_NotifyOff notifyOff;
      const bool         value = CCD_ask_feature_group_process_features() != 1;
      generator->SetOption(1, value);
      generator->SetOption(0, value);
      tag_t* selected = nullptr;
      int    count    = 0;
      MFM_ask_selected_fea_list(&selected, &count);
      // The tags are copied so that the selection array can be released before generation starts.
      // An empty selection gives an empty vector, and generation is still called.
      const std::vector<tag_t> features(selected, selected + count);
      SM_free(selected);
      if (auto* factory = dynamic_cast<Cam::IFeatureProcessFactory*>(generator.get()))
      {
        factory->SetFeatureGroupParent(ask_parent());
        std::vector<tag_t> made;
        const int          status = factory->Generate(features, made);
        // Tags that do not resolve to an object are skipped. The objects are collected before the
        // status is looked at, so the status decides only about the post-process exit.
        for (const tag_t tag : made)
          if (OM::Object* object = OM_ask_object_of_tag(tag))
            created.push_back(object);
        // Status 0 and 1 are a generation that made what it could; 2 found no usable solution.
        if (status == 0 || status == 1)
          UserExitPostProcess();
      }
    }
  }
  return !created.empty();
}

// Puts this group under the parent, adopts it by the template, fills it with the features that
// pass the checks and generates processes. The group stays under the parent when a later step
// fails.
bool FeatureProcessGeometry::CreateProcessFromTemplate(FBM_geom* tmpl, PARAM* parent,
                                                       const std::vector<tag_t>& features,
                                                       std::vector<OM::Object*>& created,
                                                       std::vector<tag_t>&       rejected)
{
  auto* into = dynamic_cast<NCGRP*>(parent);
  if (!into || !tmpl || !into->append(nullptr, this))
    return false;
  if (FBM_geom_data* source = dataOf(tmpl))
    FBM_geom_ask_fbm_geom_data(this)->SetName(source->GetUserObjectName());
  AdoptWithTemplate(tmpl);
  const char* noneLeft = "All features have been filtered out, no feature process created";
  if (features.empty())
  {
    base_ListWin_OutputPrintf("%s\n", nat110(noneLeft));
    return false;
  }
  const bool inserted = FBM_geom_insert_checked_features(
      this, features, [this](Cam::IFeature* feature) { return DoInsertFeature(feature); });
  if (!inserted)
  {
    base_ListWin_OutputPrintf("%s\n", nat110(noneLeft));
    return false;
  }
  UserExitPostCreate();
  const bool ok = CreateFeatureProcesses(tmpl, created);
  ERROR_ASSERT_MSG(ok && !created.empty(), "bSuccess && !vecProcesses.empty()");
  // A successful generation has run the post-process exit already.
  if (ok)
    return true;
  // Only features that made it into the group are reported as rejected; those refused during
  // insertion are not in this list, and the earlier failure returns add nothing to it.
  for (Cam::IFeature* feature : featuresOf(this))
    rejected.push_back(feature->GetTag());
  return false;
}
} // namespace Vorn

// Adopts the group only if the template is adopted itself. Nothing else is taken from the template
// here.
bool FBM_geom_adopt_template_rules(PARAM* group, PARAM* tmpl)
{
  if (!group || !tmpl || !tmpl->is_object_kbe_adopted())
    return false;
  group->adopt_object_into_kbe();
  return true;
}
