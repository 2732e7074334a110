// What the feature manager gives the subsystems below it when the library is loaded: the rule
// exits and the MCS tool axis to the recogniser, the update listing, the post-create exit and the
// machined status to the NC feature records.
#include "recognition/Cam_FeatureManagerHooks.h"

#include "feature_groups/FBM_geom.h"
#include "feature_groups/MFM_config.h"
#include "feature_groups/mfm.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/ncfeat_feature_group_services.h"
#include "ncfeat/ncfeat_post_create.h"
#include "ncfeat/ncfeat_update_information.h"
#include "om/ObjectStore.h"
#include "sys/Memory.h"

namespace
{
int machinedStatus(Vorn::NCFEAT* record, tag_t group, int& status)
{
  status = -1;
  if (!record)
    return 1;
  auto* geometry = dynamic_cast<Vorn::FBM_geom*>(TAG_ask_pointer_of_tag(group));
  if (!geometry)
    return 2;
  status = record->GetOperationSetStatus(geometry);
  return 0;
}

void postCreate(std::vector<tag_t>& records)
{
  ::MFM_apply_post_create(records);
}
} // namespace

void Vorn::Mfm::RegisterServices()
{
  RegisterFeatureManagerConfigSchema();
  Cam::FeatureManagerHooks::Services hooks = Cam::FeatureManagerHooks::Get();
  hooks.isDqFunction  = [](const std::string& name) { return MFM_is_dq_function(name.c_str()); };
  hooks.executeDqExit = [](tag_t object, const std::string& call)
  {
    const char* result = MFM_execute_dq_exit(
        dynamic_cast<OM::MethodicObject*>(TAG_ask_pointer_of_tag(object)), call.c_str());
    SM_free(const_cast<char*>(result));
  };
  hooks.askMcsToolAxis = [](tag_t mcs, Math::Vector3& axis)
  { return MFM_ask_tool_axis_of_mcs(mcs, &axis) && axis.Length() > 1e-10; };
  Cam::FeatureManagerHooks::Register(std::move(hooks));

  FeatureGroupServices::Entries entries = FeatureGroupServices::Get();
  entries.askMachinedStatus             = &machinedStatus;
  FeatureGroupServices::Register(entries);
  NcfeatUpdateInformation::Register(&Mfm::WriteUpdateInformation);
  MFM_set_post_create_hook(&postCreate);
}

namespace
{
[[maybe_unused]] const bool kRegistered = (Vorn::Mfm::RegisterServices(), true);
}
